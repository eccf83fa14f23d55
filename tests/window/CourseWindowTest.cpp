// The guided course, end to end: the real application and browser, the content server on loopback
// and a data folder as a finished first run leaves it (English speaker learning Spanish, a voice
// for each). The walk clicks the Course tab of the window, and every other button goes out as its
// page's own placeholder address (a course index link as its address), put to the browser, so
// each takes the road a click takes: the browser asks the application, the dispatcher queues it
// and the course form handler shows the next page or steers the running lesson.
//
// Speech goes to the null sink (there is no sound device); its records say what espeak-ng spoke,
// in which voice. The animation host's pause notice tells the walk when the lesson waits for the
// user. What the lesson should show and speak is read from the lesson the page builder made.

#include "app/DovrelApp.h"
#include "core/text/Translate.h"
#include "lessons/animation/AnimationFrame.h"
#include "lessons/animation/AnimationSequence.h"
#include "lessons/course/CourseManager.h"
#include "shell/toolkit/JUCEApp.h"
#include "shell/toolkit/JUCEMainAppWindow.h"
#include "speech/audio/NullAudioSink.h"
#include "tests/server/ServerTestSupport.h"
#include "tests/support/Patience.h"
#include "tests/support/ScratchFolder.h"
#include "tests/window/support/FreshWalk.h"
#include "tests/window/support/PageWalk.h"
#include "tests/window/support/SpokenPages.h"
#include "tests/window/support/WindowHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <regex>
#include <string>
#include <vector>

namespace CourseWindowTestCases
{

namespace
{

using namespace Tesk;
using namespace Tesk::Testing;

const char* const lessonAddressStart = "http://coursehandler_placeholder.htm/?src=course.htm&Decision=";

/** The walk's application: the lesson's pauses counted. */
class CourseWalkApp : public PageWalkApp
{
public:
    explicit CourseWalkApp(Outcome& outcome) : PageWalkApp(outcome, true) {}

    void PauseReached(std::uint64_t frameIndex) override
    {
        lastPause = frameIndex;
        ++pauses;
    }

    int Pauses() const { return pauses.load(); }

    /** A click on the window's Course tab (the third button). */
    void ClickCourseTab() { JUCEApp::GetInstance()->GetMainWindow()->GetTabButton(2)->triggerClick(); }

