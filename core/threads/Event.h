#pragma once

#include "core/containers/VarArray.h"

#include <cstdint>

namespace Tesk
{

/** The platform side of an event: a flag that threads can set, clear and test.

    Every operation of every platform event runs under one process-wide lock, the event mutex, so a
    multi-event wait can test a list of events and attach itself to all of them in one step; only the
    wake-up of a waiting thread by a set comes after the set has left the mutex. Events
    may be set while any critical section is held: the event mutex is taken inside every section of
    the system, and no section is entered while it is held.
*/
class EventImp
{
public:
    virtual ~EventImp() = default;

    /** Whether the event is set; an automatic-reset event is cleared by a test that finds it set. */
    virtual bool Test() = 0;
    virtual void Set() = 0;
    virtual void Reset() = 0;
};

/** Makes the platform event: JUCEEventImp, the toolkit's waitable event with a list of the
    multi-event waits in progress that include it, so that a set reaches every one of them. */
EventImp* MakeEventImp(bool manualReset);

/** An event that threads wait for with WaitForEvents. Every event of the system is made
    manual-reset: once set it stays set, however many threads wait on it, until Reset.

    Any thread may set, reset or test any event. The owner must not destroy an event while a wait
    that includes it is in progress: stop the waiting thread first.
*/
class Event
{
public:
    explicit Event(bool manualReset = true);
    virtual ~Event();

    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    virtual void Set();
    virtual void Reset();

    /** Whether the event is set (for a manual-reset event this does not change it). */
    bool IsSet() const;

    EventImp* GetImp() const { return imp; }

private:
    EventImp* imp; // owned
};

/** Waits until one of events is set or the time-out passes; the list is in priority order.

    Returns the index of a set event (the lowest index when several are set), or -1 when the time-out
    in milliseconds passed; a negative time-out waits without limit. An event that is already set ends
    the wait at once. The wait does not clear the event it reports: the caller resets it (or, for a
    counting semaphore, takes one item from it). An empty list waits for the whole time-out.

    This is the only place where threads of the system block. No lock may be held by the caller
    while it waits.
*/
int WaitForEvents(SVArray<Event*, Event*>& events, int timeOutMilliseconds);

/** Waits until event is set or about limitMilliseconds have passed on the toolkit's millisecond
    counter; true when the event was seen set. Unlike one WaitForEvents, an early wake-up without the
    event does not end the wait. No lock may be held by the caller. */
bool WaitUntilSet(Event& event, unsigned int limitMilliseconds);

/** How many calls of WaitUntilSet on the calling thread have run out their limit without seeing
    their event. Read before and after a call, it tells a wait that was woken by its event from one
    that gave up, which no clock can tell on a busy machine. */
std::uint64_t LimitsRunOutOnThisThread();

} // namespace Tesk
