#include "core/threads/ThreadPool.h"
#include "core/errors/ErrorInfo.h"
#include "core/threads/Event.h"
#include "core/threads/ThreadDeleter.h"
#include "tests/core/threads/ThreadTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace ThreadPoolTestCases
{

using namespace ThreadTestSupport;

namespace
{

// A task that holds its worker until the gate opens.
void WaitAtGate(void* gate)
{
    WaitFor(*static_cast<Tesk::Event*>(gate));
}

// The same, telling when the task has begun.
struct Gate
{
    std::atomic<bool> entered{false};
    Tesk::Event open;
};

void PassGate(void* argument)
{
    auto* gate = static_cast<Gate*>(argument);
    gate->entered = true;
    WaitFor(gate->open);
}

void Increment(void* counter)
{
    ++*static_cast<std::atomic<int>*>(counter);
}

// The workers are self-deleting: the deleter outlives every pool of a test, and its destructor
// waits until each retired worker has been deleted.
class ThreadPoolTest : public testing::Test
{
protected:
    Tesk::ThreadDeleter deleter;
};

} // namespace

TEST_F(ThreadPoolTest, APrestartedPoolHasItsSizeOfIdleWorkers)
{
    Tesk::ThreadPool pool("Velnora Thread Pool", 10, true);
    ASSERT_TRUE(WaitUntil([&] { return pool.GetBusyCount() == 0; }));
    EXPECT_EQ(pool.GetWorkerCount(), 10u);
}

TEST_F(ThreadPoolTest, APoolWithoutPrestartHasNoWorkerUntilItsFirstTask)
{
    std::atomic<int> counter{0};
    Tesk::Event done;
    Tesk::ThreadPool pool("Lazy Pool", 4, false);
    EXPECT_EQ(pool.GetWorkerCount(), 0u);

    ASSERT_EQ(pool.RunTask(Tesk::String(L"Count"), &Increment, &counter, &done), nullptr);
    EXPECT_EQ(WaitFor(done), 0);
    EXPECT_EQ(counter.load(), 1);
    EXPECT_EQ(pool.GetWorkerCount(), 1u);
}

TEST_F(ThreadPoolTest, GrowsWhileAllWorkersAreBusyAndTrimsBackWithALaterTask)
{
    Tesk::Event gate, done;
    Tesk::ThreadPool pool("Small Pool", 2, true);
    ASSERT_TRUE(WaitUntil([&] { return pool.GetBusyCount() == 0; }));

    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(pool.RunTask(Tesk::String(L"Hold"), &WaitAtGate, &gate, nullptr), nullptr);
    EXPECT_EQ(pool.GetWorkerCount(), 3u) << "the third task started a third worker";
    EXPECT_EQ(pool.GetBusyCount(), 3);

    gate.Set();
    ASSERT_TRUE(WaitUntil([&] { return pool.GetBusyCount() == 0; }));
    EXPECT_EQ(pool.GetWorkerCount(), 3u) << "the surplus is trimmed lazily";

    std::atomic<int> counter{0};
    ASSERT_EQ(pool.RunTask(Tesk::String(L"Count"), &Increment, &counter, &done), nullptr);
    EXPECT_EQ(pool.GetWorkerCount(), 2u);
    EXPECT_EQ(WaitFor(done), 0);
}

TEST_F(ThreadPoolTest, TrimmingRetiresOnlyIdleWorkers)
{
    // Everything the tasks use is made before the pool, so that it outlives the workers.
    std::atomic<int> counter{0};
    Tesk::Event gate, secondGate, done;
    Tesk::ThreadPool pool("Small Pool", 1, false);
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(pool.RunTask(Tesk::String(L"Hold"), &WaitAtGate, &gate, nullptr), nullptr);
    ASSERT_EQ(pool.GetWorkerCount(), 3u);

    // With every worker busy, a fourth task starts a fourth worker and nothing can be retired.
    ASSERT_EQ(pool.RunTask(Tesk::String(L"Hold"), &WaitAtGate, &secondGate, nullptr), nullptr);
    EXPECT_EQ(pool.GetWorkerCount(), 4u);

    gate.Set();
    ASSERT_TRUE(WaitUntil([&] { return pool.GetBusyCount() == 1; }));
    ASSERT_EQ(pool.RunTask(Tesk::String(L"Count"), &Increment, &counter, &done), nullptr);
    EXPECT_EQ(pool.GetWorkerCount(), 2u) << "the busy fourth worker and the one that took the task stay";
    EXPECT_EQ(WaitFor(done), 0);
    secondGate.Set();
}

// The second worker is started but not yet run, as a busy machine may leave a woken thread: the task
// handed to it waits, and the first worker, once free, takes it up. The second worker, when it does
// run, finds nothing left to do and is free for the next task without the pool growing again.
TEST_F(ThreadPoolTest, AFreedWorkerTakesUpATaskWaitingForAWorkerThatHasNotRun)
{
    std::atomic<int> firstRuns{0}, secondRuns{0};
    Gate hold, secondHold;
    Tesk::Event firstDone, secondDone;
    Tesk::Testing::Gate notRunYet;
    Tesk::ThreadPool pool("Small Pool", 1, false);
    struct OpenOnExit
    {
        Tesk::Testing::Gate& gate;
        ~OpenOnExit() { gate.Open(); } // before the pool ends, also when a check below fails
    } openOnExit{notRunYet};
    ASSERT_EQ(pool.RunTask(Tesk::String(L"Hold"), &PassGate, &hold, nullptr), nullptr);
    ASSERT_TRUE(WaitUntil([&] { return hold.entered.load(); }));

    heldStartGate = &notRunYet;
    Tesk::ThreadImpFactory previous = Tesk::SetThreadImpFactory(&MakeHeldStart);
    Tesk::ErrorInfo* error = pool.RunTask(Tesk::String(L"Count"), &Increment, &firstRuns, &firstDone);
    Tesk::SetThreadImpFactory(previous);
    ASSERT_EQ(error, nullptr);
    EXPECT_EQ(pool.GetWorkerCount(), 2u) << "with its only worker busy, the pool grew";
    EXPECT_EQ(pool.GetBusyCount(), 2);

    hold.open.Set();
    const bool takenUp = WaitFor(firstDone) == 0;
    notRunYet.Open(); // whatever happened, the second worker runs from here on
    ASSERT_TRUE(takenUp) << "the first worker, once free, took up the task that waited for the second";
    EXPECT_EQ(firstRuns.load(), 1);

    // The first worker is held again, so the next task can only go to the second, which has now been
    // woken for a task that is no longer there.
    ASSERT_EQ(pool.RunTask(Tesk::String(L"Hold"), &PassGate, &secondHold, nullptr), nullptr);
    ASSERT_TRUE(WaitUntil([&] { return secondHold.entered.load(); }));
    ASSERT_EQ(pool.RunTask(Tesk::String(L"Count"), &Increment, &secondRuns, &secondDone), nullptr);
    EXPECT_EQ(pool.GetWorkerCount(), 2u) << "the worker whose task was taken up was free again";
    EXPECT_EQ(WaitFor(secondDone), 0);
    EXPECT_EQ(secondRuns.load(), 1);
    EXPECT_EQ(firstRuns.load(), 1) << "the task that was taken up ran once, not again on its first worker";

    secondHold.open.Set();
    EXPECT_TRUE(pool.WaitUntilIdle(generousMilliseconds));
    EXPECT_EQ(firstRuns.load(), 1);
    EXPECT_EQ(secondRuns.load(), 1);
    EXPECT_FALSE(notRunYet.GaveUp());
}

namespace
{

// Many tasks handed over at once, each counting its own runs: workers that take up each other's
// waiting tasks must neither drop one nor run one twice.
struct Burst
{
    static constexpr int taskCount = 2000;
    struct Slot
    {
        Burst* burst = nullptr;
        std::atomic<int> runs{0};
    };
    Slot slots[taskCount];
    std::atomic<int> finished{0};
    Tesk::Event allFinished;
};

void RunSlot(void* argument)
{
    auto* slot = static_cast<Burst::Slot*>(argument);
    ++slot->runs;
    if (++slot->burst->finished == Burst::taskCount)
        slot->burst->allFinished.Set();
}

} // namespace

TEST_F(ThreadPoolTest, ABurstOfTasksRunsEachTaskExactlyOnce)
{
    auto burst = std::make_unique<Burst>();
    Tesk::ThreadPool pool("Pool", 3, true);
    ASSERT_TRUE(pool.WaitUntilIdle(generousMilliseconds));
    for (auto& slot : burst->slots)
    {
        slot.burst = burst.get();
        ASSERT_EQ(pool.RunTask(Tesk::String(L"Slot"), &RunSlot, &slot, nullptr), nullptr);
    }
    ASSERT_EQ(WaitFor(burst->allFinished), 0);
    ASSERT_TRUE(pool.WaitUntilIdle(generousMilliseconds));
    int runOnce = 0;
    for (const auto& slot : burst->slots)
        runOnce += slot.runs.load() == 1 ? 1 : 0;
    EXPECT_EQ(runOnce, Burst::taskCount);
    EXPECT_EQ(pool.GetBusyCount(), 0);
}

TEST_F(ThreadPoolTest, TheCompletionEventIsClearWhileTheTaskRunsAndSetAfterIt)
{
    Tesk::Event gate, done;
    Tesk::ThreadPool pool("Pool", 2, true);
    done.Set(); // left over from an earlier task: RunTask clears it before the new task can run
    ASSERT_EQ(pool.RunTask(Tesk::String(L"Hold"), &WaitAtGate, &gate, &done), nullptr);
    EXPECT_FALSE(done.IsSet());
    EXPECT_EQ(WaitFor(done, 100), -1);

    gate.Set();
    EXPECT_EQ(WaitFor(done), 0);
}

TEST_F(ThreadPoolTest, CloseIfIdleRefusesWhileATaskRunsAndAClosedPoolDropsTasksUntilReopened)
{
    std::atomic<int> counter{0};
    Tesk::Event gate, held, done, dropped;
    Tesk::ThreadPool pool("Pool", 2, false);
    ASSERT_EQ(pool.RunTask(Tesk::String(L"Hold"), &WaitAtGate, &gate, &held), nullptr);
    EXPECT_FALSE(pool.CloseIfIdle());

    ASSERT_EQ(pool.RunTask(Tesk::String(L"Count"), &Increment, &counter, &done), nullptr);
    EXPECT_EQ(WaitFor(done), 0) << "still open";

    gate.Set();
    ASSERT_EQ(WaitFor(held), 0);
    ASSERT_TRUE(WaitUntil([&] { return pool.GetBusyCount() == 0; }));
    EXPECT_TRUE(pool.CloseIfIdle());

    EXPECT_EQ(pool.RunTask(Tesk::String(L"Count"), &Increment, &counter, &dropped), nullptr);
    EXPECT_EQ(WaitFor(dropped, 200), -1);
    EXPECT_EQ(counter.load(), 1);

    // A quit that a later check refused opens the pool again.
    pool.Reopen();
    ASSERT_EQ(pool.RunTask(Tesk::String(L"Count"), &Increment, &counter, &done), nullptr);
    EXPECT_EQ(WaitFor(done), 0) << "open again";
    EXPECT_EQ(counter.load(), 2);
}

TEST_F(ThreadPoolTest, AFunctionTaskRunsOnAWorkerAndIsDestroyedWhetherItRanOrWasDropped)
{
    Tesk::ThreadPool pool("Pool", 1, false);
    auto held = std::make_shared<int>(0); // each task holds a copy: its destruction lets it go
    std::atomic<std::thread::id> ranOn{};
    Tesk::Event ran;
    ASSERT_EQ(pool.RunTask(Tesk::String(L"Function"),
                           [held, &ranOn, &ran]
                           {
                               ranOn = std::this_thread::get_id();
                               ran.Set();
                           }),
              nullptr);
    ASSERT_EQ(WaitFor(ran), 0) << "the task";
    EXPECT_NE(ranOn.load(), std::this_thread::get_id());
    ASSERT_TRUE(WaitUntil([&] { return held.use_count() == 1; })) << "the task's end";

    // A closed pool drops the task, and with it what the task holds.
    ASSERT_TRUE(WaitUntil([&] { return pool.GetBusyCount() == 0; }));
    ASSERT_TRUE(pool.CloseIfIdle());
    EXPECT_EQ(pool.RunTask(Tesk::String(L"Dropped"), [held] { ++*held; }), nullptr);
    EXPECT_EQ(held.use_count(), 1);
    EXPECT_EQ(*held, 0);
}

namespace
{

struct Nested
{
    Tesk::ThreadPool* pool;
    std::atomic<int> counter{0};
    Tesk::Event innerDone;
};

void RunInnerTask(void* argument)
{
    auto* nested = static_cast<Nested*>(argument);
    Tesk::ErrorInfo* error =
        nested->pool->RunTask(Tesk::String(L"Inner"), &Increment, &nested->counter, &nested->innerDone);
    delete error;
}

} // namespace

TEST_F(ThreadPoolTest, ATaskMayRunAnotherTask)
{
    Nested nested;
    Tesk::Event outerDone;
    Tesk::ThreadPool pool("Pool", 1, true);
    nested.pool = &pool;
    ASSERT_EQ(pool.RunTask(Tesk::String(L"Outer"), &RunInnerTask, &nested, &outerDone), nullptr);
    EXPECT_EQ(WaitFor(outerDone), 0);
    EXPECT_EQ(WaitFor(nested.innerDone), 0);
    EXPECT_EQ(nested.counter.load(), 1);
}

namespace
{

// Hands its gate on to a task of its own and returns: work that a task passes on keeps the pool busy.
struct HandOver
{
    Tesk::ThreadPool* pool;
    Gate gate;
    Tesk::Event outerDone;
};

void HandOnToGate(void* argument)
{
    auto* handOver = static_cast<HandOver*>(argument);
    delete handOver->pool->RunTask(Tesk::String(L"Inner"), &PassGate, &handOver->gate, nullptr);
}

} // namespace

TEST_F(ThreadPoolTest, WaitUntilIdleEndsOnlyOnceNoTaskRunsHandedOnWorkIncluded)
{
    Tesk::ThreadPool pool("Pool", 1, false);
    EXPECT_TRUE(pool.WaitUntilIdle(0)) << "an idle pool";

    HandOver handOver;
    handOver.pool = &pool;
    ASSERT_EQ(pool.RunTask(Tesk::String(L"Outer"), &HandOnToGate, &handOver, &handOver.outerDone), nullptr);
    ASSERT_EQ(WaitFor(handOver.outerDone), 0);
    ASSERT_TRUE(WaitUntil([&] { return handOver.gate.entered.load(); }));
    EXPECT_FALSE(pool.WaitUntilIdle(100)) << "the handed-on task still runs";
    EXPECT_EQ(pool.GetBusyCount(), 1);

    handOver.gate.open.Set();
    EXPECT_TRUE(pool.WaitUntilIdle(generousMilliseconds));
    EXPECT_EQ(pool.GetBusyCount(), 0);
}

TEST_F(ThreadPoolTest, AWorkerThatCannotStartIsReportedAndGetsNoTask)
{
    std::atomic<int> counter{0};
    Tesk::Event done;
    Tesk::ThreadPool pool("Pool", 2, false);
    {
        Tesk::ThreadImpFactory previous = Tesk::SetThreadImpFactory(&MakeUnstartable);
        Tesk::ErrorInfo* error = pool.RunTask(Tesk::String(L"Count"), &Increment, &counter, &done);
        Tesk::SetThreadImpFactory(previous);
        ASSERT_NE(error, nullptr);
        EXPECT_EQ(error->GetMessage().ToStdString(), "No threads left Pool");
        delete error;
    }
    EXPECT_EQ(pool.GetWorkerCount(), 0u);
    EXPECT_EQ(pool.GetBusyCount(), 0);

    // The pool is unharmed: the next task gets a real worker.
    ASSERT_EQ(pool.RunTask(Tesk::String(L"Count"), &Increment, &counter, &done), nullptr);
    EXPECT_EQ(WaitFor(done), 0);
    EXPECT_EQ(counter.load(), 1);
}

TEST_F(ThreadPoolTest, TasksFromSeveralThreadsAllRun)
{
    constexpr int callers = 4;
    constexpr int tasksEach = 250;
    std::atomic<int> counter{0};
    Tesk::ThreadPool pool("Pool", 4, true);

    std::vector<std::thread> threads;
    for (int c = 0; c < callers; ++c)
    {
        threads.emplace_back(
            [&]
            {
                Tesk::Event done;
                for (int i = 0; i < tasksEach; ++i)
                {
                    Tesk::ErrorInfo* error =
                        pool.RunTask(Tesk::String(L"Count"), &Increment, &counter, &done);
                    EXPECT_EQ(error, nullptr);
                    delete error;
                    EXPECT_EQ(WaitFor(done), 0);
                }
            });
    }
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(counter.load(), callers * tasksEach);
}

TEST_F(ThreadPoolTest, ATaskStuckAtDestructionOutlivesThePoolWithoutHarm)
{
    Gate gate;
    Tesk::Event done;
    auto pool = std::make_unique<Tesk::ThreadPool>("Pool", 1, false);
    ASSERT_EQ(pool->RunTask(Tesk::String(L"Stuck"), &PassGate, &gate, &done), nullptr);
    // Once running, the task is the worker's to finish; a worker retired before it picked its task
    // up would simply end.
    ASSERT_TRUE(WaitUntil([&] { return gate.entered.load(); }));

    const auto start = std::chrono::steady_clock::now();
    pool.reset(); // gives up after its bounded wait
    const long long elapsed = MillisecondsSince(start);
    EXPECT_GE(elapsed, 9000);
    EXPECT_LT(elapsed, Tesk::ThreadPool::destructorWaitMilliseconds + generousMilliseconds);
    EXPECT_FALSE(done.IsSet());

    // The task returns after the pool is gone; its worker still reaches the pool's state.
    gate.open.Set();
    EXPECT_EQ(WaitFor(done), 0);
}

// The destructor's wait ends when the last worker has finished, not at the next whole second: the
// bound below is generous for a loaded machine and still short of the one second that a sleeping
// wait would take at the least.
TEST_F(ThreadPoolTest, DestroyingAnIdlePoolReturnsAsSoonAsItsWorkersHaveEnded)
{
    auto pool = std::make_unique<Tesk::ThreadPool>("Velnora Thread Pool", 10, true);
    ASSERT_TRUE(WaitUntil([&] { return pool->GetBusyCount() == 0; }));

    const std::uint64_t limitsBefore = Tesk::LimitsRunOutOnThisThread();
    pool.reset();
    EXPECT_EQ(Tesk::LimitsRunOutOnThisThread(), limitsBefore)
        << "the destructor was woken by its workers' end, not by its limit";
}

TEST_F(ThreadPoolTest, DestroyingAPoolWaitsForARunningTaskAndReturnsWhenItEnds)
{
    Gate gate;
    Tesk::Event done;
    auto pool = std::make_unique<Tesk::ThreadPool>("Pool", 2, false);
    ASSERT_EQ(pool->RunTask(Tesk::String(L"Held"), &PassGate, &gate, &done), nullptr);
    ASSERT_TRUE(WaitUntil([&] { return gate.entered.load(); }));

    // Taken before the opener starts, so that the destructor cannot return sooner than its sleep.
    const auto start = std::chrono::steady_clock::now();
    std::thread opener(
        [&gate]
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            gate.open.Set();
        });
    const std::uint64_t limitsBefore = Tesk::LimitsRunOutOnThisThread();
    pool.reset();
    const long long elapsed = MillisecondsSince(start);
    EXPECT_TRUE(done.IsSet()) << "the destructor returned only after the task";
    EXPECT_GE(elapsed, 200);
    EXPECT_EQ(Tesk::LimitsRunOutOnThisThread(), limitsBefore) << "it waited out its whole limit";
    opener.join();
}

TEST(WaitUntilSetTest, ReturnsWhenTheEventIsSetAndOtherwiseAfterItsLimit)
{
    Tesk::Event event;
    const std::uint64_t limitsBefore = Tesk::LimitsRunOutOnThisThread();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(Tesk::WaitUntilSet(event, 100));
    EXPECT_GE(MillisecondsSince(start), 90);
    EXPECT_EQ(Tesk::LimitsRunOutOnThisThread(), limitsBefore + 1)
        << "a wait that ran out its limit is counted";

    std::thread setter(
        [&event]
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            event.Set();
        });
    EXPECT_TRUE(Tesk::WaitUntilSet(event, generousMilliseconds));
    setter.join();
    EXPECT_TRUE(Tesk::WaitUntilSet(event, 0)) << "an event already set needs no wait";
    EXPECT_EQ(Tesk::LimitsRunOutOnThisThread(), limitsBefore + 1) << "a wait woken by its event is not";
}

} // namespace ThreadPoolTestCases
