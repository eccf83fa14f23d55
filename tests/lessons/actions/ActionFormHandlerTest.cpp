/*
 * Feeds form fields to a real ActionFormHandler and checks what each Decision does to the player,
 * the course position, the stored settings and the calls made on its host. The player and course
 * controller are real, while the rest of the host only writes its calls to a log. That log is the
 * fixture's own events list, which also receives entries the host never writes, such as "tab:0"
 * and "page:course.htm", so one joined string proves the order across both. A test arranges a
 * player state, which empties the list, then presses a button and compares. Flags on the player
 * are not logged, so the host samples them inside certain calls.
 */
#include "lessons/actions/ActionFormHandler.h"

#include "core/config/AppConfig.h"
#include "core/text/Translate.h"
#include "lessons/course/CourseManager.h"
#include "speech/player/PhrasePlayer.h"
#include "speech/tts/TTS.h"
#include "tests/lessons/course/FakeCourseHost.h"
#include "tests/lessons/support/HandlerTestSupport.h"
#include "tests/shell/forms/FormTestSupport.h"
#include "tests/shell/support/OnTestApplication.h"
#include "tests/support/ErrorText.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ActionFormHandlerTestCases
{

using Tesk::String;

namespace
{

using HandlerTest::Events;
using HandlerTest::fixedNow;
using HandlerTest::Join;

/** The player's mode and the flags that are set, as "2 active advance". */
std::string Summary(const PhrasePlayer& player)
{
    // The state is fetched once, so the mode and every flag in the text belong to the same moment.
    // Flags follow in a fixed order whatever order they were set in: "2 active advance repeat" is
    // mode 2 with three flags, and a bare "0" is mode 0 with none.
    const PhrasePlayer::PlayerState state = player.GetState();
    std::string text = std::to_string(state.mode);
    if (state.active)
        text += " active";
    if (state.advance)
        text += " advance";
    if (state.stopRequested)
        text += " stop";
    if (state.helpRequested)
        text += " help";
    if (state.repeatRequested)
        text += " repeat";
    return text;
}

/** The application as the handler sees it: a real player and course controller (on the course
    tests' stand-in), every other call logged. */
class FakeActionHost : public ActionHost, public Tesk::Testing::OnTestApplication
{
public:
    // Keeps a reference to the caller's list, so the list must outlive the host, and a replacement
    // host goes on writing to the same list until someone clears it.
    explicit FakeActionHost(Events& eventLog) : events(eventLog) {}

    PhrasePlayer& GetPlayer() override { return courseHost.player; }
    void PlayNextPhrase() override { Log("PlayNextPhrase"); }
    CourseManager& GetCourseManager() override { return course; }
    void SetSpeakingOrder(int order) override { Log("SetSpeakingOrder(" + std::to_string(order) + ")"); }
    void RestoreSpeakingOrder() override { Log("RestoreSpeakingOrder"); }
    void ShowHomePage() override { Log("ShowHomePage"); }
    // Samples the player during the call because the press goes on changing it: in course practice
    // the page sees "2", while the state after the press is "2 active".
    void ShowPlayPage() override
    {
        // What the play page is built from: the player as the course practice left it so far.
        playPageState = Summary(GetPlayer()) + (GetPlayer().IsLearningTurn() ? " learning" : " native") +
                        " end=" + std::to_string(GetPlayer().GetCourseEndTime());
        Log("ShowPlayPage");
    }
    void ShowHintPopup() override { Log("ShowHintPopup"); }
    void ShowCustomisePage() override { Log("ShowCustomisePage"); }
    String GetNativeLanguage() override { return native; }
    void ShowHelp(int step, int mode) override
    {
        Log("ShowHelp(" + std::to_string(step) + "," + std::to_string(mode) + ")");
    }
    void ShowHelpFromStart(int step, int mode) override
    {
        Log("ShowHelpFromStart(" + std::to_string(step) + "," + std::to_string(mode) + ")");
    }
    void ShowFaqIndex() override { Log("ShowFaqIndex"); }
    void ShowFaqPage(int step) override { Log("ShowFaqPage(" + std::to_string(step) + ")"); }
    void RecordUsage(const String& kind, const String& value) override
    {
        // Samples the stop flag before logging, which lets a test tell whether the metric was
        // recorded before or after the stop was requested. Clearing events does not empty this
        // list; only a new host does.
        stopAtRecord.push_back(GetPlayer().GetState().stopRequested);
        Log("RecordUsage(" + kind.ToStdString() + "," + value.ToStdString() + ")");
    }

    // Must stay declared before course, whose constructor takes it: members are built in
    // declaration order and destroyed in reverse.
    CourseTest::FakeCourseHost courseHost;
    CourseManager course{courseHost};
    // Ends up in the name of the wait page, as in "coursewait_English.htm". A test may change it
    // at any time before the press, as the host hands out the current value on each call.
    String native{L"English"};
    std::string playPageState;
    std::vector<bool> stopAtRecord;

private:
    void Log(const std::string& call) { events.push_back(call); }

    Events& events;
};

// Every topic gets the same learning-side text, so a topic can be recognised only by its native
// title. Their order matters too: the tests expect "Greetings" to be selected as 1 and "Ordering"
// as 2.
Tesk::CatalogueModule MakeModule(int number, const char* title, std::initializer_list<const char*> topics)
{
    Tesk::CatalogueModule module;
    module.number = number;
    module.nativeTitle = title;
    for (const char* topic : topics)
        module.AddTopic(String(L"(learning side)"), String(topic));
    return module;
}

/** Grade 1, level 1: module 1001 "At the Cafe" with the topics "Greetings" and "Ordering". */
Tesk::SafeItem<Tesk::CatalogueCombo> MakeCatalogue()
{
    // Built from the inside out: each level or grade is filled before it is added to its parent.
    // The key of each entry repeats the number stored in the item, 1001 for the module and 1 for
    // the level and the grade.
    auto* combo = new Tesk::CatalogueCombo(String(L"Spanish"), String(L"English"));
    Tesk::CatalogueLevel level;
    level.number = 1;
    level.nativeTitle = "First Steps";
    level.modules.Add(1001, MakeModule(1001, "At the Cafe", {"Greetings", "Ordering"}));
    Tesk::CatalogueGrade grade(1);
    grade.levels.Add(1, level);
    combo->grades.Add(1, grade);
    return Tesk::SafeItem<Tesk::CatalogueCombo>(combo);
}

class ActionFormHandlerTest : public HandlerTest::HandlerFixture
{
protected:
    void SetUp() override
    {
        HandlerTest::HandlerFixture::SetUp();
        // A fatal assertion in the base SetUp only returns from that function, so without this
        // check Fresh would go on with a half-built fixture.
        if (!HasFatalFailure())
            Fresh();
    }

    /** A new host, player and handler, the course on its first lesson. */
    void Fresh()
    {
        // The handler was built on the old host, so it has to go before the next line destroys
        // that host.
        handler.reset();
        host = std::make_unique<FakeActionHost>(events);
        handler = std::make_unique<ActionFormHandler>(*host, L"action_placeholder.htm",
                                                      L"anysource_placeholder.htm");
        // The catalogue and the setting below must be in place before GoToLesson, which needs a
        // course to move in.
        host->courseHost.combos["Spanish_English"] = MakeCatalogue();
        delete host->courseHost.config.SetValue(String(L"Application"), String(L"CourseFirstLessonRequest"),
                                                String(L"no"));
        // Leaves topic 1 of the only module selected, so there is one lesson to go forward to and
        // none to go back to. Whatever this logs stays in events until Arrange clears it.
        host->course.GoToLesson(1001, 0);
    }

    void TearDown() override
    {
        // Takes things down in the reverse order of their making: handler, then host, then the
        // base fixture they were built on.
        handler.reset();
        host.reset();
        HandlerTest::HandlerFixture::TearDown();
    }

    /** Handles a query with Decision set to decision. */
    void Press(const char* decision)
    {
        // Holds the two fields of a button press: src is the second page name given to the
        // handler's constructor, and Decision is the button's label. A returned error fails the
        // test but does not end it.
        Tesk::WebFormHandler::FieldMap fields;
        fields.Add(String(L"src"), String(L"anysource_placeholder.htm"));
        fields.Add(String(L"Decision"), String(decision));
        EXPECT_EQ(nullptr, handler->Handle(fields));
    }

    /** Puts the player into a named state: "idle" (mode 0), "idle course" (mode 2, not active),
        "active" (mode 0), "active continuous" (mode 1), "active course" (mode 2), "stop" (a stop
        requested, mode 0). */
    void Arrange(const std::string& state)
    {
        // Only sets what the named state needs and resets nothing, so it relies on a player fresh
        // from Fresh for the rest.
        PhrasePlayer& player = host->GetPlayer();
        if (state == "idle course")
            player.SetMode(PhrasePlayer::timedCourseMode);
        else if (state == "active")
            player.SetActive(true);
        else if (state == "active continuous")
        {
            player.SetMode(PhrasePlayer::continuousMode);
            player.SetActive(true);
        }
        else if (state == "active course")
        {
            player.SetMode(PhrasePlayer::timedCourseMode);
            player.SetActive(true);
        }
        else if (state == "stop")
            player.RequestStop();
        else
            ASSERT_EQ("idle", state);
        // Moves the disabled tab away from 0, so that a 0 found after a press was set by that
        // press.
        app->DisableTab(-1);
        // Has to come last: it drops what Fresh and the arranging logged, leaving only the entries
        // of the coming press.
        events.clear();
    }

    void SetStored(const char* section, const char* entry, const char* value)
    {
        // The caller owns the returned error, and deleting null does nothing. The value goes to
        // the application's configuration, which Stored reads back, not through the course host's
        // config used in Fresh.
        delete app->GetConfig()->SetValue(String(section), String(entry), String(value));
    }

    std::string Stored(const char* section, const char* entry)
    {
        return app->GetConfig()->ReadValue(String(section), String(entry)).ToStdString();
    }

    // Declared before the handler so that, even without TearDown, the handler is destroyed first.
    std::unique_ptr<FakeActionHost> host;
    std::unique_ptr<ActionFormHandler> handler;
};

//==============================================================================
TEST_F(ActionFormHandlerTest, EachDecisionActsOnThePlayerStateAndRecordsItsMetric)
{
    struct Case
    {
        const char* decision;
        const char* state;
        const char* events; // {rate} and {thinking}: the values after the press
        const char* after;  // the player's mode and flags
        const char* change; // "rate-", "rate+", "thinking-", "thinking+", or "" for neither
    };
    // A button is listed again for each state that changes its outcome. Ready sets advance on an
    // active player, starts play on an idle one, and in an idle course only records its metric.
    // Repeat always records, but sets flags only in an active course. "Easier Lesson" does nothing
    // here because the first lesson is selected, and "Dance" stands for a label that no button
    // has.
    const Case cases[] = {
        {"Play Audio", "idle", "SetSpeakingOrder(2) | tab:0 | ShowPlayPage | tab:0 | PlayNextPhrase",
         "2 active", ""},
        {"Play Audio", "active", "", "0 active", ""},
        {"Play", "idle", "PlayNextPhrase", "0 active", ""},
        {"Play", "active course", "", "2 active", ""},
        {"Repeat", "active course", "RecordUsage(ButtonPress,Repeat)", "2 active advance repeat", ""},
        {"Repeat", "active", "RecordUsage(ButtonPress,Repeat)", "0 active", ""},
        {"Repeat", "active continuous", "RecordUsage(ButtonPress,Repeat)", "1 active", ""},
        {"Repeat", "idle", "RecordUsage(ButtonPress,Repeat)", "0", ""},
        {"Ready", "active", "RecordUsage(ButtonPress,Ready)", "0 active advance", ""},
        {"Ready", "active course", "RecordUsage(ButtonPress,Ready)", "2 active advance", ""},
        {"Ready", "idle", "RecordUsage(ButtonPress,Ready) | PlayNextPhrase", "0 active", ""},
        {"Ready", "stop", "RecordUsage(ButtonPress,Ready) | PlayNextPhrase", "0 active", ""},
        {"Ready", "idle course", "RecordUsage(ButtonPress,Ready)", "2", ""},
        {"Spoken Slower", "active", "RecordUsage(SpeakingSpeed,{rate})", "0 active", "rate-"},
        {"Spoken Faster", "idle", "RecordUsage(SpeakingSpeed,{rate})", "0", "rate+"},
        {"More Thinking Time", "active course", "RecordUsage(ThinkingTime,{thinking})", "2 active",
         "thinking+"},
        {"Less Thinking Time", "idle", "RecordUsage(ThinkingTime,{thinking})", "0", "thinking-"},
        {"Spoken Slower", "stop", "", "0 stop", ""},
        {"Spoken Faster", "stop", "", "0 stop", ""},
        {"More Thinking Time", "stop", "", "0 stop", ""},
        {"Less Thinking Time", "stop", "", "0 stop", ""},
        {"Quit Course", "active course", "RestoreSpeakingOrder | tab:0 | ShowHomePage", "0 active", ""},
        {"Help", "active course", "tab:0 | ShowHelp(0,2)", "0 active stop", ""},
        {"Get Help", "active", "tab:0 | ShowHelpFromStart(0,1)", "0 active stop help", ""},
        {"Get Help", "active continuous", "tab:0 | ShowHelpFromStart(0,1)", "1 active stop help", ""},
        {"Stop", "active course", "ShowHelp(0,2)", "0 active stop", ""},
        {"Stop", "active", "ShowHomePage", "0 active stop", ""},
        {"Stop", "active continuous", "ShowHomePage", "0 active stop", ""},
        {"Course Index", "idle", "page:course.htm", "0", ""},
        {"Easier Lesson", "active", "", "0 active", ""},
        {"Next Lesson", "active",
         "RecordUsage(LessonChange,) | local:coursewait_English.htm | tab:0 | page:course.htm | tab:3",
         "0 active stop", ""},
        {"Previous Page", "idle", "ShowHelp(-1,1)", "0", ""},
        {"Next Page", "idle", "ShowHelp(1,1)", "0", ""},
        {"Previous App Help", "idle", "ShowHelp(-1,0)", "0", ""},
        {"Next App Help", "idle", "ShowHelp(1,0)", "0", ""},
        {"FAQs", "idle", "ShowFaqIndex", "0", ""},
        {"Previous FAQ", "idle", "ShowFaqPage(-1)", "0", ""},
        {"Next FAQ", "idle", "ShowFaqPage(1)", "0", ""},
        {"Home", "active", "ShowHintPopup | ShowHomePage", "0 active", ""},
        {"More", "idle", "ShowHintPopup | ShowCustomisePage", "0", ""},
        {"Cancel", "idle", "ShowCustomisePage", "0", ""},
        {"Dance", "active course", "", "2 active", ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.decision) + " while " + c.state);
        // Each case needs its own player and course, since flags, mode and the selected lesson
        // would otherwise carry over from the case before.
        Fresh();
        Arrange(c.state);
        int thinkingBefore = 0;
        // The rate is the return value and the thinking time comes back through the argument, so
        // one call reads both.
        const int rateBefore = host->GetPlayer().GetRateAndThinkingTime(thinkingBefore);

        Press(c.decision);

        int thinking = 0;
        const int rate = host->GetPlayer().GetRateAndThinkingTime(thinking);
        std::string expected = c.events;
        // The table cannot know the actual numbers, so the tokens take the values read after the
        // press. A metric that recorded the old rate would therefore fail.
        for (const auto& [token, value] : {std::make_pair(std::string("{rate}"), rate),
                                           std::make_pair(std::string("{thinking}"), thinking)})
        {
            // Replacing the first match is enough, as no expected string holds a token twice.
            const size_t at = expected.find(token);
            if (at != std::string::npos)
                expected.replace(at, token.size(), std::to_string(value));
        }
        EXPECT_EQ(expected, Join(events));
        EXPECT_EQ(c.after, Summary(host->GetPlayer()));
        const std::string change = c.change;
        // The difference of the two comparisons is the sign of the change: a fall from 5 to 4
        // gives 0 - 1 = -1, a rise gives 1 and no change 0. The direction is checked, not the size
        // of the step.
        EXPECT_EQ(change == "rate-"   ? -1
                  : change == "rate+" ? 1
                                      : 0,
                  (rate > rateBefore) - (rate < rateBefore));
        // Checked in every case as well, so a speed button that also moved the thinking time would
        // fail, and the reverse.
        EXPECT_EQ(change == "thinking-"   ? -1
                  : change == "thinking+" ? 1
                                          : 0,
                  (thinking > thinkingBefore) - (thinking < thinkingBefore));
    }
}

TEST_F(ActionFormHandlerTest, AtTheTopSpeedTheRateStaysAndThePageIsRebuiltOnlyWhenItsTemplateChanges)
{
    Arrange("active");
    const int top = Tesk::TTS::GetMaximumRate();
    const std::string metric = "RecordUsage(SpeakingSpeed," + std::to_string(top) + ")";
    std::vector<std::string> pressesAtTop;
    // Collects the log of the first two presses that end at the top rate: the one that reaches it
    // and one that has nothing left to raise. The limit of 100 makes a rate that never gets there
    // fail the final comparison instead of looping forever.
    for (int press = 0; press < 100 && pressesAtTop.size() < 2; ++press)
    {
        // Keeps each joined log to a single press.
        events.clear();
        Press("Spoken Faster");
        int thinking = 0;
        if (host->GetPlayer().GetRateAndThinkingTime(thinking) == top)
            pressesAtTop.push_back(Join(events));
        else
            EXPECT_EQ(std::string::npos, Join(events).find("page:")) << Join(events);
    }
    // Reaching the top changes the template (no "Spoken Faster" button); pressing on changes nothing.
    EXPECT_EQ((std::vector<std::string>{metric + " | page:tmp.htm", metric}), pressesAtTop);
}

TEST_F(ActionFormHandlerTest, CoursePracticeSetsTheOrderTurnEndAndModeBeforeThePlayPage)
{
    Arrange("idle");
    // Starts from the native side, so the "learning" seen by the play page can only come from the
    // press.
    host->GetPlayer().SetLearningTurn(false);
    SetStored("UserDetails", "Course Minutes", "30");

    Press("Play Audio");

    // Thirty minutes are 30 * 60000 = 1800000 ms, which added to a clock at 1000 gives the end of
    // 1801000. The text has no "active" yet, since the page is shown before the player is started.
    EXPECT_EQ("SetSpeakingOrder(2) | tab:0 | ShowPlayPage | tab:0 | PlayNextPhrase", Join(events));
    // The page is built in the timed mode, the learning language first, before play starts.
    EXPECT_EQ("2 learning end=1801000", host->playPageState);
    EXPECT_EQ("2 active", Summary(host->GetPlayer()));
    EXPECT_EQ(0, app->GetDisabledTab());

    // A course already running keeps its end when play starts again.
    host->GetPlayer().SetActive(false);
    // A newly computed end would be 500000 + 1800000 = 2300000, so finding 1801000 again shows
    // that the old one was kept.
    fixedNow = 500000;
    Press("Play Audio");
    EXPECT_EQ(1801000u, host->GetPlayer().GetCourseEndTime());
}

TEST_F(ActionFormHandlerTest, CourseMinutesOutsideOneToADayCountAsFifteen)
{
    struct Case
    {
        const char* stored;
        std::uint32_t now;
        std::uint32_t end;
    };
    // The accepted bounds are 1 and 1440 minutes, and blanks around the number are ignored.
    // Anything else gives 1000 + 15 * 60000 = 901000. In the wrap cases 0xFFFFFFF0 lies 16 below
    // the wrap, so adding 900000 leaves 899984, while 0u - 900000u lands exactly on 0 and becomes
    // 1.
    const Case cases[] = {
        {"1", 1000, 61000},
        {"1440", 1000, 1000 + 1440u * 60000},
        {" 45 ", 1000, 1000 + 45u * 60000},
        {"0", 1000, 901000},
        {"1441", 1000, 901000},
        {"-5", 1000, 901000},
        {"12.5", 1000, 901000},
        {"abc", 1000, 901000},
        {"999999999999", 1000, 901000},
        {"", 1000, 901000},
        // Near the counter's wrap the end wraps with it, and an end on 0 (no end) moves on by 1.
        {"15", 0xFFFFFFF0u, 900000u - 16},
        {"15", 0u - 900000u, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string("\"") + c.stored + "\" at " + std::to_string(c.now));
        // The host is shared by all cases, and the press before left the player active, a state in
        // which "Play Audio" does nothing.
        host->GetPlayer().SetActive(false);
        // 0 means no end is set. Otherwise the end from the previous case would be kept and the
        // new minutes never read.
        host->GetPlayer().SetCourseEndTime(0);
        SetStored("UserDetails", "Course Minutes", c.stored);
        fixedNow = c.now;
        Press("Play Audio");
        EXPECT_EQ(c.end, host->GetPlayer().GetCourseEndTime());
    }
}

TEST_F(ActionFormHandlerTest, ALessonChangeRecordsStopsWaitsMovesAndShowsTheNewLesson)
{
    Arrange("active course");

    Press("Next Lesson");

    EXPECT_EQ("RecordUsage(LessonChange,) | local:coursewait_English.htm | tab:0 | page:course.htm | tab:3",
              Join(events));
    EXPECT_EQ(std::vector<bool>{false}, host->stopAtRecord); // recorded before the stop
    EXPECT_EQ(2, host->course.GetSelectedTopic());
    // Reads the page that was displayed last: the title "Ordering" proves it was built after the
    // move to topic 2, not before.
    const std::string shown = Tesk::Testing::ReadBytes(imp->LastDisplayed());
    EXPECT_NE(std::string::npos, shown.find("<span>Ordering</span>")) << shown;

    // The last lesson of the course has no next one, the first none before it.
    events.clear();
    // At the end of the course the press leaves no trace at all, not even the LessonChange metric.
    Press("Next Lesson");
    EXPECT_EQ("", Join(events));
    EXPECT_EQ(2, host->course.GetSelectedTopic());
    // Goes back directly, not through a button, and the clear below drops whatever that logs.
    host->course.GoToLesson(1001, 0);
    events.clear();
    Press("Easier Lesson");
    EXPECT_EQ("", Join(events));
    EXPECT_EQ(1, host->course.GetSelectedTopic());
}

TEST_F(ActionFormHandlerTest, ANativeLanguageThatIsNoCourseLanguageNamesNoWaitPage)
{
    Arrange("idle");
    // Put into the page name as it is, this would give "coursewait_../English.htm", which points
    // to another folder.
    host->native = L"../English";

    Press("Next Lesson");

    // Only the "local:" entry is missing compared with a normal change: the metric, the move and
    // the new page still follow.
    EXPECT_EQ("RecordUsage(LessonChange,) | tab:0 | page:course.htm | tab:3", Join(events));
    // The rejected name is written to the log, so the skipped wait page can be traced.
    EXPECT_NE(std::string::npos, FormTest::ReadLog().find("../English"));
}

TEST_F(ActionFormHandlerTest, LeaveHelpGoesHomeOnceAfterInstallingAndToTheMorePageAfter)
{
    SetStored("Application", "JustInstalled", ""); // as after installing: read as "yes"
    Arrange("idle");
    Press("Leave Help");
    EXPECT_EQ("ShowHomePage", Join(events));
    // The first press stores "no", and that is what sends the second press to the other page.
    EXPECT_EQ("no", Stored("Application", "JustInstalled"));

    events.clear();
    Press("Leave Help");
    EXPECT_EQ("ShowCustomisePage", Join(events));

    struct Case
    {
        const char* stored;
        const char* events;
        const char* after;
    };
    // The comparison is exact: "Yes" with a capital is not "yes", so it leads to the customise
    // page and is not rewritten.
    const Case cases[] = {
        {"yes", "ShowHomePage", "no"},
        {"no", "ShowCustomisePage", "no"},
        {"Yes", "ShowCustomisePage", "Yes"}, // neither option: left as it is
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.stored);
        SetStored("Application", "JustInstalled", c.stored);
        events.clear();
        Press("Leave Help");
        EXPECT_EQ(c.events, Join(events));
        EXPECT_EQ(c.after, Stored("Application", "JustInstalled"));
    }
}

