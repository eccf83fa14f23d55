#pragma once

#include "course/model/TranslationGroup.h"

namespace Tesk
{

class Item;

/** A group of items written once ("Shared" with a name in a course script), such as a noun phrase with its
   own choices, that any item of the module can use as an element by naming it. The module holds the declared
   group; calls never generate from it but from private deep copies. */
class SharedTranslationGroup : public TranslationGroup
{
public:
    explicit SharedTranslationGroup(Module* owner);

    /** A new, independent copy of group: every item cloned (with its elements) and filed under the same
       labels, every sorter copied. The copy's native texts by English label start empty; a cloned item keeps
       the declared group as its parent. */
    static SafeItem<SharedTranslationGroup> DeepCopy(const SharedTranslationGroup& group);
};

/** A use of a shared group as an element of an item (the group's name on a line of its own).

    On first use the call makes a private deep copy of the group and then yields the copy's first sentences,
   so every call site has its own items, choices and choice histories. In paired generation the item hands the
   call the copy that its counterpart in the other language has just generated from (the assigned copy), and
   the call generates against it; the call holds that copy only while it generates. The gender queries go to
   the first element of the copy's first item.

    Calls nest: a group may call another. A group that calls itself, directly or through others, would copy
   and generate without end, so nesting deeper than maxCallDepth throws an ErrorInfo* instead, which the
   generation entry points catch and log.

    The call owns its copy and shares the assigned one; the item and the module are not owned. Used only under
    GenerationSection(). */
class GroupCallElement : public Element
{
public:
    GroupCallElement(Module* owner, Item* item, const String& groupName);

    int IndexOf(const String& text) override;
    String TextForIndex(int index, const String& text) override;
    bool Contains(const String& text, SVArray<unsigned long, unsigned long>* path) override;
    /** The texts passed in are not read: a call takes no part in reverse lookup. */
    void GetTexts(String& learning, String& native) override;
    SafeItem<Element> Clone() override;

    /** The private copy, made on first use; an empty handle when the module has no group of the name. */
    SafeItem<SharedTranslationGroup> GetSharedCopy();
    /** The counterpart's copy in paired generation; an empty handle otherwise. The item sets it just before
       it asks the call for its texts and empties it again right after, so no module keeps a copy of another.
     */
    void SetAssignedCopy(const SafeItem<SharedTranslationGroup>& copy) { assignedCopy = copy; }

    const String& GetGroupName() const { return groupName; }
    Item* GetItem() const { return item; }

    /** The deepest nesting of group calls that generation follows. */
    static const int maxCallDepth = 16;

    /** Counts one level of nesting for as long as it lives; throws when the nesting is deeper than
       maxCallDepth. Everything that follows calls into copies (generation, the gender queries, the
       enumeration's collecting of choices) holds one. */
    class DepthGuard
    {
    public:
        explicit DepthGuard(const String& groupName);
        ~DepthGuard();
        DepthGuard(const DepthGuard&) = delete;
        DepthGuard& operator=(const DepthGuard&) = delete;
    };

private:
    /** The first element of the first item of the private copy, or null. */
    Element* FirstElementOfCopy();
    /** Makes the private copy on first use; the copy, or null when the module has no group of the name. */
    SharedTranslationGroup* MakeOwnCopy();

    String groupName;
    Item* item;
    SafeItem<SharedTranslationGroup> assignedCopy;
    SafeItem<SharedTranslationGroup> ownCopy;
};

} // namespace Tesk
