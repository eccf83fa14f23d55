#include <cstdio>
#include <gtest/gtest.h>
#include <vector>

#include "core/files/BaseFile.h"
#include "tests/core/files/TestFiles.h"
#include "tests/support/Bytes.h"
#include "tests/support/ErrorText.h"
#include "tests/support/ScratchFolder.h"

namespace BaseFileTestCases
{

using Tesk::BaseFile;
using Tesk::ReadableFile;
using Tesk::String;
using Tesk::WriteableFile;
using Tesk::Testing::ErrorText;
using Tesk::Testing::ReadBytes;
using Tesk::Testing::ScratchFolder;
using Tesk::Testing::WriteBytes;
using TestFiles::Fixture;

namespace
{

// Reads a whole file as text; the text stays "unchanged" when the read fails.
std::string ReadWhole(const std::string& path, std::string& failure)
{
    ReadableFile file(String(path.c_str()));
    String text(L"unchanged");
    failure = ErrorText(file.Open());
    if (failure == "(no error)")
        failure = ErrorText(file.ReadText(text));
    return text.ToStdString();
}

std::string WriteWhole(const std::string& path, const String& text, bool terminator, int encoding)
{
    WriteableFile file(String(path.c_str()));
    std::string failure = ErrorText(file.Open(false));
    if (failure == "(no error)")
        failure = ErrorText(file.WriteText(text, terminator, encoding));
    if (failure == "(no error)")
        failure = ErrorText(file.Close());
    return failure;
}

} // namespace

TEST(BaseFile, ByteOrderMarksCountOnlyWhenTheFileHoldsThemWhole)
{
    struct Case
    {
        const char* bytes;
        std::uint64_t count;
        int expected;
    } cases[] = {
        {"\xEF\xBB\xBF"
         "a",
         4, BaseFile::utf8},
        {"\xEF\xBB", 2, BaseFile::utf8},
        {"\xFE\xFF", 2, BaseFile::utf16MarkFEFF},
        {"\x00\x00\xFE\xFF", 4, BaseFile::utf32},
        {"\x00\x00\xFE", 3, BaseFile::utf8},
        {"\xFF\xFE", 2, BaseFile::utf16},
        {"\xFF\xFE\x00\x00", 4, BaseFile::utf16}, // taken by FF FE, which is tested first
        {"\xFF", 1, BaseFile::utf8},
        {"abc", 3, BaseFile::utf8},
        {"", 0, BaseFile::utf8},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::PrintToString(std::string(c.bytes, c.count)));
        EXPECT_EQ(BaseFile::DetectByteOrderMark(reinterpret_cast<const unsigned char*>(c.bytes), c.count),
                  c.expected);
    }
}

TEST(ReadableFile, ReadsWholeTextsByTheirByteOrderMark)
{
    struct Case
    {
        const char* fixture;
        std::wstring expected;
    } cases[] = {
        {"bom-utf8.txt", L"H\u00e9"}, // no U+FEFF in front
        {"no-bom.txt", L"H\u00e9"},
        {"bom-ff-fe.txt", L"AB"},
        {"bom-fe-ff.txt", L"AB"},     // little-endian units under this mark too
        {"bom-ff-fe-odd.txt", L"AB"}, // an odd last byte is a unit with high byte 0
        {"bom-utf32.txt", L"AB"},
        {"bom-utf32-short.txt", L"AB"}, // a partial last unit is completed with zero bytes
        {"single-ff.bin", L""},         // too short for a mark: UTF-8, whose stray byte is dropped
        {"nul-inside.txt", L"ab"},      // readers stop at the first NUL
        {"nul-at-end.txt", L"ab"},      // as written with the terminator
        {"utf8-cut-short.txt", L"AB"},  // the cut character does not reach past the file's bytes
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.fixture);
        std::string failure;
        ReadableFile file(String(Fixture(c.fixture).c_str()));
        String text;
        ASSERT_EQ(ErrorText(file.Open()), "(no error)");
        EXPECT_EQ(ErrorText(file.ReadText(text)), "(no error)");
        EXPECT_EQ(std::wstring(text.CStr()), c.expected);
    }
}

