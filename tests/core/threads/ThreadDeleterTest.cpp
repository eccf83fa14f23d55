#include "core/threads/ThreadDeleter.h"
#include "core/errors/ErrorInfo.h"
#include "core/threads/Event.h"
#include "tests/core/threads/ThreadTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

namespace ThreadDeleterTestCases
{

using namespace ThreadTestSupport;

namespace
{

std::atomic<int> deletedThreads{0};

// A self-deleting thread that ends after one Run; it waits on the gate first when given one.
class ShortThread : public Tesk::Thread
{
public:
    explicit ShortThread(Tesk::Event* gateIn = nullptr) : Thread("ShortThread"), gate(gateIn)
    {
        SetSelfDeleting();
    }
    ~ShortThread() override { ++deletedThreads; }

protected:
    Tesk::ErrorInfo* Run(bool& stop) override
    {
        if (gate != nullptr)
            WaitFor(*gate);
        stop = true;
        return nullptr;
    }

private:
    Tesk::Event* gate;
};

// A platform thread whose timing the test chooses: its Start may return only after the body has
// finished (a thread that ends at once, before its starter goes on), and it may still count as
// running after its body has returned (a platform thread on its way out) until the test lets it
// leave. It tells when someone has begun to wait for its exit.
struct ScriptState
{
    std::atomic<bool> running{false};
    std::atomic<bool> bodyDone{false};
    bool finishBeforeStartReturns = false;
    bool lingers = false;
    std::atomic<bool> leave{false};
    std::atomic<bool> exitAwaited{false};
};

class ScriptedImp final : public Tesk::ThreadImp
{
public:
    ScriptedImp(const char* name, std::shared_ptr<ScriptState> stateIn)
        : ThreadImp(name), state(std::move(stateIn))
    {
    }

    bool IsRunning() const override { return state->running.load(); }

    const wchar_t* Start() override
    {
        // Only the shared state is touched once the body has run: by then the deleter may have
        // deleted this object.
        std::shared_ptr<ScriptState> s = state;
        s->bodyDone = false;
        s->running = true;
        std::thread(
            [this, s]
            {
                RunOwner();
                s->bodyDone = true;
                if (s->lingers)
                    WaitUntil([&] { return s->leave.load(); });
                s->running = false;
            })
            .detach();
        if (s->finishBeforeStartReturns)
            while (!s->bodyDone)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return nullptr;
    }

    void WaitForExit() override
    {
        std::shared_ptr<ScriptState> s = state;
        s->exitAwaited = true;
        while (s->running)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

private:
    std::shared_ptr<ScriptState> state;
};

std::shared_ptr<ScriptState> nextScript;

Tesk::ThreadImp* MakeScripted(const char* name)
{
    return new ScriptedImp(name, nextScript);
}

class ThreadDeleterTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(Tesk::ThreadDeleter::Current(), nullptr);
        deletedThreads = 0;
    }
    void TearDown() override { EXPECT_EQ(Tesk::ThreadDeleter::Current(), nullptr); }
};

} // namespace

TEST_F(ThreadDeleterTest, AThousandShortSelfDeletingThreadsAreAllDeleted)
{
    {
        Tesk::ThreadDeleter deleter;
        EXPECT_EQ(Tesk::ThreadDeleter::Current(), &deleter);
        EXPECT_EQ(deleter.GetPriority(), 0);
        for (int i = 0; i < 1000; ++i)
            ASSERT_EQ((new ShortThread())->Start(), nullptr);
    } // the destructor returns only once every one of them is deleted
    EXPECT_EQ(deletedThreads.load(), 1000);
}

TEST_F(ThreadDeleterTest, AThreadStartedJustAsTheDeleterEndsIsStillDeleted)
{
    // Each start comes just after the previous thread was deleted, while the deleter thread is
    // deciding to end or on its way out.
    Tesk::ThreadDeleter deleter;
    for (int i = 0; i < 300; ++i)
    {
        ASSERT_EQ((new ShortThread())->Start(), nullptr);
        ASSERT_TRUE(WaitUntil([i] { return deletedThreads.load() == i + 1; })) << "thread " << i;
    }
}

TEST_F(ThreadDeleterTest, AThreadThatEndsBeforeItsStartHasReturnedIsStillDeleted)
{
    Tesk::ThreadDeleter deleter;
    nextScript = std::make_shared<ScriptState>();
    nextScript->finishBeforeStartReturns = true;
    Tesk::ThreadImpFactory previous = Tesk::SetThreadImpFactory(&MakeScripted);
    auto* thread = new ShortThread();
    Tesk::SetThreadImpFactory(previous);

    ASSERT_EQ(thread->Start(), nullptr);
    EXPECT_TRUE(WaitUntil([] { return deletedThreads.load() == 1; }));
}

