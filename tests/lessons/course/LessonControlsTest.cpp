// The lesson controls of the course controller: the speaking rate by level, the choice between
// the lesson's explanation slide and the course help at "Start", the signals that reach the
// running explanation, and the quit that stops it (on the form thread, and for a window close).

#include "core/text/Translate.h"
#include "course/model/ChoiceElement.h"
#include "course/model/Element.h"
#include "course/model/Item.h"
#include "course/model/Module.h"
#include "course/model/SharedTranslationGroup.h"
#include "course/model/Topic.h"
#include "course/script/ScriptParser.h"
#include "lessons/course/CourseManager.h"
#include "tests/lessons/animation/AnimationTestSupport.h"
#include "tests/lessons/course/FakeCourseHost.h"
#include "tests/support/ErrorText.h"
#include "tests/support/Gate.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace LessonControlsTestCases
{

namespace
{

using CourseTest::FakeCourseHost;
using Tesk::String;

//==============================================================================
TEST(LessonRateTest, TheRateRisesBySevenALevelFromTheMinimumTo105)
{
    struct Case
    {
        int module;
        int rate;
    };
    // Level = (number / 1000) mod 20; the grade does not count. Levels outside the course's
    // 1 ... 15 are spoken at the nearer end (the plain formula gives 0 for level 0, 133 for 19).
    const Case cases[] = {{1001, 7},   {2001, 14}, {3001, 21},   {14001, 98},  {15001, 105}, {21001, 7},
                          {23005, 21}, {12, 7},    {16001, 105}, {19001, 105}, {20001, 7}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.module);
        // A fresh host and controller for each row, so no module or level carries over. The host
        // builds a two-topic module for whatever number is asked, so the rows need no script.
        FakeCourseHost host;
        CourseManager course(host);
        course.GoToLesson(c.module, 0);
        // With no module loaded the rate falls back to the minimum, as the last check of this test
        // shows, so a failed load has to be told apart from a wrong rate first.
        ASSERT_NE(course.GetLearningModule(), nullptr);
        // For 14001 the level is 14 and the rate 14 * 7 = 98. For 21001 it is 21 mod 20 = 1, so 7.
        // For 19001, level 19 is held at 15, so 105. For 12, level 0 is raised to 1, so 7.
        EXPECT_EQ(course.GetLessonRate(), c.rate);
    }
    FakeCourseHost host;
    CourseManager none(host);
    EXPECT_EQ(none.GetLessonRate(), Tesk::TTS::GetMinimumRate()) << "no module loaded";
}

//==============================================================================
/** A module of hand-built topics, one per shape, selected in turn on a controller. */
class StartLessonTest : public ::testing::Test
{
protected:
    enum class Shows
    {
        lesson,
        courseHelp
    };

    Tesk::Item* AddItem(Tesk::Topic& topic)
    {
        // The label is the item's place counted from one: "1" in an empty topic, then "2". It is
        // taken before the item is added, so the labels within a topic stay distinct.
        const String label(std::to_wstring(topic.GetItemCount() + 1).c_str());
        Tesk::SafeItem<Tesk::Item> item(new Tesk::Item(&topic, Tesk::AlphaNumericLabel(label)));
        Tesk::ErrorInfo* error = topic.AddItem(item, label);
        EXPECT_EQ(Tesk::Testing::ErrorText(error), "(no error)");
        // The local handle ends here, so the plain pointer is good only because the topic now
        // holds the item. Callers use it to add elements and must not delete it.
        return item.Get();
    }
    Tesk::SafeItem<Tesk::Element> Fixed()
    {
        return Tesk::SafeItem<Tesk::Element>(new Tesk::FixedElement(&module, L"hola", L"hello"));
    }
    Tesk::SafeItem<Tesk::Element> Call(Tesk::Item* item)
    {
        return Tesk::SafeItem<Tesk::Element>(new Tesk::GroupCallElement(&module, item, L"Colours"));
    }
    Tesk::SafeItem<Tesk::Element> Speak()
    {
        return Tesk::SafeItem<Tesk::Element>(new Tesk::SpeakElement(&module));
    }
    /** A choice of a fixed phrase and then a further choice, whose options are a fixed phrase
        and, with call, a group call. */
    Tesk::SafeItem<Tesk::Element> Choice(Tesk::Item* item, bool call)
    {
        // Built from the outside in, because the inner choice takes the outer one as its parent.
        // Both are plain pointers until a handle wraps them: the inner one when it becomes an
        // option, the outer one on return.
        auto* outer = new Tesk::RandomChoiceElement(&module, nullptr, String());
        outer->AddOption(Fixed());
        auto* inner = new Tesk::RandomChoiceElement(&module, outer, String());
        inner->AddOption(Fixed());
        // The call sits two choices down, so a search that looks only at the item's own elements,
        // or only one choice deep, would miss it.
        if (call)
            inner->AddOption(Call(item));
        outer->AddOption(Tesk::SafeItem<Tesk::Element>(inner));
        return Tesk::SafeItem<Tesk::Element>(outer);
    }

    /** What "Start" showed for the topic: one lesson slide or one course help page, nothing else. */
    Shows StartOn(Tesk::Topic* topic)
    {
        // The topics pile up in the one module from case to case. The newest is therefore the
        // last, and its index is the count less one: the third case selects index 2.
        module.AddTopic(topic);
        // The same module stands for both sides, as the host itself does for a pair with English.
        // The host looks here before it builds a module of its own.
        host.provided[1001] = {&module, &module};
        course.GoToLesson(1001, static_cast<int>(module.GetTopics().GetCount()) - 1);
        // If another topic were selected, the page shown below would say nothing about the shape
        // under test.
        EXPECT_EQ(course.GetLearningTopic(), topic);
        // The host's counts run on through all the cases, so only their growth over this one
        // StartLesson call tells which page was shown.
        const int lessons = host.lessonHelps;
        const auto helps = host.shownHelp.size();
        course.StartLesson();
        const bool lesson = host.lessonHelps == lessons + 1;
        const bool help = host.shownHelp.size() == helps + 1;
        // The two flags differ only when one page was shown. Neither page, or both, makes them
        // equal and fails here, whatever value is then returned.
        EXPECT_NE(lesson, help) << "exactly one page";
        if (help)
        {
            EXPECT_EQ(host.shownHelp.back(), (std::pair<int, int>(0, 2))) << "course help, index kept";
        }
        return lesson ? Shows::lesson : Shows::courseHelp;
    }

    // Declared before the host and the controller, so it is destroyed after them: both are handed
    // plain pointers to it, and to its topics, through host.provided.
    Tesk::Module module{nullptr, 1001};
    FakeCourseHost host;
    CourseManager course{host};
};

// The rows together fix the choice. A topic that skips the tuition, or a bad accent topic, gets
// the course help even without items. A topic with no item otherwise gets the lesson. A single
// item needs a group call, at whatever depth, to get the lesson. Several items get the lesson
// unless a speak marker stands directly among an item's elements.
TEST_F(StartLessonTest, TheTopicsShapeChoosesTheExplanationOrTheCourseHelp)
{
    struct Case
    {
        const char* shape;
        // A function rather than a finished topic, so each topic is made just before StartOn hands
        // it to the module.
        std::function<Tesk::Topic*()> make;
        Shows shows;
    };
    // The lambdas in the table capture this one by reference, so it has to be declared before the
    // table and outlive it.
    auto plain = [this] { return new Tesk::Topic(&module); };
    const std::vector<Case> cases = {
        {"no item", plain, Shows::lesson},
        {"one item without element",
         [&]
         {
             auto* t = plain();
             AddItem(*t);
             return t;
         },
         Shows::courseHelp},
        {"one item of fixed phrases",
         [&]
         {
             auto* t = plain();
             Tesk::Item* i = AddItem(*t);
             i->AddElement(Fixed());
             i->AddElement(Fixed());
             return t;
         },
         Shows::courseHelp},
        {"one item calling a group after a phrase",
         [&]
         {
             auto* t = plain();
             Tesk::Item* i = AddItem(*t);
             i->AddElement(Fixed());
             i->AddElement(Call(i));
             return t;
         },
         Shows::lesson},
        {"one item, a group call deep in a choice",
         [&]
         {
             auto* t = plain();
             Tesk::Item* i = AddItem(*t);
             i->AddElement(Choice(i, true));
             return t;
         },
         Shows::lesson},
        {"one item, a choice without a group call",
         [&]
         {
             auto* t = plain();
             Tesk::Item* i = AddItem(*t);
             i->AddElement(Choice(i, false));
             return t;
         },
         Shows::courseHelp},
        {"one item with a speak marker only",
         [&]
         {
             auto* t = plain();
             AddItem(*t)->AddElement(Speak());
             return t;
         },
         Shows::courseHelp},
        {"several items of phrases",
         [&]
         {
             auto* t = plain();
             AddItem(*t)->AddElement(Fixed());
             AddItem(*t)->AddElement(Fixed());
             return t;
         },
         Shows::lesson},
        {"several items, a speak marker in the last",
         [&]
         {
             auto* t = plain();
             AddItem(*t)->AddElement(Fixed());
             // The marker is in the second item and follows a phrase, so looking only at the first
             // item, or only at an item's first element, would miss it.
             Tesk::Item* last = AddItem(*t);
             last->AddElement(Fixed());
             last->AddElement(Speak());
             return t;
         },
         Shows::courseHelp},
        {"several items, a speak marker only inside a choice",
         [&]
         {
             auto* t = plain();
             AddItem(*t)->AddElement(Fixed());
             // The marker is an option of the choice, not an element of the item. Unlike a group
             // call, it is not searched for inside choices, so the topic remains a lesson.
             auto* choice = new Tesk::RandomChoiceElement(&module, nullptr, String());
             choice->AddOption(Speak());
             AddItem(*t)->AddElement(Tesk::SafeItem<Tesk::Element>(choice));
             return t;
         },
         Shows::lesson},
        {"SkipTuition with no item",
         [&]
         {
             auto* t = plain();
             // Without this flag the same empty topic shows the lesson, as the first row checks,
             // so the flag alone turns the result.
             t->skipTuition = true;
             return t;
         },
         Shows::courseHelp},
        {"bad accent with no item", [&] { return new Tesk::BadAccentTopic(&module); }, Shows::courseHelp},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.shape);
        EXPECT_EQ(StartOn(c.make()), c.shows);
    }
}

