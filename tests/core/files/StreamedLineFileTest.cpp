/*
 * Checks that reading a text file line by line in pieces gives the same numbered lines and the
 * same error as the reader it is compared with, wherever the cuts between pieces fall. Each test
 * writes bytes to a scratch file, opens a reader on it and pulls lines until a number of 0 comes
 * back. Two helpers build 16- and 32-bit texts byte by byte, and another turns a finished read
 * into plain values that can be compared. The later tests use fixed expectations for the empty
 * file, the length limit and skipped lines.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/files/LineParsableFile.h"
#include "core/files/StreamedLineFile.h"
#include "tests/support/Bytes.h"
#include "tests/support/ErrorText.h"
#include "tests/support/ScratchFolder.h"

namespace StreamedLineFileTestCases
{

using Tesk::ErrorInfo;
using Tesk::LineParsableFile;
using Tesk::StreamedLineFile;
using Tesk::String;
using Tesk::Testing::ErrorText;
using Tesk::Testing::ScratchFolder;
using Tesk::Testing::WriteBytes;

namespace
{

struct Read
{
    std::vector<std::pair<int, std::vector<std::uint32_t>>> lines; // number, characters
    std::string error;
};

// The characters as numbers, up to the first zero, so that two texts compare value by value
// whatever the characters are.
std::vector<std::uint32_t> Units(const String& text)
{
    std::vector<std::uint32_t> units;
    for (const wchar_t* p = text.CStr(); *p != 0; ++p)
        units.push_back(static_cast<std::uint32_t>(*p));
    return units;
}

// A template, so that both readers go through the same calls: Open first, then GetNextLine until
// it returns 0. A failed Open gives an error and no lines. An error met later keeps the lines read
// before it, and an end without one gives the text "(no error)".
template <typename File>
Read ReadAll(File& file)
{
    Read read;
    if (ErrorInfo* error = file.Open())
    {
        read.error = ErrorText(error);
        return read;
    }
    String line;
    ErrorInfo* error = nullptr;
    while (int number = file.GetNextLine(line, error, 0))
        read.lines.emplace_back(number, Units(line));
    read.error = ErrorText(error);
    return read;
}

// The mark is taken as a C string, so it cannot hold a zero byte. The units go low byte first
// whatever the mark says: U+00E9 becomes E9 00, also after FE FF.
std::string Utf16(const std::u16string& units, const char* mark)
{
    std::string bytes(mark);
    for (char16_t unit : units)
    {
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }
    return bytes;
}

std::string Utf32(const std::u32string& units)
{
    // The length is given because the literal begins with zero bytes and would otherwise make an
    // empty string. The units after it are written low byte first.
    std::string bytes("\x00\x00\xFE\xFF", 4);
    for (char32_t unit : units)
        for (int shift = 0; shift < 32; shift += 8)
            bytes += static_cast<char>((unit >> shift) & 0xFF);
    return bytes;
}

} // namespace

TEST(StreamedLineFile, ReadsEveryFileAsTheWholeReaderDoesInPiecesOfAnySize)
{
    // The bytes are std::string because some cases hold zero bytes; those literals need their
    // length spelled out, such as 29 for the text with the NUL after "kept too".
    const struct
    {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"CR LF lines", "one\r\ntwo\r\nthree"},
        {"LF and a lone CR", "a\nb\rc\n\nd\r\r\ne\n"},
        {"a CR LF across every cut", "x\r\n\r\n\r\ny\r"},
        {"empty lines only", "\n\n\r\n\r"},
        {"the UTF-8 mark", "\xEF\xBB\xBFH\xC3\xA9\r\nline"},
        {"a mark alone", "\xEF\xBB\xBF"},
        {"a text ending at a NUL", std::string("kept\r\nkept too\0dropped\r\nlines", 29)},
        {"a NUL inside a sequence", std::string("\xE2\x82\0rest", 7)},
        {"lenient UTF-8 that eats a line end", "a\xE2\n\nb\xC3\n\x80 \xF8z"},
        {"a sequence cut by the end", "end \xF0\x9F\x98"},
        {"little-endian units", Utf16(u"A\r\nB\nC\xE9\U0001F600", "\xFF\xFE")},
        {"FE FF read as little-endian too", Utf16(u"A\rB", "\xFE\xFF")},
        {"an odd last byte", Utf16(u"AB", "\xFF\xFE") + "C"},
        {"a unit 0 ends the text", Utf16(std::u16string(u"A\nB\0C\nD", 7), "\xFF\xFE")},
        {"32-bit units", Utf32(U"one\r\ntwo\U0001F600") + "\x41"},
        {"one byte", "\xFF"},
        {"two bytes", "\xFF\xFE"},
        {"long lines", std::string(3000, 'x') + "\r\n" + std::string(70000, 'y') + "\n"},
    };
    ScratchFolder folder;
    ASSERT_TRUE(folder.IsValid());
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(WriteBytes(folder.Path("text.txt"), c.bytes));
        LineParsableFile whole(folder.Text("text.txt"));
        // The reference is read once for each case, and no expected lines are written out: the
        // test holds that the two readers agree.
        const Read expected = ReadAll(whole);
        // Small pieces put cuts inside CR LF pairs, UTF-8 sequences and 32-bit units. Even the
        // largest, 65536, is shorter than the line of 70000 characters in the last case.
        for (size_t piece : {size_t(1), size_t(2), size_t(3), size_t(4), size_t(5), size_t(7), size_t(65536)})
        {
            StreamedLineFile streamed(folder.Text("text.txt"), piece);
            const Read read = ReadAll(streamed);
            EXPECT_EQ(read.error, expected.error) << "pieces of " << piece;
            EXPECT_EQ(read.lines, expected.lines) << "pieces of " << piece;
        }
    }
}

TEST(StreamedLineFile, AnEmptyFileFailsAsAWholeReadOfItDoes)
{
    ScratchFolder folder;
    ASSERT_TRUE(WriteBytes(folder.Path("empty.txt"), ""));
    StreamedLineFile file(folder.Text("empty.txt"));
    // Opening an empty file succeeds; the error comes with the first request for a line, which
    // leaves the caller's text alone.
    ASSERT_EQ(file.Open(), nullptr);
    String line(L"kept");
    ErrorInfo* error = nullptr;
    EXPECT_EQ(file.GetNextLine(line, error, 0), 0);
    EXPECT_EQ(ErrorText(error), "Unexpected end of file when reading from " + folder.Path("empty.txt"));
    EXPECT_EQ(line.ToStdString(), "kept");
}

TEST(StreamedLineFile, ALineLongerThanTheLongestEndsTheFileWithAnErrorAfterTheLinesBeforeIt)
{
    ScratchFolder folder;
    ASSERT_TRUE(
        WriteBytes(folder.Path("long.txt"), "first\r\nsecond\r\n" + std::string(101, 'z') + "\r\nafter\r\n"));
    StreamedLineFile file(folder.Text("long.txt"), 16, 100);
    const Read read = ReadAll(file);
    ASSERT_EQ(read.lines.size(), 2u);
    EXPECT_EQ(read.lines[1].first, 2);
    EXPECT_EQ(read.error,
              "Line too long in file " + folder.Path("long.txt") + ": line 3 is longer than 100 characters");

    // A line of exactly the longest is a line.
    ASSERT_TRUE(WriteBytes(folder.Path("fits.txt"), std::string(100, 'z')));
    // Its 100 characters have no line end after them, so the end of the file closes the line,
    // still within the limit.
    StreamedLineFile fits(folder.Text("fits.txt"), 16, 100);
    const Read fitting = ReadAll(fits);
    EXPECT_EQ(fitting.error, "(no error)");
    ASSERT_EQ(fitting.lines.size(), 1u);
    EXPECT_EQ(fitting.lines[0].second.size(), 100u);
}

TEST(StreamedLineFile, SkippedLinesStillCount)
{
    ScratchFolder folder;
    ASSERT_TRUE(WriteBytes(folder.Path("skip.txt"), "one\n\n  three \nfour"));
    StreamedLineFile file(folder.Text("skip.txt"), 3);
    ASSERT_EQ(file.Open(), nullptr);
    String line;
    ErrorInfo* error = nullptr;
    // Skipping 2 passes over "one" and the empty line and returns the third with its own number,
    // 3. The next call goes on from there with 4.
    EXPECT_EQ(file.GetNextLine(line, error, 2), 3);
    EXPECT_EQ(line.ToStdString(), "  three ");
    EXPECT_EQ(file.GetNextLine(line, error, 0), 4);
    EXPECT_EQ(line.ToStdString(), "four");
    EXPECT_EQ(file.GetNextLine(line, error, 0), 0);
    EXPECT_EQ(line.ToStdString(), "four") << "the end leaves the last line in place";
    EXPECT_EQ(error, nullptr);
}

} // namespace StreamedLineFileTestCases
