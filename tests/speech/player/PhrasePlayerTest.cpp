/*
 * Tests the phrase player's flags, its saved speech rate and thinking time, and the way it
 * prepares texts; no phrase is played. The flag and text cases are tables whose rows each start
 * from a fresh player or a fresh text. The settings tests attach a host before loading or changing
 * anything, since the player reads and saves through that host's store. Most of them use a started
 * application's store, and one uses a host with a store of its own to show that no running
 * application is needed.
 */
#include "speech/player/PhrasePlayer.h"

#include "core/config/AppConfig.h"
#include "tests/shell/app/TestApplication.h"
#include "tests/speech/support/QuietPlayerHost.h"
#include "tests/support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace PhrasePlayerTestCases
{

namespace
{

using namespace AppTest;
using Tesk::String;

//==============================================================================
// Flags: no configuration is involved.

struct FlagCase
{
    const char* name;
    // Brings a fresh player to the starting state; its effects are not checked by themselves, only
    // together with those of act.
    void (*prepare)(PhrasePlayer&);
    int (*act)(PhrasePlayer&); // its answer, or 0 for an operation without one
    int answer;
    PhrasePlayer::PlayerState expected; // mode, active, advance, stop, help, repeat
};

void Nothing(PhrasePlayer&) {}

// Ends with active, advance, help and repeat set and stop clear. The order matters: asking to stop
// drops active, and starting again drops advance and repeat, so repeat has to be set once more at
// the end.
void EveryFlagSet(PhrasePlayer& player)
{
    player.SetActive(true);
    player.SetRepeat(true); // advance too
    player.SetHelpRequested(true);
    player.SetStopRequested(true); // clears active
    player.SetActive(true);        // clears advance, stop and repeat again
    player.SetRepeat(true);
}

// The lambdas capture nothing, so they convert to the plain function pointers of FlagCase. The
// expected states are filled by position, so reordering the fields of PlayerState would change the
// meaning of every row.
const FlagCase flagCases[] = {
    {"an idle player in mode 0 may quit and is marked to stop",
     Nothing,
     [](PhrasePlayer& p) { return int(p.RequestStopIfIdle()); },
     1,
     {0, false, false, true, false, false}},
    {"continuous play without a chain refuses to quit",
     [](PhrasePlayer& p) { p.SetMode(PhrasePlayer::continuousMode); },
     [](PhrasePlayer& p) { return int(p.RequestStopIfIdle()); },
     0,
     {1, false, false, false, false, false}},
    {"a timed course without a chain refuses to quit",
     [](PhrasePlayer& p) { p.SetMode(PhrasePlayer::timedCourseMode); },
     [](PhrasePlayer& p) { return int(p.RequestStopIfIdle()); },
     0,
     {2, false, false, false, false, false}},
    {"a running chain in mode 0 refuses to quit",
     [](PhrasePlayer& p) { p.SetActive(true); },
     [](PhrasePlayer& p) { return int(p.RequestStopIfIdle()); },
     0,
     {0, true, false, false, false, false}},
    {"a repeat ends the waiting pause",
     Nothing,
     [](PhrasePlayer& p)
     {
         // Setting repeat raises advance as well, as the expected state shows, and the pause being
         // waited out is cut short.
         p.SetRepeat(true);
         return int(p.ShouldStopWaiting());
     },
     1,
     {0, false, true, false, false, true}},
    {"no repeat leaves advance as it was",
     [](PhrasePlayer& p) { p.SetAdvance(true); },
     [](PhrasePlayer& p)
     {
         // Clearing repeat does not work the other way round: advance stays, since it may have
         // been set on its own.
         p.SetRepeat(false);
         return 0;
     },
     0,
     {0, false, true, false, false, false}},
    {"making the player inactive keeps the help flag",
     EveryFlagSet,
     [](PhrasePlayer& p)
     {
         // Starts with active, advance, help and repeat set; all but help are cleared, and the
         // player counts as idle although help is still set.
         p.SetActive(false);
         return int(p.IsIdle());
     },
     1,
     {0, false, false, false, true, false}},
    {"a new chain clears advance, stop and repeat",
     [](PhrasePlayer& p)
     {
         p.SetRepeat(true);
         p.SetStopRequested(true);
     },
     [](PhrasePlayer& p)
     {
         // Before this call advance, stop and repeat are all set. If any were left over, the new
         // chain could cut short its first pause.
         p.SetActive(true);
         return int(p.ShouldStopWaiting());
     },
     0,
     {0, true, false, false, false, false}},
    {"stop ends any mode and clears the help flag",
     [](PhrasePlayer& p)
     {
         EveryFlagSet(p);
         p.SetMode(PhrasePlayer::timedCourseMode);
     },
     [](PhrasePlayer& p)
     {
         // Unlike SetStopRequested(true), which clears active, this leaves active set. Advance and
         // repeat also stay as EveryFlagSet left them, while the mode falls from 2 to 0 and help
         // is cleared.
         p.RequestStop();
         return int(p.ShouldStopWaiting());
     },
     1,
     {0, true, true, true, false, true}},
    {"a suspension stops the chain",
     [](PhrasePlayer& p) { p.SetActive(true); },
     [](PhrasePlayer& p)
     {
         // The request clears active at once, so the player is idle right after it, with stop
         // still set.
         p.SetStopRequested(true);
         return int(p.IsIdle());
     },
     1,
     {0, false, false, true, false, false}},
    {"the active mode of continuous play without a chain or help is 0",
     [](PhrasePlayer& p) { p.SetMode(PhrasePlayer::continuousMode); },
     [](PhrasePlayer& p) { return p.GetActiveMode(); },
     0,
     {1, false, false, false, false, false}},
    {"the active mode of a running chain is its mode",
     [](PhrasePlayer& p)
     {
         // The same mode gave 0 in the row before; here the running chain makes the player report
         // 1.
         p.SetMode(PhrasePlayer::continuousMode);
         p.SetActive(true);
     },
     [](PhrasePlayer& p) { return p.GetActiveMode(); },
     1,
     {1, true, false, false, false, false}},
    {"the active mode while the play page is in use is the mode",
     [](PhrasePlayer& p)
     {
         // No chain runs here: the help flag alone is enough for the mode to be reported.
         p.SetMode(PhrasePlayer::timedCourseMode);
         p.SetHelpRequested(true);
     },
     [](PhrasePlayer& p) { return p.GetActiveMode(); },
     2,
     {2, false, false, false, true, false}},
};

TEST(PhrasePlayerFlagsTest, EachOperationChangesOnlyItsFlags)
{
    for (const FlagCase& c : flagCases)
    {
        SCOPED_TRACE(c.name);
        // A new player for each row, so that no flag carries over from the row before.
        PhrasePlayer player;
        c.prepare(player);
        // Has to run before the state is read, because an operation that answers may also change
        // flags: RequestStopIfIdle returns true and sets stop in the first row.
        EXPECT_EQ(c.act(player), c.answer);
        const PhrasePlayer::PlayerState state = player.GetState();
        EXPECT_EQ(state.mode, c.expected.mode);
        EXPECT_EQ(player.GetMode(), c.expected.mode);
        EXPECT_EQ(state.active, c.expected.active);
        EXPECT_EQ(state.advance, c.expected.advance);
        EXPECT_EQ(state.stopRequested, c.expected.stopRequested);
        EXPECT_EQ(state.helpRequested, c.expected.helpRequested);
        EXPECT_EQ(state.repeatRequested, c.expected.repeatRequested);
    }
}

TEST(PhrasePlayerFlagsTest, ARunningCourseKeepsItsEndTimeUntilCleared)
{
    PhrasePlayer player;
    EXPECT_EQ(player.GetCourseEndTime(), 0u);
    player.SetCourseEndTime(5000);
    // While an end time is set, a second one is ignored, so 5000 stands. Setting 0 clears it, and
    // after that 9000 is accepted.
    player.SetCourseEndTime(9000);
    EXPECT_EQ(player.GetCourseEndTime(), 5000u) << "play restarted within the course";
    player.SetCourseEndTime(0);
    EXPECT_EQ(player.GetCourseEndTime(), 0u);
    player.SetCourseEndTime(9000);
    EXPECT_EQ(player.GetCourseEndTime(), 9000u);
    // A counter reading past the int range is an end time like any other.
    player.SetCourseEndTime(0);
    player.SetCourseEndTime(4000000000u);
    EXPECT_EQ(player.GetCourseEndTime(), 4000000000u);
}

TEST(PhrasePlayerFlagsTest, AFreshPlayerStartsAThirdOfTheWayUpTheRateRange)
{
    PhrasePlayer player;
    // Filled through the reference parameter, while the rate is the return value. The rate comes
    // from (103 - 7) / 3 = 32, added to 7.
    int thinking = 0;
    // The rates run from 7 to 103: a third of the way up is 39.
    EXPECT_EQ(player.GetRateAndThinkingTime(thinking), 39);
    EXPECT_EQ(thinking, PhrasePlayer::defaultThinkingTime);
    EXPECT_EQ(PhrasePlayer::maxThinkingTime, 4250);
    EXPECT_TRUE(player.IsIdle());
    EXPECT_EQ(player.GetSentenceCount(), 0u);
    // Clearing is allowed when there is no phrase and leaves the count at 0.
    player.ClearPhrase();
    EXPECT_EQ(player.GetSentenceCount(), 0u);
}

//==============================================================================
// Settings: through the player's host, on a started application's configuration store.

class PhrasePlayerSettingsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Settings left by an earlier test would be loaded instead of the defaults, so the folder
        // is emptied before the application opens its store.
        WipeDataFolder();
        imp = new RecordingImp;
        app = std::make_unique<TestApplication>(imp);
        ASSERT_TRUE(StartAndWait(*app));
    }
    void TearDown() override
    {
        // The application goes first, so that it cannot write to the folder after the wipe.
        app.reset();
        WipeDataFolder();
    }

    // Reads the store directly and not through the player, so it shows what was really saved. A
    // setting that was not written reads as empty text.
    std::string Stored(const wchar_t* key)
    {
        return Narrow(app->GetConfig()->ReadValue(L"UserDetails", key));
    }
    void Store(const wchar_t* key, const char* value)
    {
        // SetValue gives its result to the caller to own; deleting it at once keeps the tests free
        // of leaks.
        delete app->GetConfig()->SetValue(L"UserDetails", key, String(value));
    }

    RecordingImp* imp = nullptr; // owned by the application
    std::unique_ptr<TestApplication> app;
    Tesk::Testing::QuietPlayerHost host; // the application's store and tabs, for the player
};