TEST_F(StartLessonTest, WithoutATopicStartShowsTheCourseHelp)
{
    ASSERT_EQ(course.GetLearningTopic(), nullptr);
    course.StartLesson();
    EXPECT_EQ(host.lessonHelps, 0);
    // Comparing the whole list also proves that there was a single call, with step 0 and mode 2.
    EXPECT_EQ(host.shownHelp, (std::vector<std::pair<int, int>>{{0, 2}}));
}

TEST(ContainsGroupCallTest, AnEmptyHandleAndPlainElementsHoldNone)
{
    Tesk::Module module(nullptr, 1);
    EXPECT_FALSE(CourseManager::ContainsGroupCall(Tesk::SafeItem<Tesk::Element>()));
    EXPECT_FALSE(CourseManager::ContainsGroupCall(
        Tesk::SafeItem<Tesk::Element>(new Tesk::FixedElement(&module, L"a", L"b"))));
    // The call has no item and names a group that this module was never given. The answer rests on
    // the kind of element, not on whether the call could be resolved.
    EXPECT_TRUE(CourseManager::ContainsGroupCall(
        Tesk::SafeItem<Tesk::Element>(new Tesk::GroupCallElement(&module, nullptr, L"G"))));
    // A choice without options has nothing to search and counts as holding no call.
    EXPECT_FALSE(CourseManager::ContainsGroupCall(
        Tesk::SafeItem<Tesk::Element>(new Tesk::RandomChoiceElement(&module, nullptr, String()))));
}

