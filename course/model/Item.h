#pragma once

#include "course/model/AlphaNumericLabel.h"
#include "course/model/Element.h"

namespace Tesk
{

class TranslationGroup;

/** One item of a topic or shared group ("Item" in a course script) with its element lines: the smallest part
   of a generated sentence.

    Build asks the elements for texts in order. Every element after the first is handed the native text so
   far, so it works in reverse and supplies the learning text that belongs to it; the last element that leaves
   a text decides the pair. The group then places the learning text by the item's learning-order label (under
   which the group files the item) and the native text by its English-order label (kept here).

    An item may follow the gender of another item of its group (ApplyGenderDependency), which paired
   generation needs because the native texts that it rebuilds from carry no gender.

    Items are held through SafeItem<Item> handles by their group; the item owns its elements through their
    handles. The parent group is not owned. Used only under GenerationSection(). */
class Item
{
public:
    Item(TranslationGroup* parent, const AlphaNumericLabel& englishLabel);
    virtual ~Item();

    Item(const Item&) = delete;
    Item& operator=(const Item&) = delete;

    /** Appends an element line; the compiler adds them in script order. */
    void AddElement(const SafeItem<Element>& element);
    unsigned long GetElementCount() const { return elements.GetCount(); }
    /** Element i, i below GetElementCount(). */
    Element* GetElement(unsigned long i) const;

    void SetGenderDependency(const AlphaNumericLabel& label) { genderDependencyLabel = label; }
    const AlphaNumericLabel& GetGenderDependency() const { return genderDependencyLabel; }
    const AlphaNumericLabel& GetEnglishLabel() const { return englishLabel; }
    TranslationGroup* GetParent() const { return parent; }

    /** Builds the item's pair and keeps it (GetTexts, GetLearningText, GetNativeText). counterpart is null in
       ordinary generation and, in paired generation, the first group's native text for this item's
       English-order label when there is one; paired is that first group, or null. */
    void Build(const String* counterpart, TranslationGroup* paired);
    /** The ordinary build (no counterpart, not paired) as its group makes it: an item of one element that
       picks a phrase as the phrase stores its texts (PickForward) returns the phrase and keeps its last texts
       until the group gives it the phrase's (TakePhrase); any other item builds as Build does and returns
       null. */
    const FixedElement* PickOrBuild();
    /** Replaces the texts by the phrase's, as they are stored; the group calls it under its hold of
       "RefCountControl", so that both copies, and letting go of the last texts, only re-enter it. */
    void TakePhrase(const FixedElement& phrase);
    /** The texts of the last build. */
    void GetTexts(String& learning, String& native) const;
    /** Lets go of the texts of the last build, which are then empty; both under one hold of
       "RefCountControl". A group does so for all its items at once, under one hold, before it builds them
       again. */
    void ForgetTexts();
    const String& GetLearningText() const { return learningText; }
    const String& GetNativeText() const { return nativeText; }

    /** Rewrites the learning text to the gender form of the item filed under the gender-dependency label in
       the parent group. Throws the map's ErrorInfo* when the group has no such item. */
    void ApplyGenderDependency();

    /** A copy holding a clone of every element, for a copied shared group; the texts start empty. */
    SafeItem<Item> Clone() const;

private:
    TranslationGroup* parent;
    NonSortableVArray<SafeItem<Element>, SafeItem<Element>> elements;
    AlphaNumericLabel englishLabel;
    String learningText;
    String nativeText;
    AlphaNumericLabel genderDependencyLabel;
};

} // namespace Tesk
