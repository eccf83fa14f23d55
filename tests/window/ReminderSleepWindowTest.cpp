// Lesson reminder, sleep and waking, end to end: the real application and browser, the content
// server on loopback, and the desktop around them played by fakes on private buses, both named in
// the environment before the application starts: a notification service on the session bus and a
// login manager on the "system" bus. The user has finished the first run, asked for a reminder one
// minute from now, and is past the help of a fresh install.
//
// The reminder runs on the application's real schedule: the timer starts once the start page is
// left, ticks 30 s later and then every minute, and a tick from the alarm minute on gives the
// reminder, once a day. So the walk takes up to three minutes; the sleep and the waking happen
// while the reminder is awaited. Sleep comes during continuous play: the play must stop at once,
// with nothing more spoken; waking brings the home page back, from which the user goes on.

#include "app/DovrelApp.h"
#include "shell/toolkit/JUCEApp.h"
#include "speech/audio/NullAudioSink.h"
#include "speech/player/PhrasePlayer.h"
#include "tests/server/ServerTestSupport.h"
#include "tests/support/Environment.h"
#include "tests/support/FakeLoginManager.h"
#include "tests/support/FakeNotificationService.h"
#include "tests/support/PrivateBus.h"
#include "tests/support/ScratchFolder.h"
#include "tests/window/support/FreshWalk.h"
#include "tests/window/support/PageWalk.h"
#include "tests/window/support/WindowHarness.h"

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace ReminderSleepWindowTestCases
{

namespace
{

using namespace Tesk;
using namespace Tesk::Testing;

bool IsPlayPage(const std::string& page)
{
    return IsFormOf(page, "anysource_placeholder.htm") &&
           Has(page, "<p id=\"subtitle-title\">\tSelected Topics</p>");
}

/** The time of day one minute from now as the course form stores it ("07:31"), and the wall
    clock in ms at which that minute begins. In the last minute of a day the next minute is 00:00
    of the next day, which the reminder would take as due at once, and again after midnight: the
    walk then waits for the new day first. */
struct Alarm
{
    std::string text;
    juce::int64 startsAt = 0;
};

Alarm AlarmInOneMinute()
{
    for (;;)
    {
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        if (local.tm_hour == 23 && local.tm_min == 59)
        {
            std::this_thread::sleep_for(std::chrono::seconds(61 - local.tm_sec));
            continue;
        }
        std::tm next = local;
        next.tm_min += 1;
        next.tm_sec = 0;
        next.tm_isdst = -1;
        const std::time_t starts = std::mktime(&next);
        std::tm shown{};
        localtime_r(&starts, &shown);
        char text[8];
        std::strftime(text, sizeof text, "%H:%M", &shown);
        return {text, static_cast<juce::int64>(starts) * 1000};
    }
}

/** Whether a connection of this process is on the bus: the application has joined it. */
bool ProcessIsOnBus(const std::string& address)
{
    GDBusConnection* bus = g_dbus_connection_new_for_address_sync(
        address.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, nullptr);
    if (bus == nullptr)
        return false;
    const std::string self = g_dbus_connection_get_unique_name(bus);
    bool found = false;
    GVariant* names = g_dbus_connection_call_sync(
        bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "ListNames", nullptr,
        G_VARIANT_TYPE("(as)"), G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
    if (names != nullptr)
    {
        GVariantIter* iter = nullptr;
        const gchar* name = nullptr;
        g_variant_get(names, "(as)", &iter);
        while (!found && g_variant_iter_next(iter, "&s", &name))
        {
            if (name[0] != ':' || self == name)
                continue;
            GVariant* pid = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                        "org.freedesktop.DBus", "GetConnectionUnixProcessID",
                                                        g_variant_new("(s)", name), G_VARIANT_TYPE("(u)"),
                                                        G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
            if (pid == nullptr)
                continue;
            guint32 value = 0;
            g_variant_get(pid, "(u)", &value);
            g_variant_unref(pid);
            found = value == static_cast<guint32>(::getpid());
        }
        g_variant_iter_free(iter);
        g_variant_unref(names);
    }
    g_dbus_connection_close_sync(bus, nullptr, nullptr);
    g_object_unref(bus);
    return found;
}

/** When each notification reached the service, by the wall clock, watched on a thread of its own
    so that the times hold whichever step the walk is at. */
class ArrivalClock
{
public:
    explicit ArrivalClock(const FakeNotificationService& notifications)
        : service(notifications), watcher([this] { Watch(); })
    {
    }

    ~ArrivalClock()
    {
        stop = true;
        watcher.join();
    }

    std::vector<juce::int64> Times() const
    {
        std::lock_guard<std::mutex> lock(mutex);
        return times;
    }

private:
    void Watch()
    {
        for (size_t next = 1; !stop;)
            if (service.WaitForCount(next, std::chrono::milliseconds(100)))
            {
                std::lock_guard<std::mutex> lock(mutex);
                times.push_back(juce::Time::currentTimeMillis());
                ++next;
            }
    }

    const FakeNotificationService& service;
    mutable std::mutex mutex;
    std::vector<juce::int64> times;
    std::atomic<bool> stop{false};
    std::thread watcher;
};

/** One run of the application's timer, as the walk's application saw it: the wall clock as the
    tick began and as it ended, and how many notifications the service had once everything the
    tick posted to the message thread was delivered (a reminder is shown from a posted message,
    through a call that returns once the service has it). */
struct Tick
{
    juce::int64 began = 0;
    juce::int64 ended = 0;
    size_t notificationsAfter = 0;
    bool delivered = false;
};

/** Every tick of the application's timer, recorded by the walk's application, so that the
    reminder is judged by the ticks the program made, not by wall-clock margins, which a slow
    machine stretches. Outlives the application. */
class TickLog
{
public:
    explicit TickLog(const FakeNotificationService& notifications) : service(notifications) {}

    /** On the timer thread, as a tick is made. */
    void Record(juce::int64 began, juce::int64 ended)
    {
        size_t index = 0;
        {
            std::lock_guard<std::mutex> lock(mutex);
            index = ticks.size();
            ticks.push_back({began, ended, 0, false});
        }
        // Behind whatever the tick posted: the message thread delivers in order.
        juce::MessageManager::callAsync(
            [this, index]
            {
                std::lock_guard<std::mutex> lock(mutex);
                ticks[index].notificationsAfter = service.Count();
                ticks[index].delivered = true;
            });
    }

    std::vector<Tick> Ticks() const
    {
        std::lock_guard<std::mutex> lock(mutex);
        return ticks;
    }

private:
    const FakeNotificationService& service;
    mutable std::mutex mutex;
    std::vector<Tick> ticks;
};

class ReminderWalkApp : public PageWalkApp
{
public:
    ReminderWalkApp(Outcome& outcome, TickLog& tickLog) : PageWalkApp(outcome, true), log(tickLog) {}

    bool OnTimer() override
    {
        const juce::int64 began = juce::Time::currentTimeMillis();
        const bool goOn = PageWalkApp::OnTimer();
        log.Record(began, juce::Time::currentTimeMillis());
        return goOn;
    }

private:
    TickLog& log;
};

/** The first delivered tick after which the service had a notification, or ticks.size(). */
size_t FirstGiving(const std::vector<Tick>& ticks)
{
    for (size_t i = 0; i < ticks.size(); ++i)
        if (ticks[i].delivered && ticks[i].notificationsAfter > 0)
            return i;
    return ticks.size();
}

/** The ticks, one a line, for the reader of a failure. */
std::string Describe(const std::vector<Tick>& ticks, juce::int64 alarmStartsAt)
{
    std::string text;
    for (const Tick& tick : ticks)
        text += "\n  tick from " + std::to_string(tick.began - alarmStartsAt) + " to " +
                std::to_string(tick.ended - alarmStartsAt) + " ms after the alarm minute began, " +
                (tick.delivered ? std::to_string(tick.notificationsAfter) + " notification(s) after it"
                                : std::string("not yet delivered"));
    return text;
}

/** What the walk saw, copied out on the message thread as it went. */
struct Seen
{
    juce::int64 timerStartedBy = 0; // the start page left: the timer runs from about then
    bool onSystemBus = false;
    size_t pagesBeforeContinuous = 0;
    int modeAtSleep = -1;
    bool sleepSent = false;
    size_t spokenAtStop = 0;
    size_t pagesAtStop = 0;
    std::string pageAtStop;
    size_t spokenAfterSleep = 0;
    size_t pagesAfterSleep = 0;
    bool activeAfterSleep = true;
    std::string tabsAsleep;
    bool wakeSent = false;
    size_t pagesBeforeWake = 0;
    std::string tabsAwake;
    juce::int64 homeAfterWakeAskedAt = 0;
    long long wakeSteady = 0;
    std::string alarmGiven;
};

TEST(ReminderSleepWindow, ReminderComesOnceAtItsMinuteAndSleepStopsPlayThatWakingEndsOnTheHomePage)
{
    // The desktop's two buses, ours, and their fakes, in the environment before anything of the
    // application or its browser looks for a bus.
    const PrivateBus sessionBus;
    const PrivateBus systemBus;
    ASSERT_TRUE(sessionBus.IsRunning());
    ASSERT_TRUE(systemBus.IsRunning());
    FakeNotificationService notifications(sessionBus.Address());
    ASSERT_TRUE(notifications.IsRunning());
    FakeLoginManager login(systemBus.Address());
    ASSERT_TRUE(login.OwnsName());
    const ScopedEnvironment session("DBUS_SESSION_BUS_ADDRESS", sessionBus.Address().c_str());
    const ScopedEnvironment system("DBUS_SYSTEM_BUS_ADDRESS", systemBus.Address().c_str());
    const ArrivalClock arrivals(notifications);

    // A finished first run, the help of a fresh install behind (its leaving stores "no"), the
    // shortest thinking time for a quick first text, and the reminder asked for a minute ahead.
    FinishedWalk walk("velnora-reminder-sleep");
    ASSERT_EQ(walk.SetUp(), "");
    const std::string& data = walk.data;
    const std::string& config = walk.config;
    Store(config, "UserDetails", "ThinkingTime", "250");
    const Alarm alarm = AlarmInOneMinute();
    Store(config, "UserDetails", "Course Reminder", "on");
    Store(config, "UserDetails", "Course AlarmTime", alarm.text);

    Outcome outcome;
    ReminderWalkApp* app = nullptr; // deleted by the toolkit when the application ends
    Seen seen;
    std::vector<Load> pages;
    TickLog tickLog(notifications);
    std::string appName;
    juce::int64 sleptAt = 0;
    const juce::int64 walkStarted = juce::Time::currentTimeMillis();

    const int code = RunApplication(
        [&]() -> ProxyAppInterface*
        {
            app = new ReminderWalkApp(outcome, tickLog);
            app->steps.Then("start-up and the window",
                            [&] { return app->IsStarted() && app->IsWindowShowing(); });
            app->steps.Then(
                "the start page", [&] { return app->Showing("startlearning.htm"); },
                [&]
                {
                    appName = app->GetAppName().ToStdString();
                    seen.timerStartedBy = juce::Time::currentTimeMillis();
                    app->Send({{"Decision", "Start"}});
                });
            app->steps.Then(
                "the home page", [&] { return app->Showing("home.htm") && app->EnabledTabs() == "0111"; },
                [&]
                {
                    seen.pagesBeforeContinuous = app->Pages().size();
                    app->Send({{"TranslationMode", "Learning To Native"}, {"Decision", "Continuous Play"}});
                });
            // The sleep notice is accepted from the login manager only once the application
            // listens on the system bus, which it joins as it starts.
            app->steps.Then(
                "continuous play under way, and the application on the system bus",
                [&]
                {
                    return app->Pages().size() > seen.pagesBeforeContinuous && IsPlayPage(app->LastPage()) &&
                           app->GetPhrasePlayer().GetActiveMode() == PhrasePlayer::continuousMode &&
                           ProcessIsOnBus(systemBus.Address());
                },
                [&]
                {
                    seen.onSystemBus = true;
                    seen.modeAtSleep = app->GetPhrasePlayer().GetActiveMode();
                    seen.sleepSent = login.EmitPrepareForSleep(true);
                    sleptAt = juce::Time::currentTimeMillis();
                });
            // The stop takes at most the rest of the utterance being spoken.
            app->steps.Then(
                "the play stopped", [&] { return app->GetPhrasePlayer().IsIdle(); },
                [&]
                {
                    seen.spokenAtStop = NullAudioSink::GetRecords().size();
                    seen.pagesAtStop = app->Pages().size();
                    seen.pageAtStop = app->LastPage();
                    sleptAt = juce::Time::currentTimeMillis();
                });
            // Longer than a thinking pause and the next utterance, were play still going on.
            app->steps.Then(
                "three seconds asleep", [&] { return juce::Time::currentTimeMillis() > sleptAt + 3000; },
                [&]
                {
                    seen.spokenAfterSleep = NullAudioSink::GetRecords().size();
                    seen.pagesAfterSleep = app->Pages().size();
                    seen.activeAfterSleep = app->GetPhrasePlayer().GetState().active;
                    seen.tabsAsleep = app->EnabledTabs();
                    seen.pagesBeforeWake = app->Pages().size();
                    seen.wakeSteady = SteadyNow();
                    seen.wakeSent = login.EmitPrepareForSleep(false);
                });
            app->steps.Then(
                "the home page after waking",
                [&]
                {
                    return app->Pages().size() > seen.pagesBeforeWake && app->Showing("home.htm") &&
                           app->EnabledTabs() == "0111";
                },
                [&]
                {
                    seen.tabsAwake = app->EnabledTabs();
                    seen.homeAfterWakeAskedAt = app->Pages().back().askedAt;
                });
            // The timer's first tick comes 30 s after it started, or the one after, since the
            // alarm minute begins within a minute of the start; then one more tick, delivered,
            // which must give none.
            app->steps.Then("the reminder", [&] { return !arrivals.Times().empty(); });
            app->steps.Then(
                "the next tick after the one that gave the reminder, delivered",
                [&]
                {
                    const std::vector<Tick> made = tickLog.Ticks();
                    const size_t giving = FirstGiving(made);
                    return giving + 1 < made.size() && made[giving + 1].delivered;
                },
                [&]
                {
                    seen.alarmGiven = StoredEntry(config, "UserDetails", "Course AlarmGiven");
                    JUCEApp::GetInstance()->systemRequestedQuit();
                });
            app->ended = [&] { pages = app->Pages(); };
            return app;
        });

    const juce::int64 walkTook = juce::Time::currentTimeMillis() - walkStarted;
    EXPECT_EQ(code, 0);
    const std::string log = ErrorLog(data);
    SCOPED_TRACE("the error log:\n" + log);
    ASSERT_TRUE(outcome.finished) << outcome.failure << "\nthe pages shown:" << Walk(pages)
                                  << "\nnotifications: " << notifications.Count();
    std::cout << "[ walk     ] " << walkTook << " ms, the alarm at " << alarm.text << "\n";

    // Sleep during continuous play: the notice came from the login manager, the player stopped
    // with nothing more spoken and no page built, the play page left standing while asleep.
    EXPECT_TRUE(seen.onSystemBus);
    EXPECT_EQ(seen.modeAtSleep, PhrasePlayer::continuousMode);
    EXPECT_TRUE(seen.sleepSent);
    EXPECT_FALSE(seen.activeAfterSleep);
    EXPECT_EQ(seen.spokenAfterSleep, seen.spokenAtStop);
    EXPECT_EQ(seen.pagesAfterSleep, seen.pagesAtStop);
    EXPECT_TRUE(IsPlayPage(seen.pageAtStop)) << seen.pageAtStop;
    EXPECT_EQ(seen.tabsAsleep, "0000");

    // Waking: the home page, asked for after the wake notice, with its tabs back.
    EXPECT_TRUE(seen.wakeSent);
    EXPECT_GE(seen.homeAfterWakeAskedAt, seen.wakeSteady);
    EXPECT_EQ(seen.tabsAwake, "0111");

    // The reminder: one notification, given by the first tick that reached the alarm minute (or,
    // at the latest, by the first that began in it), none before and none at the next tick.
    const std::vector<RecordedNotification> shown = notifications.Notifications();
    const std::vector<juce::int64> times = arrivals.Times();
    ASSERT_EQ(shown.size(), 1u) << (shown.size() > 1 ? shown[1].body : std::string());
    ASSERT_EQ(times.size(), 1u);
    const RecordedNotification& reminder = shown[0];
    EXPECT_EQ(reminder.summary, appName);
    EXPECT_EQ(reminder.appName, appName);
    EXPECT_EQ(reminder.body, "Velnora Lesson Reminder for " + alarm.text);
    const auto entry = reminder.hints.find("desktop-entry");
    EXPECT_EQ(entry != reminder.hints.end() ? entry->second : "(none)", "velnora");
    EXPECT_GE(times[0], alarm.startsAt)
        << "the alarm minute begins " << alarm.startsAt - times[0] << " ms after the reminder";
    const std::vector<Tick> ticks = tickLog.Ticks();
    const std::string tickTrace = Describe(ticks, alarm.startsAt);
    const size_t giving = FirstGiving(ticks);
    ASSERT_LT(giving, ticks.size()) << "no tick gave the reminder:" << tickTrace;
    EXPECT_EQ(ticks[giving].notificationsAfter, 1u) << tickTrace;
    EXPECT_GE(ticks[giving].ended, alarm.startsAt) << "a tick before the alarm minute gave it:" << tickTrace;
    EXPECT_GE(ticks[0].began, seen.timerStartedBy + BasicApplication::AppTimerThread::firstTickMilliseconds)
        << tickTrace;
    for (size_t i = 0; i < giving; ++i)
        EXPECT_LT(ticks[i].began, alarm.startsAt)
            << "tick " << i << " began in the alarm minute and gave none:" << tickTrace;
    ASSERT_GT(ticks.size(), giving + 1) << "the walk ended before the next tick:" << tickTrace;
    EXPECT_TRUE(ticks[giving + 1].delivered) << tickTrace;
    EXPECT_EQ(ticks[giving + 1].notificationsAfter, 1u) << "the next tick gave another:" << tickTrace;
    EXPECT_NE(seen.alarmGiven, "(missing)");
    EXPECT_NE(seen.alarmGiven, "");
}

} // namespace

} // namespace ReminderSleepWindowTestCases
