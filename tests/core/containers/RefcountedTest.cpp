#include "core/containers/Refcounted.h"

#include <gtest/gtest.h>

#include <thread>
#include <utility>
#include <vector>

namespace RefcountedTestCases
{

namespace
{

struct Counted
{
    static int deleted;
    int value = 0;
    explicit Counted(int v) : value(v) {}
    Counted(const Counted&) = default;
    ~Counted() { ++deleted; }
};
int Counted::deleted = 0;

TEST(SafeItem, TheLastReleaseDeletesOnce)
{
    Counted::deleted = 0;
    {
        Tesk::SafeItem<Counted> a(new Counted(1));
        {
            Tesk::SafeItem<Counted> b(a);
            Tesk::SafeItem<Counted> c;
            c = b;
            EXPECT_EQ(a.GetRefCount(), 3u);
            EXPECT_EQ(c->value, 1);
        }
        EXPECT_EQ(Counted::deleted, 0);
        EXPECT_EQ(a.GetRefCount(), 1u);
    }
    EXPECT_EQ(Counted::deleted, 1);
}

TEST(SafeItem, SelfAndSharedAssignmentChangeNoCount)
{
    Counted::deleted = 0;
    Tesk::SafeItem<Counted> a(new Counted(1));
    Tesk::SafeItem<Counted> b(a);
    const Tesk::SafeItem<Counted>& itself = a; // a self-assignment, through a reference
    a = itself;
    a = b;
    EXPECT_EQ(a.GetRefCount(), 2u);

    Tesk::SafeItem<Counted> other(new Counted(2));
    b = other; // b leaves a's item, which stays alive through a
    EXPECT_EQ(a.GetRefCount(), 1u);
    EXPECT_EQ(other.GetRefCount(), 2u);
    EXPECT_EQ(Counted::deleted, 0);
    a = other; // a's old item goes
    EXPECT_EQ(Counted::deleted, 1);
}

TEST(SafeItem, AnEmptyHandleDeletesNothing)
{
    Counted::deleted = 0;
    {
        Tesk::SafeItem<Counted> empty;
        EXPECT_TRUE(empty.IsNull());
        EXPECT_EQ(empty.Get(), nullptr);
        Tesk::SafeItem<Counted> copy(empty);
    }
    EXPECT_EQ(Counted::deleted, 0);
}

TEST(ClonableRefcounted, WritingASharedItemClonesIt)
{
    Counted::deleted = 0;
    {
        Tesk::ClonableRefcounted<Counted> a(new Counted(1));
        Tesk::ClonableRefcounted<Counted> b(a);
        b.GetItem()->value = 2;
        EXPECT_EQ(a.Peek()->value, 1);
        EXPECT_EQ(b.Peek()->value, 2);
        EXPECT_EQ(a.GetRefCount(), 1u);
        EXPECT_EQ(b.GetRefCount(), 1u);

        Counted* before = b.Peek();
        EXPECT_EQ(b.GetItem(), before) << "an unshared item is not cloned";

        b.copyOnWrite = false;
        Tesk::ClonableRefcounted<Counted> c(b);
        EXPECT_EQ(c.GetItem(), b.Peek()) << "without copy-on-write the item stays shared";
    }
    EXPECT_EQ(Counted::deleted, 2);
}

TEST(SafeItem, CopiesAndReleasesOnManyThreads)
{
    Counted::deleted = 0;
    {
        Tesk::SafeItem<Counted> shared(new Counted(7));
        std::vector<std::thread> threads;
        for (int t = 0; t < 8; ++t)
            threads.emplace_back(
                [shared]
                {
                    for (int i = 0; i < 2000; ++i)
                    {
                        Tesk::SafeItem<Counted> copy(shared);
                        Tesk::SafeItem<Counted> other;
                        other = copy;
                        ASSERT_EQ(other->value, 7);
                    }
                });
        for (auto& t : threads)
            t.join();
        EXPECT_EQ(shared.GetRefCount(), 1u);
        EXPECT_EQ(Counted::deleted, 0);
    }
    EXPECT_EQ(Counted::deleted, 1);
}

TEST(SafeItem, AMoveHandsTheReferenceOverAndLeavesANullHandle)
{
    Counted::deleted = 0;
    {
        Tesk::SafeItem<Counted> a(new Counted(1));
        Tesk::SafeItem<Counted> shared(a);
        Tesk::SafeItem<Counted> b(std::move(a));
        EXPECT_TRUE(a.IsNull());
        EXPECT_EQ(a.GetRefCount(), 0u);
        EXPECT_EQ(b.GetRefCount(), 2u) << "a move changes no count";

        Tesk::SafeItem<Counted> c(new Counted(2));
        c = std::move(b); // c's own item goes; b's reference passes to c
        EXPECT_EQ(Counted::deleted, 1);
        EXPECT_TRUE(b.IsNull());
        EXPECT_EQ(c->value, 1);
        EXPECT_EQ(shared.GetRefCount(), 2u);

        Tesk::SafeItem<Counted>& alias = c;
        c = std::move(alias);
        EXPECT_EQ(c->value, 1);
        EXPECT_EQ(c.GetRefCount(), 2u);

        // A moved-from handle copies as null and takes a new item.
        Tesk::SafeItem<Counted> copyOfNull(a);
        EXPECT_TRUE(copyOfNull.IsNull());
        a = shared;
        EXPECT_EQ(shared.GetRefCount(), 3u);
        a = Tesk::SafeItem<Counted>();
        EXPECT_EQ(shared.GetRefCount(), 2u);
        EXPECT_EQ(Counted::deleted, 1);
    }
    EXPECT_EQ(Counted::deleted, 2);
}

// An item that carries its own count cell, as a string body does.
struct SelfCounted
{
    static int deleted;
    int value = 0;
    std::uint32_t handleCount = 0;
    explicit SelfCounted(int v) : value(v) {}
    SelfCounted(const SelfCounted& other) : value(other.value) {}
    ~SelfCounted() { ++deleted; }
};
int SelfCounted::deleted = 0;

TEST(ClonableRefcounted, AnItemWithItsOwnCountCellIsCountedInIt)
{
    SelfCounted::deleted = 0;
    {
        Tesk::ClonableRefcounted<SelfCounted> a(new SelfCounted(1));
        Tesk::ClonableRefcounted<SelfCounted> b(a);
        EXPECT_EQ(a.Peek()->handleCount, 2u);
        EXPECT_EQ(b.GetRefCount(), 2u);

        b.GetItem()->value = 2; // the clone starts its own count
        EXPECT_EQ(a.Peek()->handleCount, 1u);
        EXPECT_EQ(b.Peek()->handleCount, 1u);
        EXPECT_EQ(a.Peek()->value, 1);

        Tesk::ClonableRefcounted<SelfCounted> c(std::move(b));
        EXPECT_EQ(c.GetRefCount(), 1u);
        EXPECT_EQ(c.Peek()->value, 2);
        a = c; // a's item goes, its cell with it
        EXPECT_EQ(SelfCounted::deleted, 1);
        EXPECT_EQ(c.GetRefCount(), 2u);
    }
    EXPECT_EQ(SelfCounted::deleted, 2);
}

} // namespace

} // namespace RefcountedTestCases