    std::atomic<std::uint64_t> lastPause{0};

private:
    std::atomic<int> pauses{0};
};

bool IsFrame(const Load& load)
{
    return Name(load.address).compare(0, 7, "Animate") == 0;
}

std::vector<Load> Frames(const std::vector<Load>& pages)
{
    std::vector<Load> frames;
    for (const Load& load : pages)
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

/** The address of the page's link whose text begins with "n. " + title, or empty. */
std::string LinkTo(const std::string& page, const std::string& title)
{
    const size_t text = page.find(". " + title + " </a>");
    if (text == std::string::npos)
        return {};
    const size_t href = page.rfind("<a href=\"", text);
    if (href == std::string::npos)
        return {};
    const size_t start = href + 9;
    return page.substr(start, page.find('"', start) - start);
}

/** The value of the page's input name, or empty. */
std::string InputValue(const std::string& page, const std::string& name)
{
    for (const std::string& tag : Inputs(page))
        if (Attribute(tag, "name") == name)
        {
            const std::string value = Attribute(tag, "value");
            return value == "(none)" ? std::string() : value;
        }
    return {};
}

/** The settings page: the course form with its minutes and the way to the index. */
bool IsSettingsPage(const std::string& page)
{
    return IsFormOf(page, "course.htm") && Has(page, "name=\"Minutes\"") &&
           Has(page, "value=\"Course Index\"");
}

bool IsCourseIndex(const std::string& page)
{
    return Has(page, "http://coursehandler_placeholder.htm?Decision=Goto&Module=");
}

/** The first lesson page of the topic whose title's words are words. */
bool IsFirstLessonPage(const std::string& page, const std::vector<std::string>& words)
{
    if (!IsFormOf(page, "course.htm") || !Has(page, "value=\"Start\"") || !Has(page, "<h2>"))
        return false;
    for (const std::string& word : words)
        if (!Has(page, "<span>" + word + "</span>"))
            return false;
    return true;
}

bool IsHelpSlide(const std::string& page)
{
    return IsFormOf(page, "course.htm") && Has(page, "value=\"Continue\"") && Has(page, "class=\"slide-up\"");
}

bool IsHomePage(const std::string& page)
{
    return IsFormOf(page, "home.htm");
}

/** What the lesson the page builder made should show and speak, read off its frames. */
struct Expected
{
    bool built = false;
    std::vector<std::string> firstWords;      // spoken texts of the first two spoken frames
    std::uint64_t practiceStart = 0;          // index of the first practice section's heading frame
    std::uint64_t firstPause = 0;             // index of its first pause frame
    std::string question;                     // the learning sentence spoken before that pause
    std::string answer;                       // the native row of the frame after it
    std::vector<std::string> beforePractice;  // the faces of the frames before the practice section
    std::vector<std::string> practiceOpening; // the faces from the practice section's start to its question
};

/** What a lesson page shows: its title and its two rows. */
std::string Face(const std::string& page)
{
    return Division(page, "fixed-title") + "|" + Division(page, "learning-words") + "|" +
           Division(page, "native-words");
}

Expected ReadLesson(AnimationSequence* sequence)
{
    Expected expected;
    if (sequence == nullptr)
        return expected;
    const std::uint64_t count = sequence->GetFrameCount();
    for (std::uint64_t i = 0; i < count && expected.firstWords.size() < 2; ++i)
    {
        const AnimationFrame* frame = sequence->GetFrame(i);
        if (!frame->spokenText.IsEmpty() && frame->muteText.IsEmpty())
            expected.firstWords.push_back(frame->spokenText.ToStdString());
    }
    for (std::uint64_t i = 0; i < count && expected.practiceStart == 0; ++i)
        if (Has(Division(sequence->GetFrame(i)->pageText.ToStdString(), "fixed-title"),
                "Now try to translate:"))
            expected.practiceStart = i;
    for (std::uint64_t i = expected.practiceStart; i < count && expected.firstPause == 0; ++i)
        if (dynamic_cast<PauseFrame*>(sequence->GetFrame(i)) != nullptr)
            expected.firstPause = i;
    for (std::uint64_t i = expected.practiceStart; i < expected.firstPause; ++i)
        if (!sequence->GetFrame(i)->spokenText.IsEmpty())
            expected.question = sequence->GetFrame(i)->spokenText.ToStdString();
    // Skip lands on the frame that starts the practice section; from there the frames shown lead
    // to the question.
    std::uint64_t section = expected.practiceStart;
    while (section > 0 && !sequence->GetFrame(section)->StartsSection())
        --section;
    std::uint64_t questionFrame = expected.practiceStart;
    for (std::uint64_t i = expected.practiceStart; i < expected.firstPause; ++i)
        if (!sequence->GetFrame(i)->spokenText.IsEmpty())
            questionFrame = i;
    for (std::uint64_t i = 0; i < section; ++i)
        expected.beforePractice.push_back(Face(sequence->GetFrame(i)->pageText.ToStdString()));
    for (std::uint64_t i = section; i <= questionFrame && i < count; ++i)
        if (dynamic_cast<PauseFrame*>(sequence->GetFrame(i)) == nullptr)
            expected.practiceOpening.push_back(Face(sequence->GetFrame(i)->pageText.ToStdString()));
    if (expected.firstPause > 0 && expected.firstPause + 1 < count)
        expected.answer =
            Division(sequence->GetFrame(expected.firstPause + 1)->pageText.ToStdString(), "native-words");
    expected.built = expected.practiceStart > 0 && expected.firstPause > 0 && !expected.question.empty();
    return expected;
}

/** The walk's common start: the data folder of a finished first run, the help seen. */
struct CourseWalk : FinishedWalk
{
    CourseWalk() : FinishedWalk("velnora-course-walk") {}
};

/** What the way to the lesson saw. */
struct Approach
{
    std::string home;
    std::string settings;
    std::string tabsOnSettings;
    std::string indexAddress;
    std::string index;
    std::string coloursLink;
    std::string firstLesson;
    std::string tabsOnFirstLesson;
    std::string slide;
    std::string lessonBase;
};

/** From the settings page's "Course Index" to the first lesson page's "Start" of "Colours". */
void StepsThroughTheIndex(CourseWalkApp*& app, Approach& seen)
{
    app->steps.Then(
        "the course index", [&] { return IsCourseIndex(app->LastPage()) && app->LastPageLoaded(); },
        [&]
        {
            seen.index = app->LastPage();
            seen.coloursLink = LinkTo(seen.index, "Colours");
            if (!seen.coloursLink.empty())
                app->GoTo(seen.coloursLink);
        });
    app->steps.Then(
        "the first lesson page of Colours",
        [&] { return IsFirstLessonPage(app->LastPage(), {"Colours"}) && app->LastPageLoaded(); },
        [&]
        {
            seen.firstLesson = app->LastPage();
            seen.tabsOnFirstLesson = app->EnabledTabs();
            app->Send({{"Decision", "Start"}});
        });
}

/** The steps from the start page to the first frames of the lesson "Colours": home, the Course
    tab, the settings page, the course index, the first lesson page, the help slide and the
    lesson page; or, not through the index, from the settings page's "Start" straight to the help
    slide of the stored lesson. spokenBefore is taken as "Continue" goes. */
void StepsToTheLesson(CourseWalkApp*& app, Approach& seen, size_t& spokenBefore, bool throughIndex = true)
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
            seen.home = app->LastPage();
            app->ClickCourseTab();
        });
    app->steps.Then(
        "the course settings page", [&] { return IsSettingsPage(app->LastPage()) && app->LastPageLoaded(); },
        [&, throughIndex]
        {
            seen.settings = app->LastPage();
            seen.tabsOnSettings = app->EnabledTabs();
            // As the browser sends the form: the selected minutes, the time as it stands, the box
            // unticked.
            seen.indexAddress = app->Send({{"Minutes", "15"},
                                           {"AlarmTime", InputValue(seen.settings, "AlarmTime")},
                                           {"Decision", throughIndex ? "Course Index" : "Start"}});
        });
    if (throughIndex)
        StepsThroughTheIndex(app, seen);
    app->steps.Then(
        "the help slide", [&] { return IsHelpSlide(app->LastPage()) && app->LastPageLoaded(); },
        [&]
        {
            seen.slide = app->LastPage();
            seen.lessonBase = app->GetHelpManager().GetLessonPageTail().ToStdString();
            spokenBefore = NullAudioSink::GetRecords().size();
            app->Send({{"Decision", "Continue"}});
        });
}

