// Tiny tasks through our thread pool and through the toolkit's, in the same run:
//   round trip: one task at a time, the caller waiting for each task's completion;
//   throughput: all tasks handed over at once, then one wait for the last to finish.
// Each iteration runs 10,000 tasks on a pool of 10 threads.
// And the end of an idle pool of 10 threads, which is part of quitting the program.

#include "core/text/String.h"
#include "core/threads/Event.h"
#include "core/threads/ThreadDeleter.h"
#include "core/threads/ThreadPool.h"

#include <benchmark/benchmark.h>
#include <juce_core/juce_core.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

namespace
{

// Drives each pool with tasks that do little more than bump an atomic counter, so the time goes
// mostly into handing over, waking and signalling. The round trips wait on an event after each
// task; the throughput runs count completions and let the last task signal once. Those pools are
// created before timing starts, while the destroy benchmarks build one per pass with the clock
// paused and time its teardown. EnsureDeleter runs before each of our pools is constructed.
constexpr int taskCount = 10000;
constexpr int poolSize = 10;

// The pool's workers are self-deleting; the deleter lives for the whole run.
void EnsureDeleter()
{
    // Created on the first call and never deleted, so it outlives each pool; later calls reuse it.
    static Tesk::ThreadDeleter* deleter = new Tesk::ThreadDeleter();
    benchmark::DoNotOptimize(deleter);
}

int WaitFor(Tesk::Event& event)
{
    Tesk::SVArray<Tesk::Event*, Tesk::Event*> events;
    events.Append(&event);
    return Tesk::WaitForEvents(events, -1);
}

// Polls once a millisecond until no worker is busy. Called before timing, it keeps the pool's
// startup out of the result; called after a batch, it is part of the timed pass.
void WaitUntilIdle(Tesk::ThreadPool& pool)
{
    while (pool.GetBusyCount() != 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

struct Batch
{
    std::atomic<int> done{0};
    Tesk::Event allDone;
};

void TinyTask(void* argument)
{
    auto* batch = static_cast<Batch*>(argument);
    // fetch_add returns the count before the addition, so exactly one task sees 9,999 + 1 ==
    // taskCount and sets the event, whatever order the tasks finish in.
    if (batch->done.fetch_add(1) + 1 == taskCount)
        batch->allDone.Set();
}

// Relaxed order is enough, because nothing reads the counter to learn that a task is done; the
// event tells that.
void CountTask(void* argument)
{
    static_cast<std::atomic<int>*>(argument)->fetch_add(1, std::memory_order_relaxed);
}

void TeskPoolRoundTrip(benchmark::State& state)
{
    EnsureDeleter();
    Tesk::ThreadPool pool("Bench Pool", poolSize, true);
    WaitUntilIdle(pool);
    const Tesk::String name(L"Tiny task");
    std::atomic<int> counter{0};
    Tesk::Event done;

    for (auto _ : state)
    {
        for (int i = 0; i < taskCount; ++i)
        {
            // The caller owns what RunTask returns. It is deleted at once, since completion is
            // learned through the event passed in.
            delete pool.RunTask(name, &CountTask, &counter, &done);
            WaitFor(done);
        }
    }
    state.SetItemsProcessed(state.iterations() * taskCount);
}

void JUCEPoolRoundTrip(benchmark::State& state)
{
    juce::ThreadPool pool(poolSize);
    std::atomic<int> counter{0};
    juce::WaitableEvent done;

    for (auto _ : state)
    {
        for (int i = 0; i < taskCount; ++i)
        {
            pool.addJob(
                [&counter, &done]
                {
                    counter.fetch_add(1, std::memory_order_relaxed);
                    done.signal();
                });
            // A default WaitableEvent resets itself when a wait succeeds, so the next job's wait
            // cannot pass on this job's signal.
            done.wait(-1);
        }
    }
    state.SetItemsProcessed(state.iterations() * taskCount);
}

void TeskPoolThroughput(benchmark::State& state)
{
    EnsureDeleter();
    Tesk::ThreadPool pool("Bench Pool", poolSize, true);
    WaitUntilIdle(pool);
    const Tesk::String name(L"Tiny task");
    std::uint64_t mostWorkers = 0;

    for (auto _ : state)
    {
        // A new batch per pass starts the count at zero. It lives on the stack while the tasks
        // hold its address, so the pool must be idle before the pass ends.
        Batch batch;
        for (int i = 0; i < taskCount; ++i)
            delete pool.RunTask(name, &TinyTask, &batch, nullptr);
        WaitFor(batch.allDone);
        WaitUntilIdle(pool); // the last task's worker is still winding up
        // Sampled once per pass, after the pool has gone idle; the largest sample is reported as
        // "workers".
        mostWorkers = std::max(mostWorkers, pool.GetWorkerCount());
    }
    state.SetItemsProcessed(state.iterations() * taskCount);
    state.counters["workers"] = static_cast<double>(mostWorkers);
}

void JUCEPoolThroughput(benchmark::State& state)
{
    juce::ThreadPool pool(poolSize);

    for (auto _ : state)
    {
        std::atomic<int> counter{0};
        juce::WaitableEvent allDone;
        for (int i = 0; i < taskCount; ++i)
        {
            pool.addJob(
                [&counter, &allDone]
                {
                    if (counter.fetch_add(1) + 1 == taskCount)
                        allDone.signal();
                });
        }
        allDone.wait(-1);
        // The signal is sent from inside the last job, which still counts as a job until it
        // returns. Draining the pool keeps counter and allDone alive for as long as a job refers
        // to them.
        while (pool.getNumJobs() > 0)
            std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    state.SetItemsProcessed(state.iterations() * taskCount);
}

void TeskPoolDestroyIdle(benchmark::State& state)
{
    EnsureDeleter();
    for (auto _ : state)
    {
        state.PauseTiming();
        auto pool = std::make_unique<Tesk::ThreadPool>("Velnora Thread Pool", poolSize, true);
        WaitUntilIdle(*pool);
        state.ResumeTiming();
        // Resetting the pointer runs the destructor here, as the only work between resuming the
        // clock and the end of the pass.
        pool.reset();
    }
}

void JUCEPoolDestroyIdle(benchmark::State& state)
{
    for (auto _ : state)
    {
        state.PauseTiming();
        auto pool = std::make_unique<juce::ThreadPool>(poolSize);
        std::atomic<int> started{0};
        for (int i = 0; i < poolSize; ++i)
            pool->addJob([&started] { ++started; });
        // Both conditions matter: started reaches 10 while the last job may still be finishing,
        // and getNumJobs covers that remainder, so the pool is idle when the clock resumes.
        while (started.load() < poolSize || pool->getNumJobs() > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        state.ResumeTiming();
        pool.reset();
    }
}

} // namespace

// Real time is used because the work happens on other threads while the calling thread mostly
// sleeps, which its own CPU time would miss. The fixed five iterations also bound the untimed
// setup, which would otherwise repeat as often as the library chose.
BENCHMARK(TeskPoolDestroyIdle)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(JUCEPoolDestroyIdle)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(TeskPoolRoundTrip)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(JUCEPoolRoundTrip)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(TeskPoolThroughput)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(JUCEPoolThroughput)->Unit(benchmark::kMillisecond)->UseRealTime();
