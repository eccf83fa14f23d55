#include "lessons/course/LessonRecorder.h"

#include "core/text/HtmlEscape.h"
#include "core/text/Translate.h"
#include "course/languages/CourseLanguages.h"
#include "course/model/Element.h"
#include "course/model/Item.h"
#include "course/model/Module.h"
#include "course/model/Topic.h"
#include "lessons/animation/AnimationSequence.h"
#include "lessons/course/CourseHost.h"
#include "lessons/course/CourseKeys.h"
#include "lessons/course/ExplanationRecorder.h"
#include "lessons/course/LessonPageParts.h"
#include "lessons/course/WordListRecorder.h"

#include <cstdint>

using Tesk::String;
using namespace LessonPageParts;

namespace
{

using WordPairList = LessonDictionary::WordPairList;

const wchar_t* const instructionsId = L"instructions";
const wchar_t* const buttonsId = L"buttons";
// A listing stops growing the option limit at this limit, or once it holds more pairs than this.
constexpr int firstOptionLimit = 2;
constexpr int lastOptionLimit = 9;
constexpr int lastNativeOptionLimit = 8;
constexpr int mostVariants = 81;
constexpr std::uint64_t lessonSentences = 8;

String Translated(const wchar_t* english)
{
    return Tesk::EscapeHtml(Tesk::Translate(String(english)));
}

String MakeHeading(const wchar_t* text, const String& colour)
{
    String heading(L"<h3 style=\"color:");
    heading << colour << L";\">" << Translated(text) << L":</h3>";
    return heading;
}

/** Punctuation that the course scripts give as words of their own; never a dictionary entry. */
bool IsMark(const String& text, bool fullStopToo)
{
    return text.IsEmpty() || text == L"~" || text == L"," || text == L"!" || text == L"?" ||
           (fullStopToo && text == L".");
}

bool IsTrivialNative(const String& native)
{
    return native == L"and" || native == L"at" || native == L"[at]" || native == L"the" || native == L"to" ||
           native == L"in";
}

/** Appends the word pairs of every element of every item of topic. */
void CollectTopicPairs(CourseManager& course, Tesk::Topic& topic, WordPairList& pairs)
{
    for (unsigned long i = 0; i < topic.GetItemCount(); ++i)
    {
        const Tesk::Item* item = topic.GetItem(i);
        for (unsigned long e = 0; item != nullptr && e < item->GetElementCount(); ++e)
            course.CollectWordPairs(item->GetElement(e), pairs);
    }
}

void AddFixedWord(LessonDictionary::FixedWordList& words, const String& word)
{
    if (!word.IsEmpty() && words.Find(word) < 0)
        words.Add(word);
}

/** Removes every "{...}" note with its brackets, the text around it kept as it was. A "{" that no
    "}" follows opens a note that runs to the end: the rest of the text goes, so that a broken note
    is never shown or spoken. */
void RemoveNotes(String& text)
{
    const String open(L"{");
    const String close(L"}");
    for (int p = text.Find(open); p >= 0; p = text.Find(open))
    {
        const int q = text.Find(close, static_cast<unsigned long>(p));
        if (q < 0)
        {
            text.Truncate(static_cast<unsigned long>(p));
            return;
        }
        text = text.Left(static_cast<unsigned long>(p)) + text.Mid(static_cast<unsigned long>(q) + 1);
    }
}

} // namespace

//==============================================================================
LessonRecorder::LessonRecorder(CourseManager& manager, CourseHost& courseHost)
    : course(manager), host(courseHost),
      learningFirst(Tesk::LearningIsListA(courseHost.GetLearningLanguage()))
{
}

void LessonRecorder::GatherLesson()
{
    FillDictionaries();
    CollectFixedWords();
    ListSentencePairs();
    SampleSentencePairs(sentencePairs);
}

