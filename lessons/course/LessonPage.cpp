// The lesson page builder: the current topic recorded as an animated lesson.

#include "lessons/course/CourseManager.h"

#include "core/log/ErrorLog.h"
#include "core/text/HtmlEscape.h"
#include "core/text/Translate.h"
#include "course/model/Element.h"
#include "course/model/Item.h"
#include "course/model/Module.h"
#include "course/model/Topic.h"
#include "lessons/animation/AnimationSequence.h"

#include <chrono>

using Tesk::String;

//==============================================================================
/** The pool resets and sets this Event itself, through its virtual Reset and Set, so it stays
    the one sure sign of its own task's end. While its lesson is the current one it passes both
    on to the controller's animationFinished; Detach stops that once a newer lesson takes over,
    so a late end of an old task never reports the new one as finished. Everything happens under
    section, and HasEnded takes it too: once HasEnded has answered true, Set has returned and the
    Event may be deleted. */
class CourseManager::LessonEnd : public Tesk::Event
{
public:
    explicit LessonEnd(Tesk::Event* mirrored) : Tesk::Event(true), mirror(mirrored) {}

    void Set() override
    {
        Tesk::CritSectionLock hold(section);
        if (mirror != nullptr)
            mirror->Set();
        Tesk::Event::Set();
    }

    void Reset() override
    {
        Tesk::CritSectionLock hold(section);
        Tesk::Event::Reset();
        if (mirror != nullptr)
            mirror->Reset();
    }

    void Detach()
    {
        Tesk::CritSectionLock hold(section);
        mirror = nullptr;
    }

    bool HasEnded()
    {
        Tesk::CritSectionLock hold(section);
        return IsSet();
    }

private:
    Tesk::CritSection section;
    Tesk::Event* mirror; // not owned
};

