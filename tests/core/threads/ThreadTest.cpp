/*
 * Drives small Thread subclasses through start, stop, a failing body, a failed platform start and
 * deletion, then checks Sleep alone. The bodies run on another thread and report through atomics,
 * which the tests poll with WaitUntil, so a fault ends in a failed check after a limit.
 * WaitingThread stays in its body until it is stopped, while FailingRunThread ends by itself and
 * hands its error to Finished. The Sleep tests pass in a counter that can be placed just before
 * its 32-bit wrap.
 */
#include "core/threads/Thread.h"
#include "core/errors/ErrorInfo.h"
#include "core/threads/Event.h"
#include "tests/core/threads/ThreadTestSupport.h"

#include <gtest/gtest.h>

#include <juce_core/juce_core.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>

namespace ThreadTestCases
{

using namespace ThreadTestSupport;

namespace
{

// Waits on its stop event; counts how often its body was entered.
class WaitingThread : public Tesk::Thread
{
public:
    explicit WaitingThread(const char* name = "WaitingThread") : Thread(name, new Tesk::Event(true), false) {}
    // Run touches members of this class, so the thread has to end here, before they are destroyed.
    ~WaitingThread() override { Stop(); }

    std::atomic<int> runs{0};

protected:
    Tesk::ErrorInfo* Run(bool& stop) override
    {
        ++runs;
        WaitFor(*GetStopEvent(), -1);
        // Without this the body could be entered again after the event is set, and the tests'
        // counts of one run per start would not hold.
        stop = true;
        return nullptr;
    }
};

// Fails on its first Run; records what Finished was given.
class FailingRunThread : public Tesk::Thread
{
public:
    FailingRunThread() : Thread("FailingRunThread") {}
    // The body ends by itself on its error, so there is nothing to stop, only an end to wait for.
    ~FailingRunThread() override { WaitForEnd(); }

