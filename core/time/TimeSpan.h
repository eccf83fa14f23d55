#pragma once

#include "core/time/PortableTimeImpInterface.h"

#include <cstdint>

namespace Tesk
{

/** A length of time, such as the difference of two PortableTimes or the step added to one.

    A value type: it owns its platform implementation and copies it on copy. Lengths are kept in
    64-bit milliseconds, so spans of many days and differences far apart stay exact and keep
    their sign. Not shared between threads; every thread works on its own copies. */
class TimeSpan
{
public:
    TimeSpan(); // zero length
    TimeSpan(int days, int hours, int minutes, int seconds);
    explicit TimeSpan(TimeSpanImpInterface* owned); // takes it over

    TimeSpan(const TimeSpan& other);
    TimeSpan& operator=(const TimeSpan& other);
    ~TimeSpan();

    // The whole length in one unit, truncated toward zero.
    std::int64_t GetHours() const;
    std::int64_t GetMinutes() const;
    std::int64_t GetSeconds() const;

    /** Compares the whole hours, then the whole minutes, then the whole seconds. */
    bool operator<(const TimeSpan& other) const;
    bool operator==(const TimeSpan& other) const; // exactly the same length
    bool operator!=(const TimeSpan& other) const { return !(*this == other); }

    const TimeSpanImpInterface& GetImp() const { return *imp; }

private:
    TimeSpanImpInterface* imp;
};

} // namespace Tesk
