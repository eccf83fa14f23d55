#include "course/model/Item.h"

#include "course/model/GenerationLock.h"
#include "course/model/SharedTranslationGroup.h"
#include "course/model/TranslationGroup.h"

namespace Tesk
{

namespace
{

/** In paired generation a call receives the copy that the call of the matching item of the other language has
    just generated from, so that both languages say the same thing. Anything else than a call there gives no
   copy. */
SafeItem<SharedTranslationGroup> CounterpartCopy(TranslationGroup& paired,
                                                 const AlphaNumericLabel& englishLabel)
{
    for (unsigned long i = 0; i < paired.GetItemCount(); ++i)
    {
        Item* other = paired.GetItem(i);
        if (other->GetEnglishLabel() != englishLabel)
            continue;
        if (other->GetElementCount() == 0)
            break;
        auto* call = dynamic_cast<GroupCallElement*>(other->GetElement(0));
        if (call == nullptr)
            break;
        return call->GetSharedCopy();
    }
    return SafeItem<SharedTranslationGroup>();
}

} // namespace

Item::Item(TranslationGroup* parent_, const AlphaNumericLabel& englishLabel_)
    : parent(parent_), englishLabel(englishLabel_)
{
}

Item::~Item() = default;

void Item::AddElement(const SafeItem<Element>& element)
{
    elements.Add(element);
}

Element* Item::GetElement(unsigned long i) const
{
    return elements[i].Get();
}

void Item::Build(const String* counterpart, TranslationGroup* paired)
{
    // The build writes the item's own texts, which nothing reads while it runs; an error leaves them to the
    // next build. It lets go of the last ones first, unless the group has already done so for all its items
    // under one hold of the section: then this changes no count.
    ForgetTexts();
    String& learning = learningText;
    String& native = nativeText;
    if (counterpart != nullptr)
        native = *counterpart;
    for (unsigned long i = 0; i < elements.GetCount(); ++i)
    {
        Element* element = GetElement(i);
        // Only a paired build hands a call a copy, and it takes the copy back on every way out: an ordinary
        // build finds every call without one, so it need not look for calls (a type test per element).
        GroupCallElement* call = paired != nullptr ? dynamic_cast<GroupCallElement*>(element) : nullptr;
        const String* pairedNative = nullptr;
        if (call != nullptr)
            call->SetAssignedCopy(CounterpartCopy(*paired, englishLabel));
        else if (paired != nullptr)
            pairedNative = paired->GetNativeByEnglishLabel().FindValue(englishLabel);
        // The counterpart's copy belongs to the other language's module, which may be unloaded before this
        // one; kept past this element, its choices would later leave a module that no longer exists.
        ScopeExit forgetCounterpart(
            [call]
            {
                if (call != nullptr)
                    call->SetAssignedCopy(SafeItem<SharedTranslationGroup>());
            });
        if (learning.IsEmpty() && native.IsEmpty() && pairedNative == nullptr)
        {
            // An empty pair has nothing to keep, so the element may write straight into it: this spares two
            // strings and their locked counts for the first element of every item.
            element->GetTexts(learning, native);
        }
        else
        {
            String l;
            String n = pairedNative != nullptr ? *pairedNative : native;
            element->GetTexts(l, n);
            if (!l.IsEmpty() || !n.IsEmpty())
            {
                learning = std::move(l);
                native = std::move(n);
            }
        }
    }
}

const FixedElement* Item::PickOrBuild()
{
    if (elements.GetCount() != 1)
    {
        Build(nullptr, nullptr);
        return nullptr;
    }
    String learning;
    String native;
    const FixedElement* phrase = GetElement(0)->PickForward(learning, native);
    if (phrase != nullptr)
        return phrase;
    // As Build: an error above leaves the last texts as they were.
    ForgetTexts();
    learningText = std::move(learning);
    nativeText = std::move(native);
    return nullptr;
}

void Item::TakePhrase(const FixedElement& phrase)
{
    learningText = phrase.GetLearning();
    nativeText = phrase.GetNative();
}

void Item::ForgetTexts()
{
    if (learningText.IsEmpty() && nativeText.IsEmpty())
    {
        // Nothing to let go of, as a rule; an empty text that still has a body takes the section itself.
        learningText.Clear();
        nativeText.Clear();
        return;
    }
    CritSectionLock hold(RefCountControl());
    learningText.Clear();
    nativeText.Clear();
}

void Item::GetTexts(String& learning, String& native) const
{
    learning = learningText;
    native = nativeText;
}

void Item::ApplyGenderDependency()
{
    if (genderDependencyLabel.IsEmpty())
        return;
    Item* master = parent->GetLearningOrderMap()[genderDependencyLabel].GetItem();
    String masterText = master->learningText;
    masterText.Trim();
    for (unsigned long m = 0; m < master->elements.GetCount(); ++m)
    {
        int gender = master->GetElement(m)->IndexOf(masterText);
        if (gender == -1)
            continue;
        String ownText = learningText;
        ownText.Trim();
        for (unsigned long i = 0; i < elements.GetCount(); ++i)
        {
            String rewritten = GetElement(i)->TextForIndex(gender, ownText);
            if (!rewritten.IsEmpty())
            {
                learningText = rewritten;
                return;
            }
        }
    }
}

SafeItem<Item> Item::Clone() const
{
    auto* copy = new Item(parent, englishLabel);
    SafeItem<Item> handle(copy);
    copy->genderDependencyLabel = genderDependencyLabel;
    for (unsigned long i = 0; i < elements.GetCount(); ++i)
        copy->AddElement(GetElement(i)->Clone());
    return handle;
}

} // namespace Tesk
