/*
 * Converts between calendar fields and one signed count of milliseconds since 1970, and finds the
 * local zone's offsets and daylight saving changes. DaysFromCivil and CivilFromDays carry the
 * calendar arithmetic in opposite directions: FieldsToMilliseconds builds a count with the first,
 * and Split takes one apart with the second for the field getters. The date and time texts read
 * that count as a universal instant through localtime_r, while GetLocalOffsetAtWallTime goes from
 * local fields to an instant with mktime. ProbeDaylightSaving uses both directions: wall-time
 * midnights narrow the search to a day, then half-hour steps along universal time find the change.
 */
#include "core/linux/PortableTimeImp.h"

#include <chrono>
#include <ctime>

namespace Tesk
{

namespace
{
constexpr std::int64_t msPerSecond = 1000;
constexpr std::int64_t msPerDay = 86400 * msPerSecond;

// Rounds towards minus infinity where the language's division rounds towards zero. Times before
// 1970 need this: -1 ms divided by msPerDay gives day -1, not day 0, so the remainder within the
// day stays positive.
std::int64_t FloorDivide(std::int64_t value, std::int64_t divisor)
{
    const std::int64_t quotient = value / divisor;
    return (value % divisor != 0 && (value < 0) != (divisor < 0)) ? quotient - 1 : quotient;
}

struct CivilDate
{
    std::int64_t year;
    int month;
    int day;
};

// The inverse of DaysFromCivil (the era-based algorithm: 400-year eras of 146097 days).
CivilDate CivilFromDays(std::int64_t days)
{
    // Moves day 0 from 1970-01-01 to 0000-03-01. With years starting in March the leap day comes
    // last, so it shifts no month's start.
    days += 719468;
    const std::int64_t era = FloorDivide(days, 146097);
    const std::int64_t dayOfEra = days - era * 146097;
    // Takes out the leap days before dividing by 365. The last term matters only on the era's
    // final day: 146096 - 100 + 4 - 1 = 145999 gives year 399, where 146000 would give 400.
    const std::int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    // Five months from March hold 153 days, so this inverts the month-start formula in
    // DaysFromCivil. Day 306 gives 1532 / 153 = 10, which is January.
    const std::int64_t shiftedMonth = (5 * dayOfYear + 2) / 153; // March = 0
    const int day = static_cast<int>(dayOfYear - (153 * shiftedMonth + 2) / 5 + 1);
    const int month = static_cast<int>(shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9);
    // January and February close a year that began the March before, so they belong to the next
    // calendar year.
    return {yearOfEra + era * 400 + (month <= 2 ? 1 : 0), month, day};
}

// No field is checked for range: an excess carries into the larger ones, so 25 hours gives 01:00
// on the next day.
std::int64_t FieldsToMilliseconds(int year, int month, int day, int hours, int minutes, int seconds)
{
    const std::int64_t days = DaysFromCivil(year, month, day);
    const std::int64_t secondsOfDay =
        static_cast<std::int64_t>(hours) * 3600 + static_cast<std::int64_t>(minutes) * 60 + seconds;
    return days * msPerDay + secondsOfDay * msPerSecond;
}

// Flooring keeps an instant just before 1970 in its own second: -1 ms is second -1. On false,
// local must not be used.
bool LocalBreakdown(std::int64_t universalMilliseconds, std::tm& local)
{
    const std::time_t seconds = static_cast<std::time_t>(FloorDivide(universalMilliseconds, msPerSecond));
    return localtime_r(&seconds, &local) != nullptr;
}

String TwoDigits(int value)
{
    String text;
    text << Width(2) << ZeroFill << value;
    return text;
}

// Fixed English names: the long date must not depend on the process's locale, which the toolkit
// may change at run time.
const wchar_t* const weekdayNames[] = {L"Sunday",   L"Monday", L"Tuesday", L"Wednesday",
                                       L"Thursday", L"Friday", L"Saturday"};
const wchar_t* const monthNames[] = {L"January",   L"February", L"March",    L"April",
                                     L"May",       L"June",     L"July",     L"August",
                                     L"September", L"October",  L"November", L"December"};
} // namespace

std::int64_t DaysFromCivil(std::int64_t year, std::int64_t month, std::int64_t day)
{
    // Fold the month into 1..12 first, carrying whole years.
    year += FloorDivide(month - 1, 12);
    // Month 13 becomes January of the next year and month 0 December of the year before.
    month = month - 1 - FloorDivide(month - 1, 12) * 12 + 1;

    year -= month <= 2 ? 1 : 0;
    const std::int64_t era = FloorDivide(year, 400);
    const std::int64_t yearOfEra = year - era * 400;
    const std::int64_t shiftedMonth = month > 2 ? month - 3 : month + 9; // March = 0
    // Gives 0 for March, 31 for April and 61 for May.
    const std::int64_t dayOfYear = (153 * shiftedMonth + 2) / 5;         // of the first day of the month
    const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // The day is simply added on, so one past the month's end rolls over: 30 February 2023 gives 2
    // March.
    return era * 146097 + dayOfEra - 719468 + (day - 1);
}

//==============================================================================
PortableTimeImp::Fields PortableTimeImp::Split() const
{
    // Floored, so msOfDay stays within 0 to 86399999 for negative counts too: -1 ms splits into
    // day -1 at 23:59:59.
    const std::int64_t days = FloorDivide(count, msPerDay);
    const std::int64_t msOfDay = count - days * msPerDay;
    const CivilDate date = CivilFromDays(days);
    const int secondsOfDay = static_cast<int>(msOfDay / msPerSecond);
    // 1970-01-01 was a Thursday; 0 = Sunday here.
    const int weekday = static_cast<int>(((days % 7) + 7 + 4) % 7);
    // The order must follow the members of Fields. The weekday leaves here as 1 for Sunday to 7
    // for Saturday.
    return {date.year,         date.month, date.day, secondsOfDay / 3600, secondsOfDay / 60 % 60,
            secondsOfDay % 60, weekday + 1};
}

int PortableTimeImp::GetYear() const
{
    return static_cast<int>(Split().year);
}
int PortableTimeImp::GetMonth() const
{
    return Split().month;
}
int PortableTimeImp::GetDay() const
{
    return Split().day;
}
int PortableTimeImp::GetHours() const
{
    return Split().hours;
}
int PortableTimeImp::GetMinutes() const
{
    return Split().minutes;
}
int PortableTimeImp::GetSeconds() const
{
    return Split().seconds;
}
int PortableTimeImp::GetWeekday() const
{
    return Split().weekday;
}

TimeSpanImpInterface* PortableTimeImp::Difference(const PortableTimeImpInterface& other) const
{
    const std::int64_t difference = count - other.GetUniversalInstant();
    // Drops the part below a second, towards zero for either sign: 1999 ms gives 1000 and -1999 ms
    // gives -1000.
    return new TimeSpanImp(difference / msPerSecond * msPerSecond);
}

void PortableTimeImp::Add(const TimeSpanImpInterface& span)
{
    count += span.GetMilliseconds();
}

void PortableTimeImp::Subtract(const TimeSpanImpInterface& span)
{
    count -= span.GetMilliseconds();
}

// Shows the local date of the count taken as an instant, so the day may differ from GetDay, which
// applies no zone offset. Empty when the platform cannot break the time down.
String PortableTimeImp::GetDateText() const
{
    std::tm local{};
    if (!LocalBreakdown(count, local))
        return String();
    // tm_wday counts from Sunday and tm_mon from January, both from 0, which fixes the order of
    // the two name tables.
    String text(weekdayNames[local.tm_wday]);
    text << L" " << monthNames[local.tm_mon] << L" " << TwoDigits(local.tm_mday) << L" "
         << (local.tm_year + 1900);
    return text;
}

String PortableTimeImp::GetTimeText() const
{
    std::tm local{};
    if (!LocalBreakdown(count, local))
        return String();
    String text = TwoDigits(local.tm_hour);
    text << L":" << TwoDigits(local.tm_min);
    return text;
}

bool TimeSpanImp::IsEqual(const TimeSpanImpInterface& other) const
{
    return milliseconds == other.GetMilliseconds();
}

//==============================================================================
PortableTimeImpInterface* MakePortableTimeImp(int year, int month, int day, int hours, int minutes,
                                              int seconds)
{
    return new PortableTimeImp(FieldsToMilliseconds(year, month, day, hours, minutes, seconds));
}

PortableTimeImpInterface* MakePortableTimeImpFromInstant(std::int64_t universalMilliseconds)
{
    return new PortableTimeImp(universalMilliseconds);
}

PortableTimeImpInterface* MakeCurrentPortableTimeImp()
{
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    return new PortableTimeImp(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

TimeSpanImpInterface* MakeTimeSpanImp(int days, int hours, int minutes, int seconds)
{
    // The cast widens the whole chain to 64 bits before the first multiplication, so large day
    // counts do not overflow an int. 1 day, 2 hours, 3 minutes and 4 seconds give 93784 seconds.
    const std::int64_t total = ((static_cast<std::int64_t>(days) * 24 + hours) * 60 + minutes) * 60 + seconds;
    return new TimeSpanImp(total * msPerSecond);
}

TimeSpanImpInterface* MakeTimeSpanImpFromMilliseconds(std::int64_t milliseconds)
{
    return new TimeSpanImp(milliseconds);
}

//==============================================================================
int GetLocalOffsetAtInstant(std::int64_t universalMilliseconds)
{
    std::tm local{};
    if (!LocalBreakdown(universalMilliseconds, local))
        return 0;
    return static_cast<int>(local.tm_gmtoff);
}

int GetLocalOffsetAtWallTime(std::int64_t wallMilliseconds)
{
    const std::int64_t wallSeconds = FloorDivide(wallMilliseconds, msPerSecond);
    // Serves only to split the wall time into fields; its count is no true instant here.
    const PortableTimeImp wall(wallSeconds * msPerSecond);
    std::tm fields{};
    fields.tm_year = wall.GetYear() - 1900;
    fields.tm_mon = wall.GetMonth() - 1;
    fields.tm_mday = wall.GetDay();
    fields.tm_hour = wall.GetHours();
    fields.tm_min = wall.GetMinutes();
    fields.tm_sec = wall.GetSeconds();
    fields.tm_isdst = -1; // daylight saving left to the system
    const std::time_t instant = std::mktime(&fields);
    // The wall time read as universal, less the true instant, is the offset: midnight in a zone
    // one hour ahead is 23:00 universal, which gives 3600.
    return static_cast<int>(wallSeconds - static_cast<std::int64_t>(instant));
}

namespace
{
// The offset at 00:00 local time on the given day (out-of-range days roll over).
int OffsetAtLocalMidnight(int year, int month, int day)
{
    return GetLocalOffsetAtWallTime(FieldsToMilliseconds(year, month, day, 0, 0, 0));
}

// The first half-hour, walking in universal time from 00:00 local of the given day, whose offset
// differs from the reference. Walking the universal time line, not local wall-clock times, finds
// the true instant also for the hour that a zone repeats in autumn.
bool FindChange(int year, int month, int day, int reference, std::int64_t& change, int& offsetAfter)
{
    const std::int64_t localMidnight = FieldsToMilliseconds(year, month, day, 0, 0, 0);
    // Local midnight under the reference offset, as a universal instant.
    const std::int64_t start = localMidnight - static_cast<std::int64_t>(reference) * msPerSecond;
    constexpr std::int64_t halfHour = 1800 * msPerSecond;
    constexpr int maximumSteps = 48 * 62; // the day search leaves at most two months to walk
    for (int step = 0; step < maximumSteps; ++step)
    {
        const std::int64_t instant = start + step * halfHour;
        const int offset = GetLocalOffsetAtInstant(instant);
        if (offset != reference)
        {
            change = instant;
            offsetAfter = offset;
            return true;
        }
    }
    return false;
}

// One pass of the probe: from the first month to test on, the first month whose first day has
// another offset than the reference; the change lies in the month before it. The search stops
// after January of the next year.
bool FindPass(int year, int firstMonth, int reference, std::int64_t& change, int& offsetAfter)
{
    for (int month = firstMonth; month <= 13; ++month)
    {
        if (OffsetAtLocalMidnight(year, month, 1) == reference)
            continue;
        // The first of this month still has the reference offset: it is either the month the
        // reference was taken from or one the loop has just passed over.
        const int changeMonth = month - 1;
        int day = 30;
        // Steps back to the latest midnight still on the reference offset, so the walk starts
        // before the change. For a change at 01:00 universal time on 29 March, day 30 differs and
        // day 29 matches. In February, day 30 rolls into March, which does no harm.
        while (day > 1 && OffsetAtLocalMidnight(year, changeMonth, day) != reference)
            --day;
        return FindChange(year, changeMonth, day, reference, change, offsetAfter);
    }
    return false;
}
} // namespace

DaylightSavingProbe ProbeDaylightSaving(int year)
{
    DaylightSavingProbe probe;
    probe.januaryOffset = OffsetAtLocalMidnight(year, 1, 1);
    probe.juneOffset = OffsetAtLocalMidnight(year, 6, 1);
    // Equal offsets on 1 January and 1 June count as a year without daylight saving, and no search
    // is made.
    if (probe.januaryOffset == probe.juneOffset)
        return probe;

    // Each pass starts in the month after its reference: February against January, then July
    // against June. South of the equator the first change therefore ends daylight saving and the
    // second begins it.
    probe.hasFirstChange =
        FindPass(year, 2, probe.januaryOffset, probe.firstChange, probe.offsetAfterFirstChange);
    probe.hasSecondChange =
        FindPass(year, 7, probe.juneOffset, probe.secondChange, probe.offsetAfterSecondChange);
    // Without a first change the row could not be used: treat the year as having none.
    probe.hasDaylightSaving = probe.hasFirstChange;
    if (!probe.hasFirstChange)
        probe.hasSecondChange = false;
    return probe;
}

// The year by local time, which around New Year can differ from the universal one.
int GetPlatformYear()
{
    std::tm local{};
    const std::int64_t now = std::chrono::duration_cast<std::chrono::milliseconds>(
                                 std::chrono::system_clock::now().time_since_epoch())
                                 .count();
    if (!LocalBreakdown(now, local))
        return 1970;
    return local.tm_year + 1900;
}

} // namespace Tesk
