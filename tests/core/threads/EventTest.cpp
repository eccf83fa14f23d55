#include "core/threads/Event.h"
#include "core/threads/CountingSemaphore.h"
#include "tests/core/threads/ThreadTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

namespace EventTestCases
{

using namespace ThreadTestSupport;

namespace
{

Tesk::SVArray<Tesk::Event*, Tesk::Event*> ListOf(std::vector<Tesk::Event*> events)
{
    Tesk::SVArray<Tesk::Event*, Tesk::Event*> list;
    for (Tesk::Event* e : events)
        list.Append(e);
    return list;
}

} // namespace

TEST(WaitForEvents, AnEventSetBeforehandEndsTheWaitAtOnceAndStaysSet)
{
    // The longest time-out lies far past the patience of a test, which bounds the check below.
    for (int timeOut : {-1, 0, 10 * generousMilliseconds})
    {
        Tesk::Event first, second;
        second.Set();
        auto list = ListOf({&first, &second});

        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(Tesk::WaitForEvents(list, timeOut), 1) << "time-out " << timeOut;
        EXPECT_LT(MillisecondsSince(start), generousMilliseconds) << "time-out " << timeOut;
        EXPECT_TRUE(second.IsSet()) << "a wait does not clear the event it reports";
        EXPECT_FALSE(first.IsSet());
    }
}

TEST(WaitForEvents, TheLowestSetIndexWins)
{
    struct Case
    {
        std::vector<int> set;
        int expected;
    };
    const Case cases[] = {
        {{0, 1, 2}, 0}, {{1, 2}, 1}, {{2, 0}, 0}, {{2}, 2}, {{}, -1},
    };
    for (const Case& c : cases)
    {
        Tesk::Event events[3];
        for (int i : c.set)
            events[i].Set();
        auto list = ListOf({&events[0], &events[1], &events[2]});
        EXPECT_EQ(Tesk::WaitForEvents(list, 0), c.expected);
    }
}

TEST(WaitForEvents, ClearEventsTimeOutAndAResetEventCountsAsClear)
{
    Tesk::Event first, second;
    second.Set();
    second.Reset();
    auto list = ListOf({&first, &second});

    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Tesk::WaitForEvents(list, 100), -1);
    const long long elapsed = MillisecondsSince(start);
    EXPECT_GE(elapsed, 90);
    EXPECT_LT(elapsed, generousMilliseconds) << "the time-out never ended the wait";
}

TEST(WaitForEvents, AnEmptyListWaitsForTheWholeTimeOut)
{
    Tesk::SVArray<Tesk::Event*, Tesk::Event*> none;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Tesk::WaitForEvents(none, 50), -1);
    EXPECT_GE(MillisecondsSince(start), 40);
}

TEST(WaitForEvents, ASetFromAnotherThreadEndsAWaitInProgress)
{
    Tesk::Event stop, work;
    auto list = ListOf({&stop, &work});

    std::thread setter(
        [&work]
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            work.Set();
        });
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Tesk::WaitForEvents(list, generousMilliseconds), 1);
    EXPECT_LT(MillisecondsSince(start), generousMilliseconds);
    setter.join();

    // Waits leave nothing registered behind: the event can be set and waited on again.
    work.Reset();
    std::thread again([&stop] { stop.Set(); });
    EXPECT_EQ(Tesk::WaitForEvents(list, generousMilliseconds), 0);
    again.join();
}