namespace
{

using WordPairList = CourseManager::WordPairList;

const wchar_t* const titleId = L"fixed-title";
const wchar_t* const instructionsId = L"instructions";
const wchar_t* const buttonsId = L"buttons";
const wchar_t* const red = L"#FF0100";
const wchar_t* const blue = L"#007EFF";
const wchar_t* const genderMarker = L"-MALE/FEMALE-";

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

/** Removes the first from in page, or puts to in its place; nothing without one. */
void ReplaceFirst(String& page, const String& from, const String& to)
{
    if (from.IsEmpty())
        return;
    const int at = page.Find(from);
    if (at < 0)
        return;
    const auto start = static_cast<unsigned long>(at);
    page = page.Left(start) + to + page.Mid(start + from.Length());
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

void AddFixedWord(CourseManager::FixedWordList& words, const String& word)
{
    if (!word.IsEmpty() && words.Find(word) < 0)
        words.Add(word);
}

} // namespace

//==============================================================================
void CourseManager::ShowLessonPage()
{
    // The old lesson must not go on writing its pages over the new one, or over the help.
    RetireAnimation();

    const String base = host.GetLessonPageTail();
    if (base.IsEmpty())
    {
        // No lesson help has kept a page base yet: an animation over nothing would show blank
        // pages, and the course help is the page that still makes sense.
        ShowCourseHelp();
        return;
    }
    const String page = PrepareLessonPage(base);
    FillLessonDictionaries();
    const FixedWordList fixedWords = CollectFixedWords();
    WordPairList sentencePairs;
    ListSentencePairs(sentencePairs);
    SampleSentencePairs(sentencePairs);
    WordPairList firstHalf, secondHalf;
    for (std::uint64_t i = 0; i < sentencePairs.GetCount(); ++i)
        (i % 2 == 0 ? firstHalf : secondHalf).Add(sentencePairs[i]);

    auto* sequence = new AnimationSequence(host.GetLessonAnimationHost(), page);
    sequence->speakingRate = GetLessonRate();
    {
        Tesk::CritSectionLock hold(animationLock);
        animation = sequence;
    }

    // The headings alternate in colour from red, over whichever sections the lesson has.
    bool redNext = true;
    auto nextColour = [&redNext]()
    {
        const String colour(redNext ? red : blue);
        redNext = !redNext;
        return colour;
    };
    RecordTopicWords(nextColour());
    RecordExplanationSection(firstHalf, false, nextColour());
    sequence->AddSkipFrame();
    String savedTable;
    const bool hasFixedWords = fixedWords.GetCount() > 0;
    if (hasFixedWords)
        savedTable = RecordFixedWords(fixedWords, nextColour());
    RecordPractice(sentencePairs, false, nextColour(), hasFixedWords ? &savedTable : nullptr);
    RecordNativeWords(nextColour());
    RecordExplanationSection(secondHalf, true, nextColour());
    sequence->AddSkipFrame();
    RecordPractice(sentencePairs, true, nextColour(), nullptr);
    RecordClosingFrames(nextColour());

    auto* end = new LessonEnd(&animationFinished);
    lessonRuns.sequence = sequence;
    lessonRuns.current = end;
    sequence->Start(end);
}

//==============================================================================
String CourseManager::PrepareLessonPage(const String& base)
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

void CourseManager::FillLessonDictionaries()
{
    nativeToLearningWords.RemoveAll();
    learningToNativeWords.RemoveAll();
    if (learningTopic == nullptr)
        return;
    WordPairList learningPairs, nativePairs;
    CollectTopicPairs(*this, *learningTopic, learningPairs);
    // A native module without this topic gives no native words: the learning pairs' second
    // texts are then not in the native language, so none is entered.
    const bool sameTopic = nativeTopic == learningTopic;
    if (!sameTopic && nativeTopic != nullptr)
        CollectTopicPairs(*this, *nativeTopic, nativePairs);

    for (std::uint64_t i = 0; i < learningPairs.GetCount(); ++i)
    {
        const WordPair& pair = learningPairs[i];
        if (IsMark(pair.first, true) || IsMark(pair.second, true) || pair.first == invertedQuestionMark ||
            pair.first == invertedExclamationMark)
            continue;
        if (sameTopic)
        {
            AddWordPair(pair.first, pair.second);
            continue;
        }
        // The two topics are matched by position.
        if (i >= nativePairs.GetCount())
            continue;
        const WordPair& native = nativePairs[i];
        if (IsMark(native.first, false) || IsMark(native.second, false) ||
            native.first == invertedQuestionMark || native.first == invertedExclamationMark)
            continue;
        AddWordPair(pair.first, native.first);
    }
}

CourseManager::FixedWordList CourseManager::CollectFixedWords()
{
    FixedWordList words;
    if (learningTopic == nullptr)
        return words;
    const String marker(genderMarker);
    for (unsigned long i = 0; i < learningTopic->GetItemCount(); ++i)
    {
        const Tesk::Item* item = learningTopic->GetItem(i);
        for (unsigned long e = 0; item != nullptr && e < item->GetElementCount(); ++e)
        {
            const auto* fixed = dynamic_cast<const Tesk::FixedElement*>(item->GetElement(e));
            if (fixed == nullptr || IsTrivialNative(fixed->GetNative()))
                continue;
            const String& learning = fixed->GetLearning();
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
    return words;
}

void CourseManager::ListSentencePairs(WordPairList& sentencePairs)
{
    sentencePairs.RemoveAll();
    if (learningModule == nullptr || nativeModule == nullptr || learningTopic == nullptr)
        return;
    unsigned long topics = 0;
    const int topicIndex = static_cast<int>(FindCurrentTopic(topics));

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
            sentencePairs.Add(learningVariants[i]);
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
        WordMap bySecondText;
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
            sentencePairs.Add(WordPair(learningVariants[i].first, bySecondText.GetValue(at)));
            // Each native sentence serves one learning sentence.
            bySecondText.RemoveAt(at);
            ++i;
        }
        if (nativeCount >= mostVariants)
            break;
    }
}

void CourseManager::SampleSentencePairs(WordPairList& sentencePairs)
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

void CourseManager::RecordClosingFrames(const String& headingColour)
{
    AnimationFrame* frame = animation->NewFrame();
    String& page = frame->pageText;
    ReplaceFirst(page, Translated(L"Next Sentence"), Translated(L"Get Answer"));
    ReplaceFirst(page, MakePracticeForm(), String());
    const int top = page.Find(String(L"<div id=\"learning-words\""));
    if (top >= 0)
    {
        const int buttons = page.Find(String(L"<div id=\"buttons\""), static_cast<unsigned long>(top));
        if (buttons >= 0)
            page = page.Left(static_cast<unsigned long>(top)) + page.Mid(static_cast<unsigned long>(buttons));
    }
    ReplaceFirst(page, MakeSkipButton(), String());
    frame->SetDivText(MakeHeading(L"Try random phrases in Velnora", headingColour), String(titleId));
    frame->SetDivText(String(), String(instructionsId));
    String closing = Translated(L"Next, in Velnora, the phrases are given randomly.");
    closing << L"<br />" << Translated(L"You will gain confidence in the unpredictability of conversation.")
            << L"<br />" << Translated(L"Hit the Practise button to go to the lesson.") << L"<br />";
    frame->SetDivText(closing, String(buttonsId));
    animation->AddPauseFrame();
    animation->AddConversationFrame();
}

//==============================================================================
void CourseManager::RetireAnimation()
{
    AnimationSequence* old = nullptr;
    {
        Tesk::CritSectionLock hold(animationLock);
        old = animation;
        animation = nullptr;
    }
    LessonEnd* end = lessonRuns.current;
    AnimationSequence* endsSequence = lessonRuns.sequence;
    lessonRuns.current = nullptr;
    lessonRuns.sequence = nullptr;

    if (end != nullptr && endsSequence != old)
    {
        // Its sequence was replaced by ReplaceAnimation, which deleted it or, still running,
        // left it undeleted; either way only the Event is ours, and it must no longer speak for
        // animationFinished.
        end->Detach();
        if (end->HasEnded())
            delete end;
        else
            lessonRuns.aside.push_back({nullptr, end});
        end = nullptr;
    }

    if (old != nullptr && end == nullptr)
    {
        // Not started here: its task ends on animationFinished alone, which the controller's
        // own deletion waits for.
        {
            Tesk::CritSectionLock hold(animationLock);
            animation = old;
        }
        DeleteAnimation();
    }
    else if (old != nullptr)
    {
        old->RequestStop();
        const bool ended = Tesk::WaitUntilSet(*end, oldLessonWaitMilliseconds) &&
                           Tesk::WaitUntilSet(quitStopEnded, oldLessonWaitMilliseconds);
        end->Detach();
        // No task of the controller's runs now, as far as the lesson controls are concerned.
        animationFinished.Set();
        if (ended && end->HasEnded())
        {
            delete old;
            delete end;
        }
        else
        {
            Tesk::ErrorInfo* error =
                Tesk::MakeErrorInfo(String(L"Lesson animation still running; set aside until it ends"));
            Tesk::LogError(error);
            lessonRuns.aside.push_back({old, end});
        }
    }
    DeleteEndedAnimations(0, false);
}

void CourseManager::DeleteEndedAnimations(unsigned int waitMilliseconds, bool forGood)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMilliseconds);
    std::vector<SetAside> running;
    for (const SetAside& entry : lessonRuns.aside)
    {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() > 0)
            Tesk::WaitUntilSet(*entry.end, static_cast<unsigned int>(left.count()));
        // A quit's stop task may still hold the old pointer until it has ended.
        if (entry.end->HasEnded() && quitStopEnded.IsSet())
        {
            delete entry.sequence;
            delete entry.end;
        }
        else
            running.push_back(entry);
    }
    lessonRuns.aside.swap(running);
    if (forGood && !lessonRuns.aside.empty())
    {
        // Their tasks still use them: left undeleted rather than freed under a running task.
        Tesk::ErrorInfo* error = Tesk::MakeErrorInfo(String(L"Lesson animations still running; not deleted"));
        Tesk::LogError(error);
        lessonRuns.aside.clear();
    }
}

void CourseManager::EndLessonRuns()
{
    if (LessonEnd* end = lessonRuns.current)
    {
        lessonRuns.current = nullptr;
        lessonRuns.sequence = nullptr;
        // animationFinished is about to go: the task, should it still run, sets only this.
        end->Detach();
        if (end->HasEnded())
            delete end;
        else
            lessonRuns.aside.push_back({nullptr, end});
    }
    DeleteEndedAnimations(animationEndWaitMilliseconds, true);
}
