/*
 * Runs DiscMedium against real files: opening, reading, writing, sizes, dates and names. Written
 * bytes first gather in a buffer and go out at a flush, at the close, or at once when a write is
 * larger than the buffer. Appending works on the file itself, while a replacement shows under its
 * name only after Close. Read and Write take their count by reference and change it to what was
 * really done. Errors belong to the caller, so those a test does not look at are deleted.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include "core/files/FileMedium.h"
#include "tests/support/Bytes.h"
#include "tests/support/Environment.h"
#include "tests/support/ErrorText.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/ScratchFolder.h"

namespace FileMediumTestCases
{

using Tesk::DiscMedium;
using Tesk::ErrorInfo;
using Tesk::FileDate;
using Tesk::String;
using Tesk::Testing::ErrorText;
using Tesk::Testing::ReadBytes;
using Tesk::Testing::ScratchFolder;
using Tesk::Testing::WriteBytes;

namespace
{

// Write needs a variable for its count, which this helper then drops. A test that cares about the
// count calls Write itself.
ErrorInfo* WriteText(DiscMedium& medium, const std::string& text)
{
    std::uint64_t count = text.size();
    return medium.Write(text.data(), count);
}

std::string Narrow(const String& text)
{
    return text.ToStdString();
}

// directory_iterator has no set order, hence the sort. It also returns names that begin with a
// dot, so a temporary file left behind would show up whatever it is called.
std::vector<std::string> FileNames(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// /dev/full is a Linux device that not every system has, so the test that needs it asks here
// first.
bool HaveDevFull()
{
    return ::access("/dev/full", W_OK) == 0;
}

} // namespace

TEST(DiscMedium, OpeningForWritingReplacesOrAppendsAndCreatesMissingFiles)
{
    ScratchFolder folder;
    struct Case
    {
        bool append;
        const char* expected;
    } cases[] = {{false, "new"}, {true, "oldnew"}};

    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.append ? "append" : "replace");
        // Put back for each round, since the round before has changed the contents.
        WriteBytes(folder.Path("f.txt"), "old");
        DiscMedium medium;
        ASSERT_EQ(ErrorText(medium.OpenForWrite(folder.Text("f.txt"), c.append)), "(no error)");
        EXPECT_TRUE(medium.IsOpen());
        EXPECT_EQ(ErrorText(WriteText(medium, "new")), "(no error)");
        EXPECT_EQ(ErrorText(medium.Flush()), "(no error)");
        // Only a replacement is held back. Appended bytes go into the file itself and may be seen
        // there right after the flush.
        if (!c.append)
        {
            EXPECT_EQ(ReadBytes(folder.Path("f.txt")), "old") << "a replaced file stays until the close";
        }
        EXPECT_EQ(ErrorText(medium.Close()), "(no error)");
        EXPECT_FALSE(medium.IsOpen());
        EXPECT_EQ(ReadBytes(folder.Path("f.txt")), c.expected);

        // Nothing is written through this medium, so opening and closing alone must leave an empty
        // file, in both modes.
        DiscMedium creator;
        const String missing = folder.Text(c.append ? "created-a.txt" : "created-r.txt");
        EXPECT_EQ(ErrorText(creator.OpenForWrite(missing, c.append)), "(no error)");
        EXPECT_EQ(ErrorText(creator.Close()), "(no error)");
        EXPECT_TRUE(Tesk::Testing::Exists(missing.ToStdString()));
    }
    EXPECT_EQ(FileNames(folder.Path()), (std::vector<std::string>{"created-a.txt", "created-r.txt", "f.txt"}))
        << "nothing is left beside a replaced file";
}

TEST(DiscMedium, ReplacingALinkPutsAFileInItsPlaceAndALinkToAFolderIsRefused)
{
    ScratchFolder folder;
    WriteBytes(folder.Path("seven.txt"), "7 bytes");
    std::filesystem::create_directories(folder.Path("folder"));
    std::filesystem::create_symlink(folder.Path("seven.txt"), folder.Path("link to seven"));
    std::filesystem::create_symlink(folder.Path("folder"), folder.Path("link to folder"));

    DiscMedium medium;
    // The replacement acts on the name, so the link itself is swapped for a plain file and its
    // target keeps the old 7 bytes.
    ASSERT_EQ(ErrorText(medium.OpenForWrite(folder.Text("link to seven"), false)), "(no error)");
    EXPECT_EQ(ErrorText(WriteText(medium, "new")), "(no error)");
    EXPECT_EQ(ErrorText(medium.Close()), "(no error)");
    EXPECT_FALSE(std::filesystem::is_symlink(folder.Path("link to seven")));
    EXPECT_EQ(ReadBytes(folder.Path("link to seven")), "new");
    EXPECT_EQ(ReadBytes(folder.Path("seven.txt")), "7 bytes") << "nothing is written through the link";

    // The refusal comes at the open, before any text is accepted for a name that could not be
    // replaced at the close.
    for (const char* name : {"folder", "link to folder"})
    {
        DiscMedium refused;
        EXPECT_EQ(ErrorText(refused.OpenForWrite(folder.Text(name), false)),
                  "Couldn't open to write, file " + folder.Path(name));
        EXPECT_TRUE(std::filesystem::is_directory(folder.Path(name))) << name;
    }
    EXPECT_EQ(FileNames(folder.Path()),
              (std::vector<std::string>{"folder", "link to folder", "link to seven", "seven.txt"}));
}

TEST(DiscMedium, AReplacementTheDiscCannotTakeLeavesTheOldFileWholeAndNothingBeside)
{
    // Refused at once (more than the buffer), at a flush, or only when the buffer goes out at the
    // close: the first failure says which, and carries the system's reason.
    struct Case
    {
        const char* name;
        // The limit below is 4096 bytes and the buffer holds 32768. 40000 bytes do not fit the
        // buffer and fail inside Write; 8000 fit, so Write succeeds and the failure waits for
        // Flush or Close. Both sizes are over the limit.
        size_t bytes;
        bool flush;
        const char* firstFailure;
    } cases[] = {
        {"at once", 40000, false, "Problem writing to file"},
        {"at a flush", 8000, true, "Problem flushing file"},
        {"at the close", 8000, false, "Problem flushing file"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ScratchFolder folder;
        WriteBytes(folder.Path("Spanish_English.xml"), "<the catalogue as it was/>");
        const String path = folder.Text("Spanish_English.xml");
        // Stands in for a full disc. It has to stay until after Close, because in the last case
        // the buffer only goes out there.
        Tesk::Testing::FileSizeLimit full(4096);
        ASSERT_TRUE(full.IsSet()) << full.Refusal();

        DiscMedium medium;
        ASSERT_EQ(ErrorText(medium.OpenForWrite(path, false)), "(no error)");
        const std::string text(c.bytes, 'n');
        std::uint64_t count = text.size();
        ErrorInfo* failure = medium.Write(text.data(), count);
        // The earlier failure goes in first, and its text has to lead the combined one, even when
        // Close adds a failure of its own.
        if (c.flush)
            failure = Tesk::CombineErrors(failure, medium.Flush());
        failure = Tesk::CombineErrors(failure, medium.Close());
        full.Lift();

        // The checks below read through the pointer, so the test must stop here if nothing failed.
        ASSERT_NE(failure, nullptr);
        EXPECT_TRUE(Tesk::IsLackOfRoom(failure)) << "errno " << failure->GetSystemError();
        // rfind with position 0 looks at the start only, so this asks whether the text begins with
        // the first failure and the path. More may follow.
        EXPECT_EQ(ErrorText(failure).rfind(std::string(c.firstFailure) + " " + Narrow(path), 0), 0u);
        EXPECT_FALSE(medium.IsOpen());
        EXPECT_EQ(ReadBytes(folder.Path("Spanish_English.xml")), "<the catalogue as it was/>");
        EXPECT_EQ(FileNames(folder.Path()), std::vector<std::string>{"Spanish_English.xml"});
    }
}

TEST(DiscMedium, ReadsUntilTheEndWhichReportsZeroBytes)
{
    ScratchFolder folder;
    WriteBytes(folder.Path("f.txt"), "abc");
    DiscMedium medium;
    ASSERT_EQ(ErrorText(medium.OpenForRead(folder.Text("f.txt"))), "(no error)");

    char buffer[8] = {};
    std::uint64_t count = 0;
    bool end = false;
    // Three bytes are waiting, yet end is set: it means that this call read nothing, not that the
    // file is used up.
    EXPECT_EQ(ErrorText(medium.Read(buffer, count, end)), "(no error)");
    EXPECT_EQ(count, 0u);
    EXPECT_TRUE(end) << "asking for 0 bytes reads 0 bytes";

    // Read has overwritten count, so the space on offer must be set again before each call.
    count = sizeof(buffer);
    EXPECT_EQ(ErrorText(medium.Read(buffer, count, end)), "(no error)");
    EXPECT_EQ(count, 3u);
    // All 3 bytes came in one call that had room for 8, and still end is false. Only the next
    // call, which gets 0 bytes, sets it, so a reading loop needs that extra call.
    EXPECT_FALSE(end);
    EXPECT_EQ(std::string(buffer, 3), "abc");

    count = sizeof(buffer);
    EXPECT_EQ(ErrorText(medium.Read(buffer, count, end)), "(no error)");
    EXPECT_EQ(count, 0u);
    EXPECT_TRUE(end);
}

TEST(DiscMedium, FailureTextsQuoteTheNameAsPassed)
{
    ScratchFolder folder;
    const String missing = folder.Text("missing.txt");
    const String noFolder = folder.Text("no-folder/f.txt");

    DiscMedium fresh;
    char buffer[4];
    std::uint64_t count = sizeof(buffer);
    bool end = false;
    EXPECT_EQ(ErrorText(fresh.Read(buffer, count, end)), "Can't read unopened file ")
        << "nothing opened: no name";
    EXPECT_EQ(ErrorText(WriteText(fresh, "x")), "Can't write unopened file ");
    EXPECT_EQ(ErrorText(fresh.Flush()), "Can't flush unopened file ");

    // A failed open leaves the medium closed but keeps the name, which later messages quote. The
    // fresh medium above has none, so its texts stop after the space.
    DiscMedium reader;
    EXPECT_EQ(ErrorText(reader.OpenForRead(missing)), "Couldn't open to read, file " + missing.ToStdString());
    EXPECT_FALSE(reader.IsOpen());
    EXPECT_EQ(ErrorText(reader.Read(buffer, count, end)),
              "Can't read unopened file " + missing.ToStdString());

    DiscMedium writer;
    EXPECT_EQ(ErrorText(writer.OpenForWrite(noFolder, false)),
              "Couldn't open to write, file " + noFolder.ToStdString());
    EXPECT_EQ(ErrorText(WriteText(writer, "x")), "Can't write unopened file " + noFolder.ToStdString());
    // Closing after a failed open has nothing to lose and reports no error.
    EXPECT_EQ(ErrorText(writer.Close()), "(no error)");
}

TEST(DiscMedium, RelativeNamesOpenInTheCurrentFolderAndAreQuotedAsGiven)
{
    ScratchFolder folder;
    WriteBytes(folder.Path("here.txt"), "here");
    char previous[4096];
    ASSERT_NE(::getcwd(previous, sizeof(previous)), nullptr);
    ASSERT_EQ(::chdir(folder.Path().c_str()), 0);

    DiscMedium medium;
    // Results are kept in variables until the old folder is current again, so a failed check
    // cannot leave the process in the scratch folder.
    const std::string opened = ErrorText(medium.OpenForRead(String(L"here.txt")));
    char buffer[8];
    std::uint64_t count = sizeof(buffer);
    bool end = false;
    delete medium.Read(buffer, count, end);
    DiscMedium other;
    const std::string failure = ErrorText(other.OpenForRead(String(L"absent.txt")));

    ASSERT_EQ(::chdir(previous), 0);
    EXPECT_EQ(opened, "(no error)");
    // The buffer has no terminating zero, so count sets the length.
    EXPECT_EQ(std::string(buffer, count), "here");
    EXPECT_EQ(failure, "Couldn't open to read, file absent.txt");
}

TEST(DiscMedium, OutputIsBufferedInBlocksOf32768Bytes)
{
    ScratchFolder folder;
    const String name = folder.Text("big.bin");
    DiscMedium medium;
    // Appended, so that what reaches the file can be seen before the close (a replaced file is put
    // in place only then).
    ASSERT_EQ(ErrorText(medium.OpenForWrite(name, true)), "(no error)");

    // 20,000 bytes stay in a 32,768-byte buffer; JUCE's default buffer would pass them on at once.
    const std::string block(20000, 'x');
    EXPECT_EQ(ErrorText(WriteText(medium, block)), "(no error)");
    // Starts at 1 so that the 0 expected below can only have come from GetSize.
    std::uint64_t size = 1;
    delete medium.GetSize(name, size);
    EXPECT_EQ(size, 0u);
    std::uint64_t position = 0;
    delete medium.GetPosition(position);
    // The position includes bytes still in the buffer: 20000 here, while the file on disc has 0.
    EXPECT_EQ(position, 20000u);

    EXPECT_EQ(ErrorText(medium.Flush()), "(no error)");
    delete medium.GetSize(name, size);
    EXPECT_EQ(size, 20000u);
}

TEST(DiscMedium, ReportsOutputThatTheDiscRefuses)
{
    if (!HaveDevFull())
        GTEST_SKIP() << "no /dev/full here";

    // /dev/full takes the open and refuses every byte with "no space left". It is opened to
    // append, because replacing would delete the device node.
    const String full(L"/dev/full");
    {
        DiscMedium medium;
        ASSERT_EQ(ErrorText(medium.OpenForWrite(full, true)), "(no error)");
        EXPECT_EQ(ErrorText(WriteText(medium, "buffered")), "(no error)")
            << "a small write only fills the buffer";
        EXPECT_EQ(ErrorText(medium.Flush()), "Problem flushing file /dev/full");
    }
    {
        DiscMedium medium;
        ASSERT_EQ(ErrorText(medium.OpenForWrite(full, true)), "(no error)");
        const std::string block(40000, 'x'); // larger than the buffer: written at once
        std::uint64_t count = block.size();
        EXPECT_EQ(ErrorText(medium.Write(block.data(), count)), "Problem writing to file /dev/full");
        // The count went in as 40000 and comes back as 0, since not one byte was taken.
        EXPECT_EQ(count, 0u);
    }
    {
        DiscMedium medium;
        ASSERT_EQ(ErrorText(medium.OpenForWrite(full, true)), "(no error)");
        EXPECT_EQ(ErrorText(WriteText(medium, "buffered")), "(no error)");
        // There was no Flush, and Write reported success when it filled the buffer, so Close is
        // the last call that can report the loss.
        EXPECT_EQ(ErrorText(medium.Close()), "Problem flushing file /dev/full")
            << "closing must not hide the loss";
    }
}

TEST(DiscMedium, DatesAreLocalTimeToTheMinute)
{
    ScratchFolder folder;
    WriteBytes(folder.Path("dated.txt"), "x");
    // A missing file gets the start of 1970 in local time rather than an error, so one hour east
    // of UTC it reads 01:00. In July the same zone is two hours ahead: 04:26:40 becomes 6:26, with
    // the seconds dropped, as rounding would give 6:27.
    struct Case
    {
        const char* zone;
        const char* file;
        time_t modified;
        FileDate expected;
    } cases[] = {
        {"UTC0", "missing.txt", 0, {1, 1, 1970, 0, 0}},
        {"CET-1CEST,M3.5.0,M10.5.0/3", "missing.txt", 0, {1, 1, 1970, 1, 0}},
        {"CET-1CEST,M3.5.0,M10.5.0/3", "dated.txt", 1700000000, {14, 11, 2023, 23, 13}}, // 22:13:20 UTC
        {"CET-1CEST,M3.5.0,M10.5.0/3", "dated.txt", 1690000000, {22, 7, 2023, 6, 26}}, // 04:26:40 UTC, summer
    };

    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.zone) + " " + c.file);
        Tesk::Testing::PinnedTimeZone zone(c.zone);
        // Zero marks the cases whose file must stay missing, so there is nothing to set a time on.
        if (c.modified != 0)
        {
            struct utimbuf times
            {
                c.modified, c.modified
            };
            ASSERT_EQ(::utime(folder.Path(c.file).c_str(), &times), 0);
        }
        DiscMedium medium;
        FileDate date;
        EXPECT_EQ(ErrorText(medium.GetDate(folder.Text(c.file), date)), "(no error)");
        EXPECT_EQ(date.day, c.expected.day);
        EXPECT_EQ(date.month, c.expected.month);
        EXPECT_EQ(date.year, c.expected.year);
        EXPECT_EQ(date.hour, c.expected.hour);
        EXPECT_EQ(date.minute, c.expected.minute);
    }

    DiscMedium medium;
    // Starts at 7 to show that GetSize writes the 0: a missing file has no size and is no error.
    std::uint64_t size = 7;
    EXPECT_EQ(ErrorText(medium.GetSize(folder.Text("missing.txt"), size)), "(no error)");
    EXPECT_EQ(size, 0u);
}

TEST(DiscMedium, NativeNamesAreUTF8EitherPlainOrEscaped)
{
    DiscMedium medium;
    char* native = nullptr;
    medium.ToNativeName(String(L"a=\u00e9"), native, false);
    EXPECT_STREQ(native, "a=\xc3\xa9");
    // The caller owns the array and must release it with delete[] before the pointer is used for
    // the next name.
    delete[] native;
    medium.ToNativeName(String(L"a=\u00e9"), native, true);
    // In the escaped form an equals sign is doubled and each byte outside ASCII becomes an equals
    // sign with two hex digits: a, ==, =C3, =A9. The plain form above leaves the equals sign
    // single.
    EXPECT_STREQ(native, "a===C3=A9");
    delete[] native;

    wchar_t* wide = medium.FromNativeName("\xc3\xa9t\xc3\xa9");
    EXPECT_STREQ(wide, L"\u00e9t\u00e9");
    delete[] wide;
}

} // namespace FileMediumTestCases