void LessonRecorder::RecordLesson(AnimationSequence& sequence)
{
    WordPairList firstHalf, secondHalf;
    for (std::uint64_t i = 0; i < sentencePairs.GetCount(); ++i)
        (i % 2 == 0 ? firstHalf : secondHalf).Add(sentencePairs[i]);

    WordListRecorder wordLists(course, host, &sequence);
    ExplanationRecorder explanations(course, host, &sequence);
    // The headings alternate in colour from red, over whichever sections the lesson has.
    bool redNext = true;
    auto nextColour = [&redNext]()
    {
        const String colour(LessonPageParts::headingColours[redNext ? 0 : 1]);
        redNext = !redNext;
        return colour;
    };
    wordLists.RecordTopicWords(nextColour());
    explanations.RecordSection(firstHalf, false, nextColour());
    sequence.AddSkipFrame();
    String savedTable;
    const bool hasFixedWords = fixedWords.GetCount() > 0;
    if (hasFixedWords)
        savedTable = wordLists.RecordFixedWords(fixedWords, nextColour());
    wordLists.RecordPractice(sentencePairs, false, nextColour(), hasFixedWords ? &savedTable : nullptr);
    wordLists.RecordNativeWords(nextColour());
    explanations.RecordSection(secondHalf, true, nextColour());
    sequence.AddSkipFrame();
    wordLists.RecordPractice(sentencePairs, true, nextColour(), nullptr);
    RecordClosingFrames(sequence, nextColour());
}

String LessonRecorder::PreparePage(const String& base)
{
    String page = base;
    ReplaceFirst(page, String(L" class=\"slide-up\""), String());

    if (host.IsWindowFullScreen())
        return page;
    const int instructions = page.Find(String(L"<div id=\"instructions\">"));
    if (instructions < 0)
        return page;
    const int end = page.Find(String(L"</div>"), static_cast<unsigned long>(instructions));
    if (end < 0)
        return page;
    String list(L"<ul><li>");
    list << Translated(L"Hit the Skip button to go to the next explanation.") << L"</li>" << Tesk::CrLf
         << L"<li>" << Translated(L"Hit the Back button to repeat the previous explanation.") << L"</li>"
         << Tesk::CrLf << L"<li>" << Translated(L"Hit the Quit button to quit the course.") << L"</li>"
         << Tesk::CrLf << L"<li>" << Translated(L"Hit Previous, Next or Index to go to another lesson.")
         << L"</li>" << Tesk::CrLf << L"<li>"
         << Translated(L"Hit Practise to go to Velnora's unique conversation practice phrases.") << L"</li>"
         << Tesk::CrLf << L"</ul>" << Tesk::CrLf;
    const auto at = static_cast<unsigned long>(end);
    return page.Left(at) + list + page.Mid(at);
}

//==============================================================================
void LessonRecorder::FillDictionaries()
{
    LessonDictionary& words = course.GetLessonWords();
    words.RemoveAll();
    Tesk::Topic* learningTopic = course.GetLearningTopic();
    Tesk::Topic* nativeTopic = course.GetNativeTopic();
    if (learningTopic == nullptr)
        return;
    const String& invertedQuestionMark = course.GetInvertedQuestionMark();
    const String& invertedExclamationMark = course.GetInvertedExclamationMark();
    WordPairList learningPairs, nativePairs;
    CollectTopicPairs(course, *learningTopic, learningPairs);
    // A native module without this topic gives no native words: the learning pairs' second
    // texts are then not in the native language, so none is entered.
    const bool sameTopic = nativeTopic == learningTopic;
    if (!sameTopic && nativeTopic != nullptr)
        CollectTopicPairs(course, *nativeTopic, nativePairs);

    // The pairs come in the script's order; the marks are tested on the texts of the script's
    // language first and English second.
    for (std::uint64_t i = 0; i < learningPairs.GetCount(); ++i)
    {
        const LessonDictionary::WordPair& pair = learningPairs[i];
        if (IsMark(pair.first, true) || IsMark(pair.second, true) || pair.first == invertedQuestionMark ||
            pair.first == invertedExclamationMark)
            continue;
        if (sameTopic)
        {
            const LessonDictionary::WordPair oriented = Orient(pair);
            words.AddWordPair(oriented.first, oriented.second);
            continue;
        }
        // The two topics are matched by position.
        if (i >= nativePairs.GetCount())
            continue;
        const LessonDictionary::WordPair& native = nativePairs[i];
        if (IsMark(native.first, false) || IsMark(native.second, false) ||
            native.first == invertedQuestionMark || native.first == invertedExclamationMark)
            continue;
        words.AddWordPair(pair.first, native.first);
    }

    // Where the course gives a noun its article, the tables give it with it; a second module's
    // nouns are not matched to them, so only a topic of both languages has them.
    if (!sameTopic)
        return;
    WordPairList phrases, nouns;
    LessonDictionary::CollectNounPhrases(*learningTopic, phrases, nouns);
    for (std::uint64_t i = 0; i < phrases.GetCount(); ++i)
        words.AddNounPhrase(Orient(phrases[i]), Orient(nouns[i]));
}

