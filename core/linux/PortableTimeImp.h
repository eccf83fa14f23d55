#pragma once

#include "core/time/PortableTimeImpInterface.h"

#include <cstdint>

namespace Tesk
{

/** The POSIX implementation of a time: the fields as a count of milliseconds since 1970-01-01
    00:00:00, counted as if the fields were universal time.

    Holding the fields themselves, and not the local instant they might denote, keeps every field
    combination representable: a universal time whose fields fall into the hour that the local
    zone skips in spring keeps its fields (read through the local-time breakdown it would come back
    an hour later). Calendar arithmetic is done here; only the zone offsets, the current time and
    the long date text come from the platform. */
class PortableTimeImp : public PortableTimeImpInterface
{
public:
    explicit PortableTimeImp(std::int64_t fieldMilliseconds) : count(fieldMilliseconds) {}

    int GetYear() const override;
    int GetMonth() const override;
    int GetDay() const override;
    int GetHours() const override;
    int GetMinutes() const override;
    int GetSeconds() const override;
    int GetWeekday() const override;

    TimeSpanImpInterface* Difference(const PortableTimeImpInterface& other) const override;
    void Add(const TimeSpanImpInterface& span) override;
    void Subtract(const TimeSpanImpInterface& span) override;

    String GetDateText() const override;
    String GetTimeText() const override;

    std::int64_t GetUniversalInstant() const override { return count; }

private:
    struct Fields
    {
        std::int64_t year;
        int month, day, hours, minutes, seconds, weekday;
    };
    Fields Split() const;

    std::int64_t count;
};

/** A length of time in milliseconds. Kept in 64 bits, so spans of any number of days and
    differences of any two times are exact and keep their sign. */
class TimeSpanImp : public TimeSpanImpInterface
{
public:
    explicit TimeSpanImp(std::int64_t lengthMilliseconds) : milliseconds(lengthMilliseconds) {}

    bool IsEqual(const TimeSpanImpInterface& other) const override;
    std::int64_t GetHours() const override { return milliseconds / 3600000; }
    std::int64_t GetMinutes() const override { return milliseconds / 60000; }
    std::int64_t GetSeconds() const override { return milliseconds / 1000; }
    std::int64_t GetMilliseconds() const override { return milliseconds; }
    TimeSpanImpInterface* Clone() const override { return new TimeSpanImp(milliseconds); }

private:
    std::int64_t milliseconds;
};

/** Days since 1970-01-01 of a proleptic Gregorian date; month and day may lie out of range and
    roll over as the calendar does. */
std::int64_t DaysFromCivil(std::int64_t year, std::int64_t month, std::int64_t day);

} // namespace Tesk
