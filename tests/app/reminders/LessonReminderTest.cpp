// The daily lesson reminder: when it is due, its text, the record of the day it was given, and a
// configuration that cannot be read. The clock is the test's; the local time zone is pinned an
// hour east of universal time, so that a local time taken for a universal one shows.

#include "app/reminders/LessonReminder.h"

#include "app/DovrelApp.h"
#include "shell/notifications/NotifierImp.h"
#include "tests/app/StartedApp.h"

#include "core/config/AppConfig.h"
#include "core/log/ErrorLog.h"
#include "core/time/PortableTime.h"
#include "tests/support/Bytes.h"
#include "tests/support/Environment.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/SmallDisc.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace LessonReminderTestCases
{

namespace
{

using Tesk::PortableTime;
using Tesk::String;

// The clock reads universal time; the tests set it by the local wall clock (an hour ahead).
PortableTime clockReading;
// Hands out whatever SetLocalClock stored last, so a test can move the time on without registering
// the provider again.
PortableTime TestClock()
{
    return clockReading;
}
void SetLocalClock(int day, int hours, int minutes)
{
    // 07:30 local is stored as 06:30. For midnight on the 17th the hour passed is -1, which
    // PortableTime has to carry back to 23:00 on the 16th for that case to mean what it says.
    clockReading = PortableTime(2026, 12, day, hours - 1, minutes);
}

// The text form in which the day of the last reminder is kept. The tests use it both as a stored
// starting value and as the expected record, so it must match the written form letter for letter.
const char* const wednesday = "Wednesday December 16 2026";

class LessonReminderTest : public ::testing::Test
{
protected:
    // A fatal failure here keeps the test body from running, so the tests may use config without
    // checking it again.
    void SetUp() override
    {
        ASSERT_TRUE(scratch.IsValid());
        PortableTime::AddClockProvider(TestClock);
        config = std::make_unique<Tesk::AppConfig>(L"Data", L"Velnora", String(scratch.Path().c_str()));
        ASSERT_EQ(config->CheckFolder(), nullptr);
    }
    void TearDown() override
    {
        config.reset();
        // Takes back what SetUp registered; otherwise later tests in the same process would go on
        // reading this clock.
        PortableTime::RemoveClockProvider(TestClock);
    }

    // A null value leaves the entry missing, which is a different case from an entry stored as "".
    // The ASSERT ends only this helper: the calling test runs on after a failed store, though it
    // is marked as failed.
    void Store(const wchar_t* entry, const char* value)
    {
        if (value == nullptr)
            return;
        ASSERT_EQ(config->SetValue(L"UserDetails", entry, String(value)), nullptr);
    }
    std::string Stored(const wchar_t* entry)
    {
        return config->ReadValue(L"UserDetails", entry).ToStdString();
    }
    // The entry's file as AppConfig lays it out under the names given in SetUp. With it a test can
    // damage an entry behind the configuration's back; a change to those names must be made here
    // too.
    std::string EntryPath(const char* entry)
    {
        return scratch.Path() + "/Data/Velnora/Configuration/UserDetails/" + entry + ".cfg";
    }
    // The flag belongs to the fixture, so successive calls within a test share it: that is how a
    // second call can know that the failure has been logged already.
    std::string Take() { return TakeDueLessonReminder(*config, failureLogged).ToStdString(); }

    Tesk::Testing::PinnedTimeZone zone{"CET-1"};
    // Declared before config, so that it is destroyed after it and the folder outlasts the
    // configuration kept in it.
    Tesk::Testing::ScratchFolder scratch;
    std::unique_ptr<Tesk::AppConfig> config;
    bool failureLogged = false;
};

struct ReminderCase
{
    const char* name;
    const char* reminder; // null: not stored
    // Must not be null in a case that is due, because the expected text is built from it.
    const char* alarm;
    const char* given;
    int day, hours, minutes; // local wall clock, December 2026
    bool due;
};

// Each refusal is set up so that one thing alone explains it. "7:30" is tried at 21:00, long past
// that time, so earliness is not the reason. On the 17th at midnight the recorded Wednesday is no
// longer today, so what holds the reminder back is that 23:59 has not come yet.
const ReminderCase cases[] = {
    {"on at the alarm minute", "on", "07:30", nullptr, 16, 7, 30, true},
    {"reminder ON", "ON", "07:30", nullptr, 16, 7, 30, false},
    {"reminder yes", "yes", "07:30", nullptr, 16, 7, 30, false},
    {"no reminder stored", nullptr, "07:30", nullptr, 16, 7, 30, false},
    {"no alarm time", "on", nullptr, nullptr, 16, 7, 30, false},
    {"a minute early", "on", "07:30", nullptr, 16, 7, 29, false},
    {"a minute late", "on", "07:30", nullptr, 16, 7, 31, true},
    {"given today", "on", "07:30", wednesday, 16, 7, 31, false},
    {"given another day", "on", "07:30", "Tuesday December 15 2026", 16, 7, 30, true},
    {"given empty", "on", "07:30", "", 16, 7, 30, true},
    {"started in the evening", "on", "07:30", nullptr, 16, 21, 0, true},
    {"hour without its leading zero", "on", "7:30", nullptr, 16, 21, 0, false},
    {"last minute of the day", "on", "23:59", nullptr, 16, 23, 59, true},
    {"the next day at midnight", "on", "23:59", wednesday, 17, 0, 0, false},
};

TEST_F(LessonReminderTest, IsDueByTheTableAndRecordsTheDayItWasGiven)
{
    for (const ReminderCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A null field stores nothing, so entries of the case before would show through. The first
        // case records Wednesday, for example, and "a minute late" would then find its reminder
        // already given.
        std::filesystem::remove_all(scratch.Path() + "/Data/Velnora/Configuration/UserDetails");
        Store(L"Course Reminder", c.reminder);
        Store(L"Course AlarmTime", c.alarm);
        Store(L"Course AlarmGiven", c.given);
        SetLocalClock(c.day, c.hours, c.minutes);
        // Read before the call, which may write the entry; a case that is not due must leave it as
        // it was.
        const std::string before = Stored(L"Course AlarmGiven");

        const std::string text = Take();

        if (c.due)
        {
            // The text names the alarm time, not the present one: the case started at 21:00 still
            // says 07:30.
            EXPECT_EQ(text, std::string("Velnora Lesson Reminder for ") + c.alarm);
            // Holds for the whole table because each case that is due falls on the 16th; one on
            // another day would need its own date here.
            EXPECT_EQ(Stored(L"Course AlarmGiven"), wednesday);
        }
        else
        {
            EXPECT_EQ(text, "");
            EXPECT_EQ(Stored(L"Course AlarmGiven"), before);
        }
    }
}

TEST_F(LessonReminderTest, ComesOncePerDayFromTheAlarmMinuteOn)
{
    Store(L"Course Reminder", "on");
    Store(L"Course AlarmTime", "07:30");
    const struct
    {
        int day, hours, minutes;
        bool due;
    } ticks[] = {{16, 7, 29, false}, {16, 7, 30, true},  {16, 7, 31, false}, {16, 23, 59, false},
                 {17, 0, 0, false},  {17, 7, 29, false}, {17, 7, 30, true},  {17, 7, 31, false}};
    // The store is kept from tick to tick. The reminder at 07:30 on the 16th records that day,
    // which silences 07:31 and 23:59. From midnight the record is a day old, but the alarm minute
    // has yet to come, so the next reminder is at 07:30 on the 17th.
    for (const auto& tick : ticks)
    {
        SCOPED_TRACE(std::to_string(tick.day) + " " + std::to_string(tick.hours) + ":" +
                     std::to_string(tick.minutes));
        SetLocalClock(tick.day, tick.hours, tick.minutes);
        EXPECT_EQ(Take(), tick.due ? "Velnora Lesson Reminder for 07:30" : "");
    }
    EXPECT_EQ(Stored(L"Course AlarmGiven"), "Thursday December 17 2026");
}

// Everything in the log files of folder.
std::string LogText(const std::string& folder)
{
    std::string text;
    // All three files are joined, so the tests need not know which of them an entry went to.
    for (const char* name : {"/1.log", "/2.log", "/3.log"})
        text += Tesk::Testing::ReadBytes(folder + name);
    return text;
}

size_t Occurrences(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

TEST_F(LessonReminderTest, AnUnreadableEntryGivesNoReminderAndIsLoggedOnce)
{
    Store(L"Course Reminder", "on");
    Store(L"Course AlarmTime", "07:30");
    Store(L"Course AlarmGiven", "Tuesday December 15 2026");
    // Something that exists but is no readable file where the day of the last reminder is kept:
    // read as empty, it would bring a reminder at every tick.
    std::filesystem::remove(EntryPath("Course AlarmGiven"));
    // A directory under the entry's own file name exists, yet cannot be read as a file.
    std::filesystem::create_directory(EntryPath("Course AlarmGiven"));
    SetLocalClock(16, 7, 30);

    Tesk::Testing::ScratchFolder logFolder;
    Tesk::SetLogFolder(String(logFolder.Path().c_str()));
    EXPECT_EQ(Take(), "");
    // Still no reminder, and no second log entry, since the first call left failureLogged set; the
    // counts of 1 below depend on this call.
    EXPECT_EQ(Take(), "");
    // Turned away before logFolder is removed at the end of the test, so that later entries are
    // not sent to a folder that is gone.
    Tesk::SetLogFolder(String());

    const std::string logged = LogText(logFolder.Path());
    EXPECT_EQ(Occurrences(logged, "Error reading configuration"), 1u) << logged;
    EXPECT_EQ(Occurrences(logged, "entry : Course AlarmGiven."), 1u) << logged;
    EXPECT_TRUE(std::filesystem::is_directory(EntryPath("Course AlarmGiven"))); // nothing written over it

    // Once it reads again, the reminder comes, and a later failure is logged afresh.
    std::filesystem::remove(EntryPath("Course AlarmGiven"));
    EXPECT_EQ(Take(), "Velnora Lesson Reminder for 07:30");
    EXPECT_FALSE(failureLogged);
}

TEST_F(LessonReminderTest, ADayThatCannotBeRecordedIsLoggedOnceAndTheReminderStillComes)
{
    Tesk::Testing::SmallDisc disc;
    if (!disc.IsMounted())
        GTEST_SKIP() << disc.Refusal();
    // A configuration of its own, as the fixture's lies in the scratch folder and would still have
    // room. Declared after disc, it is destroyed before the disc goes.
    Tesk::AppConfig full(L"Data", L"Velnora", String(disc.Path().c_str()));
    ASSERT_EQ(full.SetValue(L"UserDetails", L"Course Reminder", L"on"), nullptr);
    ASSERT_EQ(full.SetValue(L"UserDetails", L"Course AlarmTime", L"07:30"), nullptr);
    // Filled only after both settings are stored: they stay readable, and what fails is the
    // writing of the day.
    ASSERT_TRUE(disc.Fill());
    SetLocalClock(16, 7, 30);

    Tesk::Testing::ScratchFolder logFolder;
    Tesk::SetLogFolder(String(logFolder.Path().c_str()));
    EXPECT_EQ(TakeDueLessonReminder(full, failureLogged).ToStdString(), "Velnora Lesson Reminder for 07:30");
    // With no day recorded the reminder is due again at the next call. This is the opposite of the
    // unreadable entry, which holds the reminder back.
    EXPECT_EQ(TakeDueLessonReminder(full, failureLogged).ToStdString(), "Velnora Lesson Reminder for 07:30");
    Tesk::SetLogFolder(String());

    const std::string logged = LogText(logFolder.Path());
    EXPECT_EQ(Occurrences(logged, "Course AlarmGiven.cfg"), 1u) << logged;
    EXPECT_TRUE(failureLogged);
}

// The notifications the application hands to its notifier, as "title|body".
class RecordingNotifier : public Tesk::NotifierImp
{
public:
    explicit RecordingNotifier(std::vector<std::string>& record) : NotifierImp(L"icon"), shown(record) {}
    Tesk::ErrorInfo* RequestPermission() override { return nullptr; }
    void Show(const String&, const String& title, const String& body) override
    {
        shown.push_back(title.ToStdString() + "|" + body.ToStdString());
    }

private:
    std::vector<std::string>& shown; // the test's; filled on the message thread (the test's)
};

/** A started application whose notifications are recorded. */
class LessonReminderApp : public AppTest::StartedAppTest
{
protected:
    std::unique_ptr<DovrelApp> MakeApp(AppTest::RecordingImp* ui) override
    {
        auto made = std::make_unique<DovrelApp>(ui, new RecordingNotifier(shown));
        // An EXPECT, because gtest's ASSERT macros return without a value and cannot stand in a
        // function that returns one.
        EXPECT_EQ(made->GetNotificationManager().GetNotificationText().ToStdString(), ""); // no store yet
        return made;
    }

    Tesk::Testing::PinnedTimeZone zone{"CET-1"};
    std::vector<std::string> shown;
};

TEST_F(LessonReminderApp, TheApplicationsCheckShowsTheDueReminderOnceTitledWithItsName)
{
    Tesk::AppConfig* config = app->GetConfig();
    ASSERT_NE(config, nullptr);
    ASSERT_EQ(config->SetValue(L"UserDetails", L"Course Reminder", L"on"), nullptr);
    ASSERT_EQ(config->SetValue(L"UserDetails", L"Course AlarmTime", L"07:30"), nullptr);
    // Registered after the last ASSERT: a fatal failure leaves the test at once and would skip the
    // removal further down.
    PortableTime::AddClockProvider(TestClock);
    SetLocalClock(16, 7, 45);

    app->GetNotificationManager().Check();
    app->GetNotificationManager().Check(); // the same day: nothing more
    // Show runs on the message thread, which is the test's own, so the list fills only while the
    // messages are pumped here.
    EXPECT_TRUE(imp->PumpUntil(
        *app, [&] { return !shown.empty(); }, "the reminder's notification"));
    PortableTime::RemoveClockProvider(TestClock);

    EXPECT_EQ(shown, std::vector<std::string>{"Velnora|Velnora Lesson Reminder for 07:30"});
    EXPECT_EQ(config->ReadValue(L"UserDetails", L"Course AlarmGiven").ToStdString(), wednesday);
}

} // namespace

} // namespace LessonReminderTestCases
