/*
 * Tests the millisecond counter and PollUntil, which asks a callback again and again until it
 * returns true or the time runs out. The first tests use the real clock and so allow loose bounds;
 * the last puts a scripted counter in its place to get exact call counts across the 32-bit wrap.
 */
#include "core/util/MillisecondCounter.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace MillisecondCounterTestCases
{

namespace
{

struct Poll
{
    int calls = 0;
    bool answer = false;
};

// The argument must point to a Poll, since the cast from void* is unchecked.
bool CountCall(void* argument)
{
    Poll* poll = static_cast<Poll*>(argument);
    ++poll->calls;
    return poll->answer;
}

std::int64_t MillisecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
        .count();
}

TEST(MillisecondCounter, CountsMillisecondsOnTheMonotonicClock)
{
    EXPECT_TRUE(Tesk::StartMillisecondCounter());
    const std::uint32_t first = Tesk::GetMilliseconds();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    // Unsigned subtraction stays right even if the counter wraps between the two readings.
    const std::uint32_t elapsed = Tesk::GetMilliseconds() - first;
    EXPECT_GE(elapsed, 29u);
    EXPECT_LT(elapsed, 60000u);
}

TEST(PollUntil, AConditionThatHoldsIsAskedOnceAfterTheFirstSleep)
{
    Poll poll;
    poll.answer = true;
    const auto start = std::chrono::steady_clock::now();
    Tesk::PollUntil(1000, &poll, CountCall);
    EXPECT_EQ(1, poll.calls);
    EXPECT_GE(MillisecondsSince(start), 19); // 20 on a counter of whole milliseconds
}

TEST(PollUntil, ATimeOutOfZeroStillAsksOnce)
{
    Poll poll;
    Tesk::PollUntil(0, &poll, CountCall);
    EXPECT_EQ(1, poll.calls);
}

TEST(PollUntil, ATimeOutOfAHundredAsksAboutFiveTimes)
{
    Poll poll;
    const auto start = std::chrono::steady_clock::now();
    Tesk::PollUntil(100, &poll, CountCall);
    EXPECT_GE(poll.calls, 1);
    EXPECT_LE(poll.calls, 6); // sleeps of at least 20 ms each
    // A counter going from 0 to 100 may span only 99.1 ms, if it started at 0.9, and that is cut
    // to 99.
    EXPECT_GE(MillisecondsSince(start), 99);
}

// A counter that moves on by a fixed step at each reading.
std::uint32_t fakeCounter = 0;
std::uint32_t fakeStep = 0;
// Returns the value before adding the step, so the first reading is exactly the case's start.
std::uint32_t FakeCounter()
{
    const std::uint32_t value = fakeCounter;
    fakeCounter += fakeStep;
    return value;
}

// The expected count is the number of steps needed to reach the timeout: 100 / 20 gives 5, and 100
// / 30 rounded up gives 4, wherever the counter starts.
TEST(PollUntil, AWrapOfTheCounterNeitherEndsNorStretchesTheWait)
{
    struct Case
    {
        std::uint32_t start, step, timeout;
        int calls;
    };
    const Case cases[] = {
        {0, 20, 100, 5},
        {0xFFFFFFFFu - 95, 20, 100, 5},  // a deadline past the wrap would end it at once
        {0xFFFFFFFFu - 109, 30, 100, 4}, // a reading past the wrap would look early
        {0xFFFFFFFFu - 49, 30, 100, 4},
    };
    for (const Case& c : cases)
    {
        fakeCounter = c.start;
        fakeStep = c.step;
        Tesk::SetMillisecondSource(FakeCounter);
        Poll poll;
        Tesk::PollUntil(c.timeout, &poll, CountCall);
        // Puts the real clock back before the next case or test.
        Tesk::SetMillisecondSource(nullptr);
        EXPECT_EQ(c.calls, poll.calls) << "start " << c.start << " step " << c.step;
    }
}

} // namespace

} // namespace MillisecondCounterTestCases
