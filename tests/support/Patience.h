#pragma once

// How long a test waits for something that is bound to happen before it calls the wait a hang.
// A test never waits for a time: it waits for the event it needs, and this bound only ends a wait
// that would otherwise never end. The bounds are sized for a loaded two-core machine running the
// sanitizer builds; VELNORA_TEST_TIME_SCALE (a positive number, default 1) multiplies every one of
// them, for a machine slower still or a debugger session.

#include <chrono>
#include <cstdlib>
#include <string>

namespace Tesk::Testing
{

/** VELNORA_TEST_TIME_SCALE when it holds a positive number, else 1; read once per process. */
inline double TimeScale()
{
    static const double scale = []
    {
        const char* text = std::getenv("VELNORA_TEST_TIME_SCALE");
        if (text == nullptr)
            return 1.0;
        char* end = nullptr;
        const double value = std::strtod(text, &end);
        return end != text && value > 0 ? value : 1.0;
    }();
    return scale;
}

/** bound, scaled by TimeScale. */
inline std::chrono::milliseconds Patience(std::chrono::milliseconds bound)
{
    return std::chrono::milliseconds(
        static_cast<long long>(static_cast<double>(bound.count()) * TimeScale()));
}

/** The bound of an ordinary wait: for a page, a message, a thread's end. */
inline std::chrono::milliseconds Patience()
{
    return Patience(std::chrono::seconds(120));
}

/** Patience(bound) as a whole number of milliseconds, for the waits of our own threads and events
    that take one. */
inline unsigned PatienceMilliseconds(std::chrono::milliseconds bound = std::chrono::seconds(120))
{
    return static_cast<unsigned>(Patience(bound).count());
}

/** The words a failed wait ends with: how long it waited, and what lengthens that. */
inline std::string GaveUpAfter(std::chrono::milliseconds waited)
{
    return "gave up after " + std::to_string(waited.count()) +
           " ms (VELNORA_TEST_TIME_SCALE multiplies every wait of the tests)";
}

} // namespace Tesk::Testing