TEST_F(ThreadDeleterTest, AThreadStartedWhileTheDeleterThreadIsEndingIsStillDeleted)
{
    auto deleterScript = std::make_shared<ScriptState>();
    deleterScript->lingers = true;
    nextScript = deleterScript;
    Tesk::ThreadImpFactory previous = Tesk::SetThreadImpFactory(&MakeScripted);
    Tesk::ThreadDeleter deleter;
    Tesk::SetThreadImpFactory(previous);

    ASSERT_EQ((new ShortThread())->Start(), nullptr);
    // The deleter thread has deleted it and decided to end, but still counts as running.
    ASSERT_TRUE(WaitUntil([&] { return deletedThreads.load() == 1 && deleterScript->bodyDone.load(); }));
    ASSERT_TRUE(deleter.IsRunning());

    // The new start waits for the ending deleter thread, which leaves once that wait has begun.
    std::thread leaver(
        [&]
        {
            EXPECT_TRUE(WaitUntil([&] { return deleterScript->exitAwaited.load(); }))
                << "nobody waited for the ending deleter thread";
            deleterScript->leave = true;
        });
    EXPECT_EQ((new ShortThread())->Start(), nullptr);
    leaver.join();
    EXPECT_TRUE(WaitUntil([] { return deletedThreads.load() == 2; }));
}

TEST_F(ThreadDeleterTest, TheDeleterThreadEndsWhenIdleAndStartsAgainForTheNextThread)
{
    Tesk::ThreadDeleter deleter;
    EXPECT_FALSE(deleter.IsRunning()) << "not started by its constructor";

    Tesk::Event gate;
    ASSERT_EQ((new ShortThread(&gate))->Start(), nullptr);
    ASSERT_EQ((new ShortThread(&gate))->Start(), nullptr);
    EXPECT_TRUE(deleter.IsRunning());
    gate.Set(); // both finish at the same moment
    ASSERT_TRUE(WaitUntil([&] { return deletedThreads.load() == 2 && !deleter.IsRunning(); }));

    ASSERT_EQ((new ShortThread())->Start(), nullptr);
    ASSERT_TRUE(WaitUntil([] { return deletedThreads.load() == 3; }));
}

TEST_F(ThreadDeleterTest, ItsDestructorWaitsForASelfDeletingThreadThatStillRuns)
{
    Tesk::Event gate;
    std::thread opener;
    {
        Tesk::ThreadDeleter deleter;
        ASSERT_EQ((new ShortThread(&gate))->Start(), nullptr);
        opener = std::thread(
            [&gate]
            {
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
                gate.Set();
            });
    }
    EXPECT_EQ(deletedThreads.load(), 1);
    opener.join();
}

// Each destructor finds its thread still running and must wait; it must be woken by the deletion,
// never by running out the limit of a wait, which is what a destructor that polls would do.
TEST_F(ThreadDeleterTest, ItsDestructorReturnsOnceTheLastThreadIsDeletedWithoutPolling)
{
    const std::uint64_t limitsBefore = Tesk::LimitsRunOutOnThisThread();
    for (int round = 0; round < 10; ++round)
    {
        Tesk::Event gate;
        std::thread opener;
        {
            Tesk::ThreadDeleter deleter;
            ASSERT_EQ((new ShortThread(&gate))->Start(), nullptr);
            opener = std::thread(
                [&gate]
                {
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                    gate.Set();
                });
        }
        EXPECT_EQ(deletedThreads.load(), round + 1);
        opener.join();
    }
    EXPECT_EQ(Tesk::LimitsRunOutOnThisThread(), limitsBefore)
        << "a destructor gave up a wait and looked again";
}

TEST_F(ThreadDeleterTest, ASelfDeletingThreadThatCannotStartIsReportedAndNotWaitedFor)
{
    {
        Tesk::ThreadDeleter deleter;
        Tesk::ThreadImpFactory previous = Tesk::SetThreadImpFactory(&MakeUnstartable);
        auto* thread = new ShortThread();
        Tesk::SetThreadImpFactory(previous);

        Tesk::ErrorInfo* error = thread->Start();
        ASSERT_NE(error, nullptr);
        delete error;
        delete thread; // a thread that never started still belongs to its maker
    }                  // returns: the failed thread is off the running list
    EXPECT_EQ(deletedThreads.load(), 1);
}

TEST_F(ThreadDeleterTest, ASelfDeletingThreadWithoutADeleterDoesNotStart)
{
    ShortThread thread;
    Tesk::ErrorInfo* error = thread.Start();
    ASSERT_NE(error, nullptr);
    delete error;
    EXPECT_FALSE(thread.IsRunning());
}

} // namespace ThreadDeleterTestCases
