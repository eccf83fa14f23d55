// The animation's task, run for real on a pool with a headless application: which frames it
// shows (each as a new "Animate" page), what it says, when it ends, and how Skip, Back, Next and
// Stop change that, also when made during an utterance or at a pause.

#include "speech/player/PhrasePlayer.h"
#include "tests/lessons/animation/AnimationTestSupport.h"
#include "tests/speech/ScriptedBridge.h"

#include <gtest/gtest.h>

#include <atomic>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace AnimationRunTestCases
{

namespace
{

using namespace AnimationTest;
using namespace std::chrono_literals;
using Tesk::String;

// The four controls a learner has over a running sequence, as data that a table row can hold.
enum class Request
{
    skip,
    back,
    next,
    stop
};

// The moment a step is applied. Utterances and pauses are counted separately.
enum class When
{
    duringUtterance, // the n-th utterance
    atPause          // the n-th pause reached
};

struct Step
{
    When when;
    // Counted from 1 over the whole run, with repeats counted again. In "a b S c P d" the back at
    // utterance 2 comes at the first "b"; when "b" is said again it is utterance 4, so the step
    // does not fire twice and the run can end.
    int number;
    Request request;
};

struct RunCase
{
    const char* name;
    /** Frames by blanks: a word is a plain frame showing "<p>word</p>" and saying the word in
        Spanish; "S" a SkipFrame, "S:word" one that also says the word; "P" a pause, "X" the
        conversation frame. */
    const char* frames;
    // Steps with the same moment and number are all applied, in the order given here.
    std::vector<Step> steps;
    // A SkipFrame shows the page it copied from the frame before it, so its word appears twice: "a
    // S b" gives a, a, b. A pause shows no page.
    std::vector<std::string> shown; // the word of each page shown, in order
    std::vector<std::string> said;
    // Whether course help must be shown, which happens exactly once when the conversation frame is
    // reached.
    bool help;
};

void Apply(AnimationSequence& sequence, Request request)
{
    switch (request)
    {
    case Request::skip:
        sequence.RequestSkip();
        break;
    case Request::back:
        sequence.RequestBack();
        break;
    case Request::next:
        sequence.RequestNext();
        break;
    case Request::stop:
        sequence.RequestStop();
        break;
    }
}

// Builds the frames from the notation of RunCase::frames. Any word that begins with a capital S is
// taken as a skip frame, so plain words must not start with one. "S:word" must follow another
// frame: AddSkipFrame adds nothing to an empty sequence, and the index of the last frame would
// then wrap below zero.
void Record(AnimationSequence& sequence, const std::string& frames)
{
    std::istringstream words(frames);
    std::string word;
    while (words >> word)
    {
        if (word == "P")
            sequence.AddPauseFrame();
        else if (word == "X")
            sequence.AddConversationFrame();
        else if (word[0] == 'S')
        {
            sequence.AddSkipFrame();
            // "S" alone has size 1 and stays silent. "S:s" has size 3, and what follows the first
            // two characters, "s", becomes the spoken text.
            if (word.size() > 2)
            {
                AnimationFrame* skip = sequence.GetFrame(sequence.GetFrameCount() - 1);
                skip->spokenText = String(word.substr(2).c_str());
                skip->spokenLanguage = L"Spanish";
            }
        }
        else
        {
            AnimationFrame* frame = sequence.NewFrame();
            // Replaces the page copied from the frame before, so each word stands alone on its
            // page and a following SkipFrame copies this one.
            frame->pageText = String(("<p>" + word + "</p>").c_str());
            frame->spokenText = String(word.c_str());
            frame->spokenLanguage = L"Spanish";
        }
    }
}

// Two rows traced. In "a P b S c P d S e" the skip at the first pause lands on the SkipFrame after
// "b": its page shows "b", but the word "b" is never said. In "a S b S c S d P e" the back at the
// pause goes past the SkipFrame before "d" to the one before "c", so b, c, c, d are shown again
// and only "c" and "d" are said again.
const RunCase runCases[] = {
    {"NextAtAPauseGoesOnAndTheConversationShowsCourseHelp",
     "a P b X",
     {{When::atPause, 1, Request::next}},
     {"a", "b"},
     {"a", "b"},
     true},
    {"SkipAtAPauseJumpsToTheNextSectionsStart",
     "a P b S c P d S e",
     {{When::atPause, 1, Request::skip}, {When::atPause, 2, Request::next}},
     {"a", "b", "c", "d", "d", "e"},
     {"a", "c", "d", "e"},
     false},
    {"SkipWithNoSectionLeftHandlesTheLastFrame",
     "a S b P c X",
     {{When::atPause, 1, Request::skip}},
     {"a", "a", "b"},
     {"a", "b"},
     true},
    {"SkipRightAfterASkipFrameHandlesThatFrameAgain",
     "a S:s b",
     {{When::duringUtterance, 2, Request::skip}},
     {"a", "a", "a", "b"},
     {"a", "s", "s", "b"},
     false},
    {"BackInTheFirstSectionRestartsAtFrameZero",
     "a b S c P d",
     {{When::duringUtterance, 2, Request::back}, {When::atPause, 1, Request::next}},
     {"a", "b", "a", "b", "b", "c", "d"},
     {"a", "b", "a", "b", "c", "d"},
     false},
    {"BackInTheThirdSectionGoesToTheStartOfTheSecond",
     "a S b S c S d P e",
     {{When::atPause, 1, Request::back}, {When::atPause, 2, Request::next}},
     {"a", "a", "b", "b", "c", "c", "d", "b", "c", "c", "d", "e"},
     {"a", "b", "c", "d", "c", "d", "e"},
     false},
    {"NextDuringAnUtteranceEndsTheFollowingPauseAtOnce",
     "a P b P c",
     {{When::duringUtterance, 1, Request::next}, {When::atPause, 2, Request::next}},
     {"a", "b", "c"},
     {"a", "b", "c"},
     false},
    {"StopDuringAnUtteranceLetsItEndAndShowsNothingMore",
     "a b P c X",
     {{When::duringUtterance, 1, Request::stop}},
     {"a"},
     {"a"},
     false},
    {"StopAtAPauseEndsTheRun", "a P b X", {{When::atPause, 1, Request::stop}}, {"a"}, {"a"}, false},
    {"SkipAndBackTogetherAreHandledOneStepApart",
     "a S b P c S d S e",
     {{When::atPause, 1, Request::skip},
      {When::atPause, 1, Request::back},
      {When::atPause, 2, Request::next}},
     // The skip lands on the SkipFrame after "c" and shows it; the back at the next step goes to
     // the start of the section before, the SkipFrame after "a", and the pause comes again.
     {"a", "a", "b", "c", "a", "b", "c", "c", "d", "d", "e"},
     {"a", "b", "b", "c", "d", "e"},
     false},
    {"AConversationFrameAloneShowsOnlyCourseHelp", "X", {}, {}, {}, true},
};

// The fixture already is a gtest Test, so only the parameter interface is added; TestWithParam
// would bring in a second Test base.
class AnimationRunTest : public AnimationFixture, public ::testing::WithParamInterface<RunCase>
{
};

TEST_P(AnimationRunTest, ShowsSaysAndEndsAsRequested)
{
    const RunCase& c = GetParam();
    AnimationSequence sequence(host, String(L"<p>start</p>"));
    // Differs from the default of 50, so the 43 expected in each utterance shows that the
    // sequence's own rate was used.
    sequence.speakingRate = 43;
    Record(sequence, c.frames);
    // Shared by both callbacks. It holds references to the row and the sequence, so it may only be
    // called while this test body is running.
    auto requests = [&](When when, int number)
    {
        for (const Step& step : c.steps)
        {
            if (step.when == when && step.number == number)
                Apply(sequence, step.request);
        }
    };
    host.whileSpeaking = [&](int number) { requests(When::duringUtterance, number); };
    host.atPause = [&](int number) { requests(When::atPause, number); };

    // The lists below are complete only once the run has ended, so a run that does not end stops
    // the test here.
    ASSERT_TRUE(RunToEnd(sequence));

    std::vector<std::string> shown;
    const std::vector<std::string> paths = imp->Displayed();
    for (size_t i = 0; i < paths.size(); ++i)
    {
        // Every frame shown is a page of its own, numbered from 1, holding the frame's page.
        EXPECT_EQ(paths[i], FormTest::InPages("Animate" + std::to_string(i + 1) + ".htm"));
        const std::string page = FormTest::ReadBytes(paths[i]);
        // The opening tag takes 3 characters and the closing tag 4. A shorter page would make the
        // unsigned size minus 7 wrap to a huge length.
        ASSERT_GE(page.size(), 7u) << page;
        EXPECT_EQ(page.substr(0, 3), "<p>");
        // For the word "a" the page has 8 characters, and 8 - 7 = 1 character from position 3
        // gives "a".
        shown.push_back(page.substr(3, page.size() - 7));
    }
    EXPECT_EQ(shown, c.shown);

    // Each utterance is noted as text, language, rate and volume with bars between them, so the
    // text ends at the first bar.
    std::vector<std::string> said;
    for (const std::string& utterance : host.Said())
    {
        // Lesson speech: the lesson's rate at full volume.
        EXPECT_EQ(utterance.substr(utterance.find('|')), "|Spanish|43|100");
        said.push_back(utterance.substr(0, utterance.find('|')));
    }
    EXPECT_EQ(said, c.said);
    EXPECT_EQ(host.HelpShown(), c.help ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Requests, AnimationRunTest, ::testing::ValuesIn(runCases),
                         [](const ::testing::TestParamInfo<RunCase>& caseInfo)
                         { return std::string(caseInfo.param.name); });

//==============================================================================
using AnimationRunDetailTest = AnimationFixture;

TEST_F(AnimationRunDetailTest, TheAnimatePagesHoldTheFramePagesByteForByte)
{
    AnimationSequence sequence(host,
                               String(L"<html><div id=\"top\">caf\u00e9</div><div id=\"low\"></div></html>"));
    String word(L"el ni\u00f1o-peque\u00f1o");
    sequence.NewFrame()->ReplaceSpokenSpan(L"Spanish", word, L"low", L"Thistle", true);
    String note(L"<b>&nbsp;=</b>");
    // This frame starts from the page that already holds the Thistle span, but not from the words
    // recorded with it, since a new frame copies only the page.
    sequence.NewFrame()->PrependSpan(note, L"top", L"white", false, L"");
    ASSERT_TRUE(RunToEnd(sequence));

    const std::string second =
        "<html><div id=\"top\">\r\n<span style=\"background-color:white;\" ><b>&nbsp;=</b></span>"
        "caf\xC3\xA9</div><div id=\"low\">\r\n<span style=\"background-color:Thistle; "
        "font-size:1.25em;\"> el ni\xC3\xB1o peque\xC3\xB1o</span><br /></div></html>";
    // The first page is the second one without the prepended span, so it is made by cutting that
    // piece out, which keeps the two expected texts in step.
    std::string first = second;
    first.replace(first.find("\r\n<span style=\"background-color:white"),
                  std::string("\r\n<span style=\"background-color:white;\" ><b>&nbsp;=</b></span>").size(),
                  "");
    EXPECT_EQ(ShownPages(), (std::vector<std::string>{first, second}));
    EXPECT_EQ(imp->Displayed(), (std::vector<std::string>{FormTest::InPages("Animate1.htm"),
                                                          FormTest::InPages("Animate2.htm")}));
    // Spoken once: the muted prepend frame says nothing, the text with its blank and prepared.
    EXPECT_EQ(host.Said(), (std::vector<std::string>{"el ni\xC3\xB1o peque\xC3\xB1o|Spanish|50|100"}));
}

TEST_F(AnimationRunDetailTest, NativeSpeechIsAtRateHundredVolumeEightyAndTextIsPreparedForSpeech)
{
    AnimationSequence sequence(host, String(L"<p></p>"));
    // Far from both 50 and 100, so the two rates expected below cannot be mixed up: 7 applies to
    // the Spanish text only.
    sequence.speakingRate = 7;
    const char* const texts[][2] = {{"English", "the house (n)"}, {"Spanish", "la casa [house]"}};
    for (const auto& text : texts)
    {
        AnimationFrame* frame = sequence.NewFrame();
        frame->spokenLanguage = String(text[0]);
        frame->spokenText = String(text[1]);
    }
    AnimationFrame* muted = sequence.NewFrame();
    muted->spokenLanguage = L"Spanish";
    muted->spokenText = L"never";
    // A mute text that is not empty silences the frame although it has both a text and a language.
    // Its page is still shown, which makes the three pages counted at the end.
    muted->muteText = L"x";
    ASSERT_TRUE(RunToEnd(sequence));
    const std::vector<std::string> said = host.Said();
    ASSERT_EQ(said.size(), 2u);
    // The expected text comes from the same preparation the run uses, so this checks that it was
    // applied, not its rules. The two searches further down make sure that it really removed "(n)"
    // and "house".
    EXPECT_EQ(said[0],
              String(PhrasePlayer::PrepareTextForSpeech(L"the house (n)", L"English")).ToStdString() +
                  "|English|100|80");
    EXPECT_EQ(said[1],
              String(PhrasePlayer::PrepareTextForSpeech(L"la casa [house]", L"Spanish")).ToStdString() +
                  "|Spanish|7|100");
    EXPECT_EQ(said[0].find("(n)"), std::string::npos);
    EXPECT_EQ(said[1].find("house"), std::string::npos);
    EXPECT_EQ(imp->DisplayedCount(), 3u);
}

TEST_F(AnimationRunDetailTest, TheApplicationsSpeakerSaysTheTextThroughTheSpeechQueue)
{
    SpeechTest::ScriptedBridge bridge;
    bridge.answers["es-ES"] = "\"v/es,Spanish (Spain)\"";
    // SelectVoice hands its result to the caller, who has to delete it; only the selection itself
    // is wanted here.
    delete host.spanish.SelectVoice(L"Modern,Spanish (Spain)");
    host.queueSpeech = true;
    Tesk::TTS::Start();
    AnimationSequence sequence(host, String(L"<p></p>"));
    sequence.speakingRate = 21;
    String text(L"buenos-d\u00edas");
    // The page has no division of this name and stays as it was; the call serves only to record
    // the spoken text.
    sequence.NewFrame()->ReplaceSpokenSpan(L"Spanish", text, L"none", L"", false);
    // Kept in a variable so that the speech queue is stopped before the assertion, which would
    // leave the test at once on failure.
    const bool ended = RunToEnd(sequence);
    Tesk::TTS::Stop();
    ASSERT_TRUE(ended);
    const std::vector<SpeechTest::Spoken> spoken = bridge.Said();
    ASSERT_EQ(spoken.size(), 1u);
    // The literal is split because a hex escape takes in every hex digit that follows: the "a" of
    // "as" would otherwise become part of \xAD.
    EXPECT_EQ(spoken[0].text, "buenos d\xC3\xAD"
                              "as");
    EXPECT_EQ(spoken[0].volume, 100);
}

TEST_F(AnimationRunDetailTest, WithoutSpeakersFramesAreShownSilently)
{
    host.speakersMissing = true;
    AnimationSequence sequence(host, String(L"<p>s</p>"));
    Record(sequence, "a b S c");
    ASSERT_TRUE(RunToEnd(sequence));
    EXPECT_TRUE(host.Said().empty());
    // Four pages for a, b, the SkipFrame repeating "b", and c: a missing speaker costs the sound
    // but no frame.
    EXPECT_EQ(imp->DisplayedCount(), 4u);
}

TEST_F(AnimationRunDetailTest, AnEmptySequenceEndsAtOnceAndSetsTheFinishedEvent)
{
    AnimationSequence sequence(host, String(L"<p>s</p>"));
    ASSERT_TRUE(RunToEnd(sequence));
    EXPECT_EQ(imp->DisplayedCount(), 0u);
    EXPECT_EQ(host.HelpShown(), 0);
}

TEST_F(AnimationRunDetailTest, WithoutAPoolTheSequenceDoesNotRunButTheFinishedEventIsSet)
{
    // Taken away before Start, which then has no thread to run the task on.
    host.pool.reset();
    AnimationSequence sequence(host, String(L"<p>s</p>"));
    Record(sequence, "a X");
    // Cleared first, so that finding the event set afterwards can only be the work of Start.
    finished.Reset();
    sequence.Start(&finished);
    // Checked without waiting: Start itself must set the event before it returns, or whoever waits
    // for the end of the animation would wait forever.
    EXPECT_TRUE(finished.IsSet());
    EXPECT_EQ(imp->DisplayedCount(), 0u);
    EXPECT_NE(FormTest::ReadLog().find("Animation not started"), std::string::npos);
}

TEST_F(AnimationRunDetailTest, AnErrorThrownByCourseHelpIsLoggedAndEndsTheTask)
{
    host.helpThrows = true;
    AnimationSequence sequence(host, String(L"<p>s</p>"));
    Record(sequence, "a X b");
    ASSERT_TRUE(RunToEnd(sequence));
    EXPECT_EQ(host.HelpShown(), 1);
    // Only "a" was shown. The error at the conversation frame ended the task before "b", yet the
    // finished event was still set, as RunToEnd returned true.
    EXPECT_EQ(imp->DisplayedCount(), 1u);
    EXPECT_NE(FormTest::ReadLog().find("Unable to find keyed item in map"), std::string::npos);
    // The pool goes on serving tasks.
    AnimationSequence again(host, String(L"<p>s</p>"));
    Record(again, "c");
    ASSERT_TRUE(RunToEnd(again));
    // The count goes on over both runs: one page from the first and one from the second.
    EXPECT_EQ(imp->DisplayedCount(), 2u);
}

//==============================================================================
// Stop against the task on another thread.

TEST_F(AnimationRunDetailTest, AStoppedFrameShowsAndSaysNothing)
{
    AnimationSequence sequence(host, String(L"<p>s</p>"));
    Record(sequence, "a");
    // The request is made before anything runs, and Show is then called directly on this thread,
    // so no timing is involved. The frame must check for the stop before it writes its page file,
    // not merely before displaying it.
    sequence.RequestStop();
    sequence.GetFrame(0)->Show();
    EXPECT_EQ(imp->DisplayedCount(), 0u);
    EXPECT_FALSE(std::filesystem::exists(FormTest::InPages("Animate1.htm")));
    EXPECT_TRUE(host.Said().empty());
}

TEST_F(AnimationRunDetailTest, OnceStopHasReturnedNoFrameIsShown)
{
    // Silent frames shown as fast as the pool thread can write them; the stop comes at a
    // different point of each run.
    for (size_t stopAfter : {1u, 3u, 10u, 25u})
    {
        AnimationSequence sequence(host, String(L"<p>s</p>"));
        for (int i = 0; i < 400; ++i)
            sequence.NewFrame()->pageText = String(("<p>" + std::to_string(i) + "</p>").c_str());
        // The count is not reset between rounds, so each round measures from where the one before
        // ended.
        const size_t before = imp->DisplayedCount();
        sequence.Start(&finished);
        ASSERT_TRUE(FormTest::Eventually([&] { return imp->DisplayedCount() >= before + stopAfter; },
                                         "the frames before the stop"));
        sequence.RequestStop();
        // Read as soon as RequestStop has returned. A frame still being shown at that moment would
        // raise the count by the end of the run and break the equality below.
        const size_t atStop = imp->DisplayedCount();
        ASSERT_TRUE(Tesk::WaitUntilSet(finished, Tesk::Testing::PatienceMilliseconds()));
        EXPECT_EQ(imp->DisplayedCount(), atStop) << stopAfter;
        // Had all 400 frames been shown already, the equal counts would prove nothing about the
        // stop.
        EXPECT_LT(atStop, before + 400) << "the run ended before the stop";
    }
}

TEST_F(AnimationRunDetailTest, ARequestMadeDuringAnUtteranceWaitsForItsEnd)
{
    // Both flags are set on one thread and read on another, hence atomic.
    std::atomic<bool> speaking{false};
    std::atomic<bool> release{false};
    host.whileSpeaking = [&](int number)
    {
        // Only the first utterance is held back; a later one would pass straight through.
        if (number != 1)
            return;
        speaking = true;
        while (!release)
            std::this_thread::sleep_for(1ms);
    };
    AnimationSequence sequence(host, String(L"<p>s</p>"));
    Record(sequence, "a b P c");
    sequence.Start(&finished);
    ASSERT_TRUE(FormTest::Eventually([&] { return speaking.load(); }, "the first utterance"));

    std::atomic<bool> stopped{false};
    // A thread of its own is needed because RequestStop blocks until the utterance ends, and this
    // thread is the one that has to release it.
    std::thread requester(
        [&]
        {
            sequence.RequestStop();
            stopped = true;
        });
    // The request is made while "a" is still being said; it must wait for the utterance's end.
    EXPECT_TRUE(FormTest::Eventually([&] { return sequence.IsStopRequested(); }, "the stop request"));
    // Gives a stop that returns too early the time to set its flag. Without the wait the next
    // check could pass merely because the requester had not got that far.
    std::this_thread::sleep_for(50ms);
    EXPECT_FALSE(stopped.load()) << "the stop did not wait for the utterance";
    // Must come before the join: the requester waits for the utterance, and the utterance waits
    // for this flag.
    release = true;
    requester.join();
    EXPECT_TRUE(stopped.load());
    ASSERT_TRUE(Tesk::WaitUntilSet(finished, Tesk::Testing::PatienceMilliseconds()));
    // Only "a" was said and shown. The stop took effect before "b", so the pause behind it was
    // never reached.
    EXPECT_EQ(host.Said().size(), 1u);
    EXPECT_EQ(imp->DisplayedCount(), 1u);
    EXPECT_EQ(host.PausesReached(), 0);
}

TEST_F(AnimationRunDetailTest, ControlsFromAnotherThreadEndAPauseAndTheRun)
{
    AnimationSequence sequence(host, String(L"<p>s</p>"));
    Record(sequence, "a P b S c P d");
    sequence.Start(&finished);
    ASSERT_TRUE(FormTest::Eventually([&] { return host.PausesReached() == 1; }, "the first pause"));
    // The run has to stay at the pause until a request comes, so the end cannot have been
    // signalled yet.
    EXPECT_FALSE(finished.IsSet());
    sequence.RequestNext();
    ASSERT_TRUE(FormTest::Eventually([&] { return host.PausesReached() == 2; }, "the second pause"));
    sequence.RequestStop();
    ASSERT_TRUE(Tesk::WaitUntilSet(finished, Tesk::Testing::PatienceMilliseconds()));
    const std::vector<std::string> said = host.Said();
    // "a", "b" and "c" were said, and the silent SkipFrame showed "b" once more, which makes four
    // pages. The stop at the second pause keeps "d" from being shown.
    EXPECT_EQ(said.size(), 3u);
    EXPECT_EQ(imp->DisplayedCount(), 4u);
}

} // namespace

} // namespace AnimationRunTestCases
