/*
 * Text composed with << stays in memory until Flush or Close sends it to the disc, and these tests
 * pin down which bytes arrive and what is reported when they cannot. A successful flush empties
 * the composed text and, as called here, adds no NUL, while Close writes whatever is left followed
 * by one. The order of the two calls therefore decides how the file ends.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include "core/files/FormatableTextFile.h"
#include "tests/support/Bytes.h"
#include "tests/support/ErrorText.h"
#include "tests/support/ScratchFolder.h"

namespace FormatableTextFileTestCases
{

using Tesk::BaseFile;
using Tesk::CrLf;
using Tesk::FormatableTextFile;
using Tesk::String;
using Tesk::Testing::ErrorText;
using Tesk::Testing::ReadBytes;
using Tesk::Testing::ScratchFolder;

namespace
{

} // namespace

TEST(FormatableTextFile, ClosingWritesTheComposedTextWithOneNul)
{
    ScratchFolder folder;
    FormatableTextFile file(folder.Text("log.txt"));
    ASSERT_EQ(ErrorText(file.Open(false)), "(no error)");
    file << L"caf\u00e9 " << 42 << CrLf;
    EXPECT_EQ(ErrorText(file.Close()), "(no error)");
    // The length is given because a plain literal would stop at the NUL: five bytes for "café" in
    // UTF-8, one space, two digits, CR, LF and the NUL make 11.
    EXPECT_EQ(ReadBytes(folder.Path("log.txt")), std::string("caf\xc3\xa9 42\r\n\0", 11));
}

TEST(FormatableTextFile, EachFlushWritesWhatWasComposedSinceTheLast)
{
    ScratchFolder folder;
    FormatableTextFile file(folder.Text("page.htm"));
    // Appended: a replaced file would show what the flushes wrote only once it is closed.
    ASSERT_EQ(ErrorText(file.Open(true)), "(no error)");
    file << L"one" << CrLf;
    EXPECT_EQ(ErrorText(file.Flush(false, BaseFile::utf8)), "(no error)");
    // Were the text still held here, the next flush would write "one" a second time.
    EXPECT_TRUE(file.IsEmpty());
    EXPECT_EQ(ReadBytes(folder.Path("page.htm")), "one\r\n") << "a flush reaches the disc";
    file << L"two";
    EXPECT_EQ(ErrorText(file.Flush(false, BaseFile::utf8)), "(no error)");
    EXPECT_EQ(ErrorText(file.Close()), "(no error)") << "nothing left to write, so no NUL";
    EXPECT_EQ(ReadBytes(folder.Path("page.htm")), "one\r\ntwo");
}

TEST(FormatableTextFile, ClosingThroughTheBaseFileFlushesToo)
{
    ScratchFolder folder;
    auto* file = new FormatableTextFile(folder.Text("via-base.txt"));
    ASSERT_EQ(ErrorText(file->Open(false)), "(no error)");
    *file << L"text";
    // Through this pointer the text is written only if Close dispatches to the derived class, and
    // the delete below needs a virtual destructor.
    BaseFile* base = file;
    EXPECT_EQ(ErrorText(base->Close()), "(no error)");
    delete base;
    EXPECT_EQ(ReadBytes(folder.Path("via-base.txt")), std::string("text\0", 5));
}

TEST(FormatableTextFile, AppendingKeepsWhatTheFileHeld)
{
    ScratchFolder folder;
    Tesk::Testing::WriteBytes(folder.Path("a.txt"), "old\r\n");
    FormatableTextFile file(folder.Text("a.txt"));
    ASSERT_EQ(ErrorText(file.Open(true)), "(no error)");
    file << L"new" << CrLf;
    EXPECT_EQ(ErrorText(file.Flush(false, BaseFile::utf8)), "(no error)");
    // Read while the file is still open, so no closing NUL is there yet.
    EXPECT_EQ(ReadBytes(folder.Path("a.txt")), "old\r\nnew\r\n");
}

TEST(FormatableTextFile, AFailedFlushKeepsTheTextAndNamesTheFile)
{
    // Writes to this device fail as if the disc were full, which gives a failing flush without
    // filling one.
    if (::access("/dev/full", W_OK) != 0)
        GTEST_SKIP() << "no /dev/full here";

    FormatableTextFile file(String(L"/dev/full"));
    ASSERT_EQ(ErrorText(file.Open(true)), "(no error)"); // appending: replacing would delete the device
    file << L"kept";
    EXPECT_EQ(ErrorText(file.Flush(false, BaseFile::utf8)), "Problem flushing file /dev/full");
    EXPECT_EQ(file.ToStdString(), "kept");
    // The stream stays broken, so the close's write fails as well as its flush: both are told.
    EXPECT_EQ(ErrorText(file.Close()), "Problem writing to file /dev/full Problem flushing file /dev/full");
}

TEST(FormatableTextFile, ClosingAnUnopenedFileReportsTheLostText)
{
    FormatableTextFile file(String(L"/nowhere/x.txt"));
    file << L"text";
    // No name follows the trailing space, although the constructor was given one.
    EXPECT_EQ(ErrorText(file.Close()), "Can't write unopened file ");
}

} // namespace FormatableTextFileTestCases