enum class Step
{
    slower,
    faster,
    lessThinking,
    moreThinking
};

struct StepCase
{
    Step step;
    const char* stored; // the setting before the step; null for none stored
    // The value after the step, expected both in the player and, as text, in the store.
    int expected;
    // What the step reports through its bool argument. In the table it is false at the end of the
    // range, and also when nothing was stored and the step began from the default.
    bool templateChanged;
};

// The starting value is brought into the range before the step and the result after it. So -5
// counts as 7 and goes to 19, 200 counts as 103 and goes to 91, and 99 + 12 = 111 ends at 103.
// Thinking time works alike: 9000 counts as 4250 and goes to 3750. With nothing stored the steps
// start from 39 and 2750.
const StepCase stepCases[] = {
    // Rate: 7 to 103 in steps of 12, starting off the grid at 39.
    {Step::faster, nullptr, 51, false},
    {Step::faster, "103", 103, false},
    {Step::faster, "99", 103, true},
    {Step::faster, "7", 19, true},
    {Step::faster, "-5", 19, true},
    {Step::faster, "91", 103, true},
    {Step::slower, "200", 91, true},
    {Step::slower, "103", 91, true},
    {Step::slower, "19", 7, true},
    {Step::slower, "10", 7, true},
    {Step::slower, "7", 7, false},
    {Step::slower, nullptr, 27, false},
    // Thinking time: 250 to 4250 in steps of 500.
    {Step::lessThinking, "250", 250, false},
    {Step::lessThinking, "750", 250, true},
    {Step::lessThinking, "9000", 3750, true},
    {Step::lessThinking, nullptr, 2250, false},
    {Step::moreThinking, "3750", 4250, true},
    {Step::moreThinking, "4250", 4250, false},
    {Step::moreThinking, "0", 750, true},
    {Step::moreThinking, nullptr, 3250, false},
};

