/*
 * Exercises the error log through real files, comparing whole file contents byte for byte. In the
 * fixture, Log sets a fake clock, builds an error and hands it to LogError; the text then lands in
 * 1.log, 2.log or 3.log of a scratch folder, and LogFile reads it back. The clock provider and log
 * folder are process-wide settings, so SetUp installs them and TearDown takes them away again.
 * Setting the folder also makes the log look afresh at whether an existing file is from an earlier
 * year, which several tests rely on. One test outside the fixture reads the platform clock, and
 * the last one writes from several threads.
 */
#include "core/log/ErrorLog.h"
#include "core/time/PortableTime.h"
#include "tests/core/time/TimeZoneScope.h"
#include "tests/support/Bytes.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/SmallDisc.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace ErrorLogTestCases
{

namespace
{

using Tesk::PortableTime;
using Tesk::Testing::ReadBytes;
using Tesk::Testing::ScratchFolder;
using Tesk::Testing::WriteBytes;

using namespace std::string_literals; // records end in a NUL byte

// The clock the log reads in these tests: universal time, set by each test.
PortableTime logClock;
// Registered as a plain function, so it can only reach its time through the namespace variable.
// Tests change that variable, not the provider.
PortableTime LogClock()
{
    return logClock;
}

// The scratch folder is a member, so it exists before SetUp points the log at it and is removed
// only after TearDown has detached the log.
class ErrorLog : public ::testing::Test
{
protected:
    void SetUp() override
    {
        PortableTime::AddClockProvider(LogClock);
        Tesk::SetLogFolder(scratch.Text());
    }

    void TearDown() override
    {
        // An empty folder turns writing off, so errors logged between tests leave no file behind.
        Tesk::SetLogFolder(Tesk::String());
        PortableTime::RemoveClockProvider(LogClock);
    }

    // Logs one message as if at the given time. LogError takes over the error and sets the
    // caller's pointer to null, which is checked on each call, so tests that lose the record check
    // the disposal too.
    void Log(const PortableTime& when, const wchar_t* message)
    {
        logClock = when;
        Tesk::ErrorInfo* error = Tesk::MakeErrorInfo(Tesk::String(message));
        Tesk::LogError(error);
        EXPECT_EQ(nullptr, error);
    }

    // Period 1 is January to April, 2 is May to August and 3 is September to December.
    std::string LogFile(int period) const { return ReadBytes(scratch.Path(std::to_string(period) + ".log")); }

    ScratchFolder scratch;
};

TEST_F(ErrorLog, RecordsAreTheUniversalStampABlankTheMessageCrLfAndNul)
{
    Log(PortableTime(2026, 3, 9, 5, 4, 3), L"Couldn't open to read, file /x/y é");
    Log(PortableTime(2026, 4, 30, 23, 59, 59), L"two\r\nlines");
    // The s suffix keeps the NUL bytes, at which a plain literal would end when made into a
    // string. The literal is closed after each \0 because a following 2026 would otherwise be read
    // into the octal escape, as \020 and then 26.
    EXPECT_EQ("2026/03/09 05:04:03 Couldn't open to read, file /x/y \xC3\xA9\r\n\0"
              "2026/04/30 23:59:59 two\r\nlines\r\n\0"s,
              LogFile(1));
    // Both records are from the first four months, so no second file may appear.
    EXPECT_FALSE(Tesk::Testing::Exists(scratch.Path("2.log")));
}

// Uses the last and first moments around each boundary: one second separates april in 1.log from
// may in 2.log. The august record shows that the universal date picks the file, not a local one.
TEST_F(ErrorLog, EachThirdOfTheYearHasItsFile)
{
    Log(PortableTime(2026, 4, 30, 23, 59, 59), L"april");
    Log(PortableTime(2026, 5, 1, 0, 0, 0), L"may");
    Log(PortableTime(2026, 8, 31, 23, 30, 0), L"august"); // 00:30 on 1 September an hour east
    Log(PortableTime(2026, 9, 1, 0, 0, 0), L"september");
    Log(PortableTime(2026, 12, 31, 0, 0, 0), L"december");
    EXPECT_EQ("2026/04/30 23:59:59 april\r\n\0"s, LogFile(1));
    EXPECT_EQ("2026/05/01 00:00:00 may\r\n\0"
              "2026/08/31 23:30:00 august\r\n\0"s,
              LogFile(2));
    EXPECT_EQ("2026/09/01 00:00:00 september\r\n\0"
              "2026/12/31 00:00:00 december\r\n\0"s,
              LogFile(3));
}

TEST_F(ErrorLog, AFileBegunInAnEarlierYearIsReplacedWhenItsPeriodBegins)
{
    const std::string old2025 = "2025/02/01 10:00:00 old\r\n\0"s;
    WriteBytes(scratch.Path("1.log"), old2025);
    // This file must stay as it is until May, because only the file of the current period is
    // looked at.
    WriteBytes(scratch.Path("2.log"), old2025);

    Log(PortableTime(2026, 3, 9, 12, 0, 0), L"first of the run");
    EXPECT_EQ("2026/03/09 12:00:00 first of the run\r\n\0"s, LogFile(1));

    // Within the period the file is not checked again.
    WriteBytes(scratch.Path("1.log"), old2025);
    Log(PortableTime(2026, 3, 10, 12, 0, 0), L"second");
    // The 2025 text survives although the record is from 2026: the period is still 1, so the
    // record is simply appended.
    EXPECT_EQ(old2025 + "2026/03/10 12:00:00 second\r\n\0"s, LogFile(1));

    // A change of period during the run checks the new period's file.
    Log(PortableTime(2026, 5, 1, 0, 0, 0), L"may");
    EXPECT_EQ("2026/05/01 00:00:00 may\r\n\0"s, LogFile(2));

    // And coming back to a period checks its file again.
    Log(PortableTime(2027, 1, 2, 0, 0, 0), L"next year");
    // The file still begins with the 2025 line planted above, so the first record of 2027 replaces
    // everything, including the record from March 2026.
    EXPECT_EQ("2027/01/02 00:00:00 next year\r\n\0"s, LogFile(1));
}

// Each case plants a file, logs one record in February 2026 and checks whether the old content is
// still in front of it.
TEST_F(ErrorLog, TheOlderYearRuleLooksAtTheFirstWordOfTheFirstLine)
{
    struct Case
    {
        std::string content;
        bool kept;
    };
    // Four leading digits are enough to keep a file, while 202 and x2026 do not count as this
    // year. The byte order mark is a literal of its own because a hex escape would run on into the
    // digits of the year.
    const Case cases[] = {
        {"2026/01/05 08:00:00 this year\r\n\0"s, true},
        {"2025/12/31 23:59:59 last year\r\n\0"s, false},
        {"\xEF\xBB\xBF"
         "2026/01/05 marked\r\n",
         true},
        {"\xEF\xBB\xBF"
         "2025/01/05 marked\r\n",
         false},
        {" \t2026/01/05 leading blanks\r\n", true},
        {"2026", true},
        {"202", false},
        {"x2026/01/05\r\n", false},
        {"\r\n2025/01/05 second line\r\n", true}, // an empty first line keeps the file
        {"", true},                               // no line at all
        {" \t \r\n", true},                       // no first word
    };
    for (const Case& c : cases)
    {
        WriteBytes(scratch.Path("1.log"), c.content);
        // Without this only the first case would be checked, since all the records fall in period
        // 1.
        Tesk::SetLogFolder(scratch.Text()); // a new run of the rule
        Log(PortableTime(2026, 2, 1, 0, 0, 0), L"new");
        const std::string record = "2026/02/01 00:00:00 new\r\n\0"s;
        // A kept file is appended to exactly where it ends: the content 2026 has no line break, so
        // the file then starts with 20262026/02/01.
        EXPECT_EQ(c.kept ? c.content + record : record, LogFile(1)) << "first line: " << c.content;
    }
}

// Needs a small file system of its own that can be filled up, and is skipped with the stated
// reason where none can be mounted.
TEST_F(ErrorLog, OnAFullDiscTheLogKeepsWhatItHeldAndAnOlderYearsLogIsNotEmptied)
{
    Tesk::Testing::SmallDisc disc;
    if (!disc.IsMounted())
        GTEST_SKIP() << disc.Refusal();
    const std::string thisYear = "2026/01/05 08:00:00 this year\r\n\0"s;
    const std::string lastYear = "2025/05/05 08:00:00 last year\r\n\0"s;
    WriteBytes(disc.Path("1.log"), thisYear);
    WriteBytes(disc.Path("2.log"), lastYear);
    // The two logs must be written before the disc is filled, or there would be no room for them.
    ASSERT_TRUE(disc.Fill());

    Tesk::SetLogFolder(Tesk::String(disc.Path().c_str()));
    // More than the room left in the file's last block: what it held stays at its front.
    Log(PortableTime(2026, 2, 1, 0, 0, 0), std::wstring(9000, L'x').c_str());
    // Only the front is compared, because part of the 9000 characters may still have fitted behind
    // it.
    EXPECT_EQ(ReadBytes(disc.Path("1.log")).compare(0, thisYear.size(), thisYear), 0);
    // June selects 2.log, whose 2025 line calls for replacement. The new record cannot be stored,
    // so the old log must not be given up for it.
    Log(PortableTime(2026, 6, 1, 0, 0, 0), L"would replace last year's log");
    EXPECT_EQ(ReadBytes(disc.Path("2.log")), lastYear);
}

TEST_F(ErrorLog, AMissingFolderLosesTheRecordButStillDisposesOfTheError)
{
    const std::string missing = scratch.Path("no/such/folder");
    Tesk::SetLogFolder(Tesk::String(missing.c_str()));
    Log(PortableTime(2026, 3, 9), L"lost"); // the error is deleted: the leak checker would say
    // Logging does not create the folder.
    EXPECT_FALSE(Tesk::Testing::Exists(missing));
}

TEST_F(ErrorLog, BeforeAFolderIsSetNothingIsWritten)
{
    // Undoes the folder that SetUp has set, to get the state before any was chosen.
    Tesk::SetLogFolder(Tesk::String());
    Log(PortableTime(2026, 3, 9), L"nowhere to go");
    EXPECT_FALSE(Tesk::Testing::Exists(scratch.Path("1.log")));

    Tesk::ErrorInfo* none = nullptr;
    // A null error is accepted and stays null.
    Tesk::LogError(none);
    EXPECT_EQ(nullptr, none);
}

// Does not use the fixture, so no clock provider is installed and the stamp comes from the
// platform clock. A stamp in Sydney's local time would miss the expected range by hours.
TEST(ErrorLogClock, StampsTheUniversalTimeOfThePlatformClock)
{
    ScratchFolder scratch;
    TeskTest::TimeZoneScope zone("Australia/Sydney"); // ten or eleven hours ahead
    Tesk::SetLogFolder(scratch.Text());
    // The seconds of the same fine clock the stamp is read from: std::time reads a coarser one,
    // which can still show the last second for a few milliseconds after the fine one has moved on.
    const auto secondsNow = []
    {
        return std::chrono::duration_cast<std::chrono::seconds>(
                   std::chrono::system_clock::now().time_since_epoch())
            .count();
    };
    // Taken just before and just after logging, so the stamp must lie between the two, even if a
    // second passes meanwhile.
    const std::int64_t before = secondsNow();
    Tesk::ErrorInfo* error = Tesk::MakeErrorInfo(Tesk::String(L"now"));
    Tesk::LogError(error);
    const std::int64_t after = secondsNow();
    Tesk::SetLogFolder(Tesk::String());

    std::string record;
    // The file depends on the month in which the test runs, so the first one with content is
    // taken.
    for (int period = 1; period <= 3 && record.empty(); ++period)
        record = ReadBytes(scratch.Path(std::to_string(period) + ".log"));
    // 19 characters of stamp, 1 blank, 3 of message and 3 closing bytes make 26.
    ASSERT_EQ(26u, record.size()) << record; // stamp, blank, "now", CR LF NUL
    const PortableTime stamp{Tesk::String(record.substr(0, 19).c_str())};
    // The instant is in milliseconds; whole seconds are compared because the stamp has nothing
    // finer.
    const std::int64_t seconds = stamp.GetImp().GetUniversalInstant() / 1000;
    EXPECT_LE(before, seconds);
    EXPECT_GE(after, seconds);
}

TEST_F(ErrorLog, RecordsFromManyThreadsNeverInterleave)
{
    // Records far longer than the file stream's buffer, so that each takes several writes.
    constexpr int threads = 8;
    constexpr int recordsEach = 12;
    constexpr std::size_t length = 40000;
    // Set once before the threads start, which then only read it. They do not call Log, because it
    // would write this variable from several threads at once.
    logClock = PortableTime(2026, 6, 15, 8, 0, 0);

    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back(
            [t]
            {
                // Each thread has its own letter, so a piece of another thread's record shows up
                // inside the filler.
                const std::wstring filler(length, static_cast<wchar_t>(L'a' + t));
                for (int r = 0; r < recordsEach; ++r)
                {
                    Tesk::String message;
                    message << t << L":" << r << L":" << filler.c_str();
                    Tesk::ErrorInfo* error = Tesk::MakeErrorInfo(message);
                    Tesk::LogError(error);
                }
            });
    for (auto& worker : workers)
        worker.join();

    const std::string content = LogFile(2);
    std::vector<int> seen(threads, 0);
    std::size_t start = 0;
    int records = 0;
    while (start < content.size())
    {
        const std::size_t end = content.find('\0', start);
        // Fatal checks are used in this loop because the positions below mean nothing once a
        // record is malformed.
        ASSERT_NE(std::string::npos, end);
        const std::string record = content.substr(start, end - start);
        start = end + 1;
        ++records;

        ASSERT_EQ(0u, record.rfind("2026/06/15 08:00:00 ", 0));
        ASSERT_EQ("\r\n", record.substr(record.size() - 2));
        // Drops the 20 characters of stamp and blank in front and the CR LF behind, 22 in all.
        const std::string message = record.substr(20, record.size() - 22);
        // One character is enough for the thread number as long as there are at most ten threads.
        const int t = message[0] - '0';
        ASSERT_TRUE(t >= 0 && t < threads) << message.substr(0, 20);
        // Starts behind the first colon: in 3:11:ddd the search from 2 finds position 4, and the
        // two characters between are the record number 11.
        const std::size_t colon = message.find(':', 2);
        ASSERT_EQ(std::to_string(seen[t]), message.substr(2, colon - 2)); // each thread's in order
        ASSERT_EQ(std::string(length, static_cast<char>('a' + t)), message.substr(colon + 1));
        ++seen[t];
    }
    // 8 threads with 12 records each give 96; a lost record would show here.
    EXPECT_EQ(threads * recordsEach, records);
}

} // namespace

} // namespace ErrorLogTestCases
