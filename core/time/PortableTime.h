#pragma once

#include "core/text/String.h"
#include "core/time/PortableTimeImpInterface.h"
#include "core/time/TimeSpan.h"

namespace Tesk
{

struct DaylightSavingRow;

/** A calendar date and time to the second: either a universal time (UTC), as the clock and the
    error log give it, or a local wall-clock time, as Now gives it. The value itself does not say
    which; the caller knows.

    A value type that owns its platform implementation. A copy is rebuilt from the six fields, so
    milliseconds are never carried over. Not shared between threads: every thread works on its
    own copies.

    Local time is derived from universal time through a daylight-saving table worked out once at
    start-up (InitialiseDaylightSaving) for last year, this year and next year; it is read without
    a lock afterwards. The clock-provider list, which tests use to replace the clock, is guarded
    by the critical section "TimeImp", taken inside "logging" and inside nothing else here.

    Text forms (binding wherever a time is stored as text):
        date                         YYYY/MM/DD           YYYYMMDD
        date and time                YYYY/MM/DD hh:mm     YYYYMMDDhhmm
        date and time with seconds   YYYY/MM/DD hh:mm:ss  YYYYMMDDhhmmss
    The year in plain decimal, every other field as two digits. */
class PortableTime
{
public:
    /** 2000-01-01 00:00:00. */
    PortableTime();
    /** Out-of-range fields roll over as a calendar does (month 13 of 2026 is January 2027). */
    PortableTime(int year, int month, int day, int hours = 0, int minutes = 0, int seconds = 0);
    /** Any of the six numeric text forms; parts the text does not reach keep the default
        2000-01-01 00:00:00. The form is chosen by the presence of "/" and by the length alone. */
    explicit PortableTime(const String& text);
    explicit PortableTime(PortableTimeImpInterface* owned); // takes it over

    PortableTime(const PortableTime& other);
    PortableTime& operator=(const PortableTime& other);
    ~PortableTime();

    int GetYear() const;
    int GetMonth() const; // 1 to 12
    int GetDay() const;
    int GetHours() const;
    int GetMinutes() const;
    int GetSeconds() const;
    int GetWeekday() const; // 1 = Sunday to 7 = Saturday

    /** Earlier: the first of year, month, day, hours, minutes, seconds that differs decides. */
    bool operator<(const PortableTime& other) const;
    bool operator==(const PortableTime& other) const; // the same six fields
    bool operator!=(const PortableTime& other) const { return !(*this == other); }

    /** This time minus the earlier one, in whole seconds. */
    TimeSpan operator-(const PortableTime& earlier) const;

    /** Adds a span to a local time by way of universal time, so that a span across a
        daylight-saving change keeps the elapsed time, not the wall-clock time. */
    PortableTime& operator+=(const TimeSpan& span);
    PortableTime operator+(const TimeSpan& span) const;

    String FormatDate(bool separators) const;
    String FormatDateTime(bool separators) const;
    String FormatDateTimeSeconds(bool separators) const;

    /** The long date ("Monday December 14 2026") and the hours and minutes ("09:05") of this
        time read as universal time, shown in local time: applied to GetUniversalTime they give
        the local wall-clock date and time. English names, whatever the process's locale. */
    String GetDateText() const;
    String GetTimeText() const;

    const PortableTimeImpInterface& GetImp() const { return *imp; }

    //==============================================================================
    /** The current local time. */
    static PortableTime Now();
    /** The current universal time (a copy of the clock's reading). */
    static PortableTime GetUniversalTime();
    /** The clock: the newest clock provider when there is one, otherwise the platform's clock. */
    static PortableTime GetClockTime();

    static PortableTime UniversalToLocal(const PortableTime& universal);
    static PortableTime LocalToUniversal(const PortableTime& local);

    /** Builds the daylight-saving table; called once at start-up before other threads run (again
        only after ReleaseDaylightSaving). Until then, and after the release, conversions ask the
        platform at each call. */
    static void InitialiseDaylightSaving();
    /** The same with a chosen current year, so that tests see the same rows in any year. */
    static void InitialiseDaylightSaving(int currentYear);
    static void ReleaseDaylightSaving();

    /** Replaces the clock for tests: the most recently added provider is the clock until it is
        removed again. Any thread. */
    using ClockProvider = PortableTime (*)();
    static void AddClockProvider(ClockProvider provider);
    static void RemoveClockProvider(ClockProvider provider);

    /** The table's row of a year, or null when the table is empty or holds no row of that year. */
    static const DaylightSavingRow* FindDaylightSavingRow(int year);

private:
    PortableTimeImpInterface* imp;
};

/** One year's row of the daylight-saving table. Offsets are local minus universal time.
    Each change is held as the local wall-clock time at which the new offset is first in force
    and as the universal time of that instant. */
struct DaylightSavingRow
{
    int year = 0;
    TimeSpan januaryOffset;
    TimeSpan juneOffset;
    bool hasDaylightSaving = false;
    bool hasSecondChange = false;
    PortableTime firstChangeWall;
    PortableTime firstChangeUniversal;
    PortableTime secondChangeWall;
    PortableTime secondChangeUniversal;
};

} // namespace Tesk
