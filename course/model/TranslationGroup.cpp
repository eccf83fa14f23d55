#include "course/model/TranslationGroup.h"

#include "course/model/GenerationLock.h"

namespace Tesk
{

namespace
{

bool IsSpace(wchar_t c)
{
    return c == L' ' || (c >= L'\t' && c <= L'\r');
}

/** Appends the finished sentence, which leaves current empty: its body passes to the list uncopied. */
void CloseSentence(String& current, SentenceList& sentences)
{
    sentences.AppendPointer(new String(std::move(current)));
}

void AddTrimmedToSentence(const String& text, const String& marker, String& current, SentenceList& sentences)
{
    if (text.IsEmpty())
        return;
    if (text == marker)
    {
        CloseSentence(current, sentences);
        return;
    }
    current << text << L' ';
}

/** Adds one item text, trimmed, to the sentence being assembled; a "Speak" marker closes the sentence
 * instead. */
void AddToSentence(const String& itemText, const String& marker, String& current, SentenceList& sentences)
{
    unsigned long length = itemText.Length();
    // Most texts need no trimming, and a copy made only to trim nothing would cost a lock on the shared
    // count.
    if (length > 0 && (IsSpace(itemText.CStr()[0]) || IsSpace(itemText.CStr()[length - 1])))
    {
        String text = itemText;
        text.Trim();
        AddTrimmedToSentence(text, marker, current, sentences);
    }
    else
    {
        AddTrimmedToSentence(itemText, marker, current, sentences);
    }
}

} // namespace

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
    GenerateLearning(learningSentences, paired);
    if (paired != nullptr)
        return;

    const String& marker = SpeakElement::Marker();
    String current;
    for (unsigned long i = 0; i < byEnglishOrder.GetCount(); ++i)
        AddToSentence(byEnglishOrder.GetValue(i)->GetNativeText(), marker, current, nativeSentences);
    // The native list always ends with the sentence after the last marker, even an empty one.
    CloseSentence(current, nativeSentences);
}

void TranslationGroup::GenerateLearning(SentenceList& learningSentences, TranslationGroup* paired)
{
    // The map is emptied and refilled, but its entries are kept for the labels that come again, as they do
    // generation after generation: their texts are only cleared here, and the entries still empty at the end
    // (on every way out) are removed. Only a text that is not empty is ever entered. A group paired with
    // itself reads this very map, which must then be empty at once.
    if (paired == this)
        nativeByEnglishLabel.RemoveAll();
    for (unsigned long i = 0; i < nativeByEnglishLabel.GetCount(); ++i)
        nativeByEnglishLabel.GetValue(i).Clear();
    ScopeExit dropCleared(
        [this]
        {
            for (unsigned long i = nativeByEnglishLabel.GetCount(); i-- > 0;)
                if (nativeByEnglishLabel.GetValue(i).IsEmpty())
                    nativeByEnglishLabel.RemoveAt(i);
        });

    // The items that built a text, in learning order. Only sorters need them as handle pairs; without sorters
    // the plain pointers do, which spares two counted copies and a release for every item.
    ItemPairList pairs;
    SVArray<Item*, Item*> built;
    const bool sorting = sorters.GetCount() > 0;
    for (unsigned long i = 0; i < byLearningOrder.GetCount(); ++i)
    {
        const SafeItem<Item>& item = byLearningOrder.GetValue(i);
        const AlphaNumericLabel& englishLabel = item->GetEnglishLabel();
        String l;
        String n;
        if (paired != nullptr)
        {
            if (const String* counterpart = paired->nativeByEnglishLabel.FindValue(englishLabel))
                n = *counterpart;
        }
        item->Build(l, n, paired);
        const bool hasText = !l.IsEmpty() || !n.IsEmpty();
        if (paired == nullptr && !n.IsEmpty())
        {
            // n is not needed any more: its body passes to the map uncopied.
            if (String* entry = nativeByEnglishLabel.FindValue(englishLabel))
                *entry = std::move(n);
            else
                nativeByEnglishLabel.Add(englishLabel, std::move(n));
        }
        if (!hasText)
            continue;
        if (sorting)
            pairs.AppendPointer(new pair<SafeItem<Item>, AlphaNumericLabel>(item, byLearningOrder.GetKey(i)));
        else
            built.Append(item.Get());
    }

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
    else
    {
        for (unsigned long i = 0; i < built.GetCount(); ++i)
            AddToSentence(built[i]->GetLearningText(), marker, current, learningSentences);
    }
    if (!current.IsEmpty())
        CloseSentence(current, learningSentences);
}

} // namespace Tesk