/** Whether the browser has loaded a page of the sentence explanation. */
bool ShowsExplanation(PageWalkApp& app)
{
    return Has(Division(app.LastPage(), "fixed-title"), "Making sentences from words") &&
           app.LastPageLoaded();
}

/** The checks of the way to the lesson. */
void CheckApproach(const Approach& seen)
{
    // The Course tab showed the settings page, its tab the current one.
    EXPECT_TRUE(IsHomePage(seen.home)) << seen.home;
    EXPECT_TRUE(Has(seen.settings, "action=\"http://coursehandler_placeholder.htm")) << seen.settings;
    EXPECT_TRUE(Has(seen.settings, "<p id=\"subtitle-title\">")) << seen.settings;
    for (const char* button : {"Start", "Practise", "Course Index", "Later"})
        EXPECT_TRUE(Has(seen.settings, std::string("value=\"") + button + "\"")) << button << "\n"
                                                                                 << seen.settings;
    EXPECT_EQ(seen.tabsOnSettings, "1101");
    EXPECT_EQ(seen.indexAddress.rfind("http://coursehandler_placeholder.htm/?src=course.htm&", 0), 0u)
        << seen.indexAddress;
    EXPECT_TRUE(Has(seen.indexAddress, "&Decision=Course+Index")) << seen.indexAddress;

    // The index lists the sample course's topics, each a link to the handler.
    for (const char* topic : {"Greetings", "Colours", "Going places"})
        EXPECT_FALSE(LinkTo(seen.index, topic).empty()) << topic << "\n" << seen.index;
    EXPECT_EQ(seen.coloursLink,
              "http://coursehandler_placeholder.htm?Decision=Goto&Module=1001&TopicIndex=1&src=course.htm");

    // The first lesson page names the grade, level, module and topic, its Course tab current.
    EXPECT_TRUE(Has(seen.firstLesson, "<span>Topic 2:</span>")) << seen.firstLesson;
    EXPECT_EQ(seen.tabsOnFirstLesson, "1101");

    // The help slide slides up above the lesson page base it leaves.
    EXPECT_TRUE(Has(seen.slide, "<div class=\"slide-up\">") || Has(seen.slide, "class=\"slide-up\""))
        << seen.slide;
    EXPECT_TRUE(Has(seen.lessonBase, "<div id=\"learning-words\">")) << seen.lessonBase;
}

