#pragma once

#include "core/threads/Event.h"

#include <cstdint>

namespace Tesk
{

/** An event that stays set while items are available: how a queue tells its worker thread that work
    is waiting. A producer calls Set once per queued item; the worker, woken by WaitForEvents, takes
    one item and calls Reset once, and keeps being woken until the queue is empty.

    Every counting semaphore shares one process-wide critical section (without a name) for its count;
    that section is entered before the event mutex, never after it. Any thread may signal; only a
    thread whose wait reported the semaphore takes from it.

    The count is 16 bits: users keep far below 65535 unconsumed signals (one per queued item).
*/
class CountingSemaphore : public Event
{
public:
    /** A null name gives "Unnamed". Every user passes a deficit of 0; a positive deficit swallows
        that many signals before the count starts to rise. */
    explicit CountingSemaphore(const char* name = nullptr, int deficit = 0);

    /** Signal: one more item is available. */
    void Set() override;
    /** Take: one item is taken. Without an item (a caller's fault) nothing changes. */
    void Reset() override;

    /** Always true: a semaphore always exists on this platform. */
    bool IsValid() const { return true; }

    const char* GetName() const { return name; }
    std::uint16_t GetCount() const;

private:
    const char* name; // not owned: a literal of the creator
    std::uint16_t count = 0;
    int deficit;
};

} // namespace Tesk
