#include "core/threads/Event.h"

#include <juce_core/juce_core.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace Tesk
{

namespace
{

// Made on first use and never destroyed: threads that are still running while static objects are
// destroyed at exit may still set their events. Re-entrant, since a wait tests its events under the
// hold in which it registers with them; a plain mutex, without the toolkit lock's priority inheritance, which
// would send every hand-over between a setter and a waiter through the kernel.
std::recursive_mutex& EventMutex()
{
    static std::recursive_mutex* mutex = new std::recursive_mutex();
    return *mutex;
}

using EventLock = std::lock_guard<std::recursive_mutex>;

} // namespace

// The waiter of one multi-event wait in progress. A set marks it under the event mutex and wakes its
// thread only after leaving that mutex: a thread woken while its setter still held the mutex would
// queue on it at once, and a setter that the scheduler parks inside its wake-up call would hold up
// every other event operation of the process. So a waiter may be woken after its wait has ended;
// waiters are therefore never freed but kept on a free list for the next wait, where such a late
// wake-up is only an early one that the mark tells apart. Marks are made only while the waiter is
// registered with an event, under the event mutex, and a wait clears the mark under the same mutex
// before it registers, so a mark never outlives the wait it was made for.
class EventWaiter
{
public:
    // Both with the event mutex held.
    void Clear()
    {
        const std::lock_guard<std::mutex> lock(mutex);
        marked = false;
    }
    void Mark()
    {
        const std::lock_guard<std::mutex> lock(mutex);
        marked = true;
    }

    // Without the event mutex; for a waiter that was marked.
    void Wake() { wakeUp.notify_one(); }

    // Without the event mutex; a negative time-out waits without limit.
    void Wait(int timeOutMilliseconds)
    {
        std::unique_lock<std::mutex> lock(mutex);
        if (timeOutMilliseconds < 0)
            wakeUp.wait(lock, [this] { return marked; });
        else
            wakeUp.wait_for(lock, std::chrono::milliseconds(timeOutMilliseconds), [this] { return marked; });
    }

    EventWaiter* next = nullptr; // on the free list; guarded by the event mutex

private:
    std::mutex mutex;
    std::condition_variable wakeUp;
    bool marked = false;
};

// The free waiters, guarded by the event mutex. Never destroyed, like the mutex: there are only as
// many waiters as waits that were ever in progress at once.
EventWaiter* freeWaiters = nullptr;

// Both with the event mutex held.
EventWaiter* TakeWaiter()
{
    EventWaiter* waiter = freeWaiters;
    if (waiter != nullptr)
        freeWaiters = waiter->next;
    else
        waiter = new EventWaiter();
    waiter->next = nullptr;
    waiter->Clear();
    return waiter;
}

void GiveBackWaiter(EventWaiter* waiter)
{
    waiter->next = freeWaiters;
    freeWaiters = waiter;
}

// The toolkit's waitable event can wake only the threads that wait on it alone. To let one thread
// wait on several events, each event keeps the waiters of the multi-event waits that include it and
// wakes them too. The set flag mirrors the toolkit event's state so that it can be tested under the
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

    // Also an event that is already set signals its current waiters again. They are woken once the
    // event mutex has been left (see EventWaiter), all but the few that fit the list inside it.
    void Set() override
    {
        constexpr std::uint64_t listed = 8;
        EventWaiter* toWake[listed];
        std::uint64_t count = 0;
        {
            const EventLock lock(EventMutex());
            isSet = true;
            signal();
            for (std::uint64_t i = 0; i < waiters.GetCount(); ++i)
            {
                waiters[i]->Mark();
                if (count < listed)
                    toWake[count++] = waiters[i];
                else
                    waiters[i]->Wake();
            }
        }
        for (std::uint64_t i = 0; i < count; ++i)
            toWake[i]->Wake();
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
    void AddWaiter(EventWaiter* waiter) { waiters.Append(waiter); }
    void RemoveWaiter(EventWaiter* waiter)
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
    SVArray<EventWaiter*, EventWaiter*> waiters;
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

    EventWaiter* waiter = nullptr;
    {
        // Testing and registering under one hold of the mutex: no set can fall between them and be lost.
        const EventLock lock(EventMutex());
        for (std::uint64_t i = 0; i < n; ++i)
            if (platform(i)->Test())
                return static_cast<int>(i);
        waiter = TakeWaiter();
        for (std::uint64_t i = 0; i < n; ++i)
            platform(i)->AddWaiter(waiter);
    }

    waiter->Wait(timeOut);

    int result = -1;
    {
        const EventLock lock(EventMutex());
        for (std::uint64_t i = 0; i < n && result < 0; ++i)
            if (platform(i)->Test())
                result = static_cast<int>(i);
        for (std::uint64_t i = 0; i < n; ++i)
            platform(i)->RemoveWaiter(waiter);
        GiveBackWaiter(waiter);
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
