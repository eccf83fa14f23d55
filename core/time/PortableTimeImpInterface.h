#pragma once

#include "core/text/String.h"

#include <cstdint>

namespace Tesk
{

/** The platform side of a TimeSpan: a length of time. Owned by the one TimeSpan that holds it. */
class TimeSpanImpInterface
{
public:
    virtual ~TimeSpanImpInterface() = default;

    virtual bool IsEqual(const TimeSpanImpInterface& other) const = 0; // exactly the same length

    // The whole length in one unit, truncated toward zero (1 h 30 min gives 1, 90 and 5400).
    virtual std::int64_t GetHours() const = 0;
    virtual std::int64_t GetMinutes() const = 0;
    virtual std::int64_t GetSeconds() const = 0;
    virtual std::int64_t GetMilliseconds() const = 0;

    virtual TimeSpanImpInterface* Clone() const = 0;
};

/** The platform side of a PortableTime: a calendar date and time to the millisecond. Owned by the
    one PortableTime that holds it; never shared between threads. */
class PortableTimeImpInterface
{
public:
    virtual ~PortableTimeImpInterface() = default;

    virtual int GetYear() const = 0;
    virtual int GetMonth() const = 0; // 1 to 12
    virtual int GetDay() const = 0;   // 1 to 31
    virtual int GetHours() const = 0; // 0 to 23
    virtual int GetMinutes() const = 0;
    virtual int GetSeconds() const = 0;
    virtual int GetWeekday() const = 0; // 1 = Sunday to 7 = Saturday

    /** This time minus the other, in whole seconds (truncated toward zero). The caller owns it. */
    virtual TimeSpanImpInterface* Difference(const PortableTimeImpInterface& other) const = 0;
    virtual void Add(const TimeSpanImpInterface& span) = 0;
    virtual void Subtract(const TimeSpanImpInterface& span) = 0;

    /** The long date ("Monday December 14 2026") and the 24-hour "hh:mm" of the instant that the
        fields denote when read as universal time, shown in the platform's local time. */
    virtual String GetDateText() const = 0;
    virtual String GetTimeText() const = 0;

    /** Milliseconds since 1970-01-01 00:00:00 of the fields read as universal time. */
    virtual std::int64_t GetUniversalInstant() const = 0;
};

/** A time holding the given fields; out-of-range fields roll over as a calendar does (24 hours are
    the next day, day 0 the last day of the previous month, month 13 January of the next year). */
PortableTimeImpInterface* MakePortableTimeImp(int year, int month, int day, int hours, int minutes,
                                              int seconds);

/** A time holding the fields of the universal instant, given in ms since 1970-01-01 00:00:00 UTC. */
PortableTimeImpInterface* MakePortableTimeImpFromInstant(std::int64_t universalMilliseconds);

/** A time holding the current universal time (UTC), milliseconds included. */
PortableTimeImpInterface* MakeCurrentPortableTimeImp();

/** A span of ((days * 24 + hours) * 60 + minutes) * 60 + seconds seconds, in 64-bit arithmetic. */
TimeSpanImpInterface* MakeTimeSpanImp(int days, int hours, int minutes, int seconds);
TimeSpanImpInterface* MakeTimeSpanImpFromMilliseconds(std::int64_t milliseconds);

/** What one year's probe of the platform's zone rules found. Offsets are local minus universal
    time in whole seconds (east of Greenwich positive); change instants are universal, in ms since
    1970-01-01 00:00:00 UTC, each the first half-hour at which the new offset is in force. */
struct DaylightSavingProbe
{
    int januaryOffset = 0; // at 1 January, 00:00 local time
    int juneOffset = 0;    // at 1 June, 00:00 local time
    bool hasDaylightSaving = false;
    bool hasFirstChange = false;
    bool hasSecondChange = false; // false when the zone's offset changed for good during the year
    std::int64_t firstChange = 0;
    int offsetAfterFirstChange = 0;
    std::int64_t secondChange = 0;
    int offsetAfterSecondChange = 0;
};

/** Works out the year's daylight-saving changes from the platform's local-time conversion. */
DaylightSavingProbe ProbeDaylightSaving(int year);

/** The year of the current local date. */
int GetPlatformYear();

/** The platform's offset (local minus universal, in seconds) at a universal instant in ms, and at
    local wall-clock fields given as the ms of those fields read as universal time. A wall-clock
    time that the zone skips is placed with the offset in force before the skip. */
int GetLocalOffsetAtInstant(std::int64_t universalMilliseconds);
int GetLocalOffsetAtWallTime(std::int64_t wallMilliseconds);

} // namespace Tesk
