#pragma once

#include "core/threads/Event.h"
#include "core/threads/Thread.h"
#include "tests/support/Gate.h"
#include "tests/support/Patience.h"
#include "tests/support/Sanitizers.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

// Helpers shared by the threading tests. Every wait has a generous limit, so that a fault shows as a
// failed check instead of a hang, and no check relies on exact timing.
namespace ThreadTestSupport
{

// The patience of a test: sized for a loaded machine, scaled by VELNORA_TEST_TIME_SCALE.
inline const int generousMilliseconds = static_cast<int>(Tesk::Testing::PatienceMilliseconds());

// ThreadSanitizer sees the destructor chain of a thread object as racing with the virtual calls of
// its still-running body; the tests that delete a running thread on purpose skip themselves there.
using Tesk::Testing::underThreadSanitizer;

inline bool WaitUntil(const std::function<bool()>& condition, int limitMilliseconds = generousMilliseconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMilliseconds);
    while (!condition())
    {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

inline int WaitFor(Tesk::Event& event, int timeOutMilliseconds = generousMilliseconds)
{
    Tesk::SVArray<Tesk::Event*, Tesk::Event*> events;
    events.Append(&event);
    return Tesk::WaitForEvents(events, timeOutMilliseconds);
}

inline long long MillisecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
        .count();
}

// A platform thread that can never start, for the tests of failed starts.
class UnstartableImp final : public Tesk::ThreadImp
{
public:
    using ThreadImp::ThreadImp;
    bool IsRunning() const override { return false; }
    const wchar_t* Start() override { return L"No threads left"; }
    void WaitForExit() override {}
};

inline Tesk::ThreadImp* MakeUnstartable(const char* name)
{
    return new UnstartableImp(name);
}

// A platform thread that has been started but that the system has not run yet: its body begins only
// once heldStartGate opens. It stands for a thread that a busy machine is slow to schedule.
inline Tesk::Testing::Gate* heldStartGate = nullptr;

class HeldStartImp final : public Tesk::ThreadImp
{
public:
    HeldStartImp(const char* name, Tesk::Testing::Gate& gateIn) : ThreadImp(name), gate(gateIn) {}
    ~HeldStartImp() override { WaitForExit(); }

    bool IsRunning() const override { return running.load(); }

    const wchar_t* Start() override
    {
        running = true;
        thread = std::thread(
            [this]
            {
                gate.Pass();
                RunOwner();
                running = false;
            });
        return nullptr;
    }

    // Called by whoever deletes the thread, never by the thread itself.
    void WaitForExit() override
    {
        if (thread.joinable())
            thread.join();
    }

private:
    Tesk::Testing::Gate& gate;
    std::atomic<bool> running{false};
    std::thread thread;
};

inline Tesk::ThreadImp* MakeHeldStart(const char* name)
{
    return new HeldStartImp(name, *heldStartGate);
}

} // namespace ThreadTestSupport
