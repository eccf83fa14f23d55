/*
 * GetNextLine is read here as a small protocol: it returns the line's number, counted from 1, or 0
 * when it has no line to give. A 0 with a null error is the end of the file, and a 0 with an error
 * set is a failure that the caller must delete. The tests run it over fixture files with different
 * line ends, over skipped lines and over reads that fail.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/files/LineParsableFile.h"
#include "tests/core/files/TestFiles.h"

namespace LineParsableFileTestCases
{

using Tesk::ErrorInfo;
using Tesk::LineParsableFile;
using Tesk::String;
using TestFiles::Fixture;

namespace
{

struct Line
{
    int number;
    std::string text;
    bool operator==(const Line& other) const { return number == other.number && text == other.text; }
};

// Lets a failed comparison print its lines readably: PrintToString quotes the text, so an empty
// second line shows as 2:"" and leading spaces stay visible.
std::ostream& operator<<(std::ostream& out, const Line& line)
{
    return out << line.number << ":" << testing::PrintToString(line.text);
}

} // namespace

TEST(LineParsableFile, NumbersEveryPhysicalLine)
{
    struct Case
    {
        const char* fixture;
        std::vector<Line> expected;
    } cases[] = {
        {"lines-crlf.txt", {{1, "A"}, {2, "B"}}},
        {"lines-lf-lf.txt", {{1, "A"}, {2, ""}, {3, "B"}}},
        {"lines-final-lf.txt", {{1, "A"}}}, // a final line end adds no empty line
        {"lines-final-lf-lf.txt", {{1, "A"}, {2, ""}}},
        {"lines-lone-cr.txt", {{1, "A"}, {2, "B"}}},
        {"lines-lf-cr.txt", {{1, "A"}, {2, ""}, {3, "B"}}}, // LF then CR ends two lines
        {"lines-blank-middle.txt", {{1, "one"}, {2, ""}, {3, "  three "}}},
        {"bom-utf8.txt", {{1, "H\xc3\xa9"}}},
    };

    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.fixture);
        LineParsableFile file(String(Fixture(c.fixture).c_str()));
        ASSERT_EQ(file.Open(), nullptr);

        std::vector<Line> lines;
        String line;
        ErrorInfo* error = nullptr;
        // An empty line still returns its number, so only the end or a failure stops the loop; the
        // error is checked afterwards to tell the two apart.
        while (int number = file.GetNextLine(line, error, 0))
            lines.push_back({number, line.ToStdString()});
        EXPECT_EQ(error, nullptr);
        EXPECT_EQ(lines, c.expected);

        EXPECT_EQ(file.GetNextLine(line, error, 0), 0) << "stays at the end";
        EXPECT_EQ(error, nullptr);
    }
}

TEST(LineParsableFile, SkippedLinesStillCount)
{
    LineParsableFile file(String(Fixture("lines-blank-middle.txt").c_str()));
    ASSERT_EQ(file.Open(), nullptr);
    String line;
    ErrorInfo* error = nullptr;
    // Skipping two passes over "one" and the empty line, and the number returned is the line's
    // place in the file, not a count of the lines handed out.
    EXPECT_EQ(file.GetNextLine(line, error, 2), 3);
    EXPECT_EQ(line.ToStdString(), "  three ");
    EXPECT_EQ(file.GetNextLine(line, error, 0), 0);
    EXPECT_EQ(line.ToStdString(), "  three ") << "the end leaves the last line in place";
}

TEST(LineParsableFile, ReadFailuresComeOutWithTheFileName)
{
    struct Case
    {
        const char* fixture;
        bool open;
        std::string expected;
    } cases[] = {
        {"empty.txt", true, "Unexpected end of file when reading from " + Fixture("empty.txt")},
        {"lines-crlf.txt", false, "Can't read unopened file "},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.fixture);
        LineParsableFile file(String(Fixture(c.fixture).c_str()));
        if (c.open)
        {
            ASSERT_EQ(file.Open(), nullptr);
        }
        String line;
        ErrorInfo* error = nullptr;
        EXPECT_EQ(file.GetNextLine(line, error, 0), 0);
        // Takes ownership before the assertions, since a failing ASSERT returns at once and would
        // leak the error.
        std::unique_ptr<ErrorInfo> owned(error);
        ASSERT_NE(owned, nullptr);
        // A file with no content fails on its first read, unlike one whose lines have run out,
        // which gives 0 without an error.
        EXPECT_EQ(owned->GetMessage().ToStdString(), c.expected);
    }
}

TEST(LineParsableFile, AFailedReadIsTriedAgain)
{
    LineParsableFile file(String(Fixture("lines-crlf.txt").c_str()));
    String line;
    ErrorInfo* error = nullptr;
    EXPECT_EQ(file.GetNextLine(line, error, 0), 0);
    delete error;
    ASSERT_EQ(file.Open(), nullptr);
    // The failed read used up no line, so numbering starts at 1.
    EXPECT_EQ(file.GetNextLine(line, error, 0), 1);
    // The variable still held the deleted pointer before this read, so the check passes only
    // because a successful call sets it back to null.
    EXPECT_EQ(error, nullptr);
    EXPECT_EQ(line.ToStdString(), "A");
}

} // namespace LineParsableFileTestCases