TEST(WaitForEvents, OneSetWakesEveryThreadWaitingOnTheEvent)
{
    Tesk::Event shared;
    std::atomic<int> woken{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 4; ++i)
    {
        waiters.emplace_back(
            [&]
            {
                Tesk::Event own; // each waits on a list of its own, sharing one event
                auto list = ListOf({&own, &shared});
                if (Tesk::WaitForEvents(list, generousMilliseconds) == 1)
                    ++woken;
            });
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    shared.Set();
    for (auto& t : waiters)
        t.join();
    EXPECT_EQ(woken.load(), 4);
}

// A set wakes its waiters after it has left the event mutex, a few of them from a short list and
// the rest at once: a dozen waiters on one event need both ways.
TEST(WaitForEvents, OneSetWakesADozenThreadsWaitingOnTheEvent)
{
    constexpr int threads = 12;
    Tesk::Event shared;
    std::atomic<int> waiting{0}, woken{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < threads; ++i)
    {
        waiters.emplace_back(
            [&]
            {
                Tesk::Event own;
                auto list = ListOf({&own, &shared});
                ++waiting;
                if (Tesk::WaitForEvents(list, generousMilliseconds) == 1)
                    ++woken;
            });
    }
    ASSERT_TRUE(WaitUntil([&] { return waiting.load() == threads; }));
    shared.Set();
    for (auto& t : waiters)
        t.join();
    EXPECT_EQ(woken.load(), threads);
}

// A waiter may be woken after its wait has already seen its event set and ended; the next wait of
// the same thread must not end for that late wake-up, and the event whose set it was may be freed
// as soon as the wait has seen it.
TEST(WaitForEvents, AWakeUpArrivingAfterItsWaitEndedEndsNoLaterWait)
{
    constexpr int rounds = 300;
    constexpr int limitMilliseconds = 2;
    Tesk::Event go, never;
    std::atomic<Tesk::Event*> handed{nullptr};
    std::atomic<bool> quit{false};
    std::thread setter(
        [&]
        {
            auto list = ListOf({&go});
            while (Tesk::WaitForEvents(list, generousMilliseconds) == 0)
            {
                go.Reset();
                if (quit)
                    return;
                handed.load()->Set();
            }
        });

    int endedEarly = 0;
    for (int round = 0; round < rounds; ++round)
    {
        auto done = std::make_unique<Tesk::Event>();
        handed = done.get();
        go.Set();
        if (WaitFor(*done) != 0)
        {
            ADD_FAILURE() << "round " << round << ": the set never arrived";
            break;
        }
        done.reset(); // at once: the setter must not touch the event any more

        auto list = ListOf({&never});
        const auto start = std::chrono::steady_clock::now();
        const int result = Tesk::WaitForEvents(list, limitMilliseconds);
        const auto waited = std::chrono::steady_clock::now() - start;
        EXPECT_EQ(result, -1);
        if (waited < std::chrono::milliseconds(limitMilliseconds))
            ++endedEarly;
    }
    EXPECT_EQ(endedEarly, 0) << "waits on an event never set ended before their limit";

    quit = true;
    go.Set();
    setter.join();
}

TEST(CountingSemaphore, StaysSetWhileItemsAreLeft)
{
    Tesk::CountingSemaphore semaphore(nullptr, 0);
    EXPECT_FALSE(semaphore.IsSet());
    for (int i = 0; i < 3; ++i)
        semaphore.Set();

    int wakes = 0;
    while (WaitFor(semaphore, 0) == 0 && wakes < 10)
    {
        ++wakes;
        semaphore.Reset();
    }
    EXPECT_EQ(wakes, 3);
    EXPECT_FALSE(semaphore.IsSet());
    EXPECT_EQ(semaphore.GetCount(), 0);

    // A take without an item (a caller's fault) does not wrap the count round.
    semaphore.Reset();
    semaphore.Set();
    semaphore.Reset();
    EXPECT_FALSE(semaphore.IsSet());
}

TEST(CountingSemaphore, NamesAndValidity)
{
    Tesk::CountingSemaphore unnamed(nullptr, 0);
    Tesk::CountingSemaphore named("Soap queue", 0);
    EXPECT_STREQ(unnamed.GetName(), "Unnamed");
    EXPECT_STREQ(named.GetName(), "Soap queue");
    EXPECT_TRUE(unnamed.IsValid());
}

TEST(CountingSemaphore, AWorkerTakesEveryItemThatProducersSignal)
{
    constexpr int producers = 3;
    constexpr int itemsEach = 500;
    Tesk::CountingSemaphore items(nullptr, 0);
    Tesk::Event stop;
    std::atomic<int> produced{0};

    int taken = 0;
    std::thread worker(
        [&]
        {
            auto list = ListOf({&stop, &items});
            while (Tesk::WaitForEvents(list, generousMilliseconds) == 1)
            {
                items.Reset();
                ++taken;
            }
        });

    std::vector<std::thread> threads;
    for (int p = 0; p < producers; ++p)
    {
        threads.emplace_back(
            [&]
            {
                for (int i = 0; i < itemsEach; ++i)
                {
                    ++produced;
                    items.Set();
                }
            });
    }
    for (auto& t : threads)
        t.join();

    EXPECT_TRUE(WaitUntil([&] { return !items.IsSet(); }));
    stop.Set();
    worker.join();
    EXPECT_EQ(taken, producers * itemsEach);
}

} // namespace EventTestCases
