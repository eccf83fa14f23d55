#include "core/threads/Event.h"

#include <juce_core/juce_core.h>

#include <mutex>

namespace Tesk
{

namespace
{

// Made on first use and never destroyed: threads that are still running while static objects are
// destroyed at exit may still set their events. Re-entrant, since a set sets its waiters under the
// same hold; a plain mutex, without the toolkit lock's priority inheritance, which would send every
// hand-over between a setter and a waiter through the kernel.
std::recursive_mutex& EventMutex()
{
    static std::recursive_mutex* mutex = new std::recursive_mutex();
    return *mutex;
}

using EventLock = std::lock_guard<std::recursive_mutex>;

} // namespace

// The toolkit's waitable event can wake only the threads that wait on it alone. To let one thread
// wait on several events, each event keeps the waiters of the multi-event waits that include it and
// sets them too. The set flag mirrors the toolkit event's state so that it can be tested under the
// event mutex together with the waiter lists.
class JUCEEventImp final : public EventImp, public juce::WaitableEvent
{
public:
    explicit JUCEEventImp(bool manualResetIn) : juce::WaitableEvent(manualResetIn), manualReset(manualResetIn)
    {
        waiters.growStep = 4;
    }

    bool Test() override
    {
        const EventLock lock(EventMutex());
        const bool result = isSet;
        if (isSet && !manualReset)
        {
            isSet = false;
            reset();
        }
        return result;
    }

    // Also an event that is already set signals its current waiters again.
    void Set() override
    {
        const EventLock lock(EventMutex());
        isSet = true;
        signal();
        for (std::uint64_t i = 0; i < waiters.GetCount(); ++i)
            waiters[i]->Set();
    }

    void Reset() override
    {
        const EventLock lock(EventMutex());
        if (isSet)
        {
            isSet = false;
            reset();
        }
    }

    // Both with the event mutex held.
    void AddWaiter(JUCEEventImp* waiter) { waiters.Append(waiter); }
    void RemoveWaiter(JUCEEventImp* waiter)
    {
        for (std::uint64_t i = 0; i < waiters.GetCount(); ++i)
        {
            if (waiters[i] == waiter)
            {
                waiters.RemoveAt(i);
                return;
            }
        }
    }

private:
    SVArray<JUCEEventImp*, JUCEEventImp*> waiters;
    bool isSet = false;
    bool manualReset;
};

EventImp* MakeEventImp(bool manualReset)
{
    return new JUCEEventImp(manualReset);
}

Event::Event(bool manualReset) : imp(MakeEventImp(manualReset)) {}

Event::~Event()
{
    delete imp;
}

void Event::Set()
{
    imp->Set();
}

void Event::Reset()
{
    imp->Reset();
}

bool Event::IsSet() const
{
    return imp->Test();
}

int WaitForEvents(SVArray<Event*, Event*>& events, int timeOutMilliseconds)
{
    const int timeOut = timeOutMilliseconds < 0 ? -1 : timeOutMilliseconds;
    const std::uint64_t n = events.GetCount();

    if (n == 0)
    {
        const juce::WaitableEvent nothing(true);
        nothing.wait(timeOut);
        return -1;
    }

    // Every platform event is a JUCEEventImp: MakeEventImp makes no other kind.
    auto platform = [&events](std::uint64_t i) { return static_cast<JUCEEventImp*>(events[i]->GetImp()); };

    JUCEEventImp waiter(true);
    {
        // Testing and registering under one hold of the mutex: no set can fall between them and be lost.
        const EventLock lock(EventMutex());
        for (std::uint64_t i = 0; i < n; ++i)
            if (platform(i)->Test())
                return static_cast<int>(i);
        for (std::uint64_t i = 0; i < n; ++i)
            platform(i)->AddWaiter(&waiter);
    }

    waiter.wait(timeOut);

    int result = -1;
    {
        const EventLock lock(EventMutex());
        for (std::uint64_t i = 0; i < n && result < 0; ++i)
            if (platform(i)->Test())
                result = static_cast<int>(i);
        for (std::uint64_t i = 0; i < n; ++i)
            platform(i)->RemoveWaiter(&waiter);
    }
    return result;
}

namespace
{
thread_local std::uint64_t limitsRunOut = 0;
}

std::uint64_t LimitsRunOutOnThisThread()
{
    return limitsRunOut;
}

bool WaitUntilSet(Event& event, unsigned int limitMilliseconds)
{
    SVArray<Event*, Event*> events;
    events.growStep = 1;
    events.Append(&event);

    // A wait may end early without the event (one set and cleared again before the wait looked), so
    // the rest of the time is waited again, on the same wrapping counter as Thread::Sleep.
    const std::uint32_t start = juce::Time::getMillisecondCounter();
    for (;;)
    {
        const std::uint32_t elapsed = juce::Time::getMillisecondCounter() - start;
        const int remaining =
            elapsed >= limitMilliseconds ? 0 : static_cast<int>(limitMilliseconds - elapsed);
        if (WaitForEvents(events, remaining) == 0)
            return true;
        if (remaining == 0)
        {
            ++limitsRunOut;
            return false;
        }
    }
}

} // namespace Tesk