TEST_F(ActionFormHandlerTest, TheDecisionIsComparedWithTheTranslatedLabels)
{
    Tesk::Map<String, String> german;
    // One entry is enough, as the test presses only this button, once by each of its labels.
    german.Add(String(L"Stop"), String(L"Anhalten"));
    Tesk::UseTranslations(&german);
    Arrange("active");

    Press("Stop"); // the English label is no button of a German page
    EXPECT_EQ("", Join(events));
    Press("Anhalten");
    EXPECT_EQ("ShowHomePage", Join(events));
    EXPECT_EQ("0 active stop", Summary(host->GetPlayer()));
}

TEST_F(ActionFormHandlerTest, AQueryWithoutDecisionThrowsTheKeyedMapErrorAndDoesNothing)
{
    Arrange("active course");
    // Built by hand because Press always adds a Decision.
    Tesk::WebFormHandler::FieldMap fields;
    fields.Add(String(L"src"), String(L"anysource_placeholder.htm"));
    // The delete matters only if Handle returns instead of throwing; it then frees the result, and
    // the missing error text fails the comparison.
    EXPECT_EQ("Unable to find keyed item in map",
              Tesk::Testing::ThrownErrorText([&] { delete handler->Handle(fields); }));
    // The lookup of Decision has to fail before anything is acted on, so both the log and the
    // running course stay as they were.
    EXPECT_EQ("", Join(events));
    EXPECT_EQ("2 active", Summary(host->GetPlayer()));
}

} // namespace

} // namespace ActionFormHandlerTestCases