TEST(ShippedCourseStartTest, ThreeTopicsOfEveryModuleAreGuidedLessons)
{
    // Start shows a lesson's explanation (L) or, for a conversation (a speak marker) or a topic
    // that skips the tuition, the course help (H). Phrase practice keeps the conversations.
    struct Case
    {
        const char* language;
        // One letter for each topic, in the module's order: "HLLHL" means that the topics at index
        // 0 and 3 show the course help and the other three the lesson.
        const char* shown;
    };
    const Case cases[] = {
        // Greetings and At the market are conversations.
        {"Spanish", "HLLHL"},
        // At the market and Saying what you want are conversations.
        {"German", "LLLHH"},
        {"Dutch", "LLLHH"},
        {"French", "LLLHH"},
        {"Italian", "LLLHH"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.language);
        const std::string language = c.language;
        // For Spanish the path ends in SpanishEnglish/Scripts/Spanish/Module1001/script.txt: the
        // folder of the pair first, then that of the learning language.
        const std::string script = VELNORA_TEST_DATA "/../../server/content/courses/" + language +
                                   "English/Scripts/" + language + "/Module1001/script.txt";
        Tesk::Module module(nullptr, 1001);
        Tesk::ScriptParser parser;
        ASSERT_EQ(Tesk::Testing::ErrorText(parser.ParseScript(String(script.c_str()), &module)),
                  "(no error)");
        // The loop below visits the indexes 0 to 4 and each expected string has five letters, so
        // another count has to stop the test here.
        ASSERT_EQ(module.GetTopics().GetCount(), 5u);

        FakeCourseHost host;
        host.provided[1001] = {&module, &module};
        CourseManager course(host);
        std::string shown;
        for (int index = 0; index < 5; ++index)
        {
            course.GoToLesson(1001, index);
            const int lessons = host.lessonHelps;
            course.StartLesson();
            // Whatever did not count as a lesson is written as H, even if no page was shown at
            // all. The check for two recorded help calls after the loop closes that gap, since
            // each expected string holds two H.
            shown += host.lessonHelps > lessons ? "L" : "H";
        }
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(host.shownHelp.size(), 2u);
        EXPECT_EQ(course.GetLessonRate(), 7);
    }
}

