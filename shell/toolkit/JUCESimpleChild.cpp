/*
 * Builds a child window that undoes moves and resizes proposed by the user and passes content
 * resizes to its Layout hook.
 */
#include "shell/toolkit/JUCESimpleChild.h"

namespace Tesk
{

void JUCENoDragConstrainer::checkBounds(juce::Rectangle<int>& bounds,
                                        const juce::Rectangle<int>& previousBounds,
                                        const juce::Rectangle<int>&, bool, bool, bool, bool)
{
    // Restoring the old bounds cancels the proposed change, whichever edge is dragged.
    bounds = previousBounds;
}

JUCEChildContentComponent::JUCEChildContentComponent(ResizingWindow* resizeOwner) : owner(resizeOwner) {}

void JUCEChildContentComponent::resized()
{
    if (owner != nullptr)
        owner->Layout();
}

void JUCEChildContentComponent::buttonClicked(juce::Button* button)
{
    for (int k = 0; k < 4; ++k)
    {
        // The first matching slot that has a callback wins; a match without one is passed over.
        if (button == buttons[k] && callbacks[k] != nullptr)
        {
            callbacks[k](callbackTarget, button);
            return;
        }
    }
}

JUCESimpleChild::JUCESimpleChild(const juce::String& name, juce::Component* parentOfChild)
    : juce::ResizableWindow(name, false), content(new JUCEChildContentComponent(this)), parent(parentOfChild),
      constrainer(std::make_unique<JUCENoDragConstrainer>())
{
    setContentOwned(content, false);
    setConstrainer(constrainer.get());
    if (parent != nullptr)
        parent->addAndMakeVisible(this);
}

JUCESimpleChild::~JUCESimpleChild()
{
    // The base window holds only a plain pointer to the constrainer, so it must let go before the
    // object is deleted.
    setConstrainer(nullptr);
    constrainer.reset();
    clearContentComponent();
}

} // namespace Tesk
