#include "core/threads/CritSection.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

// The cases enter a section again and unlock a lock twice on purpose, which the compiler's lock
// check (that knows nothing of re-entry) would refuse; it is off for this file only.
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wthread-safety-analysis"
#endif

namespace CritSectionTestCases
{

namespace
{

// Whether another thread can take the section (it blocks, and the test times out, when it cannot).
bool FreeForOthers(Tesk::CritSection& section)
{
    std::atomic<bool> got{false};
    std::thread other(
        [&]
        {
            section.Enter();
            got = true;
            section.Leave();
        });
    other.join();
    return got;
}

TEST(CritSection, IsReentrantAndFreeAfterMatchingLeaves)
{
    Tesk::CritSection section("test");
    section.Enter();
    section.Enter();
    section.Leave();

    std::atomic<bool> got{false};
    std::thread other(
        [&]
        {
            section.Enter();
            got = true;
            section.Leave();
        });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(got) << "one Leave must not free a section entered twice";
    section.Leave();
    other.join();
    EXPECT_TRUE(got);
}

TEST(CritSectionLock, UnlockAndLockChangeTheHoldOnce)
{
    Tesk::CritSection section(nullptr);
    {
        Tesk::CritSectionLock lock(section);
        lock.Unlock();
        lock.Unlock();
        EXPECT_TRUE(FreeForOthers(section));
        lock.Lock();
        lock.Lock();
    }
    EXPECT_TRUE(FreeForOthers(section));
    {
        Tesk::CritSectionLock lock(section);
        lock.Unlock();
    }
    EXPECT_TRUE(FreeForOthers(section));
}

TEST(CritSection, GuardsACounterAcrossThreads)
{
    Tesk::CritSection section("counter");
    long counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back(
            [&]
            {
                for (int i = 0; i < 10000; ++i)
                {
                    Tesk::CritSectionLock lock(section);
                    ++counter;
                }
            });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(counter, 80000);
}

TEST(CritSection, NestedEntriesOnManyThreadsStillExcludeEachOther)
{
    // Each thread holds the section twice over while it changes the counter: the inner Leave must not
    // let another thread in before the outer one.
    Tesk::CritSection section(nullptr);
    long counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t)
        threads.emplace_back(
            [&]
            {
                for (int i = 0; i < 5000; ++i)
                {
                    Tesk::CritSectionLock outer(section);
                    const long before = counter;
                    {
                        Tesk::CritSectionLock inner(section);
                        counter = before + 1;
                    }
                    counter = counter + 1;
                }
            });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(counter, 6L * 5000 * 2);
}

} // namespace

} // namespace CritSectionTestCases

#if defined(__clang__)
#pragma clang diagnostic pop
#endif
