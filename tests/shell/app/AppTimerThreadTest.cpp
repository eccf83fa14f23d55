/*
 * Checks how long an application timer waits and what each outcome of a wait leads to. The
 * application starts the timer, whose thread calls WaitForTick again and again; a scripted
 * subclass answers at once and notes the time-outs, while the application counts ticks. The tests
 * let the thread end before they compare both records. The last test uses the real events instead.
 */
#include "shell/app/BasicApplication.h"

#include "tests/shell/app/TestApplication.h"

#include <gtest/gtest.h>

#include <deque>
#include <mutex>
#include <vector>

namespace AppTimerThreadTestCases
{

using namespace AppTest;

namespace
{

// Outcomes of WaitForTick: a time-out and tickedNow each lead to a tick, restarted only begins a
// new wait, and stopped ends the thread.
constexpr int timedOut = -1;
constexpr int stopped = 0;
constexpr int restarted = 1;
constexpr int tickedNow = 2;

/** A timer whose waits return at once with scripted outcomes, recording the time-out of each
    wait; once the script is used up it reports the stop event. */
class ScriptedTimer : public Tesk::BasicApplication::AppTimerThread
{
public:
    ScriptedTimer(Tesk::BasicApplication* owner, std::uint32_t periodMilliseconds, std::deque<int> outcomes)
        : AppTimerThread(owner, periodMilliseconds), script(std::move(outcomes))
    {
    }
    // The thread calls WaitForTick, which uses the members below, so it must have ended before
    // they are destroyed.
    ~ScriptedTimer() override { Stop(); }

    std::vector<int> TimeOuts()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return timeOuts;
    }

protected:
    int WaitForTick(Tesk::SVArray<Tesk::Event*, Tesk::Event*>&, int timeOut) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Noted before the script is consulted, so the final wait counts too: three outcomes give
        // four time-outs.
        timeOuts.push_back(timeOut);
        if (script.empty())
            return stopped;
        const int outcome = script.front();
        script.pop_front();
        return outcome;
    }

private:
    std::mutex mutex;
    std::deque<int> script;
    std::vector<int> timeOuts;
};

} // namespace

TEST(AppTimerThread, WaitsThirtySecondsForTheFirstTickThenOnePeriodEachTime)
{
    struct Case
    {
        const char* what;
        std::uint32_t period;
        std::deque<int> outcomes;
        std::vector<int> timeOuts;
        int ticks;
    };
    const Case cases[] = {
        {"ticks", 60000, {timedOut, timedOut, timedOut}, {30000, 60000, 60000, 60000}, 3},
        {"a short period", 5, {timedOut, timedOut}, {30000, 5, 5}, 2},
        {"restart", 60000, {restarted, timedOut}, {30000, 60000, 60000}, 1},
        {"tick now", 60000, {tickedNow, timedOut}, {30000, 60000, 60000}, 2},
        {"stop", 60000, {}, {30000}, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        TestApplication app(new RecordingImp);
        ScriptedTimer timer(&app, c.period, c.outcomes);
        app.StartTimer(&timer);
        ASSERT_TRUE(Eventually([&] { return !timer.IsRunning(); }, "the timer's end"));
        EXPECT_EQ(timer.TimeOuts(), c.timeOuts);
        EXPECT_EQ(app.ticks.load(), c.ticks);
    }
}

TEST(AppTimerThread, AnOnTimerAnswerOfFalseEndsTheTimer)
{
    TestApplication app(new RecordingImp);
    app.keepTicking = false;
    ScriptedTimer timer(&app, 60000, {timedOut, timedOut, timedOut});
    app.StartTimer(&timer);
    ASSERT_TRUE(Eventually([&] { return !timer.IsRunning(); }, "the timer's end"));
    // The first tick answers false, so the other two outcomes stay unused and no second wait
    // begins.
    EXPECT_EQ(app.ticks.load(), 1);
    EXPECT_EQ(timer.TimeOuts(), std::vector<int>{30000});
}

TEST(AppTimerThread, OnRealEventsTickNowTicksAndStopTimerEndsTheWait)
{
    TestApplication app(new RecordingImp);
    Tesk::BasicApplication::AppTimerThread timer(&app, 60000);
    app.StopTimer(); // nothing remembered yet: nothing to stop
    app.StartTimer(&timer);
    ASSERT_TRUE(timer.IsRunning());

    timer.TickNow();
    ASSERT_TRUE(Eventually([&] { return app.ticks.load() == 1; }, "the first tick"));
    // A restart gives no tick of its own, so the count reaches 2 only through the TickNow that
    // follows.
    timer.Restart();
    timer.TickNow();
    ASSERT_TRUE(Eventually([&] { return app.ticks.load() == 2; }, "the second tick"));

    app.StopTimer();
    // Checked without waiting, because StopTimer must not return before the thread has ended.
    EXPECT_FALSE(timer.IsRunning());
    EXPECT_EQ(app.ticks.load(), 2);
}

} // namespace AppTimerThreadTestCases
