#include "core/threads/CritSection.h"

#include <atomic>
#include <mutex>
#include <thread>

namespace Tesk
{

// The platform lock: a plain mutex (the section adds the re-entry). Not the toolkit's
// CriticalSection, which on this platform asks for priority inheritance: then every hand-over between
// threads goes through the kernel, and "RefCountControl" is entered on nearly every string copy. No
// thread of the system runs at a real-time priority, so inheritance would buy nothing.
class PlainCritSectionImp final : public CritSectionImp
{
public:
    void Enter() override
    {
        if (!mutex.try_lock())
        {
            waiting.fetch_add(1, std::memory_order_relaxed);
            mutex.lock();
            waiting.fetch_sub(1, std::memory_order_relaxed);
        }
    }

    void Leave() override
    {
        // A plain mutex lets the thread that leaves take it straight back, before the waiter it has just
        // woken runs: a thread that hands work to others in a loop (the pool's caller) would then keep
        // them out for as long as it loops. Giving up the processor once lets the waiter in first, as a
        // fair hand-over would; without a waiter this costs one read. The read comes before the unlock:
        // the thread that takes the section next may be the one that destroys it, and nothing of it may
        // be touched once it is released.
        const bool othersWait = waiting.load(std::memory_order_relaxed) > 0;
        mutex.unlock();
        if (othersWait)
            std::this_thread::yield();
    }

private:
    std::mutex mutex;
    std::atomic<int> waiting{0}; // threads blocked in Enter
};

CritSectionImp* MakeCritSectionImp()
{
    return new PlainCritSectionImp();
}

CritSection::CritSection(const char*) : imp(MakeCritSectionImp()) {}

CritSection::~CritSection()
{
    delete imp;
}

// The held flag is tested and changed with the section entered once more, so the flag is never
// read while another thread could be changing the section's state through this lock.
void CritSectionLock::Unlock()
{
    section->Enter();
    if (held)
    {
        held = false;
        section->Leave();
    }
    section->Leave();
}

void CritSectionLock::Lock()
{
    section->Enter();
    if (!held)
    {
        held = true;
        section->Enter();
    }
    section->Leave();
}

} // namespace Tesk
