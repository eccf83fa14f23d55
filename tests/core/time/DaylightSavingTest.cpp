/*
 * Checks conversions between universal and local time against fixed readings for four zones, first
 * with the daylight saving rows in place and then with them released. Further tests look into the
 * rows themselves and at adding spans across a change. Each test sets its zone through a
 * TimeZoneScope before it converts anything, because the conversions depend on that setting and
 * not on the PortableTime, which is given plain fields. Results are compared as text made by
 * Stamp.
 */
#include "core/time/PortableTime.h"
#include "tests/core/time/TimeZoneScope.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace DaylightSavingTestCases
{

namespace
{

using Tesk::PortableTime;
using TeskTest::Stamp;
using TeskTest::TimeZoneScope;

// One input and the reading expected for it. Which side is universal depends on the list of
// ZoneTable that holds it.
struct Conversion
{
    const char* from; // YYYY/MM/DD hh:mm:ss
    const char* to;
};

// The two lists are not mirror images: a local time that is skipped or repeated at a change does
// not lead back to one universal time, so each direction has its own rows.
struct ZoneTable
{
    const char* zone;
    std::vector<Conversion> universalToLocal;
    std::vector<Conversion> localToUniversal;
};

// The table is built for 2026; later years take the 2027 row, earlier ones the 2025 row.
const ZoneTable zoneTables[] = {
    {"Europe/Berlin",
     {
         {"2026/03/29 00:30:00", "2026/03/29 01:30:00"},
         {"2026/03/29 00:59:59", "2026/03/29 01:59:59"},
         {"2026/03/29 01:00:00", "2026/03/29 03:00:00"}, // the change itself
         {"2026/03/29 01:30:00", "2026/03/29 03:30:00"}, // the hour right after it
         {"2026/03/29 02:30:00", "2026/03/29 04:30:00"}, // fields that do not exist locally
         {"2026/03/29 03:00:00", "2026/03/29 05:00:00"},
         {"2026/07/01 12:00:00", "2026/07/01 14:00:00"},
         {"2026/12/01 12:00:00", "2026/12/01 13:00:00"},
         {"2026/10/25 00:59:59", "2026/10/25 02:59:59"},
         {"2026/10/25 01:00:00", "2026/10/25 02:00:00"},
         {"2026/10/25 01:30:00", "2026/10/25 02:30:00"},
         {"2025/03/30 01:30:00", "2025/03/30 03:30:00"},
         {"2027/03/28 01:30:00", "2027/03/28 03:30:00"},
         {"2029/07/01 12:00:00", "2029/07/01 14:00:00"}, // beyond the table: nearest row
         {"2021/12/01 12:00:00", "2021/12/01 13:00:00"},
         {"2026/12/31 23:30:00", "2027/01/01 00:30:00"},
     },
     {
         {"2026/03/29 01:30:00", "2026/03/29 00:30:00"},
         {"2026/03/29 02:30:00", "2026/03/29 01:30:00"}, // skipped locally: the old offset
         {"2026/03/29 03:00:00", "2026/03/29 01:00:00"},
         {"2026/03/29 03:30:00", "2026/03/29 01:30:00"},
         {"2026/07/01 14:00:00", "2026/07/01 12:00:00"},
         {"2026/10/25 01:30:00", "2026/10/24 23:30:00"},
         {"2026/10/25 03:30:00", "2026/10/25 02:30:00"},
         {"2026/12/01 13:00:00", "2026/12/01 12:00:00"},
     }},
    {"America/New_York",
     {
         {"2026/03/08 06:59:59", "2026/03/08 01:59:59"},
         {"2026/03/08 07:00:00", "2026/03/08 03:00:00"},
         {"2026/03/08 07:30:00", "2026/03/08 03:30:00"},
         {"2026/03/08 02:30:00", "2026/03/07 21:30:00"},
         {"2026/11/01 05:59:59", "2026/11/01 01:59:59"},
         {"2026/11/01 06:00:00", "2026/11/01 01:00:00"},
         {"2026/11/01 06:30:00", "2026/11/01 01:30:00"},
         {"2026/01/01 03:00:00", "2025/12/31 22:00:00"},
     },
     {
         {"2026/03/08 01:30:00", "2026/03/08 06:30:00"},
         {"2026/03/08 03:30:00", "2026/03/08 07:30:00"},
         {"2026/11/01 00:30:00", "2026/11/01 04:30:00"},
         {"2026/11/01 01:30:00", "2026/11/01 06:30:00"}, // repeated locally: the later one
         {"2026/11/01 02:30:00", "2026/11/01 07:30:00"},
     }},
    {"Australia/Sydney",
     {
         {"2026/04/04 15:59:59", "2026/04/05 02:59:59"},
         {"2026/04/04 16:00:00", "2026/04/05 02:00:00"},
         {"2026/04/04 16:30:00", "2026/04/05 02:30:00"},
         {"2026/10/03 15:59:59", "2026/10/04 01:59:59"},
         {"2026/10/03 16:00:00", "2026/10/04 03:00:00"},
         {"2026/10/03 16:30:00", "2026/10/04 03:30:00"},
         {"2026/01/15 00:00:00", "2026/01/15 11:00:00"},
         {"2026/07/15 00:00:00", "2026/07/15 10:00:00"},
     },
     {
         {"2026/01/15 11:00:00", "2026/01/15 00:00:00"},
         {"2026/07/15 10:00:00", "2026/07/15 00:00:00"},
         {"2026/10/04 03:30:00", "2026/10/03 16:30:00"},
         {"2026/04/05 02:30:00", "2026/04/04 16:30:00"},
     }},
    {"UTC",
     {
         {"2026/03/29 01:30:00", "2026/03/29 01:30:00"},
         {"2026/07/01 12:00:00", "2026/07/01 12:00:00"},
     },
     {
         {"2026/10/25 02:30:00", "2026/10/25 02:30:00"},
     }},
};

class DaylightSaving : public ::testing::TestWithParam<ZoneTable>
{
};

TEST_P(DaylightSaving, ConvertsEachTimeOfTheZonesTable)
{
    const ZoneTable& table = GetParam();
    TimeZoneScope zone(table.zone);
    // The rows around a change pin the exact second. In Berlin 00:59:59 universal still gets one
    // hour and reads 01:59:59, while 01:00:00 gets two and reads 03:00:00.
    for (const Conversion& c : table.universalToLocal)
        EXPECT_EQ(c.to, Stamp(PortableTime::UniversalToLocal(PortableTime(Tesk::String(c.from)))))
            << table.zone << " universal " << c.from;
    // Skipped and repeated local times test which offset is chosen. New York's 2026/11/01 01:30
    // could be 05:30 or 06:30 universal, and the later is expected; Berlin's skipped 2026/03/29
    // 02:30 is taken with the one-hour winter offset and gives 01:30.
    for (const Conversion& c : table.localToUniversal)
        EXPECT_EQ(c.to, Stamp(PortableTime::LocalToUniversal(PortableTime(Tesk::String(c.from)))))
            << table.zone << " local " << c.from;
}

TEST_P(DaylightSaving, WithoutTheTableTheSameConversionsComeFromThePlatform)
{
    const ZoneTable& table = GetParam();
    TimeZoneScope zone(table.zone);
    // Comes after the zone is set and before the first conversion, so that no answer below is
    // taken from the rows.
    PortableTime::ReleaseDaylightSaving();
    for (const Conversion& c : table.universalToLocal)
    {
        const PortableTime universal{Tesk::String(c.from)};
        // Goes by the year of the universal input, so Berlin's 2026/12/31 23:30 is still checked
        // although its local result falls in 2027.
        if (universal.GetYear() != 2026)
            continue; // the table uses nearest rows for other years, the platform its own rules
        EXPECT_EQ(c.to, Stamp(PortableTime::UniversalToLocal(universal)))
            << table.zone << " universal " << c.from;
    }
}

// GoogleTest accepts only letters, digits and underscores in a parameter's name, so
// "Europe/Berlin" becomes "Europe_Berlin". The names must also differ from each other, which the
// four zones do.
std::string ZoneTestName(const ::testing::TestParamInfo<ZoneTable>& param)
{
    std::string name = param.param.zone;
    for (char& c : name)
        if (c == '/')
            c = '_';
    return name;
}

// Runs both TEST_P bodies once for each entry of zoneTables; a zone added there is tested without
// further changes here.
INSTANTIATE_TEST_SUITE_P(Zones, DaylightSaving, ::testing::ValuesIn(zoneTables), ZoneTestName);

TEST(DaylightSavingRows, CentralEuropeanRowsHoldTheOffsetsAndChanges)
{
    TimeZoneScope zone("Europe/Berlin");
    const Tesk::DaylightSavingRow* row = PortableTime::FindDaylightSavingRow(2026);
    ASSERT_NE(nullptr, row);
    // Offsets are seconds to add to universal time: 3600 is one hour in winter, 7200 two hours in
    // summer.
    EXPECT_EQ(3600, row->januaryOffset.GetSeconds());
    EXPECT_EQ(7200, row->juneOffset.GetSeconds());
    ASSERT_TRUE(row->hasDaylightSaving);
    ASSERT_TRUE(row->hasSecondChange);
    // The wall time is the reading just after the change, with the new offset: 01:00 universal
    // plus 7200 seconds is 03:00. In the same way the autumn change at 01:00 plus 3600 seconds is
    // 02:00, not 03:00.
    EXPECT_EQ("2026/03/29 03:00:00", Stamp(row->firstChangeWall));
    EXPECT_EQ("2026/03/29 01:00:00", Stamp(row->firstChangeUniversal));
    EXPECT_EQ("2026/10/25 02:00:00", Stamp(row->secondChangeWall));
    EXPECT_EQ("2026/10/25 01:00:00", Stamp(row->secondChangeUniversal));

    ASSERT_NE(nullptr, PortableTime::FindDaylightSavingRow(2025));
    EXPECT_EQ("2025/03/30 03:00:00", Stamp(PortableTime::FindDaylightSavingRow(2025)->firstChangeWall));
    ASSERT_NE(nullptr, PortableTime::FindDaylightSavingRow(2027));
    // The lookup wants the exact year and gives null outside the rows, whereas the conversions
    // fall back to the nearest row.
    EXPECT_EQ(nullptr, PortableTime::FindDaylightSavingRow(2028));
}

TEST(DaylightSavingRows, SouthernRowsBeginWithTheEndOfSummerTime)
{
    TimeZoneScope zone("Australia/Sydney");
    const Tesk::DaylightSavingRow* row = PortableTime::FindDaylightSavingRow(2026);
    ASSERT_NE(nullptr, row);
    // January is summer here, so the larger offset (11 hours) stands in januaryOffset and the
    // smaller (10 hours) in juneOffset. Code must not take January for standard time.
    EXPECT_EQ(39600, row->januaryOffset.GetSeconds());
    EXPECT_EQ(36000, row->juneOffset.GetSeconds());
    // The clock goes back first: 2026/04/04 16:00 universal plus 10 hours. The second change goes
    // forward: 2026/10/03 16:00 universal plus 11 hours is 03:00 on the 4th.
    EXPECT_EQ("2026/04/05 02:00:00", Stamp(row->firstChangeWall));
    EXPECT_EQ("2026/10/04 03:00:00", Stamp(row->secondChangeWall));
}

TEST(DaylightSavingRows, AZoneWithoutSummerTimeHasNoChanges)
{
    TimeZoneScope zone("UTC");
    for (int year = 2025; year <= 2027; ++year)
    {
        const Tesk::DaylightSavingRow* row = PortableTime::FindDaylightSavingRow(year);
        // A zone without changes still has a row for each year, so the flag tells it apart, not a
        // null pointer.
        ASSERT_NE(nullptr, row);
        EXPECT_FALSE(row->hasDaylightSaving);
        EXPECT_EQ(0, row->januaryOffset.GetSeconds());
    }
    // Now is universal time plus the January offset: here the same reading.
    const PortableTime before = PortableTime::GetUniversalTime();
    const PortableTime now = PortableTime::Now();
    const PortableTime after = PortableTime::GetUniversalTime();
    // Now was read between the two universal readings, so it must not lie outside them, even if a
    // second passes meanwhile. This holds only because the offset is 0.
    EXPECT_FALSE(now < before);
    EXPECT_FALSE(after < now);
}

TEST(DaylightSavingRows, AZoneWhoseOffsetChangedForGoodStillConverts)
{
    // Yukon went to summer time in March 2020 and stayed there: January and June differ, but no
    // later month returns to the June offset. The probe must end and the row still convert.
    TimeZoneScope zone("America/Whitehorse", 2020);
    const Tesk::DaylightSavingRow* row = PortableTime::FindDaylightSavingRow(2020);
    ASSERT_NE(nullptr, row);
    EXPECT_TRUE(row->hasDaylightSaving);
    // With no second change the June offset has to last to the end of the year. The readings below
    // show it: 12:00 universal is 04:00 in January (minus 8 hours) but 05:00 in December (minus
    // 7).
    EXPECT_FALSE(row->hasSecondChange);
    EXPECT_EQ("2020/01/15 04:00:00",
              Stamp(PortableTime::UniversalToLocal(PortableTime(2020, 1, 15, 12, 0, 0))));
    EXPECT_EQ("2020/12/01 05:00:00",
              Stamp(PortableTime::UniversalToLocal(PortableTime(2020, 12, 1, 12, 0, 0))));
}

TEST(DaylightSavingSpans, AddingASpanAcrossAChangeKeepsTheElapsedTime)
{
    TimeZoneScope zone("Europe/Berlin");
    // 01:30 CET plus one hour is 03:30 CEST: the clock skipped 02:00 to 03:00.
    EXPECT_EQ("2026/03/29 03:30:00", Stamp(PortableTime(2026, 3, 29, 1, 30, 0) + Tesk::TimeSpan(0, 1, 0, 0)));
    // Away from the changes a span moves the wall clock by its length.
    EXPECT_EQ("2026/06/10 12:10:00",
              Stamp(PortableTime(2026, 6, 10, 12, 0, 0) + Tesk::TimeSpan(0, 0, 10, 0)));
    // Both ends lie in summer time, so three days of 24 hours keep the time of day.
    EXPECT_EQ("2026/06/13 12:00:00", Stamp(PortableTime(2026, 6, 10, 12, 0, 0) + Tesk::TimeSpan(3, 0, 0, 0)));
    PortableTime later(2026, 10, 24, 12, 0, 0);
    later += Tesk::TimeSpan(1, 0, 0, 0); // 24 elapsed hours over the autumn change
    // 12:00 CEST is 10:00 universal; 24 hours later it is 10:00 universal again, which reads 11:00
    // CET. A sum on the calendar fields alone would give 12:00.
    EXPECT_EQ("2026/10/25 11:00:00", Stamp(later));
}

} // namespace

} // namespace DaylightSavingTestCases
