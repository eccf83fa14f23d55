#include "lessons/course/LessonDictionary.h"

#include "course/model/ChoiceElement.h"
#include "course/model/Element.h"
#include "course/model/Item.h"
#include "course/model/Module.h"
#include "course/model/SharedTranslationGroup.h"
#include "course/model/Topic.h"
#include "course/verbs/VerbPair.h"
#include "lessons/course/CourseKeys.h"

#include <cstdint>
#include <initializer_list>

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

/** Whether entry is one of the texts that joined holds, each whole, joined with "+". */
bool HoldsEntry(const String& joined, const String& entry)
{
    const String plus(L"+");
    for (unsigned long start = 0;;)
    {
        const int at = joined.Find(plus, start);
        const unsigned long end = at < 0 ? joined.Length() : static_cast<unsigned long>(at);
        if (joined.Mid(start, end - start) == entry)
            return true;
        if (at < 0)
            return false;
        start = end + 1;
    }
}

/** Inserts key -> value, or joins value to a present key's value with "+" unless one of its
    texts already is value: "einen" does not hide "eine". */
void EnterJoined(LessonDictionary::WordMap& map, const String& key, const String& value)
{
    String* stored = map.FindValue(key);
    if (stored == nullptr)
    {
        map.Add(key, value);
        return;
    }
    if (!HoldsEntry(*stored, value))
        *stored << L"+" << value;
}

/** The shared group that element calls at depth, found by name in the caller's module: the
    declared group itself, not a generation copy, since its texts are the ones written. Null for an
    element that calls no group, an unknown name, or a call at the deepest depth: the compiler
    refuses cycles of groups, and the bound keeps a module built some other way from recursing
    without end all the same. */
Tesk::SafeItem<Tesk::SharedTranslationGroup> CalledGroup(Tesk::Element* element, int depth)
{
    auto* call = dynamic_cast<Tesk::GroupCallElement*>(element);
    if (call == nullptr || call->GetOwner() == nullptr || depth >= Tesk::GroupCallElement::maxCallDepth)
        return Tesk::SafeItem<Tesk::SharedTranslationGroup>();
    return call->GetOwner()->FindSharedGroup(call->GetGroupName());
}

/** The second texts of every script are English: its articles mark an article of the other side. */
bool IsEnglishArticle(const String& english)
{
    return english == L"a" || english == L"an" || english == L"the";
}

/** Finds the noun phrases of a topic's sentences: an article waits, in the learning order of the
    items, for the named choice of nouns that follows it. */
class NounPhraseWalk
{
public:
    NounPhraseWalk(Tesk::Topic& walkedTopic, LessonDictionary::WordPairList& foundPhrases,
                   LessonDictionary::WordPairList& foundNouns)
        : topic(walkedTopic), phrases(foundPhrases), nouns(foundNouns)
    {
    }

    /** The group's items in the order of the learning sentence. */
    void Walk(Tesk::TranslationGroup& group, int depth)
    {
        auto& items = group.GetLearningOrderMap();
        for (std::uint64_t i = 0; i < items.GetCount(); ++i)
        {
            const Tesk::Item* item = items.GetValue(i).GetItem();
            for (unsigned long e = 0; item != nullptr && e < item->GetElementCount(); ++e)
                Walk(item->GetElement(e), depth);
        }
    }

private:
    /** The article waiting for its noun: its options (one for a fixed article) and, for a choice,
        the name its noun must have. */
    struct Article
    {
        Tesk::NonSortableVArray<Tesk::FixedElement*, Tesk::FixedElement*> options;
        String name;
    };

    void Walk(Tesk::Element* element, int depth)
    {
        if (auto* fixed = dynamic_cast<Tesk::FixedElement*>(element))
        {
            if (IsEnglishArticle(fixed->GetNative()))
            {
                article = Article();
                article.options.Add(fixed);
            }
            return;
        }
        if (auto* choice = dynamic_cast<Tesk::RandomChoiceElement*>(element))
        {
            WalkChoice(*choice, depth);
            return;
        }
        if (dynamic_cast<Tesk::SpeakElement*>(element) != nullptr)
        {
            article = Article(); // a new sentence
            return;
        }
        Tesk::SafeItem<Tesk::SharedTranslationGroup> group = CalledGroup(element, depth);
        if (group.Get() != nullptr)
            Walk(*group.Get(), depth + 1);
    }

    void WalkChoice(Tesk::RandomChoiceElement& choice, int depth)
    {
        Tesk::NonSortableVArray<Tesk::FixedElement*, Tesk::FixedElement*> options;
        bool articles = choice.GetOptionCount() > 0;
        for (int k = 0; k < choice.GetOptionCount(); ++k)
        {
            auto* option = dynamic_cast<Tesk::FixedElement*>(choice.GetOption(k));
            if (option == nullptr)
            {
                // A choice among other things (groups, verbs): each option goes its own way in
                // the sentence, from the article that waits before the choice.
                const Article before = article;
                for (int j = 0; j < choice.GetOptionCount(); ++j)
                {
                    Walk(choice.GetOption(j), depth);
                    article = before;
                }
                return;
            }
            options.Add(option);
            articles = articles && IsEnglishArticle(option->GetNative());
        }
        if (choice.GetName().IsEmpty())
            return;
        if (articles)
        {
            article.options = options;
            article.name = choice.GetName();
            return;
        }
        const std::uint64_t count = article.options.GetCount();
        const bool fits = count == 1 ? article.name.IsEmpty()
                                     : count == options.GetCount() && article.name == choice.GetName();
        if (count == 0 || !fits)
            return;
        for (std::uint64_t k = 0; k < options.GetCount(); ++k)
            Join(*article.options[count == 1 ? 0 : k], *options[k]);
        article = Article();
    }