TEST(ReadableFile, AFileReplacedAfterOpeningReadsAsOpened)
{
    // Settings are replaced by renaming a new file over the old one; a reader that opened the old
    // file must get all of it, not a read cut to the new file's size.
    ScratchFolder folder;
    WriteBytes(folder.Path("entry.cfg"), "a much longer old value\r\n");
    ReadableFile file(folder.Text("entry.cfg"));
    ASSERT_EQ(ErrorText(file.Open()), "(no error)");

    WriteBytes(folder.Path("entry.tmp"), "new\r\n");
    ASSERT_EQ(std::rename(folder.Path("entry.tmp").c_str(), folder.Path("entry.cfg").c_str()), 0);

    String text;
    EXPECT_EQ(ErrorText(file.ReadText(text)), "(no error)");
    EXPECT_EQ(std::wstring(text.CStr()), L"a much longer old value\r\n");
}

// The whole file comes back byte for byte, whatever its size, also when its name gives a larger
// size than the opened stream holds (a longer file renamed over it after the opening).
TEST(ReadableFile, ReadAllGivesEveryByteOfTheFileAsItIs)
{
    ScratchFolder folder;
    for (size_t size :
         {size_t{1}, size_t{59}, size_t{60}, size_t{61}, size_t{64}, size_t{65536 + 3}, size_t{200000}})
    {
        SCOPED_TRACE(size);
        std::string bytes(size, '\0');
        for (size_t i = 0; i < size; ++i)
            bytes[i] = static_cast<char>((i * 7 + 3) % 256);
        WriteBytes(folder.Path("data.bin"), bytes);
        ReadableFile file(folder.Text("data.bin"));
        ASSERT_EQ(ErrorText(file.Open()), "(no error)");
        std::vector<unsigned char> got{1, 2};
        ASSERT_EQ(ErrorText(file.ReadAll(got)), "(no error)");
        EXPECT_TRUE(std::string(got.begin(), got.end()) == bytes);
    }

    WriteBytes(folder.Path("grown.bin"), "short");
    ReadableFile grown(folder.Text("grown.bin"));
    ASSERT_EQ(ErrorText(grown.Open()), "(no error)");
    const std::string longer(70000, 'x');
    WriteBytes(folder.Path("grown.tmp"), longer);
    ASSERT_EQ(std::rename(folder.Path("grown.tmp").c_str(), folder.Path("grown.bin").c_str()), 0);
    std::vector<unsigned char> got;
    ASSERT_EQ(ErrorText(grown.ReadAll(got)), "(no error)");
    EXPECT_EQ(std::string(got.begin(), got.end()), "short");

    ReadableFile empty(String(Fixture("empty.txt").c_str()));
    ASSERT_EQ(ErrorText(empty.Open()), "(no error)");
    std::vector<unsigned char> kept{9};
    EXPECT_EQ(ErrorText(empty.ReadAll(kept)),
              "Unexpected end of file when reading from " + Fixture("empty.txt"));
    EXPECT_EQ(kept, std::vector<unsigned char>{9});
}

TEST(ReadableFile, FailedReadsNameTheFileAndLeaveTheTextAlone)
{
    std::string failure;
    EXPECT_EQ(ReadWhole(Fixture("empty.txt"), failure), "unchanged");
    EXPECT_EQ(failure, "Unexpected end of file when reading from " + Fixture("empty.txt"));

    EXPECT_EQ(ReadWhole(Fixture("absent.txt"), failure), "unchanged");
    EXPECT_EQ(failure, "Couldn't open to read, file " + Fixture("absent.txt"));

    ReadableFile unopened(String(Fixture("no-bom.txt").c_str()));
    String text(L"unchanged");
    EXPECT_EQ(ErrorText(unopened.ReadText(text)), "Can't read unopened file ")
        << "the medium has no name before an open";
    EXPECT_EQ(text.ToStdString(), "unchanged");
}

