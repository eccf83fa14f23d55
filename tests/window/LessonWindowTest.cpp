// A recorded lesson, end to end: the real application and browser, the content server on loopback
// and a data folder as a finished first run leaves it (English speaker learning Spanish, a voice
// for each). The course goes to topic "Colours" of the sample course and "Start" makes its lesson
// help slide; the lesson is recorded on the page base the slide leaves and started, on the
// form-query thread, through a placeholder address of the walk's own: there is no page builder
// yet to order the sections, so the walk prepares the page, fills the dictionaries, lists the
// sentence pairs and calls the section recorders in the builder's order. The lesson page's buttons
// go out as its own form's address to a stand-in for the course form handler, which hands them
// to the lesson controls.
//
// Speech goes to the null sink (there is no sound device); its records say what espeak-ng spoke,
// in which voice. The animation host's pause notice tells the walk when the run waits for the user.

#include "app/DovrelApp.h"
#include "core/text/Translate.h"
#include "course/model/Element.h"
#include "course/model/Item.h"
#include "course/model/Module.h"
#include "course/model/Topic.h"
#include "lessons/animation/AnimationSequence.h"
#include "lessons/course/CourseManager.h"
#include "shell/forms/WebFormHandler.h"
#include "shell/toolkit/JUCEApp.h"
#include "speech/audio/NullAudioSink.h"
#include "tests/server/ServerTestSupport.h"
#include "tests/support/ScratchFolder.h"
#include "tests/window/support/PageWalk.h"
#include "tests/window/support/WindowHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace
{

using namespace Tesk;
using namespace Tesk::Testing;

const char* const startAddress = "http://lessonwalk_placeholder.htm/?src=lessonwalk.htm";
constexpr int sampleModule = 1001;
constexpr int coloursIndex = 1; // 0-based, as the course index links carry it

const wchar_t* const red = L"<h3 style=\"color:#FF0100;\">";

String Heading(const wchar_t* opening, const wchar_t* text)
{
    String heading(opening);
    heading << Translate(String(text)) << L":</h3>";
    return heading;
}

/** The first occurrence of from in text replaced by to; false when it is not there. */
bool ReplaceFirst(String& text, const String& from, const String& to)
{
    std::wstring whole = std::wstring(text.CStr());
    const size_t at = whole.find(std::wstring(from.CStr()));
    if (at == std::wstring::npos)
        return false;
    whole.replace(at, std::wstring(from.CStr()).size(), std::wstring(to.CStr()));
    text = String(whole.c_str());
    return true;
}

/** What the walk's recording left, read by the checks. */
struct Recorded
{
    std::atomic<bool> done{false};
    std::string base;                    // the page base the help slide left
    std::vector<std::string> firstWords; // spoken texts of the first section's first two frames
    std::vector<std::string> learningSentences;
    std::vector<std::string> nativeSentences;
    std::uint64_t practiceStart = 0; // index of the first practice section's heading frame
    std::uint64_t firstPause = 0;    // index of its first pause frame
};

/**
    The lesson of the course's current topic, recorded on base in the page builder's order: the
    page prepared, the dictionaries filled, up to eight sentence pairs listed, then the sections,
    each closed by a skip frame, and the closing frames.
*/
AnimationSequence* RecordLesson(DovrelApp& app, const String& base, Recorded& recorded)
{
    CourseManager& course = app.GetCourseManager();
    String page = base;
    ReplaceFirst(page, String(L" class=\"slide-up\""), String());

    // The dictionaries from the topic's elements.
    course.GetLearningToNativeWords().RemoveAll();
    course.GetNativeToLearningWords().RemoveAll();
    CourseManager::WordPairList pairs;
    Topic* topic = course.GetLearningTopic();
    for (unsigned long i = 0; topic != nullptr && i < topic->GetItemCount(); ++i)
        for (unsigned long e = 0; e < topic->GetItem(i)->GetElementCount(); ++e)
            course.CollectWordPairs(topic->GetItem(i)->GetElement(e), pairs);
    for (std::uint64_t i = 0; i < pairs.GetCount(); ++i)
        course.AddWordPair(pairs[i].first, pairs[i].second);

    // Eight sentence pairs at most, sampled as the builder does for eight or more.
    NonSortableVArray<pair<String, String>, pair<String, String>> variants;
    // The option limit rises from 2 until the listing stops growing, passes 80 or reaches 9.
    int count = 0;
    for (int limit = 2, before = 0; limit <= 9; ++limit, before = count)
    {
        variants.RemoveAll();
        count = ListTopicVariants(course.GetLearningModule()->GetTopics(), course.GetSelectedTopic() - 1,
                                  variants, limit, 81);
        if (count == before || count > 80)
            break;
    }
    const int step = count >= 8 && count < 16 ? 2 : std::max(1, count / 8);
    CourseManager::WordPairList sentences;
    for (int start = 0; start < 2 && sentences.GetCount() < 8; ++start)
        for (int i = start; i < count && sentences.GetCount() < 8; i += step)
            sentences.Add(variants[static_cast<std::uint64_t>(i)]);
    for (std::uint64_t i = 0; i < sentences.GetCount(); i += 2)
    {
        String learning;
        String native;
        course.CleanSentencePair(sentences[i].first, sentences[i].second, learning, native);
        recorded.learningSentences.push_back(learning.ToStdString());
        recorded.nativeSentences.push_back(native.ToStdString());
    }

    auto* sequence = new AnimationSequence(app, page);
    sequence->speakingRate = course.GetLessonRate();
    course.ReplaceAnimation(sequence);

    // The sections in the builder's order; "Colours" has no fixed words, so no section 3, and the
    // headings run red, blue, red, blue, red, blue, red.
    course.RecordTopicWords(String(L"#FF0100")); // 1
    for (std::uint64_t i = 0; i < sequence->GetFrameCount() && recorded.firstWords.size() < 2; ++i)
        if (!sequence->GetFrame(i)->spokenText.IsEmpty())
            recorded.firstWords.push_back(sequence->GetFrame(i)->spokenText.ToStdString());
    // 2 and 6 take the sentence pairs apart, the even ones learning side up, the odd ones native
    // side up; each section ends in a skip frame, as every section does.
    CourseManager::WordPairList evenPairs;
    CourseManager::WordPairList oddPairs;
    for (std::uint64_t i = 0; i < sentences.GetCount(); ++i)
        (i % 2 == 0 ? evenPairs : oddPairs).Add(sentences[i]);
    course.RecordExplanationSection(evenPairs, false, String(L"#007EFF")); // 2
    sequence->AddSkipFrame();
    recorded.practiceStart = sequence->GetFrameCount();
    course.RecordPractice(sentences, false, String(L"#FF0100"), nullptr); // 4
    for (std::uint64_t i = recorded.practiceStart; i < sequence->GetFrameCount(); ++i)
        if (dynamic_cast<PauseFrame*>(sequence->GetFrame(i)) != nullptr)
        {
            recorded.firstPause = i;
            break;
        }
    course.RecordNativeWords(String(L"#007EFF"));                        // 5
    course.RecordExplanationSection(oddPairs, true, String(L"#007EFF")); // 6
    sequence->AddSkipFrame();
    course.RecordPractice(sentences, true, String(L"#007EFF"), nullptr); // 7

    // The close: the way on to random phrases, a last pause and the course help.
    AnimationFrame* frame = sequence->NewFrame();
    ReplaceFirst(frame->pageText, Translate(String(L"Next Sentence")), Translate(String(L"Get Answer")));
    ReplaceFirst(frame->pageText, CourseManager::MakePracticeForm(), String());
    frame->SetDivText(Heading(red, L"Try random phrases in Velnora"), String(L"fixed-title"));
    sequence->AddPauseFrame();
    sequence->AddConversationFrame();
    return sequence;
}

/** Goes to "Colours", makes its help slide and records and starts its lesson, on the form-query
    thread as the course form handler does. */
class LessonStarter : public WebFormHandler
{
public:
    LessonStarter(DovrelApp& application, Recorded& record)
        : WebFormHandler(String(L"lessonwalk_placeholder.htm"), String(L"lessonwalk.htm")), app(application),
          recorded(record)
    {
    }

    ErrorInfo* Handle(const FieldMap&) override
    {
        CourseManager& course = app.GetCourseManager();
        course.GoToLesson(sampleModule, coloursIndex);
        course.StartLesson();
        const String base = app.GetHelpManager().GetLessonPageTail();
        recorded.base = base.ToStdString();
        if (!base.IsEmpty() && course.GetLearningTopic() != nullptr)
            RecordLesson(app, base, recorded)->Start(&course.GetAnimationFinished());
        recorded.done = true;
        return nullptr;
    }

private:
    DovrelApp& app;
    Recorded& recorded;
};

/** The lesson page's buttons, handed to the lesson controls as the course form handler will. */
class LessonButtons : public WebFormHandler
{
public:
    explicit LessonButtons(DovrelApp& application)
        : WebFormHandler(String(L"coursehandler_placeholder.htm"), String(L"course.htm")), app(application)
    {
    }

    ErrorInfo* Handle(const FieldMap& fields) override
    {
        CourseManager& course = app.GetCourseManager();
        const String decision = fields[L"Decision"];
        if (decision == Translate(String(L"Skip")))
            course.SkipExplanation();
        else if (decision == Translate(String(L"Back")))
            course.RepeatExplanation();
        else if (decision == Translate(String(L"Get Answer")))
            course.GetAnswer();
        else if (decision == Translate(String(L"Next Sentence")))
            course.NextSentence();
        else if (decision == Translate(String(L"Index")))
            course.StopAnimation(); // the handler then shows the course index
        else if (decision == Translate(String(L"Quit")))
            course.QuitCourse();
        return nullptr;
    }

private:
    DovrelApp& app;
};

/** The walk's application: the lesson at hand, and the run's pauses counted. */
class LessonWalkApp : public PageWalkApp
{
public:
    LessonWalkApp(Outcome& outcome, Recorded& record) : PageWalkApp(outcome, true), recorded(record) {}

    void StartLesson() { GoTo(startAddress); }

    void PauseReached(std::uint64_t frameIndex) override
    {
        lastPause = frameIndex;
        ++pauses;
    }

    int Pauses() const { return pauses.load(); }

    Recorded& recorded;
    std::atomic<std::uint64_t> lastPause{0};

private:
    std::atomic<int> pauses{0};
    LessonStarter starter{*this, recorded};
    LessonButtons buttons{*this};
};

bool IsFrame(const Load& load)
{
    return Name(load.address).compare(0, 7, "Animate") == 0;
}

/** The frames shown so far, in order. */
std::vector<Load> Frames(PageWalkApp& app)
{
    std::vector<Load> frames;
    for (const Load& load : app.Pages())
        if (IsFrame(load))
            frames.push_back(load);
    return frames;
}

/** The number n of a frame file "Animate" + n + ".htm", or -1. */
int FrameNumber(const Load& load)
{
    const std::string name = Name(load.address);
    const size_t dot = name.find(".htm");
    if (!IsFrame(load) || dot == std::string::npos || dot <= 7)
        return -1;
    return std::stoi(name.substr(7, dot - 7));
}

/** The content of the division id of the page, or "(none)". */
std::string Division(const std::string& page, const std::string& id)
{
    const size_t at = page.find("<div id=\"" + id + "\"");
    if (at == std::string::npos)
        return "(none)";
    const size_t open = page.find('>', at);
    const size_t close = page.find("</div>", open);
    return page.substr(open + 1, close - open - 1);
}

struct Spoken
{
    std::string text;
    std::string identifier;
};

std::vector<Spoken> SpokenSince(size_t first)
{
    std::vector<Spoken> spoken;
    const std::vector<UtteranceRecord> records = NullAudioSink::GetRecords();
    for (size_t i = first; i < records.size(); ++i)
        spoken.push_back({records[i].text.ToStdString(), records[i].identifier.ToStdString()});
    return spoken;
}

std::string Describe(const std::vector<Spoken>& spoken)
{
    std::string text;
    for (const Spoken& s : spoken)
        text += "\n  \"" + s.text + "\" in " + s.identifier;
    return text.empty() ? "\n  (nothing)" : text;
}

/** The walk's common start: the data folder of a finished first run, the help seen. */
struct LessonWalk
{
    ServerTest::LocalServer server;
    ScratchFolder scratch{"velnora-lesson-walk"};
    std::unique_ptr<WalkEnvironment> environment;
    CourseVoices voices;
    std::string data;

    std::string SetUp()
    {
        if (!server.failure.empty())
            return server.failure;
        if (!scratch.IsValid())
            return "no scratch folder";
        environment = std::make_unique<WalkEnvironment>(scratch, server.Host().ToStdString());
        data = DataFolder();
        const std::string config = ConfigFolder();
        voices = FindCourseVoices();
        if (!voices.failure.empty())
            return voices.failure;
        StoreFinishedFirstRun(config, voices);
        Store(config, "Application", "JustInstalled", "no");
        return {};
    }
};

/** The steps to the lesson's first frames: start page, home page, the lesson started. */
void StepsToTheLesson(LessonWalkApp*& app, size_t& spokenBefore)
{
    app->steps.Then("start-up and the window", [&] { return app->IsStarted() && app->IsWindowShowing(); });
    app->steps.Then(
        "the start page", [&] { return app->Showing("startlearning.htm"); },
        [&] {
            app->Send({{"Decision", "Start"}});
        });
    app->steps.Then(
        "the home page", [&] { return app->Showing("home.htm"); },
        [&]
        {
            spokenBefore = NullAudioSink::GetRecords().size();
            app->StartLesson();
        });
    app->steps.Then("the lesson recorded", [&] { return app->recorded.done.load(); });
}

/** Whether the browser has loaded a page of the sentence explanation. */
bool ShowsExplanation(PageWalkApp& app)
{
    return Has(Division(app.LastPage(), "fixed-title"), "Making sentences from words") &&
           app.LastPageLoaded();
}

struct Seen
{
    std::vector<Load> firstFrames; // of the topic words, before the skip
    std::vector<Spoken> firstSpoken;
    std::string skipAddress;
    size_t framesAtSkip = 0;
    std::string explanation; // the sentence explanation's page the second Skip was pressed on
    size_t framesAtSecondSkip = 0;
    std::string question;
    std::vector<Spoken> spokenAtQuestion;
    std::uint64_t questionPause = 0;
    std::string answerAddress;
    std::string answer;
    size_t spokenAtAnswer = 0;
    std::uint64_t answerPause = 0;
    bool finishedBeforeStop = true;
    std::string stopAddress;
    bool finishedAfterStop = false;
    size_t framesAtStop = 0;
    size_t spokenAtStop = 0;
    size_t framesLater = 0;
    size_t spokenLater = 0;
};

TEST(LessonWindow, ARecordedLessonPlaysSpokenAndSkipGetAnswerAndStopControlIt)
{
    LessonWalk walk;
    ASSERT_EQ(walk.SetUp(), "");

    Outcome outcome;
    Recorded recorded;
    LessonWalkApp* app = nullptr; // deleted by the toolkit when the application ends
    Seen seen;
    std::vector<Load> pages;
    size_t spokenBefore = 0;
    juce::int64 stoppedAt = 0;

    const int code = RunApplication(
        [&]() -> ProxyAppInterface*
        {
            app = new LessonWalkApp(outcome, recorded);
            StepsToTheLesson(app, spokenBefore);
            // The topic words: a heading frame, then each word enlarged and spoken, then its
            // translation; four frames shown and two words spoken is enough to see them follow.
            app->steps.Then(
                "the first frames, spoken",
                [&] {
                    return Frames(*app).size() >= 4 && SpokenSince(spokenBefore).size() >= 2 &&
                           app->LastPageLoaded();
                },
                [&]
                {
                    seen.firstFrames = Frames(*app);
                    seen.firstSpoken = SpokenSince(spokenBefore);
                    seen.framesAtSkip = seen.firstFrames.size();
                    seen.skipAddress = app->Send({{"Decision", "Skip"}});
                });
            // Skip leaves the rest of the topic words for the sentence explanation; a second
            // Skip leaves that for the practice.
            app->steps.Then(
                "the sentence explanation", [&] { return ShowsExplanation(*app); },
                [&]
                {
                    seen.explanation = app->LastPage();
                    seen.framesAtSecondSkip = Frames(*app).size();
                    app->Send({{"Decision", "Skip"}});
                });
            app->steps.Then(
                "the practice question, waiting",
                [&]
                {
                    // The pause notice may come before the browser is sent the page shown
                    // just before it: wait for the question itself.
                    return app->Pauses() == 1 && !recorded.learningSentences.empty() &&
                           Has(Division(app->LastPage(), "learning-words"), recorded.learningSentences[0]) &&
                           app->LastPageLoaded();
                },
                [&]
                {
                    seen.question = app->LastPage();
                    seen.spokenAtQuestion = SpokenSince(spokenBefore);
                    seen.questionPause = app->lastPause;
                    seen.answerAddress = app->Send({{"Decision", "Get Answer"}});
                });
            app->steps.Then(
                "the answer, waiting",
                [&]
                {
                    return app->Pauses() == 2 && !recorded.nativeSentences.empty() &&
                           Has(Division(app->LastPage(), "native-words"), recorded.nativeSentences[0]) &&
                           app->LastPageLoaded();
                },
                [&]
                {
                    seen.answer = app->LastPage();
                    seen.spokenAtAnswer = SpokenSince(spokenBefore).size();
                    seen.answerPause = app->lastPause;
                    seen.finishedBeforeStop = app->GetCourseManager().GetAnimationFinished().IsSet();
                    seen.framesAtStop = Frames(*app).size();
                    seen.spokenAtStop = SpokenSince(spokenBefore).size();
                    // "Index" stops the lesson before the course index is shown.
                    seen.stopAddress = app->Send({{"Decision", "Index"}});
                });
            app->steps.Then(
                "the task ended", [&] { return app->GetCourseManager().GetAnimationFinished().IsSet(); },
                [&]
                {
                    seen.finishedAfterStop = true;
                    stoppedAt = juce::Time::currentTimeMillis();
                });
            // Longer than a frame's speech and pause, were the run still going.
            app->steps.Then(
                "two seconds after the stop",
                [&] { return juce::Time::currentTimeMillis() > stoppedAt + 2000; },
                [&]
                {
                    seen.framesLater = Frames(*app).size();
                    seen.spokenLater = SpokenSince(spokenBefore).size();
                });
            app->ended = [&] { pages = app->Pages(); };
            return app;
        });

    EXPECT_EQ(code, 0);
    const std::string log = ErrorLog(walk.data);
    SCOPED_TRACE("the error log:\n" + log);
    ASSERT_TRUE(outcome.finished) << outcome.failure << "; spoken:" << Describe(SpokenSince(spokenBefore))
                                  << "\nthe pages shown:" << Walk(pages) << "\nthe last one:\n"
                                  << (pages.empty() ? std::string() : pages.back().content);

    // The lesson was recorded on the base the help slide left, and its frames followed one
    // another as new temporary pages, the topic words first, each word spoken in its language.
    ASSERT_TRUE(Has(recorded.base, "<div id=\"learning-words\">")) << recorded.base;
    ASSERT_GE(recorded.firstWords.size(), 2u);
    ASSERT_GE(seen.firstFrames.size(), 4u);
    const int first = FrameNumber(seen.firstFrames[0]);
    ASSERT_GE(first, 0) << seen.firstFrames[0].address;
    for (size_t i = 1; i < seen.firstFrames.size(); ++i)
    {
        EXPECT_EQ(FrameNumber(seen.firstFrames[i]), first + static_cast<int>(i)) << Walk(seen.firstFrames);
        EXPECT_NE(seen.firstFrames[i].content, seen.firstFrames[i - 1].content) << i;
    }
    EXPECT_TRUE(Has(Division(seen.firstFrames[0].content, "fixed-title"), "The words used in this topic:"))
        << seen.firstFrames[0].content;
    EXPECT_FALSE(Has(seen.firstFrames[0].content, " class=\"slide-up\""));
    ASSERT_GE(seen.firstSpoken.size(), 2u);
    EXPECT_EQ(seen.firstSpoken[0].text, recorded.firstWords[0]) << Describe(seen.firstSpoken);
    EXPECT_EQ(seen.firstSpoken[0].identifier, walk.voices.spanishIdentifier) << Describe(seen.firstSpoken);
    EXPECT_EQ(seen.firstSpoken[1].text, recorded.firstWords[1]) << Describe(seen.firstSpoken);
    EXPECT_EQ(seen.firstSpoken[1].identifier, walk.voices.englishIdentifier) << Describe(seen.firstSpoken);

    // Skip, from the lesson page's own form: the rest of the topic words is left out and the
    // practice section's page follows, its question spoken in Spanish while it waits.
    EXPECT_EQ(seen.skipAddress, "http://coursehandler_placeholder.htm/?src=course.htm&Decision=Skip");
    ASSERT_FALSE(recorded.learningSentences.empty());
    std::vector<Load> frames;
    for (const Load& load : pages)
        if (IsFrame(load))
            frames.push_back(load);
    ASSERT_GE(frames.size(), seen.framesAtSkip);
    const size_t afterSkip =
        static_cast<size_t>(std::find_if(frames.begin(), frames.end(),
                                         [&](const Load& f) { return f.content == seen.question; }) -
                            frames.begin()) +
        1;
    // The second Skip came on the sentence explanation's page; then the frame under way, the
    // skip frame, the heading and the question.
    EXPECT_TRUE(Has(Division(seen.explanation, "fixed-title"), "Making sentences from words"))
        << seen.explanation;
    EXPECT_GT(seen.framesAtSecondSkip, seen.framesAtSkip) << Walk(frames);
    EXPECT_LE(afterSkip, seen.framesAtSecondSkip + 4) << Walk(frames);
    EXPECT_LT(afterSkip, recorded.practiceStart) << Walk(frames);
    EXPECT_TRUE(Has(Division(seen.question, "fixed-title"), "Now try to translate:")) << seen.question;
    EXPECT_TRUE(Has(Division(seen.question, "learning-words"), recorded.learningSentences[0]))
        << seen.question;
    EXPECT_FALSE(Has(Division(seen.question, "native-words"), recorded.nativeSentences[0])) << seen.question;
    const std::vector<std::string> questionButtons = Buttons(seen.question);
    ASSERT_FALSE(questionButtons.empty()) << seen.question;
    EXPECT_EQ(questionButtons[0], "Get Answer") << seen.question;
    EXPECT_EQ(seen.questionPause, recorded.firstPause);
    ASSERT_FALSE(seen.spokenAtQuestion.empty());
    EXPECT_EQ(seen.spokenAtQuestion.back().text, recorded.learningSentences[0])
        << Describe(seen.spokenAtQuestion);
    EXPECT_EQ(seen.spokenAtQuestion.back().identifier, walk.voices.spanishIdentifier);

    // Get Answer ends the pause: the translation shown, not spoken, and the button now leads on.
    EXPECT_EQ(seen.answerAddress, "http://coursehandler_placeholder.htm/?src=course.htm&Decision=Get+Answer");
    EXPECT_TRUE(Has(Division(seen.answer, "learning-words"), recorded.learningSentences[0])) << seen.answer;
    EXPECT_TRUE(Has(Division(seen.answer, "native-words"), recorded.nativeSentences[0])) << seen.answer;
    const std::vector<std::string> answerButtons = Buttons(seen.answer);
    ASSERT_FALSE(answerButtons.empty()) << seen.answer;
    EXPECT_EQ(answerButtons[0], "Next Sentence") << seen.answer;
    EXPECT_EQ(seen.answerPause, recorded.firstPause + 2);
    EXPECT_EQ(seen.spokenAtAnswer, seen.spokenAtQuestion.size());

    // Stop at the pause ends the task: the finished Event set, no frame shown or spoken after it.
    EXPECT_EQ(seen.stopAddress, "http://coursehandler_placeholder.htm/?src=course.htm&Decision=Index");
    EXPECT_FALSE(seen.finishedBeforeStop);
    EXPECT_TRUE(seen.finishedAfterStop);
    EXPECT_EQ(seen.framesLater, seen.framesAtStop);
    EXPECT_EQ(seen.spokenLater, seen.spokenAtStop);
    EXPECT_FALSE(Has(log, "Animation")) << log;
}

TEST(LessonWindow, ClosingTheWindowWhileTheLessonWaitsAtAPauseEndsTheProgram)
{
    LessonWalk walk;
    ASSERT_EQ(walk.SetUp(), "");

    Outcome outcome;
    Recorded recorded;
    LessonWalkApp* app = nullptr; // deleted by the toolkit when the application ends
    std::vector<Load> pages;
    size_t spokenBefore = 0;
    std::atomic<bool> closed{false};
    bool stillOpen = false;
    juce::int64 closedAt = 0;

    const int code = RunApplication(
        [&]() -> ProxyAppInterface*
        {
            app = new LessonWalkApp(outcome, recorded);
            StepsToTheLesson(app, spokenBefore);
            app->steps.Then(
                "the first frame", [&] { return !Frames(*app).empty(); },
                [&] {
                    app->Send({{"Decision", "Skip"}});
                });
            app->steps.Then(
                "the sentence explanation", [&] { return ShowsExplanation(*app); },
                [&] {
                    app->Send({{"Decision", "Skip"}});
                });
            app->steps.Then(
                "the practice question, waiting", [&] { return app->Pauses() == 1 && app->LastPageLoaded(); },
                [&]
                {
                    // What the window's close button does.
                    closedAt = juce::Time::currentTimeMillis();
                    closed = true;
                    JUCEApp::GetInstance()->systemRequestedQuit();
                });
            // Reached only when the close was refused: the run is let go so the walk can end.
            app->steps.Then(
                "ten seconds after the close",
                [&] { return juce::Time::currentTimeMillis() > closedAt + 10000; },
                [&]
                {
                    stillOpen = true;
                    app->GetCourseManager().StopAnimation();
                });
            app->ended = [&] { pages = app->Pages(); };
            return app;
        });

    EXPECT_EQ(code, 0);
    const std::string log = ErrorLog(walk.data);
    SCOPED_TRACE("the error log:\n" + log);
    EXPECT_EQ(outcome.failure, "") << "the pages shown:" << Walk(pages);
    ASSERT_TRUE(closed.load()) << Walk(pages);
    // The program ended at the close, without a further step, and nothing showed after it.
    EXPECT_FALSE(stillOpen) << "the window stayed open with the lesson parked at its pause";
    EXPECT_FALSE(outcome.finished);
    ASSERT_FALSE(pages.empty());
    EXPECT_TRUE(IsFrame(pages.back())) << Walk(pages);
}

} // namespace