    std::atomic<int> runs{0};
    std::string finishedWith; // read after WaitForEnd

protected:
    Tesk::ErrorInfo* Run(bool&) override
    {
        ++runs;
        return Tesk::MakeErrorInfo(Tesk::String(L"Broken"), 7);
    }
    void Finished(Tesk::ErrorInfo* error) override
    {
        // Copies the text before the base call below deletes the error. "(none)" tells a null
        // error from one with an empty message.
        finishedWith = error != nullptr ? error->GetMessage().ToStdString() : "(none)";
        Thread::Finished(error); // deletes the error; the leak checker sees it if not
    }
};

// Swaps the factory in for one scope and puts the previous one back even when an ASSERT leaves the
// test early. Declare it before the thread under test, so that the thread is destroyed first.
struct FactoryScope
{
    explicit FactoryScope(Tesk::ThreadImpFactory factory) : previous(Tesk::SetThreadImpFactory(factory)) {}
    ~FactoryScope() { Tesk::SetThreadImpFactory(previous); }
    Tesk::ThreadImpFactory previous;
};

} // namespace

TEST(Thread, StartOfARunningThreadStartsNothingAndStopEndsIt)
{
    WaitingThread thread;
    EXPECT_FALSE(thread.IsRunning());
    thread.Stop(); // not running: returns at once

    EXPECT_EQ(thread.Start(), nullptr);
    // Start can return before the body is entered, so the count is polled rather than read once.
    ASSERT_TRUE(WaitUntil([&] { return thread.runs.load() == 1; }));
    EXPECT_EQ(thread.Start(), nullptr);
    EXPECT_TRUE(thread.IsRunning());

    thread.Stop();
    EXPECT_FALSE(thread.IsRunning());
    EXPECT_EQ(thread.runs.load(), 1);
}

TEST(Thread, AStoppedThreadStartsAgainWithItsStopEventCleared)
{
    WaitingThread thread;
    ASSERT_EQ(thread.Start(), nullptr);
    thread.Stop();

    ASSERT_EQ(thread.Start(), nullptr);
    // Reaching 2 also needs the first run to have entered its body, although Stop followed Start
    // without a wait.
    ASSERT_TRUE(WaitUntil([&] { return thread.runs.load() == 2; }));
    EXPECT_TRUE(thread.IsRunning()) << "the stop event of the first run must not end the second";
    thread.Stop();
}

TEST(Thread, ARunThatReturnsAnErrorEndsTheThreadAfterOneCall)
{
    FailingRunThread thread;
    ASSERT_EQ(thread.Start(), nullptr);
    ASSERT_TRUE(WaitUntil([&] { return !thread.IsRunning(); }));
    // finishedWith is a plain string written by Finished, so it is read only after the thread's
    // end was waited for; polling IsRunning alone is not enough.
    thread.WaitForEnd();
    EXPECT_EQ(thread.runs.load(), 1);
    EXPECT_EQ(thread.finishedWith, "Broken 7");
}

TEST(Thread, AFailedPlatformStartIsReportedWithTheName)
{
    FactoryScope scope(&MakeUnstartable);
    WaitingThread thread("A thread with a long name");

    Tesk::ErrorInfo* error = thread.Start();
    ASSERT_NE(error, nullptr);
    // The text returned by UnstartableImp's Start comes first, then a space and the full thread
    // name.
    EXPECT_EQ(error->GetMessage().ToStdString(), "No threads left A thread with a long name");
    delete error;
    EXPECT_FALSE(thread.IsRunning());
    EXPECT_EQ(thread.runs.load(), 0);
}

TEST(Thread, KeepsItsFullNameAndStartsAtPriorityThree)
{
    // Longer than the 15 bytes that Linux keeps of a thread's name.
    WaitingThread thread("Velnora Thread Pool");
    EXPECT_EQ(thread.GetName().ToStdString(), "Velnora Thread Pool");
    EXPECT_EQ(thread.GetPriority(), 3);
}

TEST(Thread, LoweringThePriorityStepsDownTheScale)
{
    // The steps are 10, 7, 5, 3 and 0. A value off these steps, such as 8 or 1, goes straight to
    // 0, not to the next lower step.
    const struct
    {
        int from, to;
    } cases[] = {{10, 7}, {7, 5}, {5, 3}, {3, 0}, {0, 0}, {8, 0}, {1, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(Tesk::ThreadImp::LoweredPriority(c.from), c.to) << c.from;
}

TEST(Thread, DeletingAThreadWhoseStopWasOnlySignalledWaitsForTheBody)
{
    if (underThreadSanitizer)
        GTEST_SKIP() << "deletes a running thread on purpose";

    // The body goes on using its stop event after the stop was signalled; the destructor must not
    // free the event under it (the memory checker reports it if it does).
    static std::atomic<bool> entered{false};
    static std::atomic<bool> bodyDone{false};
    // Statics keep their values when the test is repeated in one process, so both are cleared
    // first.
    entered = false;
    bodyDone = false;

    class LingeringThread : public Tesk::Thread
    {
    public:
        LingeringThread() : Thread("LingeringThread", new Tesk::Event(true), false) {}

    protected:
        Tesk::ErrorInfo* Run(bool& stop) override
        {
            entered = true;
            WaitFor(*GetStopEvent(), -1);
            // Keeps the body busy after the signal, so that the delete below meets a thread that
            // is still running.
            Tesk::Thread::Sleep(100);
            EXPECT_TRUE(GetStopEvent()->IsSet());
            bodyDone = true;
            stop = true;
            return nullptr;
        }
    };

    auto* thread = new LingeringThread();
    ASSERT_EQ(thread->Start(), nullptr);
    ASSERT_TRUE(WaitUntil([] { return entered.load(); }));
    thread->SignalStop();
    delete thread;
    // The flag is set near the end of the body, so it is true here only if the destructor waited.
    // It is static and outlives the thread object.
    EXPECT_TRUE(bodyDone.load());
}

namespace
{

std::atomic<std::uint32_t> fakeCounterBase{0};
std::atomic<std::uint32_t> realCounterStart{0};

// The real counter shifted so that it reads fakeCounterBase at realCounterStart.
std::uint32_t ShiftedCounter()
{
    // Unsigned arithmetic is modulo 2^32: with a base of 0xFFFFFFFF - 30 the counter reads 0 after
    // 31 ms.
    return fakeCounterBase.load() + (juce::Time::getMillisecondCounter() - realCounterStart.load());
}

} // namespace

TEST(ThreadSleep, LastsItsTimeAcrossTheCounterWrap)
{
    // With a sleep of 100 ms these wrap in mid-sleep, wrap after 1 ms, do not wrap, and cross the
    // point where a signed reading turns negative.
    const std::uint32_t startingPoints[] = {0xFFFFFFFFu - 30u, 0xFFFFFFFFu, 0u, 0x7FFFFFFFu};
    for (std::uint32_t base : startingPoints)
    {
        fakeCounterBase = base;
        realCounterStart = juce::Time::getMillisecondCounter();
        const auto start = std::chrono::steady_clock::now();
        Tesk::Thread::Sleep(100, &ShiftedCounter);
        const long long elapsed = MillisecondsSince(start);
        // Measured by a different clock than the one Sleep reads, so 10 ms are allowed for their
        // granularity.
        EXPECT_GE(elapsed, 90) << "counter starting at " << base;
        EXPECT_LT(elapsed, generousMilliseconds)
            << "counter starting at " << base << ": the wrap never ended it";
    }
}

TEST(ThreadSleep, ZeroReturnsAtOnceAndOtherValuesWaitAtLeastThatLong)
{
    auto start = std::chrono::steady_clock::now();
    Tesk::Thread::Sleep(0);
    EXPECT_LT(MillisecondsSince(start), generousMilliseconds) << "a sleep of 0 waited without end";

    start = std::chrono::steady_clock::now();
    Tesk::Thread::Sleep(60);
    EXPECT_GE(MillisecondsSince(start), 55);
}

} // namespace ThreadTestCases