//==============================================================================
TEST(SkipButtonTest, EachLessonTemplateHoldsTheButtonWithItsTranslatedLabel)
{
    struct Case
    {
        const char* language;
        const wchar_t* label;
    };
    const Case cases[] = {{"English", L"Skip"},        {"Dutch", L"Overslaan"}, {"French", L"Passer"},
                          {"German", L"Überspringen"}, {"Italian", L"Salta"},   {"Spanish", L"Saltar"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.language);
        Tesk::Map<String, String> dictionary;
        // English gets an empty dictionary: its label is the key itself, so there is nothing to
        // translate.
        if (std::wstring(c.label) != L"Skip")
            dictionary.Add(String(L"Skip"), String(c.label));
        // The dictionary is handed over by address and stays in use until it is replaced. The
        // button must be made between this call and the one with nullptr, which has to come before
        // the map goes out of scope.
        Tesk::UseTranslations(&dictionary);
        const std::string button = CourseManager::MakeSkipButton().ToStdString();
        Tesk::UseTranslations(nullptr);

        // Read as binary, so the page is compared byte for byte as it is stored, without any
        // conversion of line ends.
        std::ifstream in(std::string(VELNORA_TEST_DATA "/../../resources/Local Web/course_skeleton3_") +
                             c.language + ".htm",
                         std::ios::binary);
        std::stringstream page;
        page << in.rdbuf();
        // A file that cannot be opened leaves the page empty, and the searches for the practice
        // labels below would then pass without having looked at anything.
        ASSERT_FALSE(page.str().empty());
        EXPECT_NE(page.str().find(button), std::string::npos) << button;
        // The practice form's labels come with the practice form, never before it.
        for (const char* practice : {"Get Answer", "Next Sentence"})
            EXPECT_EQ(page.str().find(practice), std::string::npos);
    }
}

//==============================================================================
/** A controller whose animation runs on the recording host's pool, parked at a pause. */
class LessonSignalsTest : public AnimationTest::AnimationFixture
{
protected:
    /** Frames: "a" (spoken), a pause, a skip frame, "b", a pause, a skip frame, "c", a pause, "d". */
    AnimationSequence* Record()
    {
        // Built on the animation fixture's host, which records speech and pauses, and not on
        // courseHost, which serves only the controller.
        auto* sequence = new AnimationSequence(host, String(L"<p></p>"));
        for (const char* word : {"a", "b", "c", "d"})
        {
            AnimationFrame* frame = sequence->NewFrame();
            frame->pageText = String(word);
            frame->spokenText = String(word);
            frame->spokenLanguage = L"Spanish";
            // Nothing follows "d", so a run that reaches it ends by itself. Hearing "d" would
            // therefore show that a stop came too late.
            if (std::string(word) != "d")
                sequence->AddPauseFrame();
            if (std::string(word) == "a" || std::string(word) == "b")
                sequence->AddSkipFrame();
        }
        // The controller takes the sequence over and deletes it when it is replaced, so the
        // pointer returned is good only until the next ReplaceAnimation.
        course.ReplaceAnimation(sequence);
        return sequence;
    }
    void StartAndPark(AnimationSequence* sequence, int pause)
    {
        // The run reports its end through the controller's own event, which is what QuitCourse,
        // StopAnimationForQuit and ReplaceAnimation go by.
        sequence->Start(&course.GetAnimationFinished());
        // The number counts the pauses reached so far, not places in the sequence, so a repeated
        // section raises it again. A failed assertion leaves only this helper; the calling test
        // goes on.
        ASSERT_TRUE(FormTest::Eventually([&] { return host.PausesReached() == pause; },
                                         "pause " + std::to_string(pause)));
    }
    std::vector<std::string> Words()
    {
        std::vector<std::string> words;
        // The host notes each utterance as the text, a '|' and further details. Only the part
        // before the mark is kept; an entry without one is kept whole.
        for (const std::string& said : host.Said())
            words.push_back(said.substr(0, said.find('|')));
        return words;
    }

