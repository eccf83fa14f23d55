/*
 * Checks the arithmetic of PortableTime and TimeSpan: weekdays, fields that roll over, copying,
 * ordering and differences. These need no zone, since the constructor's fields are compared as
 * they stand. The clock tests at the end do set one, and replace the process-wide clock by
 * provider functions, which they have to remove again so that later tests read the platform clock.
 */
#include "core/time/PortableTime.h"
#include "tests/core/time/TimeZoneScope.h"

#include <gtest/gtest.h>

#include <ctime>

namespace PortableTimeTestCases
{

namespace
{

using Tesk::PortableTime;
using Tesk::TimeSpan;
using TeskTest::Stamp;
using TeskTest::TimeZoneScope;

TEST(PortableTime, DefaultIsTheFirstSecondOf2000ASaturday)
{
    const PortableTime time;
    EXPECT_EQ("2000/01/01 00:00:00", Stamp(time));
    // Weekdays count from 1 for Sunday to 7 for Saturday.
    EXPECT_EQ(7, time.GetWeekday());
    EXPECT_EQ(2, PortableTime(2026, 12, 14).GetWeekday()); // Monday
    // Four days before Thursday, 1 January 1970. A plain remainder of a negative day count would
    // be negative in C++, so dates before 1970 need their own check.
    EXPECT_EQ(1, PortableTime(1969, 12, 28).GetWeekday()); // a Sunday before 1970
}

TEST(PortableTime, OutOfRangeFieldsRollOverAsTheCalendarDoes)
{
    struct Case
    {
        int year, month, day, hours, minutes, seconds;
        const char* expected;
    };
    // Month 0 is December of the year before and day 0 the last day of the month before. 1900 has
    // no 29 February, being divisible by 100 but not by 400, while 2000 has one.
    const Case cases[] = {
        {2026, 13, 1, 0, 0, 0, "2027/01/01 00:00:00"}, {2026, 0, 3, 0, 0, 0, "2025/12/03 00:00:00"},
        {2026, 3, 0, 0, 0, 0, "2026/02/28 00:00:00"},  {2024, 2, 30, 0, 0, 0, "2024/03/01 00:00:00"},
        {2026, 1, 1, 24, 0, 0, "2026/01/02 00:00:00"}, {2026, 12, 31, 23, 59, 60, "2027/01/01 00:00:00"},
        {2026, 1, 1, 0, 0, -1, "2025/12/31 23:59:59"}, {2000, 2, 29, 0, 0, 0, "2000/02/29 00:00:00"},
        {1900, 2, 29, 0, 0, 0, "1900/03/01 00:00:00"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, Stamp(PortableTime(c.year, c.month, c.day, c.hours, c.minutes, c.seconds)))
            << c.expected;
}

TEST(PortableTime, CopiesKeepTheFieldsButDropMilliseconds)
{
    // 2026-03-09 05:04:03.500
    const PortableTime original(Tesk::MakePortableTimeImpFromInstant(1773032643500LL));
    // A time made from an instant keeps its milliseconds; this makes sure there is something for
    // the copy below to drop.
    EXPECT_EQ(500, original.GetImp().GetUniversalInstant() % 1000);
    const PortableTime copy(original);
    EXPECT_EQ("2026/03/09 05:04:03", Stamp(copy));
    EXPECT_EQ(0, copy.GetImp().GetUniversalInstant() % 1000);
    PortableTime assigned;
    assigned = original;
    // Assignment follows the same rule as the copy constructor: 500 ms in the source, 0 in the
    // target.
    EXPECT_EQ(0, assigned.GetImp().GetUniversalInstant() % 1000);
    const auto& itself = assigned;
    assigned = itself; // self-assignment keeps the time
    EXPECT_EQ("2026/03/09 05:04:03", Stamp(assigned));
}

TEST(PortableTime, OrdersByTheFirstFieldThatDiffers)
{
    const PortableTime base(2026, 5, 10, 12, 30, 30);
    EXPECT_FALSE(base < base);
    EXPECT_TRUE(base < PortableTime(2026, 5, 10, 12, 30, 31));
    // The later day decides although its hours, minutes and seconds are all smaller than those of
    // base.
    EXPECT_TRUE(base < PortableTime(2026, 5, 11, 0, 0, 0));
    EXPECT_TRUE(PortableTime(2025, 12, 31, 23, 59, 59) < base);
    EXPECT_FALSE(PortableTime(2026, 6, 1) < base);
}

TEST(TimeSpan, GivesWholeHoursMinutesAndSecondsAndComparesInThatOrder)
{
    const TimeSpan ninetyMinutes(0, 0, 90, 0);
    EXPECT_EQ(1, ninetyMinutes.GetHours());
    // Each getter gives the whole span in its unit, not what is left over from the larger one: 90
    // minutes here, not 30.
    EXPECT_EQ(90, ninetyMinutes.GetMinutes());
    EXPECT_EQ(5400, ninetyMinutes.GetSeconds());
    EXPECT_TRUE(ninetyMinutes < TimeSpan(0, 2, 0, 0));
    EXPECT_TRUE(TimeSpan(0, 0, 30, 0) < TimeSpan(0, 0, 45, 0)); // both 0 whole hours
    EXPECT_FALSE(TimeSpan(0, 0, 45, 0) < TimeSpan(0, 0, 30, 0));
    EXPECT_TRUE(TimeSpan(0, 1, 0, 0) == TimeSpan(0, 0, 60, 0));
    EXPECT_TRUE(TimeSpan(0, 0, 0, 1) != TimeSpan(0, 0, 0, 2));
}

TEST(TimeSpan, LongSpansAndDifferencesStayExactAndKeepTheirSign)
{
    // Past 2^31 milliseconds (24.8 days) a 32-bit length flips its sign.
    EXPECT_EQ(30 * 86400, TimeSpan(30, 0, 0, 0).GetSeconds());
    // 100000 days are 8,640,000,000,000 ms, far beyond 32 bits.
    EXPECT_EQ(24 * 100000LL, TimeSpan(100000, 0, 0, 0).GetHours());

    struct Case
    {
        PortableTime later, earlier;
        long long seconds;
    };
    // The last case spans 36525 days, or 3155760000 seconds, which passes 2^31 even when counted
    // in seconds.
    const Case cases[] = {
        {PortableTime(2026, 1, 1, 0, 0, 10), PortableTime(2026, 1, 1, 0, 0, 0), 10},
        {PortableTime(2026, 1, 1, 0, 0, 0), PortableTime(2026, 1, 1, 0, 0, 10), -10},
        {PortableTime(2026, 2, 1), PortableTime(2026, 1, 1), 31 * 86400LL},
        {PortableTime(2026, 1, 1), PortableTime(2026, 2, 1), -31 * 86400LL},
        {PortableTime(2100, 1, 1), PortableTime(2000, 1, 1), 3155760000LL},
    };
    for (const Case& c : cases)
    {
        const TimeSpan difference = c.later - c.earlier;
        EXPECT_EQ(c.seconds, difference.GetSeconds()) << Stamp(c.later) << " - " << Stamp(c.earlier);
        // Integer division cuts towards zero, and the getters have to agree: -10 seconds are 0
        // hours and 0 minutes, not -1.
        EXPECT_EQ(c.seconds / 3600, difference.GetHours());
        EXPECT_EQ(c.seconds / 60, difference.GetMinutes());
    }
}

TEST(TimeSpan, DifferenceCountsWholeSecondsOnly)
{
    const PortableTime withMilliseconds(Tesk::MakePortableTimeImpFromInstant(1773032643900LL));
    const PortableTime whole(Tesk::MakePortableTimeImpFromInstant(1773032642000LL));
    // The instants lie 1900 ms apart; rounding would give 2.
    EXPECT_EQ(1, (withMilliseconds - whole).GetSeconds());
    EXPECT_TRUE((withMilliseconds - whole) == TimeSpan(0, 0, 0, 1));
}

// A provider takes no arguments, so the test passes FixedClock its answer through this variable
// and sets it before the clock is read.
PortableTime fixedClockTime;
PortableTime FixedClock()
{
    return fixedClockTime;
}
PortableTime OtherClock()
{
    return PortableTime(1999, 9, 9);
}

TEST(PortableTimeClock, TheNewestProviderReplacesTheClockUntilRemoved)
{
    TimeZoneScope zone("Europe/Berlin");
    fixedClockTime = PortableTime(2026, 7, 1, 10, 0, 0);
    PortableTime::AddClockProvider(OtherClock);
    PortableTime::AddClockProvider(FixedClock);
    EXPECT_EQ("2026/07/01 10:00:00", Stamp(PortableTime::GetUniversalTime()));
    // Now adds the zone's offset to the provider's time: 10:00 plus two hours of Berlin summer
    // time.
    EXPECT_EQ("2026/07/01 12:00:00", Stamp(PortableTime::Now()));
    PortableTime::RemoveClockProvider(FixedClock);
    // Removing the newest provider uncovers the one added before it, not the platform clock.
    EXPECT_EQ("1999/09/09 00:00:00", Stamp(PortableTime::GetClockTime()));
    PortableTime::RemoveClockProvider(OtherClock);
    EXPECT_NE("1999/09/09 00:00:00", Stamp(PortableTime::GetClockTime()));
}

// Cuts the instant from milliseconds to seconds, the unit in which std::time counts on the
// platforms in use.
std::int64_t SecondsOf(const PortableTime& universal)
{
    return universal.GetImp().GetUniversalInstant() / 1000;
}

TEST(PortableTimeClock, ThePlatformClockGivesUniversalTimeInAnyZone)
{
    for (const char* name : {"Australia/Sydney", "America/New_York", "UTC"})
    {
        TimeZoneScope zone(name);
        const std::time_t before = std::time(nullptr);
        const PortableTime universal = PortableTime::GetUniversalTime();
        const std::time_t after = std::time(nullptr);
        // time() reads a coarser clock, which can lag a finer one across a second boundary; a
        // second either way still catches any zone offset.
        EXPECT_LE(static_cast<std::int64_t>(before) - 1, SecondsOf(universal)) << name;
        EXPECT_GE(static_cast<std::int64_t>(after) + 1, SecondsOf(universal)) << name;
    }
}

} // namespace

} // namespace PortableTimeTestCases