LessonDictionary::WordPair LessonRecorder::Orient(const LessonDictionary::WordPair& scriptPair) const
{
    return learningFirst ? scriptPair : LessonDictionary::WordPair(scriptPair.second, scriptPair.first);
}

void LessonRecorder::CollectFixedWords()
{
    LessonDictionary::FixedWordList& words = fixedWords;
    words.RemoveAll();
    const Tesk::Topic* learningTopic = course.GetLearningTopic();
    if (learningTopic == nullptr)
        return;
    const String marker(CourseKeys::genderMarker);
    for (unsigned long i = 0; i < learningTopic->GetItemCount(); ++i)
    {
        const Tesk::Item* item = learningTopic->GetItem(i);
        for (unsigned long e = 0; item != nullptr && e < item->GetElementCount(); ++e)
        {
            const auto* fixed = dynamic_cast<const Tesk::FixedElement*>(item->GetElement(e));
            // The trivial words are English: the script's second texts, whichever is learnt.
            if (fixed == nullptr || IsTrivialNative(fixed->GetNative()))
                continue;
            const String& learning = learningFirst ? fixed->GetLearning() : fixed->GetNative();
            const int at = learning.Find(marker);
            if (at < 0)
            {
                AddFixedWord(words, learning);
                continue;
            }
            AddFixedWord(words, learning.Left(static_cast<unsigned long>(at)));
            AddFixedWord(words, learning.Mid(static_cast<unsigned long>(at) + marker.Length()));
        }
    }
}

void LessonRecorder::ListSentencePairs()
{
    sentencePairs.RemoveAll();
    Tesk::Module* learningModule = course.GetLearningModule();
    Tesk::Module* nativeModule = course.GetNativeModule();
    if (learningModule == nullptr || nativeModule == nullptr || course.GetLearningTopic() == nullptr)
        return;
    unsigned long topics = 0;
    const int topicIndex = static_cast<int>(course.FindCurrentTopic(topics));

    // More options per choice until the listing stops growing or is large enough.
    WordPairList learningVariants;
    int limit = firstOptionLimit;
    for (int before = 0;; ++limit)
    {
        learningVariants.RemoveAll();
        const int count = Tesk::ListTopicVariants(learningModule->GetTopics(), topicIndex, learningVariants,
                                                  limit, mostVariants);
        if (count == before || count >= mostVariants || limit == lastOptionLimit)
            break;
        before = count;
    }

    if (nativeModule == learningModule)
    {
        for (std::uint64_t i = 0; i < learningVariants.GetCount(); ++i)
            sentencePairs.Add(Orient(learningVariants[i]));
        return;
    }

    // The native sentences are found by the second text the two modules share. A learning
    // listing that needed the last limit still gets one native listing, at that limit.
    const int lastLimit = limit > lastNativeOptionLimit ? limit : lastNativeOptionLimit;
    for (int nativeLimit = limit; nativeLimit <= lastLimit; ++nativeLimit)
    {
        WordPairList nativeVariants;
        const int nativeCount = Tesk::ListTopicVariants(nativeModule->GetTopics(), topicIndex, nativeVariants,
                                                        nativeLimit, mostVariants);
        LessonDictionary::WordMap bySecondText;
        for (std::uint64_t i = 0; i < nativeVariants.GetCount(); ++i)
        {
            if (bySecondText.Find(nativeVariants[i].second) < 0)
                bySecondText.Add(nativeVariants[i].second, nativeVariants[i].first);
        }

        sentencePairs.RemoveAll();
        for (std::uint64_t i = 0; i < learningVariants.GetCount();)
        {
            const int found = bySecondText.Find(learningVariants[i].second);
            if (found < 0)
            {
                learningVariants.RemoveAt(i);
                continue;
            }
            const auto at = static_cast<std::uint64_t>(found);
            sentencePairs.Add(
                LessonDictionary::WordPair(learningVariants[i].first, bySecondText.GetValue(at)));
            // Each native sentence serves one learning sentence.
            bySecondText.RemoveAt(at);
            ++i;
        }
        if (nativeCount >= mostVariants)
            break;
    }
}

