#pragma once

#include "shell/toolkit/ResizingWindow.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace Tesk
{

/** Keeps a child window where the application put it: every bounds change that the user proposes
    (a drag or an edge resize) is replaced by the previous bounds. The application itself places
    child windows with plain bounds changes, which do not go through a constrainer. */
class JUCENoDragConstrainer : public juce::ComponentBoundsConstrainer
{
public:
    void checkBounds(juce::Rectangle<int>& bounds, const juce::Rectangle<int>& previousBounds,
                     const juce::Rectangle<int>& limits, bool isStretchingTop, bool isStretchingLeft,
                     bool isStretchingBottom, bool isStretchingRight) override;
};

/** The content of a child window: passes its resizes to the owner's resize hook, and a click on
    one of up to four buttons to the matching callback with the callback target. The buttons and
    callbacks are all empty when it is made; the application sets none. */
class JUCEChildContentComponent : public juce::Component, public juce::Button::Listener
{
public:
    using Callback = void (*)(void* target, juce::Button* button);

    explicit JUCEChildContentComponent(ResizingWindow* owner);

    void resized() override;
    void buttonClicked(juce::Button* button) override;

    juce::Button* buttons[4] = {}; // not owned
    void* callbackTarget = nullptr;
    Callback callbacks[4] = {};

private:
    ResizingWindow* owner;
};

/** A window inside another component (not on the desktop) that the user can neither drag nor
    resize. It adds itself to its parent as a visible child when it is made. Message thread only. */
class JUCESimpleChild : public juce::ResizableWindow, public ResizingWindow
{
public:
    JUCESimpleChild(const juce::String& name, juce::Component* parent);
    ~JUCESimpleChild() override;

    JUCEChildContentComponent* GetContent() const { return content; }

protected:
    JUCEChildContentComponent* content; // owned by the window as its content
    juce::Component* parent;
    std::unique_ptr<JUCENoDragConstrainer> constrainer;
};

} // namespace Tesk
