#include "lessons/course/LessonDictionary.h"

#include "course/model/ChoiceElement.h"
#include "course/model/Element.h"
#include "course/model/Item.h"
#include "course/model/Module.h"
#include "course/model/SharedTranslationGroup.h"
#include "course/verbs/VerbPair.h"
#include "lessons/course/CourseKeys.h"

using Tesk::String;

namespace
{

/** Cuts text at its first gender marker: text keeps the male form, the female form is returned
    (empty without a marker). */
String SplitGender(String& text)
{
    const String marker(CourseKeys::genderMarker);
    const int at = text.Find(marker);
    if (at < 0)
        return String();
    String female = text.Mid(static_cast<unsigned long>(at) + marker.Length());
    text.Truncate(static_cast<unsigned long>(at));
    return female;
}

/** Inserts key -> value, or joins value to a present key's value with "+" unless that value
    already holds it somewhere. */
void EnterJoined(LessonDictionary::WordMap& map, const String& key, const String& value)
{
    String* stored = map.FindValue(key);
    if (stored == nullptr)
    {
        map.Add(key, value);
        return;
    }
    if (stored->Find(value) < 0)
        *stored << L"+" << value;
}

void EnterIfAbsent(LessonDictionary::WordMap& map, const String& key, const String& value)
{
    if (map.Find(key) < 0)
        map.Add(key, value);
}

bool IsClosingMark(wchar_t c)
{
    return c == L'!' || c == L',' || c == L'.' || c == L'?';
}

} // namespace

//==============================================================================
LessonDictionary::LessonDictionary() : invertedQuestionMark("\xC2\xBF"), invertedExclamationMark("\xC2\xA1")
{
}

//==============================================================================
void LessonDictionary::CollectWordPairs(Tesk::Element* element, WordPairList& pairs)
{
    CollectFrom(element, pairs, 0);
}

void LessonDictionary::CollectFrom(Tesk::Element* element, WordPairList& pairs, int depth)
{
    if (element == nullptr)
        return;
    if (auto* fixed = dynamic_cast<Tesk::FixedElement*>(element))
    {
        pairs.Add(WordPair(fixed->GetLearning(), fixed->GetNative()));
        return;
    }
    if (auto* choice = dynamic_cast<Tesk::RandomChoiceElement*>(element))
    {
        for (int i = 0; i < choice->GetOptionCount(); ++i)
            CollectFrom(choice->GetOption(i), pairs, depth);
        return;
    }
    if (auto* verb = dynamic_cast<Tesk::VerbPair*>(element))
    {
        pairs.Add(WordPair(verb->GetLearningInfinitive(), verb->GetNativeInfinitive()));
        return;
    }
    auto* call = dynamic_cast<Tesk::GroupCallElement*>(element);
    // The compiler refuses cycles of groups; the bound keeps a module built some other way from
    // recursing without end all the same.
    if (call == nullptr || call->GetOwner() == nullptr || depth >= Tesk::GroupCallElement::maxCallDepth)
        return;
    // The declared group itself, not a generation copy: its texts are the ones written.
    Tesk::SafeItem<Tesk::SharedTranslationGroup> group =
        call->GetOwner()->FindSharedGroup(call->GetGroupName());
    if (group.Get() == nullptr)
        return;
    for (unsigned long i = 0; i < group->GetItemCount(); ++i)
    {
        Tesk::Item* item = group->GetItem(i);
        if (item == nullptr)
            continue;
        for (unsigned long e = 0; e < item->GetElementCount(); ++e)
            CollectFrom(item->GetElement(e), pairs, depth + 1);
    }
}

//==============================================================================
void LessonDictionary::AddWordPair(String learning, String native)
{
    const String femaleLearning = SplitGender(learning);
    const String femaleNative = SplitGender(native);

    EnterJoined(nativeToLearningWords, native, learning);
    EnterJoined(learningToNativeWords, learning, native);

    if (!femaleLearning.IsEmpty() && !femaleNative.IsEmpty())
    {
        EnterIfAbsent(nativeToLearningWords, femaleNative, femaleLearning);
        EnterIfAbsent(learningToNativeWords, femaleLearning, femaleNative);
    }
    else if (!femaleLearning.IsEmpty())
        EnterIfAbsent(learningToNativeWords, femaleLearning, native);
    else if (!femaleNative.IsEmpty())
        EnterIfAbsent(nativeToLearningWords, femaleNative, learning);
}

//==============================================================================
void LessonDictionary::TakeLearningPhrase(int extraWords, WordList& words, WordPair& result)
{
    TakePhrase(extraWords, words, result, learningToNativeWords, true);
}

void LessonDictionary::TakeNativePhrase(int extraWords, WordList& words, WordPair& result)
{
    TakePhrase(extraWords, words, result, nativeToLearningWords, false);
}

void LessonDictionary::TakePhrase(int extraWords, WordList& words, WordPair& result,
                                  const WordMap& dictionary, bool dropInvertedMark)
{
    result = WordPair();
    const unsigned long count = static_cast<unsigned long>(words.GetCount());
    if (count == 0)
        return;

    // One word, then two, then three ... until the dictionary knows the phrase; a count past the
    // list ends the scan as well as an exact one, so a careless caller cannot read past it.
    for (unsigned long k = extraWords > 0 ? static_cast<unsigned long>(extraWords) : 0; k < count; ++k)
    {
        String phrase;
        for (unsigned long w = 0; w <= k; ++w)
        {
            String word = words[w];
            if (w == 0 && dropInvertedMark && !word.IsEmpty() &&
                (word.Left(1) == invertedQuestionMark || word.Left(1) == invertedExclamationMark))
                word = word.Mid(1);
            if (w > 0)
                phrase << L" ";
            phrase << word;
        }
        // A lone opening mark leaves nothing to strip or to look up.
        if (!phrase.IsEmpty() && IsClosingMark(phrase[phrase.Length() - 1]))
            phrase.Truncate(phrase.Length() - 1);
        if (phrase.IsEmpty())
            continue;

        const String* found = dictionary.FindValue(phrase);
        if (found == nullptr && phrase.Length() >= 2)
            found = dictionary.FindValue(phrase.Left(1).ToLower() + phrase.Mid(1));
        if (found != nullptr)
        {
            result = WordPair(phrase, *found);
            for (unsigned long w = 0; w <= k; ++w)
                words.RemoveAt(0);
            return;
        }
    }

    result = WordPair(words[0], String());
    words.RemoveAt(0);
}
