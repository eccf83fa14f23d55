#include "core/threads/CountingSemaphore.h"

#include "core/threads/CritSection.h"

namespace Tesk
{

namespace
{

// Shared by all counting semaphores. Made on first use and never destroyed, like the event mutex.
CritSection& SemaphoreSection()
{
    static CritSection* section = new CritSection(nullptr);
    return *section;
}

} // namespace

CountingSemaphore::CountingSemaphore(const char* nameIn, int deficitIn)
    : Event(true), name(nameIn != nullptr ? nameIn : "Unnamed"), deficit(deficitIn)
{
}

// The event is set exactly while the count is above 0.
void CountingSemaphore::Set()
{
    CritSectionLock lock(SemaphoreSection());
    if (deficit > 0)
    {
        --deficit;
        return;
    }
    if (count++ == 0)
        Event::Set();
}

void CountingSemaphore::Reset()
{
    CritSectionLock lock(SemaphoreSection());
    if (count == 0)
        return;
    if (--count == 0)
        Event::Reset();
}

std::uint16_t CountingSemaphore::GetCount() const
{
    CritSectionLock lock(SemaphoreSection());
    return count;
}

} // namespace Tesk