//==============================================================================
struct Lesson
{
    Expected expected;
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
    std::string nextSentenceAddress;
    std::string nextQuestion;
    std::uint64_t nextQuestionPause = 0;
    bool finishedBeforeNext = true;
    std::string nextAddress;
    size_t framesAtNext = 0;
    size_t spokenAtNext = 0;
    std::string nextLesson;
    bool nextLessonStillShown = false;
    std::string storedTopic;
    std::string nextSlide;
    size_t framesLater = 0;
    size_t spokenLater = 0;
    std::string nextLessonFrame;
    Expected nextExpected;
};

TEST(CourseWindow, TheCourseTabLeadsThroughTheIndexToASpokenLessonAndOnToTheNextLesson)
{
    CourseWalk walk;
    ASSERT_EQ(walk.SetUp(), "");

    Outcome outcome;
    CourseWalkApp* app = nullptr; // deleted by the toolkit when the application ends
    Approach approach;
    Lesson seen;
    std::vector<Load> pages;
    size_t spokenBefore = 0;

    const int code = RunApplication(
        [&]() -> ProxyAppInterface*
        {
            app = new CourseWalkApp(outcome);
            StepsToTheLesson(app, approach, spokenBefore);
            // The topic words: a heading frame, then each word enlarged and spoken, then its
            // translation; four frames shown and two words spoken is enough to see them follow.
            app->steps.Then(
                "the first frames, spoken",
                [&]
                {
                    return Frames(app->Pages()).size() >= 4 && SpokenSince(spokenBefore).size() >= 2 &&
                           app->LastPageLoaded();
                },
                [&]
                {
                    seen.expected = ReadLesson(app->GetCourseManager().GetAnimation());
                    seen.firstFrames = Frames(app->Pages());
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
                    seen.framesAtSecondSkip = Frames(app->Pages()).size();
                    app->Send({{"Decision", "Skip"}});
                });
            app->steps.Then(
                "the practice question, waiting",
                [&]
                {
                    // The pause notice may come before the browser is sent the page shown just
                    // before it: wait for the question itself.
                    return app->Pauses() == 1 && seen.expected.built &&
                           Has(Division(app->LastPage(), "learning-words"), seen.expected.question) &&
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
                    return app->Pauses() == 2 &&
                           Division(app->LastPage(), "native-words") == seen.expected.answer &&
                           app->LastPageLoaded();
                },
                [&]
                {
                    seen.answer = app->LastPage();
                    seen.spokenAtAnswer = SpokenSince(spokenBefore).size();
                    seen.answerPause = app->lastPause;
                    seen.nextSentenceAddress = app->Send({{"Decision", "Next Sentence"}});
                });
            app->steps.Then(
                "the next question, waiting",
                [&]
                {
                    return app->Pauses() == 3 && app->LastPage() != seen.answer &&
                           Buttons(app->LastPage()).size() > 0 &&
                           Buttons(app->LastPage())[0] == "Get Answer" && app->LastPageLoaded();
                },
                [&]
                {
                    seen.nextQuestion = app->LastPage();
                    seen.nextQuestionPause = app->lastPause;
                    seen.finishedBeforeNext = app->GetCourseManager().GetAnimationFinished().IsSet();
                    seen.framesAtNext = Frames(app->Pages()).size();
                    seen.spokenAtNext = SpokenSince(spokenBefore).size();
                    // "Next" stops the lesson before the next lesson's first page is shown.
                    seen.nextAddress = app->Send({{"Decision", "Next"}});
                });
            app->steps.Then(
                "the first lesson page of Going places",
                [&] {
                    return IsFirstLessonPage(app->LastPage(), {"Going", "places"}) && app->LastPageLoaded();
                },
                [&]
                {
                    seen.nextLesson = app->LastPage();
                    seen.storedTopic = app->Stored(L"CourseTopicSelected_SpanishEnglish");
                });
            // The stop is a request: the task ends at its next step, showing nothing more.
            app->steps.Then(
                "the lesson's task ended",
                [&] { return app->GetCourseManager().GetAnimationFinished().IsSet(); },
                [&]
                {
                    seen.nextLessonStillShown = app->LastPage() == seen.nextLesson;
                    app->Send({{"Decision", "Start"}});
                });
            app->steps.Then(
                "the help slide of Going places",
                [&] {
                    return IsHelpSlide(app->LastPage()) && Has(app->LastPage(), "Going places") &&
                           app->LastPageLoaded();
                },
                [&]
                {
                    seen.nextSlide = app->LastPage();
                    seen.framesLater = Frames(app->Pages()).size();
                    seen.spokenLater = SpokenSince(spokenBefore).size();
                    app->Send({{"Decision", "Continue"}});
                });
            app->steps.Then(
                "the first frame of Going places",
                [&] { return Frames(app->Pages()).size() > seen.framesLater && app->LastPageLoaded(); },
                [&]
                {
                    seen.nextLessonFrame = app->LastPage();
                    seen.nextExpected = ReadLesson(app->GetCourseManager().GetAnimation());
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
    CheckApproach(approach);

    // The lesson's frames followed one another as new temporary pages, the topic words first,
    // each word spoken in its language.
    ASSERT_TRUE(seen.expected.built) << "the page builder made no practice";
    ASSERT_GE(seen.expected.firstWords.size(), 2u);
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
    EXPECT_EQ(seen.firstSpoken[0].text, seen.expected.firstWords[0]) << Describe(seen.firstSpoken);
    EXPECT_EQ(seen.firstSpoken[0].identifier, walk.voices.spanishIdentifier) << Describe(seen.firstSpoken);
    EXPECT_EQ(seen.firstSpoken[1].text, seen.expected.firstWords[1]) << Describe(seen.firstSpoken);
    EXPECT_EQ(seen.firstSpoken[1].identifier, walk.voices.englishIdentifier) << Describe(seen.firstSpoken);

    // Skip, from the lesson page's own form: the rest of the topic words is left out, then the
    // rest of the sentence explanation, and the practice section's question follows, spoken in
    // Spanish while it waits.
    EXPECT_EQ(seen.skipAddress, std::string(lessonAddressStart) + "Skip");
    const std::vector<Load> frames = Frames(pages);
    ASSERT_GE(frames.size(), seen.framesAtSkip);
    const size_t afterSkip =
        static_cast<size_t>(std::find_if(frames.begin(), frames.end(),
                                         [&](const Load& f) { return f.content == seen.question; }) -
                            frames.begin()) +
        1;
    EXPECT_TRUE(Has(Division(seen.explanation, "fixed-title"), "Making sentences from words"))
        << seen.explanation;
    EXPECT_GT(seen.framesAtSecondSkip, seen.framesAtSkip) << Walk(frames);
    // After the second Skip: the explanation's frames shown while the Skip was on its way (how
    // many depends only on how fast the machine is), then the practice section's opening frames
    // up to the question, in their order, and nothing else.
    ASSERT_LE(seen.framesAtSecondSkip, afterSkip) << Walk(frames);
    size_t shown = seen.framesAtSecondSkip;
    const auto in = [](const std::vector<std::string>& faces, const std::string& face)
    { return std::find(faces.begin(), faces.end(), face) != faces.end(); };
    while (shown < afterSkip && !in(seen.expected.practiceOpening, Face(frames[shown].content)))
    {
        EXPECT_TRUE(in(seen.expected.beforePractice, Face(frames[shown].content)))
            << "frame " << shown << " is neither the explanation's nor the practice's:\n"
            << frames[shown].content;
        ++shown;
    }
    auto opening = seen.expected.practiceOpening.begin();
    for (; shown < afterSkip; ++shown)
    {
        opening = std::find(opening, seen.expected.practiceOpening.end(), Face(frames[shown].content));
        ASSERT_NE(opening, seen.expected.practiceOpening.end())
            << "frame " << shown << " after the practice began is not the next of its opening:\n"
            << frames[shown].content;
        ++opening;
    }
    EXPECT_LT(afterSkip, seen.expected.practiceStart) << Walk(frames);
    EXPECT_TRUE(Has(Division(seen.question, "fixed-title"), "Now try to translate:")) << seen.question;
    EXPECT_TRUE(Has(Division(seen.question, "learning-words"), seen.expected.question)) << seen.question;
    EXPECT_NE(Division(seen.question, "native-words"), seen.expected.answer) << seen.question;
    const std::vector<std::string> questionButtons = Buttons(seen.question);
    ASSERT_FALSE(questionButtons.empty()) << seen.question;
    EXPECT_EQ(questionButtons[0], "Get Answer") << seen.question;
    EXPECT_EQ(seen.questionPause, seen.expected.firstPause);
    ASSERT_FALSE(seen.spokenAtQuestion.empty());
    EXPECT_EQ(seen.spokenAtQuestion.back().text, seen.expected.question) << Describe(seen.spokenAtQuestion);
    EXPECT_EQ(seen.spokenAtQuestion.back().identifier, walk.voices.spanishIdentifier);

    // Get Answer ends the pause: the translation shown, not spoken, and the button now leads on.
    EXPECT_EQ(seen.answerAddress, std::string(lessonAddressStart) + "Get+Answer");
    EXPECT_TRUE(Has(Division(seen.answer, "learning-words"), seen.expected.question)) << seen.answer;
    const std::vector<std::string> answerButtons = Buttons(seen.answer);
    ASSERT_FALSE(answerButtons.empty()) << seen.answer;
    EXPECT_EQ(answerButtons[0], "Next Sentence") << seen.answer;
    EXPECT_EQ(seen.answerPause, seen.expected.firstPause + 2);
    EXPECT_EQ(seen.spokenAtAnswer, seen.spokenAtQuestion.size());

    // Next Sentence passes the answer's pause: the next question waits at the next pause.
    EXPECT_EQ(seen.nextSentenceAddress, std::string(lessonAddressStart) + "Next+Sentence");
    EXPECT_GT(seen.nextQuestionPause, seen.answerPause);
    EXPECT_TRUE(Has(Division(seen.nextQuestion, "fixed-title"), "Now try to translate:"))
        << seen.nextQuestion;

    // Next stops the lesson at its pause and moves to topic 3: its first lesson page, with no
    // frame shown or spoken after the stop. Topic 3 is a guided lesson too: its Start gives its
    // explanation slide, and Continue its lesson, whose practice asks for one of its sentences.
    EXPECT_EQ(seen.nextAddress, std::string(lessonAddressStart) + "Next");
    EXPECT_FALSE(seen.finishedBeforeNext);
    EXPECT_TRUE(seen.nextLessonStillShown) << Walk(pages);
    EXPECT_EQ(seen.storedTopic, "3");
    EXPECT_TRUE(Has(seen.nextLesson, "<span>Topic 3:</span>")) << seen.nextLesson;
    EXPECT_EQ(seen.framesLater, seen.framesAtNext) << Walk(pages);
    EXPECT_EQ(seen.spokenLater, seen.spokenAtNext) << Describe(SpokenSince(spokenBefore));
    EXPECT_TRUE(Has(seen.nextSlide, "<b>cerca de</b>")) << seen.nextSlide;
    EXPECT_TRUE(Has(Division(seen.nextLessonFrame, "fixed-title"), "The words used in this topic:"))
        << seen.nextLessonFrame;
    EXPECT_TRUE(seen.nextExpected.built);
    EXPECT_TRUE(
        std::regex_match(seen.nextExpected.question, std::regex("(Voy|Vas|Va|Iré|Irás|Irá) (al|a la) \\S+\\.|"
                                                                "(Vivo|Vive) cerca (del|de la) \\S+\\.")))
        << seen.nextExpected.question;
    EXPECT_FALSE(Has(log, "Animation")) << log;
}

//==============================================================================
struct Leaving
{
    size_t framesAtIndex = 0;
    size_t spokenAtIndex = 0;
    std::string indexAddress;
    std::string index;
    bool finishedAtIndex = false;
    bool indexStillShown = false;
    size_t framesLater = 0;
    size_t spokenLater = 0;
    std::string quitAddress;
    std::string home;
    bool finishedAtHome = false;
};

TEST(CourseWindow, IndexAndQuitOnARunningLessonStopItForTheIndexAndTheHomePage)
{
    CourseWalk walk;
    ASSERT_EQ(walk.SetUp(), "");

    Outcome outcome;
    CourseWalkApp* app = nullptr; // deleted by the toolkit when the application ends
    Approach approach;
    Leaving seen;
    std::vector<Load> pages;
    size_t spokenBefore = 0;
    juce::int64 indexAt = 0;

    const int code = RunApplication(
        [&]() -> ProxyAppInterface*
        {
            app = new CourseWalkApp(outcome);
            StepsToTheLesson(app, approach, spokenBefore);
            app->steps.Then(
                "the first frames", [&] { return Frames(app->Pages()).size() >= 2 && app->LastPageLoaded(); },
                [&] {
                    seen.indexAddress = app->Send({{"Decision", "Index"}});
                });
            app->steps.Then(
                "the course index again",
                [&] { return IsCourseIndex(app->LastPage()) && app->LastPageLoaded(); },
                [&] { seen.index = app->LastPage(); });
            // The stop is a request: the task ends at its next step.
            app->steps.Then(
                "the lesson's task ended",
                [&] { return app->GetCourseManager().GetAnimationFinished().IsSet(); },
                [&]
                {
                    seen.finishedAtIndex = true;
                    seen.framesAtIndex = Frames(app->Pages()).size();
                    seen.spokenAtIndex = SpokenSince(spokenBefore).size();
                    indexAt = juce::Time::currentTimeMillis();
                });
            // Longer than a frame's speech and pause, were the run still going.
            app->steps.Then(
                "two seconds after the index",
                [&] { return juce::Time::currentTimeMillis() > indexAt + 2000; },
                [&]
                {
                    seen.framesLater = Frames(app->Pages()).size();
                    seen.spokenLater = SpokenSince(spokenBefore).size();
                    seen.indexStillShown = app->LastPage() == seen.index;
                    app->GoTo(LinkTo(seen.index, "Colours"));
                });
            app->steps.Then(
                "the first lesson page of Colours again",
                [&] { return IsFirstLessonPage(app->LastPage(), {"Colours"}) && app->LastPageLoaded(); },
                [&] {
                    app->Send({{"Decision", "Start"}});
                });
            app->steps.Then(
                "the help slide again", [&] { return IsHelpSlide(app->LastPage()) && app->LastPageLoaded(); },
                [&] {
                    app->Send({{"Decision", "Continue"}});
                });
            app->steps.Then(
                "the lesson running again",
                [&] { return Frames(app->Pages()).size() >= seen.framesLater + 2 && app->LastPageLoaded(); },
                [&] {
                    seen.quitAddress = app->Send({{"Decision", "Quit"}});
                });
            app->steps.Then(
                "the home page", [&] { return IsHomePage(app->LastPage()) && app->LastPageLoaded(); },
                [&]
                {
                    seen.home = app->LastPage();
                    seen.finishedAtHome = app->GetCourseManager().GetAnimationFinished().IsSet();
                });
            app->ended = [&] { pages = app->Pages(); };
            return app;
        });

    EXPECT_EQ(code, 0);
    const std::string log = ErrorLog(walk.data);
    SCOPED_TRACE("the error log:\n" + log);
    ASSERT_TRUE(outcome.finished) << outcome.failure << "\nthe pages shown:" << Walk(pages)
                                  << "\nthe last one:\n"
                                  << (pages.empty() ? std::string() : pages.back().content);
    CheckApproach(approach);

    // Index ended the lesson's task before the index showed; nothing was shown or spoken after.
    EXPECT_EQ(seen.indexAddress, std::string(lessonAddressStart) + "Index");
    EXPECT_TRUE(seen.finishedAtIndex);
    EXPECT_TRUE(seen.indexStillShown) << Walk(pages);
    EXPECT_EQ(seen.framesLater, seen.framesAtIndex) << Walk(pages);
    EXPECT_EQ(seen.spokenLater, seen.spokenAtIndex);

    // Quit ended the second run and went home.
    EXPECT_EQ(seen.quitAddress, std::string(lessonAddressStart) + "Quit");
    EXPECT_TRUE(seen.finishedAtHome);
    EXPECT_TRUE(IsHomePage(seen.home)) << seen.home;
    EXPECT_FALSE(Has(log, "Animation")) << log;
}

//==============================================================================
TEST(CourseWindow, ClosingTheWindowWhileTheLessonWaitsAtAPauseEndsTheProgram)
{
    CourseWalk walk;
    ASSERT_EQ(walk.SetUp(), "");

    Outcome outcome;
    CourseWalkApp* app = nullptr; // deleted by the toolkit when the application ends
    Approach approach;
    std::vector<Load> pages;
    size_t spokenBefore = 0;
    std::atomic<bool> closed{false};
    // "Colours" stored as the course's lesson, for the settings page's Start: a lesson chosen in
    // the index would put the player in timed-course mode, in which the window does not close.
    Store(walk.config, "Application", "CourseModuleSelected_SpanishEnglish", "1001");
    Store(walk.config, "Application", "CourseTopicSelected_SpanishEnglish", "2");
    bool stillOpen = false;
    juce::int64 closedAt = 0;

    const int code = RunApplication(
        [&]() -> ProxyAppInterface*
        {
            app = new CourseWalkApp(outcome);
            StepsToTheLesson(app, approach, spokenBefore, false);
            app->steps.Then(
                "the first frame", [&] { return !Frames(app->Pages()).empty(); },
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
            // Reached only when the close was refused or the end hangs (a slow end on a busy
            // machine is neither): the run is let go so the walk can end.
            app->steps.Then(
                "the program's end after the close",
                [&] {
                    return juce::Time::currentTimeMillis() >
                           closedAt + Patience(std::chrono::seconds(60)).count();
                },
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

} // namespace CourseWindowTestCases
