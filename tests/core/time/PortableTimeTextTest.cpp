/*
 * Checks how PortableTime is written as text and read back. The numeric forms show the stored
 * fields unchanged, while GetDateText and GetTimeText treat them as universal time and convert to
 * the local zone, so those tests set a TimeZoneScope. Parsing goes by the length of the text and
 * by whether it uses "/", and falls back to defaults for the fields it does not reach.
 */
#include "core/time/PortableTime.h"
#include "tests/core/time/TimeZoneScope.h"

#include <gtest/gtest.h>

namespace PortableTimeTextTestCases
{

namespace
{

using Tesk::PortableTime;
using Tesk::String;
using TeskTest::Stamp;
using TeskTest::TimeZoneScope;

TEST(PortableTimeText, FormatsTheSixNumericForms)
{
    const PortableTime time(2026, 3, 9, 5, 4, 3);
    // True puts in separators, false leaves them out. The forms are 10, 16 and 19 characters long
    // with separators and 8, 12 and 14 without, the lengths by which the parser tells them apart.
    EXPECT_EQ("2026/03/09", time.FormatDate(true).ToStdString());
    EXPECT_EQ("20260309", time.FormatDate(false).ToStdString());
    EXPECT_EQ("2026/03/09 05:04", time.FormatDateTime(true).ToStdString());
    EXPECT_EQ("202603090504", time.FormatDateTime(false).ToStdString());
    EXPECT_EQ("2026/03/09 05:04:03", time.FormatDateTimeSeconds(true).ToStdString());
    EXPECT_EQ("20260309050403", time.FormatDateTimeSeconds(false).ToStdString());
    EXPECT_EQ("2026/12/31 23:59:59",
              PortableTime(2026, 12, 31, 23, 59, 59).FormatDateTimeSeconds(true).ToStdString());
}

TEST(PortableTimeText, EveryFormParsesBackToTheTimeThatMadeIt)
{
    // All four years have four digits, which the fixed positions of the parser rely on.
    for (int year : {1000, 1970, 2026, 9999})
    {
        const PortableTime time(year, 11, 28, 17, 45, 59);
        const PortableTime minutes(year, 11, 28, 17, 45, 0);
        const PortableTime day(year, 11, 28);
        for (bool separators : {true, false})
        {
            // The shorter forms lose what they do not show, so each is compared with a time that
            // has those fields at 0.
            EXPECT_EQ(Stamp(day), Stamp(PortableTime(time.FormatDate(separators)))) << year;
            EXPECT_EQ(Stamp(minutes), Stamp(PortableTime(time.FormatDateTime(separators)))) << year;
            EXPECT_EQ(Stamp(time), Stamp(PortableTime(time.FormatDateTimeSeconds(separators)))) << year;
        }
    }
}

TEST(PortableTimeText, ParsingFillsOnlyTheFieldsTheLengthReaches)
{
    struct Case
    {
        const wchar_t* text;
        const char* expected;
    };
    // A date needs 8 characters, or 10 with separators, and hours and minutes need 12 or 16. A
    // length in between keeps the fields already complete: 13 characters still give 05:04. A text
    // too short for a date gives the default time.
    const Case cases[] = {
        {L"", "2000/01/01 00:00:00"},
        {L"2026030", "2000/01/01 00:00:00"}, // compact, 7: too short for a date
        {L"20260309", "2026/03/09 00:00:00"},
        {L"20260309050", "2026/03/09 00:00:00"},          // 11: no time yet
        {L"2026030905040", "2026/03/09 05:04:00"},        // 13: seconds need exactly 14
        {L"202603090504031", "2026/03/09 05:04:00"},      // 15: nor more
        {L"2026/03/0", "2000/01/01 00:00:00"},            // separated, 9
        {L"2026/03/09 05:0", "2026/03/09 00:00:00"},      // 15
        {L"2026/03/09 05:04:4", "2026/03/09 05:04:00"},   // 18: seconds need exactly 19
        {L"2026/03/09 05:04:03 ", "2026/03/09 05:04:00"}, // 20: nor more
        {L"2026/03-09T05.04.03", "2026/03/09 05:04:03"},  // separators are never examined
        {L"2026-03-29", "2025/12/03 00:00:00"},           // no "/": read as compact, month "-0", day "3-"
        {L"2026/13/01", "2027/01/01 00:00:00"},           // impossible values roll over
        {L"2026/xx/01", "2025/12/01 00:00:00"},           // no digits read as 0
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, Stamp(PortableTime(String(c.text)))) << String(c.text).ToStdString();
}

TEST(PortableTimeText, AYearBelowOneThousandDoesNotRoundTrip)
{
    const PortableTime early(999, 5, 6);
    EXPECT_EQ("999/05/06", early.FormatDate(true).ToStdString());
    // The year is not padded, so the text has 9 characters, too few for a separated date, and
    // parses to the default of 2000/01/01.
    EXPECT_NE(Stamp(early), Stamp(PortableTime(early.FormatDate(true))));
}

TEST(PortableTimeText, DateAndTimeTextsShowAUniversalTimeInLocalTime)
{
    {
        TimeZoneScope zone("UTC");
        const PortableTime time(2026, 12, 14, 9, 5, 0);
        // In UTC the local time equals the stored fields, so this checks the wording alone.
        EXPECT_EQ("Monday December 14 2026", time.GetDateText().ToStdString());
        EXPECT_EQ("09:05", time.GetTimeText().ToStdString());
        EXPECT_EQ("Saturday January 01 2000", PortableTime().GetDateText().ToStdString());
    }
    {
        TimeZoneScope zone("Europe/Berlin");
        const PortableTime lateEvening(2026, 12, 14, 23, 30, 0);
        // Berlin adds one hour in December, which carries 23:30 past midnight and changes the
        // weekday and the day as well.
        EXPECT_EQ("Tuesday December 15 2026", lateEvening.GetDateText().ToStdString());
        EXPECT_EQ("00:30", lateEvening.GetTimeText().ToStdString());
    }
    {
        TimeZoneScope zone("America/New_York");
        // New York is four hours behind in July, so midnight falls on the evening before.
        EXPECT_EQ("20:00", PortableTime(2026, 7, 4, 0, 0, 0).GetTimeText().ToStdString());
        EXPECT_EQ("Friday July 03 2026", PortableTime(2026, 7, 4, 0, 0, 0).GetDateText().ToStdString());
    }
}

PortableTime EveningInSydney()
{
    return PortableTime(2026, 1, 20, 8, 15, 0); // 19:15 local, summer time
}

TEST(PortableTimeText, TheTimeTextOfTheUniversalClockIsTheLocalWallClock)
{
    TimeZoneScope zone("Australia/Sydney");
    PortableTime::AddClockProvider(EveningInSydney);
    // GetTimeText does the conversion itself and so must be given universal time. Called on Now,
    // it would add the 11 hours twice and show 06:15.
    EXPECT_EQ("19:15", PortableTime::GetUniversalTime().GetTimeText().ToStdString());
    // The last five characters of the separated form are the hours and minutes.
    EXPECT_EQ("19:15", PortableTime::Now().FormatDateTime(true).Right(5).ToStdString());
    // The provider is shared by the whole process; left in place it would set the clock for later
    // tests.
    PortableTime::RemoveClockProvider(EveningInSydney);
}

} // namespace

} // namespace PortableTimeTextTestCases