TEST(ReadableFile, ExactReadsFailWhenTooFewBytesCome)
{
    ReadableFile file(String(Fixture("no-bom.txt").c_str())); // 3 bytes
    ASSERT_EQ(ErrorText(file.Open()), "(no error)");
    char buffer[8];
    EXPECT_EQ(ErrorText(file.ReadExactly(buffer, 0)),
              "Unexpected end of file when reading from " + Fixture("no-bom.txt"));
    EXPECT_EQ(ErrorText(file.ReadExactly(buffer, 2)), "(no error)");
    EXPECT_EQ(ErrorText(file.ReadExactly(buffer, 2)),
              "Insufficient bytes read from file " + Fixture("no-bom.txt"));
    EXPECT_EQ(ErrorText(file.ReadExactly(buffer, 2)),
              "Unexpected end of file when reading from " + Fixture("no-bom.txt"));
}

TEST(WriteableFile, WritesTextsInEachEncoding)
{
    ScratchFolder folder;
    struct Case
    {
        const wchar_t* text;
        bool terminator;
        int encoding;
        std::string bytes;
    } cases[] = {
        {L"", false, BaseFile::utf8, ""},
        {L"", true, BaseFile::utf8, std::string(1, '\0')},
        {L"H\u00e9", false, BaseFile::utf8, "H\xc3\xa9"},
        {L"H\u00e9", true, BaseFile::utf8, std::string("H\xc3\xa9\0", 4)},
        {L"AB", false, BaseFile::utf16,
         std::string("\xFF\xFE"
                     "A\0B\0",
                     6)},
        {L"AB", true, BaseFile::utf16MarkFEFF,
         std::string("\xFE\xFF"
                     "A\0B\0\0\0",
                     8)},
        {L"A", true, 4,
         std::string("\0\0\xFE\xFF"
                     "A\0\0\0\0\0\0\0",
                     12)},
    };
    int n = 0;
    for (const Case& c : cases)
    {
        const std::string path = folder.Path("w" + std::to_string(n++) + ".txt");
        SCOPED_TRACE(path);
        EXPECT_EQ(WriteWhole(path, String(c.text), c.terminator, c.encoding), "(no error)");
        EXPECT_EQ(ReadBytes(path), c.bytes);
    }
}

TEST(WriteableFile, WhatIsWrittenReadsBackTheSame)
{
    ScratchFolder folder;
    const String text(L"caf\u00e9 \u20ac \u4e2d\r\nline two");
    for (int encoding : {BaseFile::utf8, BaseFile::utf16, BaseFile::utf16MarkFEFF, BaseFile::utf32})
    {
        SCOPED_TRACE(encoding);
        const std::string path = folder.Path("round.txt");
        ASSERT_EQ(WriteWhole(path, text, true, encoding), "(no error)");
        std::string failure;
        const std::string back = ReadWhole(path, failure);
        EXPECT_EQ(failure, "(no error)");
        EXPECT_EQ(back, text.ToStdString());
    }
}

TEST(WriteableFile, WritesAfterAFailedOpenNameTheFile)
{
    WriteableFile file(String(L"/nowhere/x.txt"));
    EXPECT_EQ(ErrorText(file.Open(false)), "Couldn't open to write, file /nowhere/x.txt");
    EXPECT_EQ(ErrorText(file.WriteExactly("ab", 2)), "Can't write unopened file /nowhere/x.txt");
    EXPECT_EQ(ErrorText(file.WriteText(String(L"ab"), true, BaseFile::utf8)),
              "Can't write unopened file /nowhere/x.txt");
}

} // namespace BaseFileTestCases