TEST_F(PhrasePlayerSettingsTest, StepsClampStepAndSaveTheirValueAsDecimalText)
{
    for (const StepCase& c : stepCases)
    {
        const bool rateStep = c.step == Step::slower || c.step == Step::faster;
        const wchar_t* key = rateStep ? L"PercentageSpeed" : L"ThinkingTime";
        SCOPED_TRACE(std::string(rateStep ? "rate " : "thinking time ") + (c.stored ? c.stored : "(none)") +
                     " -> " + std::to_string(c.expected));
        // Both settings are emptied for each row, since the previous row saved its result. An
        // empty setting counts as missing, which is how the null rows reach the defaults.
        Store(L"PercentageSpeed", "");
        Store(L"ThinkingTime", "");
        if (c.stored != nullptr)
            Store(key, c.stored);

        PhrasePlayer player;
        player.SetHost(&host);
        // The host must be set before this, as the settings come from its store; the step then
        // starts from the value loaded here.
        player.LoadSettings();
        // Starts as the opposite of the expected answer, so a step that did not write to its
        // argument would fail the check.
        bool changed = !c.templateChanged;
        switch (c.step)
        {
        case Step::slower:
            player.SpeakSlower(changed);
            break;
        case Step::faster:
            player.SpeakFaster(changed);
            break;
        case Step::lessThinking:
            player.LessThinkingTime(changed);
            break;
        case Step::moreThinking:
            player.MoreThinkingTime(changed);
            break;
        }
        int thinking = 0;
        const int rate = player.GetRateAndThinkingTime(thinking);
        EXPECT_EQ(rateStep ? rate : thinking, c.expected);
        EXPECT_EQ(changed, c.templateChanged);
        // The store must hold the limited result and not the raw sum: for a stored 200, a slower
        // step leaves "91".
        EXPECT_EQ(Stored(key), std::to_string(c.expected));
    }
}

