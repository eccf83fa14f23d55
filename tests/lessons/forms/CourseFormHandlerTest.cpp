/*
 * Checks how CourseFormHandler answers the fields of the course form, using a real course
 * controller and phrase player while fakes log what is asked of the application. The entries share
 * one event list, so a test can compare the order of pages, tabs and calls as one string. The main
 * fixture usually goes through Fresh, Arrange and Press: a new host and handler, then the player's
 * state and an emptied list, then the query. Stored settings are read back from the configuration.
 * The second fixture runs a real explanation on a thread pool and must wait for each pause before
 * pressing again.
 */
#include "lessons/forms/CourseFormHandler.h"

#include "core/config/AppConfig.h"
#include "core/text/Translate.h"
#include "core/threads/Event.h"
#include "lessons/animation/AnimationSequence.h"
#include "lessons/course/CourseManager.h"
#include "speech/player/PhrasePlayer.h"
#include "tests/lessons/animation/AnimationTestSupport.h"
#include "tests/lessons/course/FakeCourseHost.h"
#include "tests/lessons/support/HandlerTestSupport.h"
#include "tests/shell/forms/FormTestSupport.h"
#include "tests/shell/support/OnTestApplication.h"
#include "tests/support/ErrorText.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace CourseFormHandlerTestCases
{

using Tesk::String;

namespace
{

using HandlerTest::Events;
using HandlerTest::fixedNow;
using HandlerTest::Join;

/** The course controller's stand-in, logging what the controller asks of the application. */
class LoggingCourseHost : public CourseTest::FakeCourseHost
{
public:
    // Keeps only a reference, so the list must outlive this host. The "course:" prefix of the
    // entries tells calls made by the controller from those the handler makes itself, as both can
    // ask for the home page.
    explicit LoggingCourseHost(Events& eventLog) : events(eventLog) {}

    void ShowHomePage() override { events.push_back("course:ShowHomePage"); }
    void ShowHelp(int step, int mode) override
    {
        events.push_back("course:ShowHelp(" + std::to_string(step) + "," + std::to_string(mode) + ")");
    }
    // Its entry is the last one a successful Start leaves in the event list.
    String MakeLessonHelpHtml() override
    {
        events.push_back("course:LessonHelp");
        return String(L"<p>lesson</p>");
    }

private:
    Events& events;
};

/** The application as the handler sees it: a real player and course controller (on the course
    tests' stand-in), every other call logged. */
class FakeFormHost : public CourseFormHost, public Tesk::Testing::OnTestApplication
{
public:
    // This host and its course host get the same list, so their entries keep the order in which
    // the calls were made.
    explicit FakeFormHost(Events& eventLog) : courseHost(eventLog), events(eventLog) {}

    CourseManager& GetCourseManager() override { return course; }
    PhrasePlayer& GetPlayer() override { return courseHost.player; }
    void PlayNextPhrase() override { Log("PlayNextPhrase"); }
    Tesk::AppConfig* GetCourseConfig() override { return &courseHost.config; }
    void ShowHomePage() override { Log("ShowHomePage"); }
    void ShowPlayPage() override
    {
        // The player's state is noted at the moment the page is shown, which proves that mode,
        // turn and end time were set before that and not after. For 15 minutes from time 1000 the
        // text is "2 learning end=901000".
        const PhrasePlayer& player = courseHost.player;
        playPageState = std::to_string(player.GetMode()) +
                        (player.IsLearningTurn() ? " learning" : " native") +
                        " end=" + std::to_string(player.GetCourseEndTime());
        Log("ShowPlayPage");
    }
    void DisableAllTabs() override { Log("DisableAllTabs"); }
    void SetSpeakingOrder(int order) override { Log("SetSpeakingOrder(" + std::to_string(order) + ")"); }
    bool IsModuleVersionSupported(int module) override
    {
        // The number is logged so that a test can see which module was selected when Start asked.
        Log("IsModuleVersionSupported(" + std::to_string(module) + ")");
        return supported;
    }
    int ShowMessage(const String& text) override
    {
        // Answers at once, so a message never holds up a test.
        Log("ShowMessage(" + text.ToStdString() + ")");
        return 1;
    }
    // Becomes part of the text shown for an unsupported module.
    String GetProductWebSite() override { return String(L"www.velnora.example"); }
    String GetNativeLanguage() override { return native; }
    void RecordUsage(const String& kind, const String& value) override
    {
        Log("RecordUsage(" + kind.ToStdString() + "," + value.ToStdString() + ")");
    }

    // Declared before course, which is built from it, and so destroyed after it.
    LoggingCourseHost courseHost;
    CourseManager course{courseHost};
    bool supported = true;
    String native{L"English"};
    // Empty until ShowPlayPage has run.
    std::string playPageState;

private:
    void Log(const std::string& call) { events.push_back(call); }

    Events& events;
};

// The modules made with this get two topics each, so 0 and 1 are the topic indexes a Goto link can
// use and 2 is the first one it ignores.
Tesk::CatalogueModule MakeModule(int number, std::initializer_list<const char*> topics)
{
    Tesk::CatalogueModule module;
    module.number = number;
    module.nativeTitle = "A module";
    for (const char* topic : topics)
        module.AddTopic(String(L"(learning side)"), String(topic));
    return module;
}

/** Grade 1, level 1: 1001 (two topics: the fake modules have two) and 1002 (two); grade 2,
    level 1: 21005 (two). The course's first lesson is 1001 topic 1, its last 21005 topic 2. */
Tesk::SafeItem<Tesk::CatalogueCombo> MakeCatalogue()
{
    // Filled from the inside out: modules into a level, levels into a grade, grades into the
    // combo.
    auto* combo = new Tesk::CatalogueCombo(String(L"Spanish"), String(L"English"));
    Tesk::CatalogueLevel level = CourseTest::MakeLevel(1, {});
    level.modules.Add(1001, MakeModule(1001, {"Greetings", "Ordering"}));
    level.modules.Add(1002, MakeModule(1002, {"Tickets", "Platforms"}));
    Tesk::CatalogueGrade grade(1);
    grade.levels.Add(1, level);
    Tesk::CatalogueLevel second = CourseTest::MakeLevel(1, {});
    second.modules.Add(21005, MakeModule(21005, {"Headlines", "Weather"}));
    Tesk::CatalogueGrade next(2);
    next.levels.Add(1, second);
    combo->grades.Add(1, grade);
    combo->grades.Add(2, next);
    return Tesk::SafeItem<Tesk::CatalogueCombo>(combo);
}

using Fields = std::vector<std::pair<const char*, const char*>>;

// Drives the handler with one query at a time. The tests read the outcome from the event list, the
// player, the selected lesson and the stored settings, so each of these has to be in a known state
// before a press.
class CourseFormHandlerTest : public HandlerTest::HandlerFixture
{
protected:
    void SetUp() override
    {
        HandlerTest::HandlerFixture::SetUp();
        // A failed ASSERT in the base set-up only leaves that function, so without this check the
        // rest would go on with a half-built fixture.
        if (HasFatalFailure())
            return;
        // The settings form shown before each press, which the please-wait form shows again.
        Tesk::Testing::WriteBytes(
            FormTest::InPages("form.htm"),
            "<form>\n<button type=\"submit\" name=\"Decision\" value=\"Start\">Start</button>\n"
            "</form>\n");
        Tesk::WebFormHandler::SetCurrentPage(String(FormTest::InPages("form.htm").c_str()));
        Fresh(true);
    }

    /** A new host, player and handler; with atFirstLesson the course on its first lesson, loaded. */
    void Fresh(bool atFirstLesson)
    {
        // The old handler refers to the old host, so it has to go before the host is replaced.
        handler.reset();
        host = std::make_unique<FakeFormHost>(events);
        handler = std::make_unique<CourseFormHandler>(*host, L"coursehandler_placeholder.htm", L"course.htm");
        host->courseHost.combos["Spanish_English"] = MakeCatalogue();
        // The result of SetValue is the caller's to delete, here and in SetUser. Writing "no"
        // gives each test a known start; the Goto test changes it to "yes" for the links that are
        // ignored.
        delete host->courseHost.config.SetValue(String(L"Application"), String(L"CourseFirstLessonRequest"),
                                                String(L"no"));
        // The topic index given to GoToLesson counts from 0, while GetSelectedTopic counts from 1,
        // so after this call it reports topic 1.
        if (atFirstLesson)
            host->course.GoToLesson(1001, 0);
    }

    void TearDown() override
    {
        // The same order as in Fresh, and both before the base fixture takes its own parts down.
        handler.reset();
        host.reset();
        HandlerTest::HandlerFixture::TearDown();
    }

    static Tesk::WebFormHandler::FieldMap MakeFields(const Fields& fields)
    {
        Tesk::WebFormHandler::FieldMap map;
        // Put into every query made here, so the field lists in the tests leave it out.
        map.Add(String(L"src"), String(L"course.htm"));
        for (const auto& [name, value] : fields)
            map.Add(String(name), String(value));
        return map;
    }

    /** Handles a query with these fields (and "src"). */
    void Press(const Fields& fields) { EXPECT_EQ(nullptr, handler->Handle(MakeFields(fields))); }

    /** Validate's messages for these fields, as "field: message" lines. */
    std::string Refusals(const Fields& fields)
    {
        Tesk::WebFormHandler::FieldMap messages;
        handler->Validate(MakeFields(fields), messages);
        std::string text;
        // The messages come in the order of the map's keys and not in the order in which the
        // fields were sent: AlarmTime, then Minutes, then Reminder.
        for (std::uint64_t i = 0; i < messages.GetCount(); ++i)
            text += (text.empty() ? "" : "; ") + messages.GetKey(i).ToStdString() + ": " +
                    messages.GetValue(i).ToStdString();
        return text;
    }

    /** "idle" (mode 0), "course" (on the lesson pages of a lesson chosen in the index: the timed
        course's mode, nothing playing), or "busy": a phrase is being played in the timed course. */
    void Arrange(const std::string& state)
    {
        // Arrange never brings a player back to rest. "idle" only checks the word and changes
        // nothing, so it relies on a player that is still new; a call with "idle" after "busy"
        // would leave the player busy.
        PhrasePlayer& player = host->GetPlayer();
        if (state == "busy")
        {
            // Busy needs both calls: the mode alone is the "course" state, in which the player
            // still counts as idle.
            player.SetMode(PhrasePlayer::timedCourseMode);
            player.SetActive(true);
        }
        else if (state == "course")
            player.SetMode(PhrasePlayer::timedCourseMode);
        else
            ASSERT_EQ("idle", state);
        app->DisableTab(-1);
        // Comes last, so that entries left by the set-up and by the tab call above do not show up
        // in a test's comparison.
        events.clear();
    }

    std::string User(const char* key)
    {
        // Looks for the file first, so a setting that was never stored reads "(none)" and can be
        // told from one stored as empty text.
        const std::string path =
            host->courseHost.config.GetRoot().ToStdString() + "/UserDetails/" + std::string(key) + ".cfg";
        if (!std::filesystem::exists(path))
            return "(none)";
        return host->courseHost.config.ReadValue(String(L"UserDetails"), String(key)).ToStdString();
    }

    // Stores a setting as if an earlier form had sent it.
    void SetUser(const char* key, const char* value)
    {
        delete host->courseHost.config.SetValue(String(L"UserDetails"), String(key), String(value));
    }

    // Declared before the handler, which refers to it, so it would also be destroyed after it.
    std::unique_ptr<FakeFormHost> host;
    std::unique_ptr<CourseFormHandler> handler;
};

//==============================================================================
TEST_F(CourseFormHandlerTest, EachDecisionReachesTheControllerOrAPageAndOnlyTheLessonControlsActWhileBusy)
{
    // Of the decisions tried with a busy player, only Continue and Quit leave an event. Skip, Back
    // and Get Answer leave none because no explanation has been started here to take their signal;
    // CourseFormSignalsTest tries them with one running.
    const std::string firstLesson = "page:course.htm | tab:3";
    const std::string wait = "page:tmp.htm";
    struct Case
    {
        const char* decision;
        const char* state;
        std::string events;
        // 2 is timedCourseMode and 0 is singlePhraseMode. In a busy row "2 active" means the
        // player was left as it was; in the idle Practise row it means that the practice has
        // begun.
        const char* after; // the player's mode, and "active" when it is
        int topic;         // the lesson afterwards (module 1001 unless Goto)
    };
    // "Dance" stands for an unknown decision, which shows the wait form and then the lesson page
    // again. Next logs the metric and the wait page before the new lesson appears. Practise sets
    // the speaking order before the play page and asks for the first phrase last. Previous does
    // nothing, as the course is on its first lesson.
    const Case cases[] = {
        // No lesson help has kept a lesson page base here: the course help instead.
        {"Continue", "idle", "course:ShowHelp(0,2)", "0", 1},
        {"Continue", "busy", "course:ShowHelp(0,2)", "2 active", 1},
        {"Skip", "busy", "", "2 active", 1},
        {"Back", "busy", "", "2 active", 1},
        {"Get Answer", "busy", "", "2 active", 1},
        {"Next Sentence", "idle", "", "0", 1},
        {"Quit", "busy", "tab:0 | course:ShowHomePage", "0 active", 1},
        {"Quit", "idle", "tab:0 | course:ShowHomePage", "0", 1},
        {"Start", "idle", "IsModuleVersionSupported(1001) | DisableAllTabs | course:LessonHelp", "0", 1},
        {"Start", "busy", "", "2 active", 1},
        {"Course Index", "idle", wait + " | page:course.htm", "0", 1},
        {"Index", "idle", wait + " | page:course.htm", "0", 1},
        {"Course Index", "busy", "", "2 active", 1},
        {"Later", "idle", "tab:0 | ShowHomePage", "0", 1},
        {"Quit Course", "idle", "tab:0 | ShowHomePage", "0", 1},
        {"Later", "busy", "", "2 active", 1},
        // Leaving the course ends its mode, or the window could not be closed from the home page.
        {"Later", "course", "tab:0 | ShowHomePage", "0", 1},
        {"Quit Course", "course", "tab:0 | ShowHomePage", "0", 1},
        {"Previous", "idle", "", "0", 1},
        {"Next", "idle",
         "RecordUsage(LessonChange,) | local:newcoursewait_English.htm | tab:0 | " + firstLesson, "0", 2},
        {"Next", "busy", "", "2 active", 1},
        {"Practise", "idle", "SetSpeakingOrder(2) | tab:0 | ShowPlayPage | tab:0 | PlayNextPhrase",
         "2 active", 1},
        {"Practise", "busy", "", "2 active", 1},
        {"Dance", "idle", wait + " | " + firstLesson, "0", 1},
        {"Dance", "busy", "", "2 active", 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.decision) + " while " + c.state);
        // Decisions move the lesson and change the player, so each row needs a host of its own.
        Fresh(true);
        Arrange(c.state);
        Press({{"Decision", c.decision}});
        EXPECT_EQ(c.events, Join(events));
        const PhrasePlayer& player = host->GetPlayer();
        EXPECT_EQ(c.after, std::to_string(player.GetMode()) + (player.IsIdle() ? "" : " active"));
        EXPECT_EQ(1001, host->course.GetSelectedModule());
        EXPECT_EQ(c.topic, host->course.GetSelectedTopic());
    }
}

TEST_F(CourseFormHandlerTest, ContinueBuildsTheLessonPageOnTheKeptBaseWhateverThePlayerDoes)
{
    // With this tail set the controller has a lesson page to build on, so Continue makes an
    // animation instead of asking for the course help as in the table above.
    host->courseHost.lessonPageTail = L"<html><body>\r\n<p>lesson</p>\r\n</body></html>\r\n";
    // The order of the two states matters: there is no Fresh between them, and Arrange could not
    // bring a busy player back to idle.
    for (const char* state : {"idle", "busy"})
    {
        SCOPED_TRACE(state);
        Arrange(state);
        // Drops the animation of the round before, so the one found after the press must be new.
        host->course.ReplaceAnimation(nullptr);
        Press({{"Decision", "Continue"}});
        ASSERT_NE(nullptr, host->course.GetAnimation());
        EXPECT_GT(host->course.GetAnimation()->GetFrameCount(), 0u);
        EXPECT_EQ(std::string::npos, Join(events).find("ShowHelp")) << Join(events);
        EXPECT_EQ("(none)", User("Course Minutes"));
    }
}

TEST_F(CourseFormHandlerTest, TheSettingsAreStoredBeforeTheDecisionActsAndNotWhileBusy)
{
    struct Case
    {
        const char* what;
        const char* state;
        Fields fields;
        // This and the next two are the expected contents of the settings; "(none)" means that no
        // file was written.
        const char* minutes;
        const char* reminder;
        const char* alarmTime;
    };
    // A missing Reminder is stored as "off" when other settings are sent, but a form with none of
    // them does not write "off" either. A missing AlarmTime stays unstored, as in the index row.
    // In the last three rows settings are sent, but the busy player or the kind of decision keeps
    // them from being stored.
    const Case cases[] = {
        {"reminder ticked",
         "idle",
         {{"Decision", "Later"}, {"Minutes", "30"}, {"Reminder", "on"}, {"AlarmTime", "07:30"}},
         "30",
         "on",
         "07:30"},
        {"an unticked box sends no Reminder: off",
         "idle",
         {{"Decision", "Later"}, {"Minutes", "20"}, {"AlarmTime", "07:30"}},
         "20",
         "off",
         "07:30"},
        {"the index stores too",
         "idle",
         {{"Decision", "Course Index"}, {"Minutes", "45"}, {"Reminder", "on"}},
         "45",
         "on",
         "(none)"},
        {"a form without the settings stores nothing",
         "idle",
         {{"Decision", "Later"}},
         "(none)",
         "(none)",
         "(none)"},
        {"a busy player stores nothing",
         "busy",
         {{"Decision", "Later"}, {"Minutes", "30"}, {"Reminder", "on"}, {"AlarmTime", "07:30"}},
         "(none)",
         "(none)",
         "(none)"},
        {"a lesson control stores nothing",
         "idle",
         {{"Decision", "Skip"}, {"Minutes", "30"}},
         "(none)",
         "(none)",
         "(none)"},
        {"a Goto link stores nothing",
         "idle",
         {{"Decision", "Goto"}, {"Module", "1002"}, {"TopicIndex", "0"}, {"Minutes", "30"}},
         "(none)",
         "(none)",
         "(none)"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The new host starts without stored settings; otherwise the 30 of the first row would
        // still be found in the rows that expect "(none)".
        Fresh(true);
        Arrange(c.state);
        Press(c.fields);
        EXPECT_EQ(c.minutes, User("Course Minutes"));
        EXPECT_EQ(c.reminder, User("Course Reminder"));
        EXPECT_EQ(c.alarmTime, User("Course AlarmTime"));
    }
}

TEST_F(CourseFormHandlerTest, ValidationRefusesBadSettingsAndATickedReminderWithoutATimeExceptForTheIndex)
{
    // Two rules meet at AlarmTime. A time that is sent must be two digits, a colon and two digits,
    // from 00:00 to 23:59, so 7:30 and 07:30:00 are refused. A ticked reminder needs a time, and
    // an empty one counts as not chosen. A malformed time gives only the format message, even with
    // the reminder ticked. The index is excused from the missing time but not from a malformed
    // one.
    const std::string noTime = "AlarmTime: No time chosen for reminder";
    const std::string badMinutes = "Minutes: Choose a practice time from 1 to 240 minutes";
    const std::string badTime = "AlarmTime: Enter the reminder time as hours and minutes";
    const std::string badReminder = "Reminder: The reminder can only be ticked or left clear";
    struct Case
    {
        Fields fields;
        std::string refusals;
    };
    // Minutes are tried at both ends of the range, 1 and 240, and just outside it at 0 and 241. A
    // leading zero is accepted, so 060 passes. 4294967311 is 2^32 + 15 and would look like a valid
    // 15 if the number were cut to 32 bits.
    const Case cases[] = {
        {{{"Decision", "Start"}, {"Minutes", "15"}, {"Reminder", "on"}, {"AlarmTime", "07:30"}}, ""},
        {{{"Decision", "Start"}, {"Minutes", "15"}, {"AlarmTime", ""}}, ""},
        {{{"Decision", "Start"}, {"Minutes", "15"}, {"Reminder", "on"}, {"AlarmTime", ""}}, noTime},
        {{{"Decision", "Practise"}, {"Reminder", "on"}}, noTime},
        {{{"Decision", "Later"}, {"Reminder", "on"}}, noTime},
        {{{"Reminder", "on"}}, noTime},
        {{{"Decision", "Course Index"}, {"Minutes", "15"}, {"Reminder", "on"}, {"AlarmTime", ""}}, ""},
        {{{"Decision", "Start"}, {"Minutes", "1"}}, ""},
        {{{"Decision", "Start"}, {"Minutes", "240"}}, ""},
        {{{"Decision", "Start"}, {"Minutes", "060"}}, ""},
        {{{"Decision", "Start"}, {"Minutes", "0"}}, badMinutes},
        {{{"Decision", "Start"}, {"Minutes", "241"}}, badMinutes},
        {{{"Decision", "Start"}, {"Minutes", "-5"}}, badMinutes},
        {{{"Decision", "Start"}, {"Minutes", "12.5"}}, badMinutes},
        {{{"Decision", "Start"}, {"Minutes", ""}}, badMinutes},
        {{{"Decision", "Start"}, {"Minutes", "4294967311"}}, badMinutes},
        {{{"Decision", "Course Index"}, {"Minutes", "abc"}}, badMinutes},
        {{{"Decision", "Start"}, {"AlarmTime", "00:00"}}, ""},
        {{{"Decision", "Start"}, {"AlarmTime", "23:59"}}, ""},
        {{{"Decision", "Start"}, {"AlarmTime", "24:00"}}, badTime},
        {{{"Decision", "Start"}, {"AlarmTime", "12:60"}}, badTime},
        {{{"Decision", "Start"}, {"AlarmTime", "7:30"}}, badTime},
        {{{"Decision", "Start"}, {"AlarmTime", "07:30:00"}}, badTime},
        {{{"Decision", "Course Index"}, {"AlarmTime", "\"><script>"}}, badTime},
        {{{"Decision", "Start"}, {"Reminder", "on"}, {"AlarmTime", "noon"}}, badTime},
        {{{"Decision", "Start"}, {"Reminder", "yes"}, {"AlarmTime", "07:30"}}, badReminder},
        {{{"Decision", "Course Index"}, {"Reminder", "../x"}}, badReminder},
        {{{"Decision", "Start"}, {"Minutes", "0"}, {"Reminder", "x"}, {"AlarmTime", "99:99"}},
         badTime + "; " + badMinutes + "; " + badReminder}, // by field name
    };
    for (const Case& c : cases)
    {
        // The rows have no names, so the fields themselves tell which one failed.
        std::string trace;
        for (const auto& [name, value] : c.fields)
            trace += std::string(name) + "=" + value + " ";
        SCOPED_TRACE(trace);
        EXPECT_EQ(c.refusals, Refusals(c.fields));
    }

    // The messages are the translated ones, and the index is known by its translated label.
    Tesk::Map<String, String> german;
    german.Add(String(L"No time chosen for reminder"), String(L"Keine Zeit gewählt"));
    german.Add(String(L"Course Index"), String(L"Kursübersicht"));
    Tesk::UseTranslations(&german);
    EXPECT_EQ("AlarmTime: Keine Zeit gewählt", Refusals({{"Decision", "Start"}, {"Reminder", "on"}}));
    // No message comes only if the translated label is recognised as the index; otherwise the
    // missing time would be reported, as for Start just above.
    EXPECT_EQ("", Refusals({{"Decision", "Kursübersicht"}, {"Reminder", "on"}}));
}

TEST_F(CourseFormHandlerTest, ARefusedSettingsFormComesBackWithItsValuesAndMessages)
{
    // The shipped template, filled as the settings page fills it, is the form shown.
    const std::string shipped =
        Tesk::Testing::ReadBytes(std::string(VELNORA_RESOURCES_SOURCE) + "/Local Web/course_English.htm");
    // Without the template's text the searches below would say nothing about the real form.
    ASSERT_FALSE(shipped.empty());
    Tesk::Testing::WriteBytes(FormTest::InPages("settings.htm"), shipped);
    // Takes the place of the form.htm chosen in SetUp, as the page for failed fields is made from
    // the current page.
    Tesk::WebFormHandler::SetCurrentPage(String(FormTest::InPages("settings.htm").c_str()));

    // Two fields are refused at once: 0 is below the shortest practice time, and the ticked
    // reminder has no time.
    const auto fields =
        MakeFields({{"Decision", "Start"}, {"Minutes", "0"}, {"Reminder", "on"}, {"AlarmTime", ""}});
    Tesk::WebFormHandler::FieldMap messages;
    handler->Validate(fields, messages);
    Tesk::WebFormHandler::ShowFailedFieldsPage(fields, Tesk::WebFormHandler::FailedMap(), messages);

    std::string page = Tesk::Testing::ReadBytes(imp->LastDisplayed());
    EXPECT_NE(std::string::npos, page.find("Choose a practice time from 1 to 240 minutes")) << page;
    // The positions show where the messages belong: the one for Minutes before its list, the one
    // for AlarmTime after its input.
    EXPECT_LT(page.find("Choose a practice time"), page.find("<select name=\"Minutes\""));
    EXPECT_GT(page.find("No time chosen for reminder"), page.find("name=\"AlarmTime\""));
    EXPECT_NE(std::string::npos, page.find("CHECKED")) << "the ticked box comes back ticked";
    EXPECT_EQ(std::string::npos, page.find("<option selected")) << "no option is 0";
}

TEST_F(CourseFormHandlerTest, AGotoLinkGoesToALessonOfTheCatalogueAndIgnoresAnyOther)
{
    Arrange("idle");
    // TopicIndex counts from 0, so 1 is the module's second topic, reported below as topic 2.
    Press({{"Decision", "Goto"}, {"Module", "21005"}, {"TopicIndex", "1"}});
    // The wait form and the wait page come first, then the metric, and the lesson page last. Next
    // differs: it logs its metric first, shows no wait form and uses another wait page.
    EXPECT_EQ("page:tmp.htm | local:coursewait_English.htm | RecordUsage(LessonChange,) | tab:0 | tab:0 | "
              "page:course.htm | tab:3",
              Join(events));
    EXPECT_EQ(21005, host->course.GetSelectedModule());
    EXPECT_EQ(2, host->course.GetSelectedTopic());
    EXPECT_EQ(PhrasePlayer::timedCourseMode, host->GetPlayer().GetMode());
    EXPECT_EQ("no",
              host->courseHost.config.ReadValue(String(L"Application"), String(L"CourseFirstLessonRequest"))
                  .ToStdString());

    // Each row breaks one thing: a number missing from the catalogue, a topic outside 0 to 1, text
    // in place of a number, or a field left out. The outcome is the same for all of them: no
    // event, an unchanged lesson and a line in the log.
    const struct
    {
        const char* what;
        Fields fields;
    } ignored[] = {
        {"module not in the catalogue", {{"Module", "1005"}, {"TopicIndex", "0"}}},
        {"grade not in the catalogue", {{"Module", "61001"}, {"TopicIndex", "0"}}},
        {"topic past the module's", {{"Module", "1001"}, {"TopicIndex", "2"}}},
        {"negative topic", {{"Module", "1001"}, {"TopicIndex", "-1"}}},
        {"module not a number", {{"Module", "abc"}, {"TopicIndex", "0"}}},
        {"no module", {{"TopicIndex", "0"}}},
        {"no topic index", {{"Module", "1001"}}},
    };
    for (const auto& c : ignored)
    {
        SCOPED_TRACE(c.what);
        Fresh(true);
        // Replaces the "no" written by Fresh. An ignored link must leave this setting alone, and
        // starting from "yes" makes a stray write of "no" visible.
        delete host->courseHost.config.SetValue(String(L"Application"), String(L"CourseFirstLessonRequest"),
                                                String(L"yes"));
        // Emptied for each row, so that the message found at the end cannot come from an earlier
        // one.
        FormTest::ClearLog();
        Arrange("idle");
        // A copy, because the table is const. The decision is the same for each row and is added
        // here.
        Fields fields = c.fields;
        fields.insert(fields.begin(), {"Decision", "Goto"});
        Press(fields);
        EXPECT_EQ("", Join(events));
        EXPECT_EQ(1001, host->course.GetSelectedModule());
        EXPECT_EQ(1, host->course.GetSelectedTopic());
        EXPECT_EQ("yes", host->courseHost.config
                             .ReadValue(String(L"Application"), String(L"CourseFirstLessonRequest"))
                             .ToStdString());
        EXPECT_NE(std::string::npos, FormTest::ReadLog().find("not in the course")) << FormTest::ReadLog();
    }

    // "Goto" is never translated: a translation of it is no link.
    Tesk::Map<String, String> german;
    german.Add(String(L"Goto"), String(L"Gehe"));
    Tesk::UseTranslations(&german);
    Fresh(true);
    Arrange("idle");
    Press({{"Decision", "Gehe"}, {"Module", "1002"}, {"TopicIndex", "0"}});
    // Had "Gehe" been taken as the link, 1002 would be selected now.
    EXPECT_EQ(1001, host->course.GetSelectedModule());
}

TEST_F(CourseFormHandlerTest, StartWithAnUnsupportedModuleShowsTheMessageThenTheIndex)
{
    // Set on the host that SetUp made. A Fresh after this line would build a new host, with
    // supported true again.
    host->supported = false;
    Arrange("idle");
    Press({{"Decision", "Start"}});
    // The lesson is not started, as neither DisableAllTabs nor the lesson help appears. The module
    // number shows that the check was made for the selected module.
    EXPECT_EQ(
        "IsModuleVersionSupported(1001) | ShowMessage(Current language learning module requires a more up "
        "to date version of Velnora. Please go to www.velnora.example to update your software, free of "
        "charge.) | page:course.htm",
        Join(events));
}

TEST_F(CourseFormHandlerTest, StartWithoutALoadedModuleLoadsTheSelectedOneAndWithoutOneDoesNothingMore)
{
    // With false no lesson is loaded beforehand, so Start itself has to load the selected one.
    Fresh(false);
    // The key ends with the names of both languages. The stored 0 is a topic index and comes back
    // below as topic 1.
    delete host->courseHost.config.SetValue(String(L"Application"),
                                            String(L"CourseTopicSelectedSpanishEnglish"), String(L"0"));
    Arrange("idle");
    Press({{"Decision", "Start"}});
    EXPECT_EQ("IsModuleVersionSupported(1001) | DisableAllTabs | course:LessonHelp", Join(events));
    // Shows that the module was really loaded and not just asked about.
    ASSERT_NE(nullptr, host->course.GetLearningTopic());
    EXPECT_EQ(1, host->course.GetSelectedTopic());

    Fresh(false);
    // Now the selected module cannot be loaded. Start stops before the version check, so the event
    // list stays empty and only the log tells why.
    host->courseHost.unloadable.insert(1001);
    FormTest::ClearLog();
    Arrange("idle");
    Press({{"Decision", "Start"}});
    EXPECT_EQ("", Join(events));
    EXPECT_NE(std::string::npos, FormTest::ReadLog().find("no course module could be loaded"));
}

TEST_F(CourseFormHandlerTest, PractiseSetsTheLessonRateAndEndsAfterTheStoredMinutesOrFifteen)
{
    struct Case
    {
        const char* stored; // nullptr: nothing stored
        std::uint32_t end;
    };
    // A minute is 60000, so 30 of them end at 1000 + 1800000 = 1801000. With nothing stored, or
    // with text that is no number, 15 minutes apply: 1000 + 900000 = 901000. The 1000 is the time
    // from which the practice counts.
    const Case cases[] = {{nullptr, 1000 + 900000}, {"30", 1000 + 30u * 60000}, {"junk", 1000 + 900000}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.stored != nullptr ? c.stored : "(nothing)");
        Fresh(true);
        if (c.stored != nullptr)
            SetUser("Course Minutes", c.stored);
        // The turn is moved to the native side first, so the "learning" expected below can only
        // come from Practise. The rate is likewise set by hand before it is compared with the
        // lesson's.
        host->GetPlayer().SetLearningTurn(false);
        host->GetPlayer().SetRate(90);
        Arrange("idle");
        Press({{"Decision", "Practise"}});
        EXPECT_EQ("2 learning end=" + std::to_string(c.end), host->playPageState);
        // Needed only to receive the second result of the call below; its value is not checked.
        int thinking = 0;
        EXPECT_EQ(host->course.GetLessonRate(), host->GetPlayer().GetRateAndThinkingTime(thinking));
    }

    // The minutes sent with the press count.
    Fresh(true);
    Arrange("idle");
    Press({{"Decision", "Practise"}, {"Minutes", "5"}});
    // Five minutes end at 1000 + 300000 = 301000. This host had no minutes stored, so those sent
    // with the press must be taken in before the end time is worked out.
    EXPECT_EQ(1000u + 5u * 60000, host->GetPlayer().GetCourseEndTime());
}

TEST_F(CourseFormHandlerTest, PreviousAtTheFirstLessonAndNextAtTheLastDoNothing)
{
    Arrange("idle");
    Press({{"Decision", "Previous"}});
    EXPECT_EQ("", Join(events));
    EXPECT_EQ(1001, host->course.GetSelectedModule());

    // Goes straight to the last lesson. The clear on the next line drops what that logged, as no
    // Arrange follows.
    host->course.GoToLesson(21005, 1);
    events.clear();
    Press({{"Decision", "Next"}});
    EXPECT_EQ("", Join(events));
    EXPECT_EQ(21005, host->course.GetSelectedModule());
    EXPECT_EQ(2, host->course.GetSelectedTopic());

    // From there back one lesson, with its metric and wait page.
    Press({{"Decision", "Previous"}});
    // The step goes from topic index 1 back to 0 in the same module, so only the topic changes.
    EXPECT_EQ(
        "RecordUsage(LessonChange,) | local:newcoursewait_English.htm | tab:0 | page:course.htm | tab:3",
        Join(events));
    EXPECT_EQ(1, host->course.GetSelectedTopic());
}

TEST_F(CourseFormHandlerTest, TheDecisionIsTheEnglishTextOrItsTranslation)
{
    Tesk::Map<String, String> german;
    german.Add(String(L"Later"), String(L"Später"));
    german.Add(String(L"Quit"), String(L"Beenden"));
    Tesk::UseTranslations(&german);
    Arrange("idle");
    Press({{"Decision", "Später"}});
    EXPECT_EQ("tab:0 | ShowHomePage", Join(events));
    // One host serves all three presses, so the list is emptied between them.
    events.clear();
    Press({{"Decision", "Later"}});
    EXPECT_EQ("tab:0 | ShowHomePage", Join(events));
    events.clear();
    Press({{"Decision", "Beenden"}});
    EXPECT_EQ("tab:0 | course:ShowHomePage", Join(events));
}

TEST_F(CourseFormHandlerTest, ANativeLanguageThatIsNoCourseLanguageNamesNoWaitPage)
{
    // The name of the wait page contains the native language, as in coursewait_English.htm. A
    // value that is no course language must not end up in a file name, so no local page is shown
    // and the log names the value instead.
    host->native = L"../English";
    Arrange("idle");
    Press({{"Decision", "Goto"}, {"Module", "1002"}, {"TopicIndex", "0"}});
    EXPECT_EQ(std::string::npos, Join(events).find("local:")) << Join(events);
    EXPECT_NE(std::string::npos, FormTest::ReadLog().find("../English"));
}

TEST_F(CourseFormHandlerTest, AQueryWithoutDecisionThrowsTheKeyedMapErrorAndChangesNothing)
{
    Arrange("idle");
    // The error comes from looking up the missing Decision. The Minutes sent along must not be
    // stored either, so the lookup has to come before the settings are written.
    EXPECT_EQ("Unable to find keyed item in map",
              Tesk::Testing::ThrownErrorText(
                  [&] {
                      delete handler->Handle(MakeFields({{"Minutes", "30"}}));
                  }));
    EXPECT_EQ("", Join(events));
    EXPECT_EQ("(none)", User("Course Minutes"));
}

//==============================================================================
/** The handler over a controller whose explanation runs on the recording host's pool. */
class CourseFormSignalsTest : public AnimationTest::AnimationFixture
{
protected:
    /** Frames: "a" (spoken), a pause, a skip frame, "b", a pause, a skip frame, "c", a pause, "d". */
    void StartExplanation()
    {
        // The skip frames split the four words into three sections: a, then b, then c and d. Back
        // and Skip move between sections, while a pause is where the explanation waits for a
        // signal.
        auto* sequence = new AnimationSequence(host, String(L"<p></p>"));
        for (const char* word : {"a", "b", "c", "d"})
        {
            AnimationFrame* frame = sequence->NewFrame();
            frame->pageText = String(word);
            frame->spokenText = String(word);
            frame->spokenLanguage = L"Spanish";
            // Nothing holds the explanation after d, so it would end by itself once d was spoken.
            if (std::string(word) != "d")
                sequence->AddPauseFrame();
            if (std::string(word) == "a" || std::string(word) == "b")
                sequence->AddSkipFrame();
        }
        // The course gets the sequence before it is started, and the sequence runs with the
        // course's own finished event, the one the test looks at after Quit.
        formHost.course.ReplaceAnimation(sequence);
        sequence->Start(&formHost.course.GetAnimationFinished());
    }

    void PressAndWait(const char* decision, int pauses)
    {
        Tesk::WebFormHandler::FieldMap fields;
        fields.Add(String(L"Decision"), String(decision));
        EXPECT_EQ(nullptr, handler.Handle(fields));
        // PausesReached counts all pauses so far, including those met again after Back, so the
        // expected number rises by one with each press. Waiting for it keeps the next press from
        // arriving while the explanation is still moving on.
        ASSERT_TRUE(FormTest::Eventually([&] { return host.PausesReached() == pauses; },
                                         "pause " + std::to_string(pauses) + " after " + decision));
    }

    // An entry of Said has the word in front of a bar. Only that part is compared, in the order
    // spoken.
    std::vector<std::string> Words()
    {
        std::vector<std::string> words;
        for (const std::string& said : host.Said())
            words.push_back(said.substr(0, said.find('|')));
        return words;
    }

    // Declared in the order in which they depend on each other: the fake host refers to the list,
    // and the handler to the fake host. The inherited host is a different object, the one the
    // explanation speaks through.
    Events events;
    FakeFormHost formHost{events};
    CourseFormHandler handler{formHost, L"coursehandler_placeholder.htm", L"course.htm"};
};

TEST_F(CourseFormSignalsTest, TheLessonControlsSignalTheRunningExplanationAlsoWhileAPhrasePlays)
{
    formHost.GetPlayer().SetActive(true); // busy: the signals still go through
    StartExplanation();
    // The explanation runs on another thread, so the first press has to wait until a has been
    // spoken and its pause reached.
    ASSERT_TRUE(FormTest::Eventually([&] { return host.PausesReached() == 1; }, "the first pause"));
    PressAndWait("Get Answer", 2);    // past the first pause: "b"
    PressAndWait("Back", 3);          // back to the first section: "a"
    PressAndWait("Skip", 4);          // on to the next section: "b"
    PressAndWait("Next Sentence", 5); // as Get Answer: "c"
    // Back plays the first section again, so a is said twice; Skip then leads to b once more, and
    // Next Sentence to c.
    EXPECT_EQ((std::vector<std::string>{"a", "b", "a", "b", "c"}), Words());

    Tesk::WebFormHandler::FieldMap quit;
    quit.Add(String(L"Decision"), String(L"Quit"));
    EXPECT_EQ(nullptr, handler.Handle(quit));
    // Checked without waiting, so Handle must not return from Quit before the explanation is over.
    EXPECT_TRUE(formHost.course.GetAnimationFinished().IsSet()) << "the explanation has ended";
    EXPECT_EQ(std::vector<std::string>{"course:ShowHomePage"}, events);
    EXPECT_EQ(PhrasePlayer::singlePhraseMode, formHost.GetPlayer().GetMode());
    EXPECT_EQ((std::vector<std::string>{"a", "b", "a", "b", "c"}), Words()) << "d never spoken";
}

} // namespace

} // namespace CourseFormHandlerTestCases