void LessonRecorder::SampleSentencePairs(WordPairList& sentencePairs)
{
    const std::uint64_t count = sentencePairs.GetCount();
    // Below 16 pairs count / 8 would be 0 or 1; a step of 2 takes each pair once, evens first.
    const std::uint64_t step = count < 16 ? 2 : count / lessonSentences;
    WordPairList taken;
    for (std::uint64_t start = 0; start < 2; ++start)
    {
        for (std::uint64_t i = start; i < count && taken.GetCount() < lessonSentences; i += step)
            taken.Add(sentencePairs[i]);
    }
    sentencePairs.RemoveAll();
    for (std::uint64_t i = 0; i < taken.GetCount(); ++i)
        sentencePairs.Add(taken[i]);
}

void LessonRecorder::CleanSentencePair(Tesk::Topic* learningTopic, Tesk::Topic* nativeTopic,
                                       bool learningFirst, const String& learning, const String& native,
                                       String& cleanLearning, String& cleanNative)
{
    cleanLearning = learning;
    cleanNative = native;
    RemoveNotes(cleanLearning);
    RemoveNotes(cleanNative);

    if (learningTopic != nullptr && learningTopic == nativeTopic)
    {
        // The filters are written for the script's two sides.
        if (learningFirst)
            learningTopic->ApplyFilters(cleanLearning, cleanNative);
        else
            learningTopic->ApplyFilters(cleanNative, cleanLearning);
        return;
    }
    // A separate native-side topic holds the native sentence as its own learning-language text;
    // the native side of each filter call gets a scratch text, so native filters act on nothing.
    if (learningTopic != nullptr)
    {
        String unused;
        learningTopic->ApplyFilters(cleanLearning, unused);
    }
    if (nativeTopic != nullptr)
    {
        String unused;
        nativeTopic->ApplyFilters(cleanNative, unused);
    }
}

//==============================================================================
void LessonRecorder::RecordClosingFrames(AnimationSequence& sequence, const String& headingColour)
{
    AnimationFrame* frame = sequence.NewFrame();
    String& page = frame->pageText;
    ReplaceFirst(page, Translated(L"Next Sentence"), Translated(L"Get Answer"));
    ReplaceFirst(page, WordListRecorder::MakePracticeForm(), String());
    const int top = page.Find(String(L"<div id=\"") + topRowId + L"\"");
    if (top >= 0)
    {
        const int buttons = page.Find(String(L"<div id=\"buttons\""), static_cast<unsigned long>(top));
        if (buttons >= 0)
            page = page.Left(static_cast<unsigned long>(top)) + page.Mid(static_cast<unsigned long>(buttons));
    }
    ReplaceFirst(page, CourseManager::MakeSkipButton(), String());
    frame->SetDivText(MakeHeading(L"Try random phrases in Velnora", headingColour), String(titleId));
    frame->SetDivText(String(), String(instructionsId));
    String closing = Translated(L"Next, in Velnora, the phrases are given randomly.");
    closing << L"<br />" << Translated(L"You will gain confidence in the unpredictability of conversation.")
            << L"<br />" << Translated(L"Hit the Practise button to go to the lesson.") << L"<br />";
    frame->SetDivText(closing, String(buttonsId));
    sequence.AddPauseFrame();
    sequence.AddConversationFrame();
}
