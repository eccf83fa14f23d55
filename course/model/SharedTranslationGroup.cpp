#include "course/model/SharedTranslationGroup.h"

#include "course/model/Module.h"

namespace Tesk
{

namespace
{

// Generation is serialised, but a thread of its own keeps the count right even for a caller that forgot the
// lock.
thread_local int callDepth = 0;

} // namespace

SharedTranslationGroup::SharedTranslationGroup(Module* owner_) : TranslationGroup(owner_) {}

SafeItem<SharedTranslationGroup> SharedTranslationGroup::DeepCopy(const SharedTranslationGroup& group)
{
    auto* copy = new SharedTranslationGroup(group.GetOwner());
    SafeItem<SharedTranslationGroup> handle(copy);
    const Map<SafeItem<Item>, AlphaNumericLabel>& byLearningOrder = group.GetLearningOrderMap();
    for (unsigned long i = 0; i < byLearningOrder.GetCount(); ++i)
    {
        ErrorInfo* error = copy->AddItem(byLearningOrder.GetValue(i)->Clone(), byLearningOrder.GetKey(i));
        delete error; // cannot happen: the labels come from a map that holds each once
    }
    for (unsigned long s = 0; s < group.GetSorterCount(); ++s)
        copy->AddSorter(new ComponentSorter(group.GetSorter(s)));
    return handle;
}

GroupCallElement::DepthGuard::DepthGuard(const String& groupName)
{
    if (callDepth >= maxCallDepth)
        throw MakeErrorInfo(String(L"Shared group calls nested too deep, or a group calls itself:"),
                            groupName);
    ++callDepth;
}

GroupCallElement::DepthGuard::~DepthGuard()
{
    --callDepth;
}

GroupCallElement::GroupCallElement(Module* owner_, Item* item_, const String& groupName_)
    : Element(owner_), groupName(groupName_), item(item_)
{
}

SafeItem<SharedTranslationGroup> GroupCallElement::GetSharedCopy()
{
    MakeOwnCopy();
    return ownCopy;
}

SharedTranslationGroup* GroupCallElement::MakeOwnCopy()
{
    if (ownCopy.IsNull() && owner != nullptr)
    {
        SafeItem<SharedTranslationGroup> declared = owner->FindSharedGroup(groupName);
        if (!declared.IsNull())
            ownCopy = SharedTranslationGroup::DeepCopy(*declared.GetItem());
    }
    return ownCopy.Get();
}

void GroupCallElement::GetTexts(String& learning, String& native)
{
    DepthGuard depth(groupName);
    // The element's own handle keeps the copy for the whole call: no counted handle is needed here.
    SharedTranslationGroup* copy = MakeOwnCopy();
    // Only the first sentences count, and they go straight to the texts, uncopied.
    bool madeNative =
        copy != nullptr &&
        copy->GenerateFirst(learning, native, assignedCopy.IsNull() ? nullptr : assignedCopy.GetItem());
    // "~" is removed by the topic's clean-up, so a group without a native sentence leaves no trace.
    if (!madeNative)
        native = String(L"~");
}

Element* GroupCallElement::FirstElementOfCopy()
{
    SafeItem<SharedTranslationGroup> copy = GetSharedCopy();
    if (copy.IsNull() || copy->GetItemCount() == 0)
        return nullptr;
    Item* first = copy->GetItem(0);
    return first->GetElementCount() > 0 ? first->GetElement(0) : nullptr;
}

int GroupCallElement::IndexOf(const String& text)
{
    DepthGuard depth(groupName);
    Element* first = FirstElementOfCopy();
    return first != nullptr ? first->IndexOf(text) : -1;
}

String GroupCallElement::TextForIndex(int index, const String& text)
{
    DepthGuard depth(groupName);
    Element* first = FirstElementOfCopy();
    return first != nullptr ? first->TextForIndex(index, text) : String();
}

bool GroupCallElement::Contains(const String& text, SVArray<unsigned long, unsigned long>* path)
{
    DepthGuard depth(groupName);
    Element* first = FirstElementOfCopy();
    return first != nullptr && first->Contains(text, path);
}

SafeItem<Element> GroupCallElement::Clone()
{
    return SafeItem<Element>(new GroupCallElement(owner, item, groupName));
}

} // namespace Tesk