    void Join(const Tesk::FixedElement& articleOption, const Tesk::FixedElement& noun)
    {
        const String marker(CourseKeys::genderMarker);
        for (const String* text : {&articleOption.GetLearning(), &articleOption.GetNative(),
                                   &noun.GetLearning(), &noun.GetNative()})
            if (text->IsEmpty() || text->Find(marker) >= 0)
                return;
        // The filters are written for whole sentences, with a blank on each side of a word.
        String learning(L" ");
        learning << articleOption.GetLearning() << L" " << noun.GetLearning() << L" ";
        String native(L" ");
        native << articleOption.GetNative() << L" " << noun.GetNative() << L" ";
        topic.ApplyFilters(learning, native);
        phrases.Add(LessonDictionary::WordPair(learning.Trim(), native.Trim()));
        nouns.Add(LessonDictionary::WordPair(noun.GetLearning(), noun.GetNative()));
    }

    Tesk::Topic& topic;
    LessonDictionary::WordPairList& phrases;
    LessonDictionary::WordPairList& nouns;
    Article article;
};

/** A copy of dictionary without the keys in left out. */
LessonDictionary::WordMap Without(const LessonDictionary::WordMap& dictionary,
                                  const LessonDictionary::FixedWordList& leftOut)
{
    LessonDictionary::WordMap shown;
    for (std::uint64_t i = 0; i < dictionary.GetCount(); ++i)
        if (leftOut.Find(dictionary.GetKey(i)) < 0)
            shown.Add(dictionary.GetKey(i), dictionary.GetValue(i));
    return shown;
}

void AddOnce(LessonDictionary::FixedWordList& words, const String& word)
{
    if (words.Find(word) < 0)
        words.Add(word);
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
        verb->ListForms(pairs);
        return;
    }
    Tesk::SafeItem<Tesk::SharedTranslationGroup> group = CalledGroup(element, depth);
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
void LessonDictionary::CollectNounPhrases(Tesk::Topic& topic, WordPairList& phrases, WordPairList& nouns)
{
    NounPhraseWalk(topic, phrases, nouns).Walk(topic, 0);
}

void LessonDictionary::RemoveAll()
{
    nativeToLearningWords.RemoveAll();
    learningToNativeWords.RemoveAll();
    learningNouns.RemoveAll();
    nativeNouns.RemoveAll();
}

void LessonDictionary::AddWordPair(String learning, String native)
{
    String femaleLearning = SplitGender(learning);
    String femaleNative = SplitGender(native);
    const bool gendered = !femaleLearning.IsEmpty() || !femaleNative.IsEmpty();
    if (femaleLearning.IsEmpty())
        femaleLearning = learning;
    if (femaleNative.IsEmpty())
        femaleNative = native;

    // Both forms in both dictionaries: a learner of either gender finds the own form in the word
    // tables and in the sentences.
    const WordPair forms[] = {WordPair(learning, native), WordPair(femaleLearning, femaleNative)};
    for (int f = 0; f < (gendered ? 2 : 1); ++f)
    {
        if (forms[f].first.IsEmpty() || forms[f].second.IsEmpty())
            continue;
        EnterJoined(nativeToLearningWords, forms[f].second, forms[f].first);
        EnterJoined(learningToNativeWords, forms[f].first, forms[f].second);
    }
}

void LessonDictionary::AddNounPhrase(const WordPair& phrase, const WordPair& noun)
{
    AddWordPair(phrase.first, phrase.second);
    AddOnce(learningNouns, noun.first);
    AddOnce(nativeNouns, noun.second);
}

LessonDictionary::WordMap LessonDictionary::GetLearningTable() const
{
    return Without(learningToNativeWords, learningNouns);
}

LessonDictionary::WordMap LessonDictionary::GetNativeTable() const
{
    return Without(nativeToLearningWords, nativeNouns);
}

//==============================================================================
void LessonDictionary::TakeLearningPhrase(int extraWords, WordList& words, WordPair& result)
{
    TakePhrase(extraWords, words, result, learningToNativeWords);
}

void LessonDictionary::TakeNativePhrase(int extraWords, WordList& words, WordPair& result)
{
    TakePhrase(extraWords, words, result, nativeToLearningWords);
}

bool LessonDictionary::StartsWithInvertedMark(const String& word) const
{
    return !word.IsEmpty() &&
           (word.Left(1) == invertedQuestionMark || word.Left(1) == invertedExclamationMark);
}

String LessonDictionary::WithoutMarks(const String& word) const
{
    String bare = word;
    while (StartsWithInvertedMark(bare))
        bare = bare.Mid(1);
    while (!bare.IsEmpty() && IsClosingMark(bare[bare.Length() - 1]))
        bare.Truncate(bare.Length() - 1);
    return bare.IsEmpty() ? word : bare;
}

void LessonDictionary::TakePhrase(int extraWords, WordList& words, WordPair& result,
                                  const WordMap& dictionary)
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
            if (w == 0 && StartsWithInvertedMark(word))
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

    // An unknown word is highlighted and spoken by itself: without the marks around it.
    result = WordPair(WithoutMarks(words[0]), String());
    words.RemoveAt(0);
}
