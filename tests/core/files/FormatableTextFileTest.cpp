#include <gtest/gtest.h>

#include <memory>
#include <unistd.h>

#include "core/files/FormatableTextFile.h"
#include "tests/core/files/TestFiles.h"

using Tesk::BaseFile;
using Tesk::CrLf;
using Tesk::ErrorInfo;
using Tesk::FormatableTextFile;
using Tesk::String;
using TestFiles::ReadBytes;
using TestFiles::ScratchFolder;

namespace
{

std::string Message(ErrorInfo* error)
{
    std::unique_ptr<ErrorInfo> owned(error);
    return owned ? owned->GetMessage().ToStdString() : std::string();
}

} // namespace

TEST(FormatableTextFile, ClosingWritesTheComposedTextWithOneNul)
{
    ScratchFolder folder;
    FormatableTextFile file(folder.Name("log.txt"));
    ASSERT_EQ(Message(file.Open(false)), "");
    file << L"caf\u00e9 " << 42 << CrLf;
    EXPECT_EQ(Message(file.Close()), "");
    EXPECT_EQ(ReadBytes(folder.Path("log.txt")), std::string("caf\xc3\xa9 42\r\n\0", 11));
}

TEST(FormatableTextFile, EachFlushWritesWhatWasComposedSinceTheLast)
{
    ScratchFolder folder;
    FormatableTextFile file(folder.Name("page.htm"));
    ASSERT_EQ(Message(file.Open(false)), "");
    file << L"one" << CrLf;
    EXPECT_EQ(Message(file.Flush(false, BaseFile::utf8)), "");
    EXPECT_TRUE(file.IsEmpty());
    EXPECT_EQ(ReadBytes(folder.Path("page.htm")), "one\r\n") << "a flush reaches the disc";
    file << L"two";
    EXPECT_EQ(Message(file.Flush(false, BaseFile::utf8)), "");
    EXPECT_EQ(Message(file.Close()), "") << "nothing left to write, so no NUL";
    EXPECT_EQ(ReadBytes(folder.Path("page.htm")), "one\r\ntwo");
}

TEST(FormatableTextFile, ClosingThroughTheBaseFileFlushesToo)
{
    ScratchFolder folder;
    auto* file = new FormatableTextFile(folder.Name("via-base.txt"));
    ASSERT_EQ(Message(file->Open(false)), "");
    *file << L"text";
    BaseFile* base = file;
    EXPECT_EQ(Message(base->Close()), "");
    delete base;
    EXPECT_EQ(ReadBytes(folder.Path("via-base.txt")), std::string("text\0", 5));
}

TEST(FormatableTextFile, AppendingKeepsWhatTheFileHeld)
{
    ScratchFolder folder;
    TestFiles::WriteBytes(folder.Path("a.txt"), "old\r\n");
    FormatableTextFile file(folder.Name("a.txt"));
    ASSERT_EQ(Message(file.Open(true)), "");
    file << L"new" << CrLf;
    EXPECT_EQ(Message(file.Flush(false, BaseFile::utf8)), "");
    EXPECT_EQ(ReadBytes(folder.Path("a.txt")), "old\r\nnew\r\n");
}

TEST(FormatableTextFile, AFailedFlushKeepsTheTextAndNamesTheFile)
{
    if (::access("/dev/full", W_OK) != 0)
        GTEST_SKIP() << "no /dev/full here";

    FormatableTextFile file(String(L"/dev/full"));
    ASSERT_EQ(Message(file.Open(true)), ""); // appending: replacing would delete the device
    file << L"kept";
    EXPECT_EQ(Message(file.Flush(false, BaseFile::utf8)), "Problem flushing file /dev/full");
    EXPECT_EQ(file.ToStdString(), "kept");
    // The stream stays broken, so the close's write fails as well as its flush: both are told.
    EXPECT_EQ(Message(file.Close()), "Problem writing to file /dev/full Problem flushing file /dev/full");
}

TEST(FormatableTextFile, ClosingAnUnopenedFileReportsTheLostText)
{
    FormatableTextFile file(String(L"/nowhere/x.txt"));
    file << L"text";
    EXPECT_EQ(Message(file.Close()), "Can't write unopened file ");
}
