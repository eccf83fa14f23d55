// The play chain (the player's sentence stepper), run for real through the player as its
// handlers drive it: a started application with the shipped play templates, a real speech thread
// whose platform calls a scripted bridge records, a pool, and a stand-in host that hands out a
// compiled test module ("Two": two sentences, "Accent": a bad-accent topic, "One": one sentence
// that never changes), two speakers, the speaking order and scripted answers.

#include "speech/player/SentenceStepper.h"

#include "core/threads/ThreadPool.h"
#include "core/util/MillisecondCounter.h"
#include "course/model/Module.h"
#include "course/model/Topic.h"
#include "course/script/ScriptParser.h"
#include "shell/forms/WebFormHandler.h"
#include "speech/player/PhrasePlayer.h"
#include "speech/player/PlayerHost.h"
#include "speech/tts/TTS.h"
#include "tests/shell/app/TestApplication.h"
#include "tests/shell/support/OnTestApplication.h"
#include "tests/speech/ScriptedBridge.h"
#include "tests/support/ErrorText.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace SentenceStepperTestCases
{

namespace
{

using namespace AppTest;
using namespace std::chrono_literals;
using Tesk::String;

enum Topics
{
    twoSentences = 0,
    badAccentTopic = 1,
    oneSentence = 2
};

/** The application's part: the test module, two speakers and the answers a test sets. */
class FakeHost : public PlayerHost, public Tesk::Testing::OnTestApplication
{
public:
    FakeHost() : pool(std::make_unique<Tesk::ThreadPool>("PlayChainTest", 2, true))
    {
        const String path(VELNORA_TEST_DATA "/speech/playchain/script.txt");
        Tesk::ScriptParser parser;
        loadError = Tesk::Testing::ErrorText(parser.ParseScript(path, &module));
    }

    /** Makes the speakers once the bridge answers for their voices. */
    void MakeSpeakers()
    {
        spanish = std::make_unique<Tesk::TTS>(L"Spanish");
        english = std::make_unique<Tesk::TTS>(L"English");
        delete spanish->SelectVoice(L"Spain,Spanish (Spain)");
        delete english->SelectVoice(L"UK,English");
    }

    void Select(std::vector<int> positions)
    {
        Tesk::SVArray<int, int> selection;
        for (int position : positions)
            selection.Append(position);
        module.SetSelectedTopics(selection);
    }

    std::string loadError;
    Tesk::Module module{nullptr, 1};
    std::unique_ptr<Tesk::TTS> spanish;
    std::unique_ptr<Tesk::TTS> english;
    bool speakersMissing = false;
    std::unique_ptr<Tesk::ThreadPool>
        pool; // goes before the application, whose thread deleter ends its workers

    std::atomic<int> order{0};
    std::atomic<int> previousOrder{0};
    std::atomic<int> courseTopic{oneSentence};
    std::atomic<int> answer{1};

    // What the chain did, in order.
    std::mutex mutex;
    std::vector<std::string> calls;
    std::atomic<int> topicRequests{0};
    std::function<void(int)> onTopicRequest; // called with the request's number, from 1

    std::vector<std::string> Calls()
    {
        std::lock_guard<std::mutex> hold(mutex);
        return calls;
    }
    int Count(const std::string& call)
    {
        int n = 0;
        for (const std::string& c : Calls())
            n += c == call ? 1 : 0;
        return n;
    }

    //==============================================================================
    bool IsBadAccentPractice(bool course) override
    {
        // The application asks the module's first topic; here the first selected one stands in
        // for it, so that one module serves every test.
        const Tesk::SVArray<int, int>& selected = module.GetSelectedTopics();
        const int position = course ? courseTopic.load() : selected.GetCount() > 0 ? selected[0] : 0;
        if (position < 0 || static_cast<unsigned long>(position) >= module.GetTopics().GetCount())
            return false;
        Tesk::Topic* topic = module.GetTopics()[static_cast<unsigned long>(position)];
        return dynamic_cast<Tesk::BadAccentTopic*>(topic) != nullptr;
    }
    int GetCurrentModuleNumber() override { return 1; }
    Tesk::SVArray<int, int> GetSelectedTopicPositions() override { return module.GetSelectedTopics(); }
    Tesk::NonSortableVArray<String, String> GetModuleTopicTitles(int) override
    {
        Tesk::NonSortableVArray<String, String> titles;
        titles.Add(L"Two");
        titles.Add(L"Accent");
        titles.Add(L"One");
        return titles;
    }
    bool GetCourseTopic(int& moduleNumber, int& position) override
    {
        moduleNumber = 1;
        position = courseTopic;
        return true;
    }
    String GetModuleNativeTitle(int) override { return L"Test module"; }
    int GetCharsPerLine() override { return 27; }
    String GetNativeLanguage() override { return L"English"; }
    String GetLocalLanguageName(const String& englishName, const String&) override { return englishName; }
    void TranslatePage(String&) override {}

    String GetLearningLanguage() override { return L"Spanish"; }
    Tesk::TTS* GetSpeaker(const String& language) override
    {
        if (speakersMissing)
            return nullptr;
        return language == L"Spanish" ? spanish.get() : language == L"English" ? english.get() : nullptr;
    }
    int GetSpeakingOrder() const override { return order; }
    void SetSpeakingOrder(int newOrder) override
    {
        Record("SetSpeakingOrder(" + std::to_string(newOrder) + ")");
        previousOrder = order.load();
        order = newOrder;
    }
    void RestoreSpeakingOrder() override
    {
        Record("RestoreSpeakingOrder");
        order = previousOrder.load();
    }
    void GetPracticeModules(Tesk::Module*& learning, Tesk::Module*& native) override
    {
        learning = &module;
        native = &module; // one language of the pair is English: one module serves both
        Requested();
    }
    void GetCourseTopics(Tesk::Topic*& learning, Tesk::Topic*& native) override
    {
        learning = module.GetTopics()[static_cast<unsigned long>(courseTopic.load())];
        native = learning;
        Requested();
    }
    Tesk::ThreadPool& GetThreadPool() override { return *pool; }
    int AskUser(const String& text, bool okOnly) override
    {
        Record("AskUser(" + Narrow(text) + "," + (okOnly ? "ok" : "yes/no") + ")");
        return answer;
    }
    void RecordUsage(const String& kind, const String& value) override
    {
        Record("RecordUsage(" + Narrow(kind) + "," + Narrow(value) + ")");
    }
    void ShowHomePage() override { Record("ShowHomePage"); }

private:
    void Record(const std::string& call)
    {
        std::lock_guard<std::mutex> hold(mutex);
        calls.push_back(call);
    }
    void Requested()
    {
        const int n = ++topicRequests;
        if (onTopicRequest)
            onTopicRequest(n);
    }
};

// The millisecond counter as the tests set it: the real one plus an offset, or frozen.
std::atomic<std::uint32_t> counterOffset{0};
std::atomic<bool> counterFrozen{false};
std::atomic<std::uint32_t> frozenAt{0};

std::uint32_t RealMilliseconds()
{
    using namespace std::chrono;
    return static_cast<std::uint32_t>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

std::uint32_t TestCounter()
{
    if (counterFrozen)
        return frozenAt;
    return RealMilliseconds() + counterOffset.load();
}

/** A started application with the shipped play templates, the speech thread with the scripted
    bridge, and a player on the stand-in host. */
class PlayChainTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        WipeDataFolder();
        imp = new RecordingImp;
        app = std::make_unique<TestApplication>(imp);
        ASSERT_TRUE(StartAndWait(*app));
        ASSERT_EQ(host.loadError, "(no error)");
        ASSERT_EQ(host.module.GetTopics().GetCount(), 3u);
        bridge.answers["es-ES"] = "\"v/es,Spanish (Spain)\"";
        bridge.answers["en-GB"] = "\"v/en,English\"";
        host.MakeSpeakers();
        Tesk::TTS::Start();
        counterOffset = 0;
        counterFrozen = false;
        Tesk::SetMillisecondSource(TestCounter);
        player.SetHost(&host);
    }
    void TearDown() override
    {
        // Nothing may still run when the player goes.
        player.RequestStop();
        counterFrozen = false;
        EXPECT_TRUE(WaitIdle());
        bridge.Release();
        Tesk::TTS::Stop();
        Tesk::SetMillisecondSource(nullptr);
        host.pool.reset();
        app.reset();
        WipeDataFolder();
    }

    /** What a handler does for "Play" and "Continuous Play". */
    void Play(int mode)
    {
        player.SetMode(mode);
        player.SetActive(true);
        player.PlayNextPhrase();
    }

    /** Waits until the chain has ended. */
    ::testing::AssertionResult WaitIdle()
    {
        return Eventually([this] { return player.IsIdle(); }, "the chain's end");
    }

    std::vector<std::string> ShownPages()
    {
        imp->Deliver(*app);
        std::vector<std::string> pages;
        for (const std::string& call : imp->CallsStartingWith("DisplayTempPage("))
            pages.push_back(ReadBytes(call.substr(16, call.size() - 17)));
        return pages;
    }
    ::testing::AssertionResult WaitForPages(size_t count)
    {
        return Eventually([&] { return ShownPages().size() >= count; },
                          std::to_string(count) + " pages shown");
    }

    /** Each utterance as "voice:text@rate/volume". */
    std::vector<std::string> Said()
    {
        std::vector<std::string> said;
        for (const SpeechTest::Spoken& spoken : bridge.Said())
            said.push_back(spoken.identifier + ":" + spoken.text + "@" + std::to_string(spoken.rate) + "/" +
                           std::to_string(spoken.volume));
        return said;
    }

    /** Makes every pause that starts from now on wait for "Ready" or "Stop". */
    static void FreezeCounter()
    {
        frozenAt = TestCounter();
        counterFrozen = true;
    }

    static bool Has(const std::string& page, const std::string& part)
    {
        return page.find(part) != std::string::npos;
    }

    /** What happened so far, for a failure message. */
    std::string Diagnose()
    {
        std::string text = "said:";
        for (const std::string& s : Said())
            text += " [" + s + "]";
        text += "; pages: " + std::to_string(ShownPages().size()) + "; host:";
        for (const std::string& c : host.Calls())
            text += " " + c;
        const PhrasePlayer::PlayerState state = player.GetState();
        text += "; idle " + std::to_string(player.IsIdle()) + " active " + std::to_string(state.active) +
                " stop " + std::to_string(state.stopRequested);
        return text;
    }

    SpeechTest::ScriptedBridge bridge;
    RecordingImp* imp = nullptr;
    std::unique_ptr<TestApplication> app;
    FakeHost host;
    PhrasePlayer player;
};

//==============================================================================
TEST_F(PlayChainTest, SinglePhraseShowsEachTextAsHeardAndEndsWithoutARepeatPause)
{
    host.Select({twoSentences});
    host.order = 0;
    app->SetShortWaits();
    Play(PhrasePlayer::singlePhraseMode);
    EXPECT_TRUE(Tesk::WebFormHandler::IsDeferring());

    ASSERT_TRUE(bridge.WaitForSpoken(4)) << Diagnose();
    // A repeat pause after the last sentence would never end on a frozen counter.
    FreezeCounter();
    ASSERT_TRUE(WaitIdle()) << "the chain paused after the last sentence of a single phrase";
    EXPECT_FALSE(Tesk::WebFormHandler::IsDeferring());

    EXPECT_EQ(Said(), (std::vector<std::string>{"v/es:El perro.@39/100", "v/en:The dog.@100/75",
                                                "v/es:La casa.@39/100", "v/en:The house.@100/75"}));
    const std::vector<std::string> pages = ShownPages();
    ASSERT_EQ(pages.size(), 6u);
    // Each sentence: both placeholders, then the text heard, then its translation revealed.
    for (size_t sentence = 0; sentence < 2; ++sentence)
    {
        const std::string& start = pages[sentence * 3];
        EXPECT_TRUE(Has(start, "- Listen to phrase -")) << sentence << start;
        EXPECT_TRUE(Has(start, "- Try to translate it -")) << sentence;
        EXPECT_TRUE(Has(start, "value=\"Ready\"")) << sentence;
        EXPECT_FALSE(Has(pages[sentence * 3 + 1], "- Listen to phrase -")) << sentence;
        EXPECT_TRUE(Has(pages[sentence * 3 + 1], "- Try to translate it -")) << sentence;
    }
    EXPECT_TRUE(Has(pages[1], "Spanish: El perro."));
    EXPECT_TRUE(Has(pages[2], "English: The dog. _ _ _ _ "));
    EXPECT_TRUE(Has(pages[2], "value=\"Play\""));
    EXPECT_TRUE(Has(pages[4], "Spanish: La casa."));
    EXPECT_TRUE(Has(pages[5], "English: The house."));
    EXPECT_FALSE(Has(pages[5], "_ _ _ _"));
    EXPECT_TRUE(Has(pages[5], "value=\"Play\""));
    // A usage record for every sentence.
    EXPECT_EQ(host.Count("RecordUsage(Play,)"), 2);
}

TEST_F(PlayChainTest, NativeFirstShowsTheNativeTextAtOnceAndWaitsTheRepeatPauseBetweenSentences)
{
    host.Select({twoSentences});
    host.order = 1;
    app->SetShortWaits();
    Play(PhrasePlayer::singlePhraseMode);
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(Said(), (std::vector<std::string>{"v/en:The dog.@100/75", "v/es:El perro.@39/100",
                                                "v/en:The house.@100/75", "v/es:La casa.@39/100"}));
    const std::vector<std::string> pages = ShownPages();
    ASSERT_EQ(pages.size(), 4u);
    EXPECT_TRUE(Has(pages[0], "English: The dog."));
    EXPECT_TRUE(Has(pages[1], "English: The dog.") && Has(pages[1], "Spanish: El perro. _ _ _ _ "));
    EXPECT_TRUE(Has(pages[3], "Spanish: La casa.") && !Has(pages[3], "_ _ _ _"));
}

//==============================================================================
// Stop

TEST_F(PlayChainTest, StopDuringAnUtteranceLetsItFinishAndEndsWithoutPageOrPause)
{
    host.Select({twoSentences});
    bridge.Hold("El perro.");
    Play(PhrasePlayer::continuousMode);
    ASSERT_TRUE(bridge.WaitForSpoken(1));
    player.RequestStop();
    bridge.Release();
    ASSERT_TRUE(WaitIdle());

    EXPECT_EQ(Said().size(), 1u);
    EXPECT_EQ(ShownPages().size(), 1u) << "a page was built after the stop";
    const PhrasePlayer::PlayerState state = player.GetState();
    EXPECT_FALSE(state.active || state.advance || state.stopRequested || state.repeatRequested);
    EXPECT_FALSE(Tesk::WebFormHandler::IsDeferring());
}

TEST_F(PlayChainTest, StopDuringThePauseEndsItAtOnce)
{
    host.Select({twoSentences});
    // The counter stops while the first utterance is held, before the thinking pause can begin:
    // however long this thread is kept from running, only the stop can end the pause.
    bridge.Hold("El perro.");
    Play(PhrasePlayer::continuousMode);
    ASSERT_TRUE(bridge.WaitForSpoken(1));
    FreezeCounter();
    bridge.Release();
    ASSERT_TRUE(WaitForPages(2)); // the learning text is shown: the thinking pause comes next
    player.RequestStop();
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(Said().size(), 1u);
    EXPECT_FALSE(Tesk::WebFormHandler::IsDeferring());
}

TEST_F(PlayChainTest, StopDuringTheNextGenerationIsNotLost)
{
    host.Select({oneSentence});
    app->SetShortWaits();
    // The stop arrives while the chain generates its second phrase, on the pool thread.
    host.onTopicRequest = [this](int n)
    {
        if (n == 2)
            player.RequestStop();
    };
    Play(PhrasePlayer::continuousMode);
    ASSERT_TRUE(WaitIdle());
    std::this_thread::sleep_for(300ms); // nothing more may follow
    EXPECT_EQ(Said().size(), 2u) << "play ran on after a stop during generation";
    EXPECT_EQ(host.Count("RecordUsage(Play,)"), 1);
    EXPECT_FALSE(player.GetState().stopRequested);
    EXPECT_FALSE(Tesk::WebFormHandler::IsDeferring());
}

TEST_F(PlayChainTest, TheStopAddressIsTheActionPageStop)
{
    EXPECT_EQ(Narrow(SentenceStepper::GetStopAddress()),
              "http://action_placeholder.htm/?src=anysource_placeholder.htm&Decision=Stop");
}

//==============================================================================
// Order and repeats

TEST_F(PlayChainTest, AlternatingOrderSwitchesLanguageEveryPhraseAndARepeatKeepsIt)
{
    host.Select({oneSentence});
    host.order = 2;
    app->SetShortWaits();
    std::vector<std::string> firstVoices;
    for (int phrase = 0; phrase < 3; ++phrase)
    {
        const size_t before = bridge.Said().size();
        if (phrase < 2)
            Play(PhrasePlayer::singlePhraseMode);
        else
            player.RepeatPhrase();
        ASSERT_TRUE(WaitIdle());
        ASSERT_EQ(bridge.Said().size(), before + 2);
        firstVoices.push_back(bridge.Said()[before].identifier);
    }
    EXPECT_NE(firstVoices[0], firstVoices[1]);
    EXPECT_EQ(firstVoices[2], firstVoices[1]) << "the repeat started with the other language";
}

TEST_F(PlayChainTest, RepeatRequestedDuringPlayReplaysTheLastSentenceWithTheOtherLanguageFirst)
{
    host.Select({twoSentences});
    host.order = 2;
    app->SetShortWaits();
    Play(PhrasePlayer::continuousMode);
    ASSERT_TRUE(bridge.WaitForSpoken(3)); // the second sentence has started
    player.SetRepeat(true);
    ASSERT_TRUE(bridge.WaitForSpoken(6));
    player.RequestStop();
    ASSERT_TRUE(WaitIdle());
    const std::vector<SpeechTest::Spoken> said = bridge.Said();
    EXPECT_EQ(said[0].identifier, said[2].identifier) << "sentences of one exercise start alike";
    EXPECT_EQ(said[4].text, said[3].text) << "the last sentence again, the other language first";
    EXPECT_NE(said[4].identifier, said[2].identifier);
}

TEST_F(PlayChainTest, RepeatWithoutAnExerciseDoesNothing)
{
    player.RepeatPhrase();
    EXPECT_TRUE(player.IsIdle());
    EXPECT_TRUE(host.Calls().empty());
}

//==============================================================================
// Bad accent

TEST_F(PlayChainTest, BadAccentIsReadByTheNativeVoiceThenCorrectedAndTheOrderComesBack)
{
    host.Select({badAccentTopic});
    host.order = 1;
    app->SetShortWaits();
    Play(PhrasePlayer::singlePhraseMode);
    ASSERT_TRUE(WaitIdle());

    EXPECT_EQ(Said(), (std::vector<std::string>{"v/en:Buenos dias.@100/75", "v/es:Buenos dias.@60/100"}));
    // The thinking pause of 8000 ms (less the table's 2000 and 2000 for short waits), where the
    // user's 2750 ms would have given well under two seconds.
    const std::vector<SpeechTest::Spoken> said = bridge.Said();
    EXPECT_GE(said[1].at - said[0].at, 4500ms);
    EXPECT_EQ(host.Calls(), (std::vector<std::string>{"SetSpeakingOrder(0)", "RecordUsage(Play,)",
                                                      "RestoreSpeakingOrder"}));
    EXPECT_EQ(host.order, 1);
    const std::vector<std::string> pages = ShownPages();
    ASSERT_FALSE(pages.empty());
    EXPECT_TRUE(Has(pages.back(), "Spanish: Buenos dias."));
}

TEST_F(PlayChainTest, BadAccentOrderIsGivenBackWhenStopped)
{
    host.Select({badAccentTopic});
    host.order = 2;
    bridge.Hold("Buenos dias.");
    Play(PhrasePlayer::continuousMode);
    ASSERT_TRUE(bridge.WaitForSpoken(1));
    player.RequestStop();
    bridge.Release();
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(host.Count("SetSpeakingOrder(0)"), 1);
    EXPECT_EQ(host.Count("RestoreSpeakingOrder"), 1);
    EXPECT_EQ(host.order, 2);
}

TEST_F(PlayChainTest, NoSecondChainStartsDuringTheBadAccentRepeatPause)
{
    host.Select({badAccentTopic});
    Play(PhrasePlayer::continuousMode);
    ASSERT_TRUE(bridge.WaitForSpoken(2));
    // The corrected utterance is under way or its repeat pause runs, with active clear.
    FreezeCounter();
    std::this_thread::sleep_for(1500ms);
    EXPECT_FALSE(player.IsIdle());
    player.SetStopRequested(false); // a resume must not wipe a stop
    player.SetActive(true);
    player.PlayNextPhrase(); // refused
    player.RequestStop();
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(Said().size(), 2u);
    EXPECT_EQ(host.Count("RecordUsage(Play,)"), 1);
}

//==============================================================================
// Course time-out, near the counter's wrap

struct TimeOutCase
{
    const char* name;
    std::uint32_t startBeforeWrap; // the counter when play starts, this much below 2^32
    std::uint32_t endAfterStart;   // the course end, this much after the start
    int answer;
    bool asked;
    bool playsOn;
};

const TimeOutCase timeOutCases[] = {
    {"yes plays on with no end time", 2000, 100, 1, true, true},
    {"no stops and shows the home page", 2000, 100, 0, true, false},
    {"a quitting application stops play", 2000, 100, -1, true, false},
    {"an end still ahead across the wrap is not due", 60000, 600000, 0, false, true},
};

class PlayChainTimeOutTest : public PlayChainTest, public ::testing::WithParamInterface<TimeOutCase>
{
};

TEST_P(PlayChainTimeOutTest, AsksAtTheEndOfTheExerciseOnceTheCourseTimeHasPassed)
{
    const TimeOutCase& c = GetParam();
    host.courseTopic = oneSentence;
    host.answer = c.answer;
    app->SetShortWaits();
    counterOffset = static_cast<std::uint32_t>(0u - c.startBeforeWrap - RealMilliseconds());
    player.SetCourseEndTime(Tesk::GetMilliseconds() + c.endAfterStart);
    Play(PhrasePlayer::timedCourseMode);

    if (c.playsOn)
    {
        ASSERT_TRUE(bridge.WaitForSpoken(3)) << "play did not go on";
        player.RequestStop();
    }
    // Idle, the chain has shown the home page already.
    ASSERT_TRUE(WaitIdle());
    const std::string question = "AskUser(Requested course time expired. Do you want more time?,yes/no)";
    EXPECT_EQ(host.Count(question), c.asked ? 1 : 0);
    EXPECT_EQ(host.Count("ShowHomePage"), c.asked && !c.playsOn ? 1 : 0);
    if (c.asked)
    {
        EXPECT_EQ(player.GetCourseEndTime(), 0u);
    }
    if (!c.playsOn)
    {
        EXPECT_EQ(Said().size(), 2u);
        EXPECT_EQ(player.GetMode(), PhrasePlayer::singlePhraseMode);
    }
    EXPECT_FALSE(Tesk::WebFormHandler::IsDeferring());
}

INSTANTIATE_TEST_SUITE_P(Cases, PlayChainTimeOutTest, ::testing::ValuesIn(timeOutCases),
                         [](const ::testing::TestParamInfo<TimeOutCase>& param)
                         {
                             std::string name = param.param.name;
                             for (char& ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return name;
                         });

//==============================================================================
// Pauses, generation and the quiet endings

TEST(PlayChainPauses, FollowTheTableAndShortWaits)
{
    struct Case
    {
        int estimate;
        int thinking;
        bool afterLearning;
        bool shortWaits;
        int expected;
    };
    const Case cases[] = {
        {900, 250, true, false, 1150},     // below 1501: unchanged
        {1000, 501, true, false, 1001},    // 1501: -500
        {1000, 2501, true, false, 2501},   // 3501: -1000
        {1000, 4001, true, false, 3501},   // 5001: -1500
        {1000, 6001, true, false, 5001},   // 7001: -2000
        {1000, 9001, true, false, 7001},   // 10001: -3000
        {1000, 9001, false, false, 10001}, // after the native text: no table
        {1000, 1250, false, true, 2250},   // short waits need 2251
        {1000, 1251, false, true, 251},
        {900, 8000, true, true, 4900}, // the bad-accent pause with short waits
    };
    for (const Case& c : cases)
        EXPECT_EQ(SentenceStepper::GetThinkingPause(c.estimate, c.thinking, c.afterLearning, c.shortWaits),
                  c.expected)
            << c.estimate << "+" << c.thinking << (c.afterLearning ? " after learning" : "")
            << (c.shortWaits ? " short" : "");

    EXPECT_EQ(SentenceStepper::GetRepeatPause(0, false, false), 2250);
    EXPECT_EQ(SentenceStepper::GetRepeatPause(0, false, true), 250);
    EXPECT_EQ(SentenceStepper::GetRepeatPause(2251, true, false), 2251);
    EXPECT_EQ(SentenceStepper::GetRepeatPause(900, true, false), 2250);
    EXPECT_EQ(SentenceStepper::GetRepeatPause(5000, true, false), 3500);
    EXPECT_EQ(SentenceStepper::GetRepeatPause(5000, true, true), 1500);
}

TEST_F(PlayChainTest, ARecentFirstSentenceIsGeneratedThirteenTimesThenPlayed)
{
    host.Select({oneSentence});
    app->SetShortWaits();
    Play(PhrasePlayer::singlePhraseMode);
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(host.topicRequests, 1);
    Play(PhrasePlayer::singlePhraseMode);
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(host.topicRequests, 14) << "12 retries after the first generation";
    EXPECT_EQ(host.Count("RecordUsage(Play,)"), 2);
    EXPECT_EQ(Said().size(), 4u);
}

struct QuietEnd
{
    const char* name;
    void (*prepare)(FakeHost&);
};

const QuietEnd quietEnds[] = {
    {"no selected topic", [](FakeHost& h) { h.Select({}); }},
    {"a selected position past the topics", [](FakeHost& h) { h.Select({7}); }},
    {"a missing speaker",
     [](FakeHost& h)
     {
         h.Select({oneSentence});
         h.speakersMissing = true;
     }},
};

TEST_F(PlayChainTest, NothingToPlayEndsQuietly)
{
    for (const QuietEnd& end : quietEnds)
    {
        end.prepare(host);
        Play(PhrasePlayer::continuousMode);
        EXPECT_TRUE(player.IsIdle()) << end.name;
        const PhrasePlayer::PlayerState state = player.GetState();
        EXPECT_FALSE(state.active || state.stopRequested) << end.name;
        EXPECT_FALSE(Tesk::WebFormHandler::IsDeferring()) << end.name;
    }
    // A sentence index outside the exercise.
    host.Select({oneSentence});
    host.speakersMissing = false;
    PhrasePlayer::SentenceList one;
    one.Add(L"Hola.");
    player.SetActive(true);
    player.PlayPhrase(one, one, 1);
    EXPECT_TRUE(player.IsIdle());
    EXPECT_TRUE(Said().empty());
    EXPECT_EQ(host.Count("RecordUsage(Play,)"), 0);
}

//==============================================================================
// Stop, Ready and Repeat racing the chain from another thread (run under the thread sanitiser
// with the other unit suites).

TEST_F(PlayChainTest, ButtonsRacingTheChainNeverLeaveItRunning)
{
    Tesk::TTS::Stop(); // speaking returns at once: the chain turns over as fast as it can
    host.Select({twoSentences, oneSentence});
    host.order = 2;
    app->SetShortWaits();
    for (int round = 0; round < 6; ++round)
    {
        Play(PhrasePlayer::continuousMode);
        std::thread buttons(
            [this, round]
            {
                for (int i = 0; i < round * 3; ++i)
                {
                    if (i % 2 == 0)
                        player.SetAdvance(true);
                    else
                        player.SetRepeat(true);
                    std::this_thread::sleep_for(15ms);
                }
                player.RequestStop();
            });
        buttons.join();
        ASSERT_TRUE(WaitIdle()) << "round " << round;
        EXPECT_FALSE(Tesk::WebFormHandler::IsDeferring()) << "round " << round;
    }
}

} // namespace

} // namespace SentenceStepperTestCases