TEST_F(PhrasePlayerSettingsTest, MissingSettingsAreWrittenBackAndStoredOnesLoadedUnclamped)
{
    PhrasePlayer player;
    player.SetHost(&host);
    player.LoadSettings();
    // Loading from an empty store also saves: the defaults the player fell back on are now stored.
    EXPECT_EQ(Stored(L"PercentageSpeed"), "39");
    EXPECT_EQ(Stored(L"ThinkingTime"), "2750");
    // Looks at the file itself, which pins down the layout on disk: one file per key in a folder
    // per section, with the value followed by a carriage return and a line feed.
    const std::string file = Narrow(app->GetConfig()->GetRoot()) + "/UserDetails/PercentageSpeed.cfg";
    EXPECT_EQ(ReadBytes(file), "39\r\n");

    // A leading number is used and the rest ignored, so "55 fast" gives 55, and text without a
    // number gives 0. Loading applies no limits: 200 and -12 are kept as they are, and are brought
    // into range only when a step is made.
    struct
    {
        const char* stored;
        int loaded;
    } const loads[] = {{"200", 200}, {"55 fast", 55}, {"+67", 67}, {"-12", -12}, {"fast", 0}};
    for (const auto& load : loads)
    {
        SCOPED_TRACE(load.stored);
        Store(L"PercentageSpeed", load.stored);
        Store(L"ThinkingTime", load.stored);
        // A new player for each value, so that what it reports can only come from the store.
        PhrasePlayer loaded;
        loaded.SetHost(&host);
        loaded.LoadSettings();
        int thinking = 0;
        EXPECT_EQ(loaded.GetRateAndThinkingTime(thinking), load.loaded);
        EXPECT_EQ(thinking, load.loaded);
        EXPECT_EQ(Stored(L"PercentageSpeed"), load.stored) << "a stored value is not rewritten";
    }
}

