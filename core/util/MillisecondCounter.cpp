/*
 * Reads a millisecond count from the platform or from a substitute function, looked up afresh at
 * each reading, and polls a condition against it.
 */
#include "core/util/MillisecondCounter.h"

#include "core/linux/PlatformServicesImp.h"
#include "core/threads/Thread.h"

#include <atomic>

namespace Tesk
{

namespace
{
// Null means the platform counter is in use; atomic because one thread may replace it while
// another reads.
std::atomic<MillisecondSource> replacedSource{nullptr};

constexpr unsigned int pollStep = 20;
} // namespace

bool StartMillisecondCounter()
{
    return StartMillisecondCounterImp();
}

std::uint32_t GetMilliseconds()
{
    if (const MillisecondSource source = replacedSource.load())
        return source();
    return GetMillisecondsImp();
}

void PollUntil(std::uint32_t timeout, void* argument, bool (*condition)(void*))
{
    StartMillisecondCounter();
    // A start of 4294967290 and a later reading of 14 differ by 20 ms.
    const std::uint32_t start = GetMilliseconds();
    for (;;)
    {
        Thread::Sleep(pollStep);
        if (condition(argument))
            return;
        // Unsigned difference: correct across a wrap of the counter.
        if (static_cast<std::uint32_t>(GetMilliseconds() - start) >= timeout)
            return;
    }
}

void SetMillisecondSource(MillisecondSource source)
{
    replacedSource.store(source);
}

} // namespace Tesk