    FakeCourseHost courseHost;
    // Declared after courseHost, which it refers to, so that it is destroyed first.
    CourseManager course{courseHost};
};

TEST_F(LessonSignalsTest, BeforeAnyLessonPageTheSignalsDoNothing)
{
    // No sequence has been recorded, so the controller holds none. Each signal has to cope with
    // that, since the page's buttons may be used at such a time.
    course.SkipExplanation();
    course.RepeatExplanation();
    course.GetAnswer();
    course.NextSentence();
    course.StopAnimation();
    EXPECT_FALSE(course.StopAnimationForQuit());
    course.QuitCourse();
    EXPECT_EQ(courseHost.homePages, 1) << "the home page at once";
}

TEST_F(LessonSignalsTest, TheSignalsReachTheRunningExplanation)
{
    AnimationSequence* sequence = Record();
    StartAndPark(sequence, 1);
    course.GetAnswer(); // past the first pause: "b" is spoken at its skip frame's section
    // Each signal waits for the next pause to be reached before the following one is sent. Sent
    // earlier, it could meet the run in mid-speech and the order of words checked at the end would
    // no longer be certain.
    ASSERT_TRUE(FormTest::Eventually([&] { return host.PausesReached() == 2; }, "the second pause"));
    course.RepeatExplanation(); // back to the first section's start: "a" again
    ASSERT_TRUE(
        FormTest::Eventually([&] { return host.PausesReached() == 3; }, "the pause after the repeat"));
    course.SkipExplanation(); // to the next section: "b"
    ASSERT_TRUE(FormTest::Eventually([&] { return host.PausesReached() == 4; }, "the pause after the skip"));
    course.NextSentence(); // the same as Get Answer: "c"
    ASSERT_TRUE(
        FormTest::Eventually([&] { return host.PausesReached() == 5; }, "the pause after the next sentence"));
    course.StopAnimation();
    // StopAnimation only asks for the stop and does not wait, so the words are compared only once
    // the task has ended.
    ASSERT_TRUE(Tesk::WaitUntilSet(course.GetAnimationFinished(), Tesk::Testing::PatienceMilliseconds()));
    EXPECT_EQ(Words(), (std::vector<std::string>{"a", "b", "a", "b", "c"})) << "d never spoken";
    EXPECT_EQ(course.GetAnimation(), sequence) << "a stop leaves the sequence in place";
}

TEST_F(LessonSignalsTest, QuitStopsAParkedExplanationAndShowsTheHomePage)
{
    AnimationSequence* sequence = Record();
    StartAndPark(sequence, 1);
    course.QuitCourse();
    // Checked without a wait of its own: unlike StopAnimation, QuitCourse returns only after the
    // task has ended.
    EXPECT_TRUE(course.GetAnimationFinished().IsSet());
    EXPECT_EQ(courseHost.homePages, 1);
    EXPECT_EQ(Words(), (std::vector<std::string>{"a"}));
    EXPECT_EQ(course.GetAnimation(), sequence);
}

TEST_F(LessonSignalsTest, QuitDuringSpeechWaitsForTheUtteranceThenTheTaskEnds)
{
    // Makes the utterance last long enough for the quit to fall within it.
    host.sayMilliseconds = 300;
    // Atomic because it is set from the animation's task and read by this thread.
    std::atomic<bool> speaking{false};
    host.whileSpeaking = [&](int) { speaking = true; };
    AnimationSequence* sequence = Record();
    sequence->Start(&course.GetAnimationFinished());
    ASSERT_TRUE(FormTest::Eventually([&] { return speaking.load(); }, "the utterance of \"a\""));
    // The count belongs to this thread, on which QuitCourse does its waiting. If it is the same
    // afterwards, the wait ended because the event was set and not because its time ran out.
    const std::uint64_t limitsBefore = Tesk::LimitsRunOutOnThisThread();
    course.QuitCourse();
    EXPECT_TRUE(course.GetAnimationFinished().IsSet()) << "the home page comes after the task's end";
    EXPECT_EQ(courseHost.homePages, 1);
    EXPECT_EQ(Tesk::LimitsRunOutOnThisThread(), limitsBefore)
        << "the quit was woken by the task's end, not its limit";
    EXPECT_EQ(Words(), (std::vector<std::string>{"a"}));
    EXPECT_EQ(host.PausesReached(), 0) << "the stop ended the run before its pause";
}