TEST_F(PhrasePlayerSettingsTest, SetRateSavesItsValueUnclampedAndSetModeDisablesTheTabs)
{
    PhrasePlayer player;
    player.SetHost(&host);
    // Works without LoadSettings before it, and takes 200 although the steps stop at 103.
    player.SetRate(200);
    int thinking = 0;
    EXPECT_EQ(player.GetRateAndThinkingTime(thinking), 200);
    EXPECT_EQ(Stored(L"PercentageSpeed"), "200");
    EXPECT_EQ(Stored(L"ThinkingTime"), "") << "only the rate is saved";

    // Puts a value other than 0 there first, so that the 0 checked below must come from SetMode.
    app->DisableTab(-1);
    player.SetMode(PhrasePlayer::continuousMode);
    EXPECT_EQ(app->GetDisabledTab(), 0);
    EXPECT_EQ(player.GetMode(), PhrasePlayer::continuousMode);
}

// The settings and the tabs are the host's: the player works for a host that is not the running
// application (here there is none).
TEST(PhrasePlayerOnItsOwnHost, KeepsItsSettingsInTheHostsStoreAndDisablesTheHostsTabs)
{
    // Establishes that no application exists, so whatever the player stores or disables below can
    // reach nothing but the host.
    ASSERT_EQ(Tesk::ProxyApp::GetProxyApp(), nullptr);
    struct StoringHost : Tesk::Testing::QuietPlayerHost
    {
        StoringHost() : store(String(L"VelnoraLanguages"), String(L"Velnora"), scratch.Text()) {}
        Tesk::AppConfig* GetConfigStore() override { return &store; }
        void SetDisabledTab(int tab) override { tabs.push_back(tab); }

        // Must be declared before store: members are made in the order of declaration, and the
        // store's constructor needs this folder's path. They go in reverse, so the store is gone
        // before its folder.
        Tesk::Testing::ScratchFolder scratch{"velnora-player"};
        Tesk::AppConfig store;
        // Keeps each call in order, so the final check also fails if the tab were disabled more
        // than once.
        std::vector<int> tabs;
    } host;

    PhrasePlayer player;
    player.SetHost(&host);
    player.SetRate(200);
    EXPECT_EQ(Narrow(host.store.ReadValue(L"UserDetails", L"PercentageSpeed")), "200");

    // A second player shares nothing with the first but the host, so finding 200 proves that the
    // rate went through the store.
    PhrasePlayer next;
    next.SetHost(&host);
    next.LoadSettings();
    int thinking = 0;
    EXPECT_EQ(next.GetRateAndThinkingTime(thinking), 200);
    EXPECT_EQ(Narrow(host.store.ReadValue(L"UserDetails", L"ThinkingTime")), std::to_string(thinking))
        << "a missing setting is written back";

    player.SetMode(PhrasePlayer::continuousMode);
    EXPECT_EQ(host.tabs, std::vector<int>{0});
}

//==============================================================================
// Text preparation.

enum class Prepare
{
    speech,
    display,
    displayWithoutMarks,
    // Tests the mark removal by itself, without the treatment of notes, brackets and dashes.
    wordMarks
};

struct TextCase
{
    Prepare how;
    const char* text;
    const char* language;
    // For display and word marks this is both the returned text and what the argument has become.
    const char* expected;
};

