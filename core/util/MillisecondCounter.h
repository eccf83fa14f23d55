#pragma once

#include <cstdint>

namespace Tesk
{

/*
    The millisecond counter for time-outs, and a polling wait on it.

    The counter is the platform's monotonic count of milliseconds since an arbitrary start, as an
    unsigned 32-bit number: it wraps to 0 after 2^32 ms (about 49.7 days) and does not follow
    changes of the wall clock. Every comparison with it is an unsigned difference from a start
    reading, so a wrap neither ends nor stretches a wait.

    Any thread may call these functions.
*/

/** Prepares the counter; always true here. */
bool StartMillisecondCounter();

/** The counter's current value. */
std::uint32_t GetMilliseconds();

/** Waits until condition(argument) holds or timeout milliseconds have passed, checking every
    20 ms on the caller's thread. The condition is called at least once, never before the first
    20 ms; the wait overruns the time-out by at most one sleep and one call. A caller that needs
    to know which of the two ended the wait asks the condition again. */
void PollUntil(std::uint32_t timeout, void* argument, bool (*condition)(void*));

/** Replaces the platform counter, for tests that need the counter near its wrap; null restores
    the platform counter. */
using MillisecondSource = std::uint32_t (*)();
void SetMillisecondSource(MillisecondSource source);

} // namespace Tesk