//==============================================================================
// A window close while the explanation waits: the quit is refused for now, the stop runs off
// the asking thread, and the quit is asked again once the task has ended.

TEST_F(LessonSignalsTest, AQuitRequestStopsTheExplanationOffTheCallingThreadAndAsksAgain)
{
    // Gives the stop a pool to run on. Without one StopAnimationForQuit would return false at once
    // and nothing would be stopped.
    courseHost.pool = host.pool.get();
    // "a" is held in its utterance until both requests have returned.
    Tesk::Testing::Gate utterance;
    host.whileSpeaking = [&](int number)
    {
        // Only the first utterance is held; a later one would pass freely and show up in the words
        // compared at the end.
        if (number == 1)
            utterance.Pass();
    };
    AnimationSequence* sequence = Record();
    sequence->Start(&course.GetAnimationFinished());
    // Waits until "a" is held at the gate, so both requests below are certain to come in
    // mid-speech.
    ASSERT_TRUE(utterance.Reached()) << "speaking \"a\"";

    EXPECT_TRUE(course.StopAnimationForQuit()) << "the quit must wait";
    EXPECT_TRUE(course.StopAnimationForQuit()) << "asked again meanwhile: still waiting, one stop";
    utterance.Open();
    // Had either request waited for the utterance, the gate would have stayed shut until its own
    // limit ran out, and it would report that here.
    EXPECT_FALSE(utterance.GaveUp()) << "never blocks for the utterance";

    // The retry is counted right after this wait, so the controller has to ask for it before it
    // sets this event.
    ASSERT_TRUE(Tesk::WaitUntilSet(course.GetQuitStopEnded(), Tesk::Testing::PatienceMilliseconds()));
    EXPECT_TRUE(course.GetAnimationFinished().IsSet());
    // Two requests were refused, but they shared one stop, so the quit is asked again only once.
    EXPECT_EQ(courseHost.quitRetries.load(), 1);
    EXPECT_FALSE(course.StopAnimationForQuit()) << "nothing runs now: the quit may go on";
    EXPECT_EQ(Words(), (std::vector<std::string>{"a"}));
    EXPECT_EQ(course.GetAnimation(), sequence);
}

TEST_F(LessonSignalsTest, ANewLessonPageDuringTheQuitsStopWaitsForItBeforeDeleting)
{
    courseHost.pool = host.pool.get();
    host.sayMilliseconds = 200;
    AnimationSequence* sequence = Record();
    sequence->Start(&course.GetAnimationFinished());
    ASSERT_TRUE(FormTest::Eventually([&] { return !host.Said().empty(); }, "the utterance of \"a\""));
    ASSERT_TRUE(course.StopAnimationForQuit());
    // The page builder replaces the sequence while the stop task may still hold it.
    course.ReplaceAnimation(nullptr);
    // No wait stands between the replacement and these checks, so ReplaceAnimation itself must
    // have waited for both the stop task and the run. From here on the local pointer refers to a
    // deleted sequence and must not be used.
    EXPECT_TRUE(course.GetQuitStopEnded().IsSet());
    EXPECT_TRUE(course.GetAnimationFinished().IsSet());
    EXPECT_EQ(course.GetAnimation(), nullptr);
}

TEST_F(LessonSignalsTest, WithoutAPoolOrWithAFinishedTaskTheQuitGoesOn)
{
    AnimationSequence* sequence = Record();
    StartAndPark(sequence, 1);
    // The explanation is still parked at its pause here, so the answer comes from the missing pool
    // alone.
    EXPECT_FALSE(course.StopAnimationForQuit()) << "no pool for the stop: not held up";
    courseHost.pool = host.pool.get();
    course.StopAnimation();
    // The second reason needs a run that has really ended; asked before that, with a pool now
    // given, the quit would be held up.
    ASSERT_TRUE(Tesk::WaitUntilSet(course.GetAnimationFinished(), Tesk::Testing::PatienceMilliseconds()));
    EXPECT_FALSE(course.StopAnimationForQuit());
    // Neither request started a stop task, so there was nothing to ask the quit again.
    EXPECT_EQ(courseHost.quitRetries.load(), 0);
}

} // namespace

} // namespace LessonControlsTestCases
