#include "course/model/TranslationGroup.h"

#include "course/model/GenerationLock.h"

#include <cwchar>
#include <memory>

namespace Tesk
{

namespace
{

bool IsSpace(wchar_t c)
{
    return c == L' ' || (c >= L'\t' && c <= L'\r');
}

/** Whether the n characters at text, read as a text of their own (up to a NUL among them), equal marker
   (which holds no NUL, and at least one character). Nearly every text differs from it at once, in the first
    character. */
bool IsMarker(const wchar_t* text, unsigned long n, const String& marker)
{
    const unsigned long m = marker.Length();
    if (n < m || text[0] != marker.CStr()[0])
        return false;
    unsigned long k = 0;
    while (k < n && text[k] != 0)
        ++k;
    return k == m && std::wmemcmp(text, marker.CStr(), k) == 0;
}

/** Adds one item text, trimmed, to the sentence being assembled; a "Speak" marker closes the sentence
 * instead. The trimmed part is read where it lies: a trimmed copy would cost two counted changes and a
 * clone, and the texts of group calls always end in a blank. */
void AddToSentence(const String& itemText, const String& marker, String& current, SentenceSink& sentences)
{
    const wchar_t* text = itemText.CStr();
    unsigned long end = itemText.Length();
    while (end > 0 && IsSpace(text[end - 1]))
        --end;
    unsigned long start = 0;
    while (start < end && IsSpace(text[start]))
        ++start;
    if (start == end || text[start] == 0)
        return; // nothing left, or a text that a NUL ends at once
    if (IsMarker(text + start, end - start, marker))
    {
        sentences.Close(current);
        return;
    }
    current.Append(text + start, end - start) << L' ';
}

} // namespace

SentenceSink::SentenceSink(SentenceList& all) : list(&all) {}

SentenceSink::SentenceSink(String& first_) : first(&first_) {}

void SentenceSink::Close(String& current)
{
    ++closed;
    if (list != nullptr)
        list->AppendPointer(new String(std::move(current)));
    else if (closed == 1)
        *first = std::move(current);
    else
        current.Clear();
}

ComponentSorter::ComponentSorter(const AlphaNumericLabel& triggerLabel_, const String& triggerPhrase_,
                                 const VArray<AlphaNumericLabel, AlphaNumericLabel>& orderLabels_)
    : triggerLabel(triggerLabel_), triggerPhrase(triggerPhrase_), orderLabels(orderLabels_)
{
}

ComponentSorter::ComponentSorter(const ComponentSorter& other)
    : triggerLabel(other.triggerLabel), triggerPhrase(other.triggerPhrase), orderLabels(other.orderLabels)
{
}

void ComponentSorter::Apply(ItemPairList& pairs) const
{
    bool triggered = false;
    for (unsigned long i = 0; i < pairs.GetCount() && !triggered; ++i)
    {
        const auto& entry = pairs[i];
        triggered = !entry.first.IsNull() && entry.second == triggerLabel &&
                    entry.first->GetLearningText() == triggerPhrase;
    }
    if (!triggered)
        return;

    ItemPairList taken;
    for (unsigned long o = 0; o < orderLabels.GetCount(); ++o)
    {
        const AlphaNumericLabel& label = orderLabels[o];
        for (unsigned long i = 0; i < pairs.GetCount(); ++i)
        {
            auto& entry = pairs[i];
            // A label given twice finds its pair already taken out; skipping it keeps every pair with an
            // item.
            if (entry.first.IsNull() || entry.second != label)
                continue;
            taken.Add(entry);
            entry.first = SafeItem<Item>();
            break;
        }
    }

    unsigned long next = 0;
    for (unsigned long i = 0; i < pairs.GetCount() && next < taken.GetCount(); ++i)
    {
        auto& entry = pairs[i];
        if (entry.first.IsNull())
            entry = taken[next++];
    }
}

TranslationGroup::TranslationGroup(Module* owner_) : owner(owner_) {}

TranslationGroup::~TranslationGroup()
{
    for (unsigned long i = 0; i < sorters.GetCount(); ++i)
        delete sorters[i];
}

Item* TranslationGroup::GetItem(unsigned long i) const
{
    return items[i].Get();
}

ErrorInfo* TranslationGroup::AddItem(SafeItem<Item> item, const String& learningLabel)
{
    FillNativeMap(); // before a new item moves the others in learning order
    items.Add(item);
    AlphaNumericLabel label(learningLabel);
    if (byLearningOrder.Find(label) != -1)
        return MakeErrorInfo(String(L"Duplicate learning language ordering"));
    byLearningOrder.Add(label, item);
    byEnglishOrder.Add(item->GetEnglishLabel(), item);
    return nullptr;
}

Item* TranslationGroup::AddFirstElement(SafeItem<Element> element)
{
    if (items.GetCount() > 0)
        return nullptr;
    auto* item = new Item(this, AlphaNumericLabel(L"1"));
    SafeItem<Item> handle(item);
    item->AddElement(element);
    ErrorInfo* error = AddItem(handle, String(L"1"));
    delete error; // cannot happen: the group had no items
    return item;
}

void TranslationGroup::AddSorter(ComponentSorter* sorter)
{
    sorters.Append(sorter);
}

void TranslationGroup::Generate(SentenceList& learningSentences, SentenceList& nativeSentences,
                                TranslationGroup* paired)
{
    SentenceSink learning(learningSentences);
    GenerateLearning(learning, paired);
    if (paired != nullptr)
        return;
    SentenceSink native(nativeSentences);
    JoinNative(native);
}

bool TranslationGroup::GenerateFirst(String& learning, String& native, TranslationGroup* paired)
{
    SentenceSink learningSentences(learning);
    GenerateLearning(learningSentences, paired);
    if (paired != nullptr)
        return false;
    SentenceSink nativeSentences(native);
    JoinNative(nativeSentences);
    return true;
}

void TranslationGroup::JoinNative(SentenceSink& nativeSentences)
{
    const String& marker = SpeakElement::Marker();
    String current;
    for (unsigned long i = 0; i < byEnglishOrder.GetCount(); ++i)
        AddToSentence(byEnglishOrder.GetValue(i)->GetNativeText(), marker, current, nativeSentences);
    // The native list always ends with the sentence after the last marker, even an empty one.
    nativeSentences.Close(current);
}

Map<String, AlphaNumericLabel>& TranslationGroup::GetNativeByEnglishLabel()
{
    FillNativeMap();
    return nativeByEnglishLabel;
}

void TranslationGroup::FillNativeMap()
{
    if (!nativeMapStale)
        return;
    nativeMapStale = false;
    // The map is emptied and refilled, but its entries are kept for the labels that come again, as they do
    // generation after generation: their texts are only cleared here, and the entries still empty at the end
    // are removed. Only a text that is not empty is ever entered; of two items under one English label, the
    // later in learning order wins.
    for (unsigned long i = 0; i < nativeByEnglishLabel.GetCount(); ++i)
        nativeByEnglishLabel.GetValue(i).Clear();
    for (unsigned long i = 0; i < nativeMapItems && i < byLearningOrder.GetCount(); ++i)
    {
        const Item& item = *byLearningOrder.GetValue(i);
        const String& native = item.GetNativeText();
        if (native.IsEmpty())
            continue;
        if (String* entry = nativeByEnglishLabel.FindValue(item.GetEnglishLabel()))
            *entry = native;
        else
            nativeByEnglishLabel.Add(item.GetEnglishLabel(), native);
    }
    for (unsigned long i = nativeByEnglishLabel.GetCount(); i-- > 0;)
        if (nativeByEnglishLabel.GetValue(i).IsEmpty())
            nativeByEnglishLabel.RemoveAt(i);
}

void TranslationGroup::BuildItemsInOrder()
{
    // An item whose texts are a phrase's as it stores them takes them once every item is built, all under
    // one hold of the section, which also lets go of their last texts: one entry for the group, where
    // every phrase would take one. An error on the way still finishes the items built before it.
    const unsigned long count = byLearningOrder.GetCount();
    const FixedElement* onStack[16];
    std::unique_ptr<const FixedElement*[]> onHeap;
    const FixedElement** picked = onStack;
    if (count > sizeof(onStack) / sizeof(onStack[0]))
    {
        onHeap.reset(new const FixedElement*[count]);
        picked = onHeap.get();
    }
    unsigned long done = 0;
    bool anyPicked = false;
    ScopeExit takePhrases(
        [this, picked, &done, &anyPicked]
        {
            if (!anyPicked)
                return;
            CritSectionLock hold(RefCountControl());
            for (unsigned long i = 0; i < done; ++i)
                if (picked[i] != nullptr)
                    byLearningOrder.GetValue(i)->TakePhrase(*picked[i]);
        });
    while (done < count)
    {
        picked[done] = byLearningOrder.GetValue(done)->PickOrBuild();
        anyPicked = anyPicked || picked[done] != nullptr;
        nativeMapItems = ++done;
        nativeMapStale = true;
    }
}

void TranslationGroup::BuildItemsForLists(ItemPairList& pairs, SVArray<Item*, Item*>& built,
                                          TranslationGroup* paired)
{
    {
        // Every item is built anew: the last build's texts all go under one hold of the section, where each
        // item would otherwise enter it for its own.
        CritSectionLock hold(RefCountControl());
        for (unsigned long i = 0; i < byLearningOrder.GetCount(); ++i)
            byLearningOrder.GetValue(i)->ForgetTexts();
    }
    const bool sorting = sorters.GetCount() > 0;
    for (unsigned long i = 0; i < byLearningOrder.GetCount(); ++i)
    {
        const SafeItem<Item>& item = byLearningOrder.GetValue(i);
        const String* counterpart = paired != nullptr
                                        ? paired->GetNativeByEnglishLabel().FindValue(item->GetEnglishLabel())
                                        : nullptr;
        item->Build(counterpart, paired);
        if (paired == nullptr)
        {
            nativeMapItems = i + 1;
            nativeMapStale = true;
        }
        const bool hasText = !item->GetLearningText().IsEmpty() || !item->GetNativeText().IsEmpty();
        if (!hasText)
            continue;
        if (sorting)
            pairs.AppendPointer(new pair<SafeItem<Item>, AlphaNumericLabel>(item, byLearningOrder.GetKey(i)));
        else
            built.Append(item.Get());
    }
}

void TranslationGroup::GenerateLearning(SentenceSink& learningSentences, TranslationGroup* paired)
{
    // This build replaces the native map's contents: an ordinary build with the texts of the items it
    // finishes, a paired one with nothing. A group paired with itself thus reads an empty map.
    nativeMapStale = true;
    nativeMapItems = 0;

    // The items that built a text, in learning order. Only sorters need them as handle pairs; without sorters
    // the plain pointers do, which spares two counted copies and a release for every item. An ordinary build
    // needs no list at all: an item without a learning text adds nothing to a sentence, so the sentences
    // may be joined from every item in learning order (a paired build may still give a learning text by
    // gender to an item that built none, which must then stay out).
    ItemPairList pairs;
    SVArray<Item*, Item*> built;
    const bool sorting = sorters.GetCount() > 0;
    const bool listing = !sorting && paired != nullptr;
    if (!sorting && !listing)
        BuildItemsInOrder();
    else
        BuildItemsForLists(pairs, built, paired);

    if (paired != nullptr)
        for (unsigned long i = 0; i < items.GetCount(); ++i)
            GetItem(i)->ApplyGenderDependency();

    for (unsigned long s = 0; s < sorters.GetCount(); ++s)
        sorters[s]->Apply(pairs);

    const String& marker = SpeakElement::Marker();
    String current;
    if (sorting)
    {
        for (unsigned long i = 0; i < pairs.GetCount(); ++i)
            if (!pairs[i].first.IsNull())
                AddToSentence(pairs[i].first->GetLearningText(), marker, current, learningSentences);
    }
    else if (listing)
    {
        for (unsigned long i = 0; i < built.GetCount(); ++i)
            AddToSentence(built[i]->GetLearningText(), marker, current, learningSentences);
    }
    else
    {
        for (unsigned long i = 0; i < byLearningOrder.GetCount(); ++i)
            AddToSentence(byLearningOrder.GetValue(i)->GetLearningText(), marker, current, learningSentences);
    }
    if (!current.IsEmpty())
        learningSentences.Close(current);
}

} // namespace Tesk
