#include "course/model/TranslationGroup.h"

namespace Tesk
{

namespace
{

bool IsSpace(wchar_t c)
{
    return c == L' ' || (c >= L'\t' && c <= L'\r');
}

void AddTrimmedToSentence(const String& text, const String& marker, String& current, SentenceList& sentences)
{
    if (text.IsEmpty())
        return;
    if (text == marker)
    {
        sentences.Add(current);
        current.Clear();
        return;
    }
    current << text << L" ";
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

    const String marker = SpeakElement::GetMarker();
    String current;
    for (unsigned long i = 0; i < byEnglishOrder.GetCount(); ++i)
        AddToSentence(byEnglishOrder.GetValue(i)->GetNativeText(), marker, current, nativeSentences);
    // The native list always ends with the sentence after the last marker, even an empty one.
    nativeSentences.Add(current);
}

void TranslationGroup::GenerateLearning(SentenceList& learningSentences, TranslationGroup* paired)
{
    nativeByEnglishLabel.RemoveAll();
    ItemPairList pairs;
    for (unsigned long i = 0; i < byLearningOrder.GetCount(); ++i)
    {
        const SafeItem<Item>& item = byLearningOrder.GetValue(i);
        const AlphaNumericLabel& englishLabel = item->GetEnglishLabel();
        String l;
        String n;
        if (paired != nullptr)
        {
            int entry = paired->nativeByEnglishLabel.Find(englishLabel);
            if (entry != -1)
                n = paired->nativeByEnglishLabel.GetValue(entry);
        }
        item->Build(l, n, paired);
        if (paired == nullptr && !n.IsEmpty())
        {
            int entry = nativeByEnglishLabel.Find(englishLabel);
            if (entry == -1)
                nativeByEnglishLabel.Add(englishLabel, n);
            else
                nativeByEnglishLabel[englishLabel] = n;
        }
        if (!l.IsEmpty() || !n.IsEmpty())
            pairs.Add(pair<SafeItem<Item>, AlphaNumericLabel>(item, byLearningOrder.GetKey(i)));
    }

    if (paired != nullptr)
        for (unsigned long i = 0; i < items.GetCount(); ++i)
            GetItem(i)->ApplyGenderDependency();

    for (unsigned long s = 0; s < sorters.GetCount(); ++s)
        sorters[s]->Apply(pairs);

    const String marker = SpeakElement::GetMarker();
    String current;
    for (unsigned long i = 0; i < pairs.GetCount(); ++i)
        if (!pairs[i].first.IsNull())
            AddToSentence(pairs[i].first->GetLearningText(), marker, current, learningSentences);
    if (!current.IsEmpty())
        learningSentences.Add(current);
}

} // namespace Tesk