// A mark such as "(M)" goes together with the blank before it, while "(v)" leaves that blank, so
// "run (v)" becomes "run ". A dash turns into a blank. Removal repeats until no mark is left: "la
// casa (M (M))" first becomes "la casa (M)" and then "la casa". Which marks go depends on the
// language: "(P)" is cut from English but kept in French, where it is ordinary text to the speech
// preparation.
const TextCase textCases[] = {
    // For speech: notes, brackets, dashes and word-class marks go; the blanks around them stay.
    {Prepare::speech, "go [informal] well-being {note}", "German", "go  well being "},
    {Prepare::speech, "go [informal] well-being {note}", "English", "go  well being "},
    {Prepare::speech, "el perro (M)", "Spanish", "el perro"},
    {Prepare::speech, "la mesa (F)", "English", "la mesa"},
    {Prepare::speech, "glasses (PL!)", "English", "glasses"},
    {Prepare::speech, "the cats (S) (P)", "English", "the cats"},
    {Prepare::speech, "chats (P)", "French", "chats (P)"},
    {Prepare::speech, "lunettes (PL!)", "French", "lunettes (PL!)"},
    {Prepare::speech, "run (v)", "English", "run "},
    {Prepare::speech, "a book (n)", "English", "a book "},
    {Prepare::speech, "la casa (M (M))", "Spanish", "la casa"}, // a cut that makes a new mark
    {Prepare::speech, "", "Spanish", ""},
    // An opening mark without its closing one takes the rest of the text.
    {Prepare::speech, "say [this and more", "English", "say "},
    {Prepare::speech, "hola {nota", "Spanish", "hola "},
    {Prepare::speech, "[a] b [c", "English", " b "},
    {Prepare::speech, "{a} b] {c", "English", " b] "},
    {Prepare::speech, "x ] y } z", "English", "x ] y } z"},
    // For display: brackets, "(n)" and "(v)" stay; the word marks only when asked to go.
    {Prepare::display, "glasses (PL!)", "French", "glasses"},
    {Prepare::display, "der Hund (M)", "German", "der Hund (M)"},
    {Prepare::displayWithoutMarks, "der Hund (M)", "German", "der Hund"},
    {Prepare::display, "cats (S)", "English", "cats (S)"},
    {Prepare::displayWithoutMarks, "cats (S)", "English", "cats"},
    {Prepare::displayWithoutMarks, "chats (S)", "French", "chats (S)"},
    {Prepare::display, "go [informal] (n) well-being {note} (v)", "English",
     "go [informal] (n) well being  (v)"},
    {Prepare::display, "s\xc3\xa1le y s\xc3\xa1le", "Spanish", "sale y s\xc3\xa1le"},
    {Prepare::display, "s\xc3\xa1le", "French", "s\xc3\xa1le"},
    {Prepare::display, "hola {nota", "Spanish", "hola "},
    {Prepare::display, "[open", "English", "[open"},
    {Prepare::display, "", "Spanish", ""},
    {Prepare::displayWithoutMarks, "", "English", ""},
    // The word marks alone.
    {Prepare::wordMarks, "cats (S) (PL!) (F)", "English", "cats"},
    {Prepare::wordMarks, "cats (S) (PL!) (F)", "German", "cats (S) (PL!)"},
    {Prepare::wordMarks, "", "English", ""},
};

TEST(PhrasePlayerTextTest, TextsArePreparedForSpeechAndDisplay)
{
    for (const TextCase& c : textCases)
    {
        SCOPED_TRACE(std::string(c.text) + " / " + c.language);
        const String language(c.language);
        // A fresh, changeable copy for each row, because the display and word mark functions edit
        // the text they are given.
        String text(c.text);
        String result;
        switch (c.how)
        {
        case Prepare::speech:
            result = PhrasePlayer::PrepareTextForSpeech(text, language);
            EXPECT_EQ(Narrow(text), c.text) << "the argument is left alone";
            break;
        case Prepare::display:
        case Prepare::displayWithoutMarks:
            // The two display cases differ in the last argument alone: with true the word marks go
            // too, so "der Hund (M)" becomes "der Hund".
            result =
                PhrasePlayer::PrepareTextForDisplay(text, language, c.how == Prepare::displayWithoutMarks);
            EXPECT_EQ(Narrow(text), c.expected) << "changed in place";
            break;
        case Prepare::wordMarks:
            result = PhrasePlayer::RemoveWordMarks(text, language);
            EXPECT_EQ(Narrow(text), c.expected) << "changed in place";
            break;
        }
        EXPECT_EQ(Narrow(result), c.expected);
    }
}

} // namespace

} // namespace PhrasePlayerTestCases
