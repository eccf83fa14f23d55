#pragma once

#include "core/errors/ErrorInfo.h"
#include "course/model/AlphaNumericLabel.h"
#include "course/model/Item.h"

namespace Tesk
{

class Module;

/** The sentences of one generation, in order. */
using SentenceList = NonSortableVArray<String, String>;
/** The (item, learning-order label) pairs of one build, in learning order, as the sorters reorder them. */
using ItemPairList =
    NonSortableVArray<pair<SafeItem<Item>, AlphaNumericLabel>, pair<SafeItem<Item>, AlphaNumericLabel>>;

/** Where the sentences of one build go as they are finished: all of them to a list, or only the first to a
    string, for a group call, which uses no other (so it needs no list, nor a heap copy of each sentence). */
class SentenceSink
{
public:
    explicit SentenceSink(SentenceList& all);
    explicit SentenceSink(String& first);

    /** Takes the finished sentence, which leaves current empty: its body passes on uncopied. */
    void Close(String& current);
    /** Whether any sentence was finished. */
    bool IsEmpty() const { return closed == 0; }

private:
    SentenceList* list = nullptr;
    String* first = nullptr;
    unsigned long closed = 0;
};

/** A reordering of the learning-language parts of a sentence ("Sorter" in a course script): when the item
   under the trigger label built exactly the trigger phrase, the items under the ordering labels take the
   places that they hold together, in the order of the ordering labels. Everything else keeps its place.
   Copied field by field. */
class ComponentSorter
{
public:
    /** orderLabels is copied in its own order, which must be the script's: fill it with AppendPointer, since
        VArray::Add would sort it. */
    ComponentSorter(const AlphaNumericLabel& triggerLabel, const String& triggerPhrase,
                    const VArray<AlphaNumericLabel, AlphaNumericLabel>& orderLabels);
    ComponentSorter(const ComponentSorter& other);
    ComponentSorter& operator=(const ComponentSorter&) = delete;

    void Apply(ItemPairList& pairs) const;

    const AlphaNumericLabel& GetTriggerLabel() const { return triggerLabel; }
    const String& GetTriggerPhrase() const { return triggerPhrase; }
    const VArray<AlphaNumericLabel, AlphaNumericLabel>& GetOrderLabels() const { return orderLabels; }

private:
    AlphaNumericLabel triggerLabel;
    String triggerPhrase;
    VArray<AlphaNumericLabel, AlphaNumericLabel> orderLabels;
};

/** The items of one topic or shared group and the turning of them into sentences.

    Each item is filed under two labels: its learning-order label places it in the learning-language sentence,
    its English-order label in the native-language one. A generation builds every item in learning order,
   applies the sorters and joins the item texts into sentences, one per part between "Speak" markers.

    The group owns its items (through their handles) and its sorters; the module is not owned. The compiler
   fills the group; afterwards only generation changes it (the items' texts and the native texts by English
   label), and only under GenerationSection(). */
class TranslationGroup
{
public:
    explicit TranslationGroup(Module* owner);
    virtual ~TranslationGroup();

    TranslationGroup(const TranslationGroup&) = delete;
    TranslationGroup& operator=(const TranslationGroup&) = delete;

    /** Adds item under learningLabel and its own English-order label. A learning-order label already used in
       the group gives "Duplicate learning language ordering"; the item then stays in the item list only. */
    [[nodiscard]] ErrorInfo* AddItem(SafeItem<Item> item, const String& learningLabel);
    /** For a shared group whose element lines start without an "Item" line: on a group without items, makes
       the item "1" holding element and returns it; on a group that has items, adds nothing and returns null.
     */
    Item* AddFirstElement(SafeItem<Element> element);
    /** Appends a sorter; the group takes ownership. */
    void AddSorter(ComponentSorter* sorter);

    /** Appends the sentences of one generation. paired is null in ordinary generation; in paired generation
       it is the group of the other language generated just before, and the native list is not touched. Throws
       the ErrorInfo* that an element throws. */
    virtual void Generate(SentenceList& learningSentences, SentenceList& nativeSentences,
                          TranslationGroup* paired);
    /** The first sentences of Generate, for a group call: the first learning sentence goes to learning and,
       in ordinary generation, the first native one to native; a string without a sentence is not touched.
       Returns whether a native sentence was made (never in paired generation). Throws as Generate does. */
    bool GenerateFirst(String& learning, String& native, TranslationGroup* paired);

    /** The English-order label of the last item added, for the compiler's sequence check. */
    const AlphaNumericLabel& GetLastLabel() const { return lastEnglishLabel; }
    void SetLastLabel(const AlphaNumericLabel& label) { lastEnglishLabel = label; }

    Module* GetOwner() const { return owner; }
    /** The items in the order in which they were added. */
    unsigned long GetItemCount() const { return items.GetCount(); }
    Item* GetItem(unsigned long i) const;
    Map<SafeItem<Item>, AlphaNumericLabel>& GetLearningOrderMap() { return byLearningOrder; }
    const Map<SafeItem<Item>, AlphaNumericLabel>& GetLearningOrderMap() const { return byLearningOrder; }
    Map<SafeItem<Item>, AlphaNumericLabel>& GetEnglishOrderMap() { return byEnglishOrder; }
    /** Native text of the last ordinary build by English-order label; paired generation reads it. Empty after
       a paired build. */
    Map<String, AlphaNumericLabel>& GetNativeByEnglishLabel();
    unsigned long GetSorterCount() const { return sorters.GetCount(); }
    const ComponentSorter& GetSorter(unsigned long i) const { return *sorters[i]; }

private:
    NonSortableVArray<SafeItem<Item>, SafeItem<Item>> items;
    Map<SafeItem<Item>, AlphaNumericLabel> byLearningOrder;
    Map<SafeItem<Item>, AlphaNumericLabel> byEnglishOrder;
    Map<String, AlphaNumericLabel> nativeByEnglishLabel;
    // The map is filled from the items' own texts when it is read, not at every build: most generations are
    // never paired, and filling it cost counted copies for every item. While nativeMapStale is set, the map
    // is due to hold the native texts of the first nativeMapItems items in learning order (those that the
    // last build finished; none after a paired build).
    bool nativeMapStale = false;
    unsigned long nativeMapItems = 0;
    void FillNativeMap();
    /** The build and the learning-language sentences of a generation. */
    void GenerateLearning(SentenceSink& learningSentences, TranslationGroup* paired);
    /** The build of an ordinary generation of a group without sorters, which reads no item's texts before
        every item is built. */
    void BuildItemsInOrder();
    /** The build of a group with sorters, or of a paired generation, with the items that built a text: as
        handle pairs when sorting, else as plain pointers. */
    void BuildItemsForLists(ItemPairList& pairs, SVArray<Item*, Item*>& built, TranslationGroup* paired);
    /** The native-language sentences of an ordinary build, in English order. */
    void JoinNative(SentenceSink& nativeSentences);
    SVArray<ComponentSorter*, ComponentSorter*> sorters;
    AlphaNumericLabel lastEnglishLabel;

protected:
    Module* owner;
};

} // namespace Tesk
