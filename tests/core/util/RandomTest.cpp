#include "core/util/Random.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <vector>

namespace RandomTestCases
{

namespace
{

TEST(Random, SeededWithOneFollowsTheMinimalStandardSequence)
{
    // States 48271, 182605794 and 1291394886 in turn.
    Tesk::SeedRandom(1);
    EXPECT_EQ(1u, Tesk::Random(9));
    EXPECT_EQ(4u, Tesk::Random(9));
    EXPECT_EQ(6u, Tesk::Random(9));

    Tesk::SeedRandom(1);
    EXPECT_EQ(48271u, Tesk::Random(4294967294u));
    EXPECT_EQ(182605794u, Tesk::Random(4294967294u));
    EXPECT_EQ(1291394886u, Tesk::Random(4294967294u));
}

TEST(Random, CallsWithDifferentRangesShareOneSequence)
{
    Tesk::SeedRandom(1);
    EXPECT_EQ(0u, Tesk::Random(0)); // advances to 48271 all the same
    EXPECT_EQ(182605794u % 10u, Tesk::Random(9));
}

TEST(Random, SeedIsReducedIntoTheGeneratorsRange)
{
    Tesk::SeedRandom(0); // 0 is no state of the generator: it becomes 1
    EXPECT_EQ(48271u, Tesk::Random(4294967294u));
    Tesk::SeedRandom(2147483647u); // the modulus itself reduces to 0, and so to 1
    EXPECT_EQ(48271u, Tesk::Random(4294967294u));
}

TEST(Random, StaysInsideTheRangeAndReachesEveryValue)
{
    Tesk::SeedRandom(12345);
    std::set<unsigned int> seen;
    for (int i = 0; i < 2000; ++i)
    {
        const unsigned int value = Tesk::Random(5);
        ASSERT_LE(value, 5u);
        seen.insert(value);
    }
    EXPECT_EQ(6u, seen.size());
    for (int i = 0; i < 100; ++i)
        ASSERT_LE(Tesk::Random(1), 1u);
}

TEST(Random, ConcurrentCallersAllAdvanceTheOneState)
{
    // Every call advances the shared state exactly once, so after the threads are done the
    // state is the seed advanced by the total number of calls.
    constexpr int threads = 8;
    constexpr int callsEach = 5000;
    Tesk::SeedRandom(1);
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back(
            []
            {
                for (int i = 0; i < callsEach; ++i)
                    Tesk::Random(100);
            });
    for (auto& worker : workers)
        worker.join();
    const unsigned int afterThreads = Tesk::Random(4294967294u);

    Tesk::SeedRandom(1);
    for (int i = 0; i < threads * callsEach; ++i)
        Tesk::Random(100);
    EXPECT_EQ(Tesk::Random(4294967294u), afterThreads);
}

} // namespace

} // namespace RandomTestCases
