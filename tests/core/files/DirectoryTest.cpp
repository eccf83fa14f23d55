/*
 * Runs directory listing, creation, removal, existence checks and wildcard matching against real
 * files, mostly in a scratch folder that each test makes for itself. The two List helpers drain a
 * DiscDirectory through GetFirstEntry and GetNextEntry into plain strings, so a test compares a
 * whole ordered listing at once. Failures come back as ErrorInfo pointers and are mostly compared
 * as text, where "(no error)" stands for null. The current folder belongs to the whole process, so
 * a test that changes it stores the old one first and goes back before it ends.
 */
#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <cerrno>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>
#include <vector>

#include "core/files/BaseFile.h"
#include "core/files/Directory.h"
#include "core/files/JUCEDirectoryImp.h"
#include "tests/support/Bytes.h"
#include "tests/support/Environment.h"
#include "tests/support/ErrorText.h"
#include "tests/support/ScratchFolder.h"

namespace DirectoryTestCases
{

using Tesk::Directory;
using Tesk::DiscDirectory;
using Tesk::ErrorInfo;
using Tesk::FileDate;
using Tesk::String;
using Tesk::Testing::ErrorText;
using Tesk::Testing::Exists;
using Tesk::Testing::ScratchFolder;
using Tesk::Testing::WriteBytes;

namespace
{

// Every entry that the directory hands out, in order; failure receives the listing's error.
std::vector<std::string> List(Directory& directory, std::string& failure)
{
    std::vector<std::string> names;
    String name;
    FileDate date;
    std::uint64_t size = 0;
    ErrorInfo* error = nullptr;
    // False ends the loop both after the last entry and on a failure. Only error tells the two
    // apart, which is why it is turned into text after the loop.
    for (bool more = directory.GetFirstEntry(name, date, size, error); more;
         more = directory.GetNextEntry(name, date, size, error))
        names.push_back(name.ToStdString());
    failure = ErrorText(error);
    return names;
}

// Lists through a new DiscDirectory, so names kept by an earlier listing cannot show up here. An
// error fails the test but does not stop it: the names are returned and the caller's comparison
// still runs.
std::vector<std::string> List(const std::string& path, int flags, const wchar_t* pattern)
{
    DiscDirectory directory(String(path.c_str()), flags, pattern);
    std::string failure;
    std::vector<std::string> names = List(directory, failure);
    EXPECT_EQ(failure, "(no error)");
    return names;
}

// Makes one level only, so parents have to be made first. ASSERT_EQ returns from this helper
// alone: after a failure the calling test is marked as failed but goes on.
void MakeFolder(const std::string& path)
{
    ASSERT_EQ(::mkdir(path.c_str(), 0755), 0) << path;
}

} // namespace

// The expected lists are in character code order: the dot first, then capitals, then small
// letters. So B.txt stands before FAQ3.txt, and a.txt comes after README.
TEST(Directory, ListsByPatternWithTheCaseRulesAndHiddenEntries)
{
    ScratchFolder folder;
    for (const char* name : {"faq1.txt", "faq2.TXT", "FAQ3.txt", "README", ".hidden.txt", "B.txt", "a.txt",
                             "notes.dat", "x.Zip", "page.htm"})
        WriteBytes(folder.Path(name), "x");
    // These folders are there during the files cases too, so the *.* list of files also shows that
    // folders are kept out of it.
    for (const char* name : {"Topic1", "topic2", "Other", ".cache"})
        MakeFolder(folder.Path(name));

    const int files = Directory::filesOnly;
    const int folders = Directory::foldersOnly;
    // The dot in *.* and in *. asks for nothing: README is listed without one, and so are folders
    // such as Other. The part that must match exactly ends at the first wildcard. Topic* therefore
    // leaves out topic2, while [ab].TXT has nothing before its bracket and takes B.txt as well as
    // a.txt.
    struct Case
    {
        int flags;
        const wchar_t* pattern;
        std::vector<std::string> expected;
    } cases[] = {
        {files,
         L"*.*",
         {".hidden.txt", "B.txt", "FAQ3.txt", "README", "a.txt", "faq1.txt", "faq2.TXT", "notes.dat",
          "page.htm", "x.Zip"}},
        {files, L"*.txt", {".hidden.txt", "B.txt", "FAQ3.txt", "a.txt", "faq1.txt", "faq2.TXT"}},
        {files, L"faq*.txt", {"faq1.txt", "faq2.TXT"}}, // the prefix exactly, the rest in any case
        {files, L"*.zip", {"x.Zip"}},
        {files, L"*.dat", {"notes.dat"}},
        {files, L"?.txt", {"B.txt", "a.txt"}},
        {files, L"[ab].TXT", {"B.txt", "a.txt"}},
        {files, L"*.xml", {}},
        {folders, L"*.", {".cache", "Other", "Topic1", "topic2"}},
        {folders, L"Topic*", {"Topic1"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.pattern)) +
                     (c.flags == folders ? " folders" : " files"));
        EXPECT_EQ(List(folder.Path(), c.flags, c.pattern), c.expected);
    }
}

TEST(Directory, EntriesCarryLocalDatesAndSizes)
{
    ScratchFolder folder;
    WriteBytes(folder.Path("dated.txt"), "12345");
    struct utimbuf times
    {
        1700000000, 1700000000
    }; // 22:13:20 UTC on 14 November 2023
    // Has to follow the write, which would set the modification time to now.
    ASSERT_EQ(::utime(folder.Path("dated.txt").c_str(), &times), 0);
    // Summer time in this rule runs from the last Sunday of March to the last Sunday of October. A
    // November date gets the plain one-hour offset, so 22:13 UTC is expected as 23:13, whatever
    // zone the machine is set to.
    Tesk::Testing::PinnedTimeZone zone("CET-1CEST,M3.5.0,M10.5.0/3");

    DiscDirectory directory(folder.Text(), Directory::filesOnly, L"*.*");
    String name;
    FileDate date;
    std::uint64_t size = 0;
    ErrorInfo* error = nullptr;
    ASSERT_TRUE(directory.GetFirstEntry(name, date, size, error));
    EXPECT_EQ(name.ToStdString(), "dated.txt");
    EXPECT_EQ(size, 5u);
    EXPECT_EQ(date.day, 14);
    EXPECT_EQ(date.month, 11);
    EXPECT_EQ(date.year, 2023);
    EXPECT_EQ(date.hour, 23);
    EXPECT_EQ(date.minute, 13);
    // The only file has been handed out, so this call reports the end: false, with error still
    // null.
    EXPECT_FALSE(directory.GetNextEntry(name, date, size, error));
    EXPECT_EQ(error, nullptr);
}

TEST(Directory, AMissingFolderNamesTheFirstMissingLevelAndIsListedOnceItExists)
{
    ScratchFolder folder;
    const std::string missing = folder.Path("missing");
    DiscDirectory directory(String((missing + "/deeper").c_str()), Directory::filesOnly, L"*.*");

    std::string failure;
    EXPECT_EQ(List(directory, failure), std::vector<std::string>{});
    // Both missing and missing/deeper are absent. The message names the upper one, not the path
    // that was asked for.
    EXPECT_EQ(failure, "Cannot find directory : " + missing);

    MakeFolder(missing);
    MakeFolder(missing + "/deeper");
    WriteBytes(missing + "/deeper/late.txt", "x");
    // The same object is used with no Refresh in between. A listing that succeeded would be kept,
    // but a failed one is not.
    EXPECT_EQ(List(directory, failure), std::vector<std::string>{"late.txt"})
        << "a failed listing is tried again";
    EXPECT_EQ(failure, "(no error)");
}

TEST(Directory, ExistsWalksEveryLevelWithoutChangingTheCurrentFolder)
{
    ScratchFolder folder;
    MakeFolder(folder.Path("a"));
    MakeFolder(folder.Path("a/b"));
    WriteBytes(folder.Path("a/file"), "x");

    // A trailing separator adds no level, so a/b/ passes like a/b. A plain file in the middle of a
    // path counts as a missing folder and is itself the level named: a/file/c reports a/file, not
    // c.
    struct Case
    {
        std::string path;
        std::string expected;
    } cases[] = {
        {"/", "(no error)"},
        {folder.Path("a/b"), "(no error)"},
        {folder.Path("a/b/"), "(no error)"},
        {folder.Path("a/missing/c"), "Cannot find directory : " + folder.Path("a/missing")},
        {folder.Path("a/file/c"), "Cannot find directory : " + folder.Path("a/file")},
    };

    // Sitting in a folder that has been deleted: a walk that changed folders level by level
    // could not come back here, so the current folder must be the very same afterwards.
    char previous[4096];
    // The way back must be stored now, because getcwd fails once the current folder has been
    // removed.
    ASSERT_NE(::getcwd(previous, sizeof(previous)), nullptr);
    MakeFolder(folder.Path("gone"));
    ASSERT_EQ(::chdir(folder.Path("gone").c_str()), 0);
    ASSERT_EQ(::rmdir(folder.Path("gone").c_str()), 0);
    struct stat before
    {
    };
    // Still works in the removed folder, as "." needs no path. The device and inode numbers are
    // all that is left to recognise the folder by.
    ASSERT_EQ(::stat(".", &before), 0);

    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path);
        DiscDirectory directory(String(c.path.c_str()), Directory::filesOnly, L"*.*");
        EXPECT_EQ(ErrorText(directory.Exists()), c.expected);
    }

    struct stat after
    {
    };
    // Measured while still in the removed folder, but checked only after the way back. An inode
    // number is unique only within one file system, so the device is compared too.
    const bool same =
        ::stat(".", &after) == 0 && after.st_ino == before.st_ino && after.st_dev == before.st_dev;
    ASSERT_EQ(::chdir(previous), 0);
    EXPECT_TRUE(same);
}

TEST(Directory, CreateMakesEveryMissingLevelAndNamesTheOneItCannot)
{
    ScratchFolder folder;
    WriteBytes(folder.Path("file"), "x");

    DiscDirectory root(String(L"/"), Directory::filesOnly, L"*.*");
    // The root has no level that could be missing, so Create succeeds with nothing to make.
    EXPECT_EQ(ErrorText(root.Create()), "(no error)");

    DiscDirectory nested(folder.Text("one/two/Local Web"), Directory::filesOnly, L"*.*");
    EXPECT_EQ(ErrorText(nested.Create()), "(no error)");
    EXPECT_TRUE(juce::File(folder.Path("one/two/Local Web")).isDirectory());
    // This file would be lost if the second Create replaced the folder rather than accepting it.
    WriteBytes(folder.Path("one/two/Local Web/kept.htm"), "x");
    EXPECT_EQ(ErrorText(nested.Create()), "(no error)") << "an existing path is left as it is";
    EXPECT_TRUE(Exists(folder.Path("one/two/Local Web/kept.htm")));

    // The first of the three levels is taken by a plain file. mkdir on a taken name gives EEXIST,
    // and the error names that level instead of the full path.
    DiscDirectory blocked(folder.Text("file/sub/deeper"), Directory::filesOnly, L"*.*");
    ErrorInfo* refusal = blocked.Create();
    ASSERT_NE(refusal, nullptr);
    // The number is read before the pointer goes to ErrorText; keep that order, as nothing here
    // uses an error after ErrorText has had it.
    EXPECT_EQ(refusal->GetSystemError(), EEXIST)
        << "the system's reason, for a caller that tells a full disc apart";
    EXPECT_EQ(ErrorText(refusal), "Cannot create directory : " + folder.Path("file"));
    EXPECT_FALSE(Exists(folder.Path("file/sub")));
}

TEST(Directory, DeleteFilesRemovesOnlyMatchingFiles)
{
    ScratchFolder folder;
    for (const char* name : {"tmp1.htm", "tmp2.HTM", "keep.txt"})
        WriteBytes(folder.Path(name), "x");
    // The name matches *.htm, so only being a folder can save it from the deletion below.
    MakeFolder(folder.Path("folder.htm"));

    DiscDirectory directory(folder.Text(), Directory::filesOnly, L"*.*");
    // The pattern passed here decides, not the one given to the constructor: *.* would have taken
    // keep.txt as well.
    EXPECT_EQ(ErrorText(directory.DeleteFiles(L"*.htm")), "(no error)");
    EXPECT_EQ(List(folder.Path(), Directory::filesOnly, L"*.*"), std::vector<std::string>{"keep.txt"});
    EXPECT_TRUE(juce::File(folder.Path("folder.htm")).isDirectory()) << "folders are not files";
    EXPECT_EQ(ErrorText(directory.DeleteFiles(L"*.zip")), "(no error)") << "nothing to delete is no failure";

    // A folder that is not there is an error, unlike a pattern that matches nothing.
    DiscDirectory missing(folder.Text("missing/deeper"), Directory::filesOnly, L"*.*");
    EXPECT_EQ(ErrorText(missing.DeleteFiles(L"*.*")), "Cannot find directory : " + folder.Path("missing"));
}

TEST(Directory, ShowsFilesAddedAfterAListingOnlyAfterRefresh)
{
    ScratchFolder folder;
    WriteBytes(folder.Path("first.txt"), "x");
    DiscDirectory directory(folder.Text(), Directory::filesOnly, L"*.txt");
    std::string failure;
    EXPECT_EQ(List(directory, failure), std::vector<std::string>{"first.txt"});

    WriteBytes(folder.Path("second.txt"), "x");
    // Starts again from the first entry, but over the names already read, so second.txt stays
    // unseen until the Refresh.
    EXPECT_EQ(List(directory, failure), std::vector<std::string>{"first.txt"});
    EXPECT_EQ(ErrorText(directory.Refresh()), "(no error)");
    // The extra parentheses keep the macro from splitting the braced list at its comma.
    EXPECT_EQ(List(directory, failure), (std::vector<std::string>{"first.txt", "second.txt"}));
}

TEST(Directory, RemovalFailuresNameTheFolderOrFile)
{
    ScratchFolder folder;
    MakeFolder(folder.Path("full"));
    WriteBytes(folder.Path("full/inside.txt"), "x");
    MakeFolder(folder.Path("empty"));

    DiscDirectory directory(folder.Text(), Directory::filesOnly, L"*.*");
    // A folder that still holds a file is refused and stays, which the RemoveFile calls below rely
    // on.
    EXPECT_EQ(ErrorText(directory.RemoveFolder(folder.Text("full"))),
              "Cannot remove directory : " + folder.Path("full"));
    EXPECT_EQ(ErrorText(directory.RemoveFolder(folder.Text("empty"))), "(no error)");
    EXPECT_FALSE(Exists(folder.Path("empty")));
    // Removing something that does not exist counts as success, for folders here and for files
    // below.
    EXPECT_EQ(ErrorText(directory.RemoveFolder(folder.Text("never"))), "(no error)");

    // The path already ends in a separator, so a name must be joined without a second one: the
    // message below has one slash before full.
    DiscDirectory withSeparator(String((folder.Path() + "/").c_str()), Directory::filesOnly, L"*.*");
    EXPECT_EQ(ErrorText(withSeparator.RemoveFile(String(L"full"))),
              "Cannot remove file : " + folder.Path("full"));
    EXPECT_EQ(ErrorText(withSeparator.RemoveFile(String(L"never.txt"))), "(no error)");
    EXPECT_EQ(ErrorText(withSeparator.RemoveFile(String(L"full/inside.txt"))), "(no error)");
    EXPECT_FALSE(Exists(folder.Path("full/inside.txt")));
}

TEST(Directory, ChangesTheCurrentFolderAndListsItAsDot)
{
    ScratchFolder folder;
    WriteBytes(folder.Path("here.txt"), "x");
    char previous[4096];
    ASSERT_NE(::getcwd(previous, sizeof(previous)), nullptr);

    // Made before the folder changes and listed after it, so "." has to mean the folder that is
    // current at the time of the listing.
    DiscDirectory dot(String(L"."), Directory::filesOnly, L"*.*");
    // From here to the chdir back, outcomes are only stored. An ASSERT that failed in between
    // would leave later tests in the scratch folder.
    const std::string missingFailure = ErrorText(dot.ChangeTo(folder.Text("missing")));
    const std::string changeFailure = ErrorText(dot.ChangeTo(folder.Text()));
    String current;
    // The caller owns the returned error, and deleting null does nothing. A failure would still
    // show in the comparison of current.
    delete dot.GetCurrentFolder(current);
    std::string failure;
    const std::vector<std::string> listed = List(dot, failure);
    ASSERT_EQ(::chdir(previous), 0);

    EXPECT_EQ(missingFailure, "Cannot find directory : " + folder.Path("missing"));
    EXPECT_EQ(changeFailure, "(no error)");
    // Compared as juce::File, so a trailing separator in one of the two texts makes no difference.
    EXPECT_EQ(juce::File(current.ToStdString()), juce::File(folder.Path()));
    EXPECT_EQ(listed, std::vector<std::string>{"here.txt"});
}

TEST(Directory, TrailingSeparatorsAreAddedOnce)
{
    // An empty path becomes the root, and a backslash at the end already counts as a separator, so
    // nothing is added after it.
    struct Case
    {
        const wchar_t* path;
        const wchar_t* expected;
    } cases[] = {{L"", L"/"}, {L"/a", L"/a/"}, {L"/a/", L"/a/"}, {L"a\\", L"a\\"}};
    for (const Case& c : cases)
        EXPECT_EQ(std::wstring(Directory::WithTrailingSeparator(String(c.path)).CStr()), c.expected);
    EXPECT_EQ(Tesk::GetPathSeparator().ToStdString(), "/");
}

TEST(JUCEDirectoryImp, MatchesWildcardsFoldingOnlyAsciiCase)
{
    struct Case
    {
        const wchar_t* name;
        const wchar_t* wildcard;
        // The case abcabc with *b*c needs the second star to stretch: stopping at the first c
        // would leave abc over, so the match has to go on to the last c.
        bool matches;
    } cases[] = {
        {L"notes.TXT", L"*.txt", true},
        {L".hidden", L"*", true},
        {L"README", L"*", true},
        {L"a.txt.bak", L"*.txt", false},
        {L"ab", L"a?", true},
        {L"a", L"a?", false},
        {L"Bx", L"[a-c]x", true},
        {L"dx", L"[a-c]x", false},
        {L"dx", L"[!a-c]x", true},
        {L"[x", L"[x", true},
        {L"*", L"\\*", true},
        {L"a", L"\\*", false},
        {L"\u00c9t\u00e9", L"\u00e9*", false},
        {L"\u00e9t\u00e9", L"\u00e9*", true},
        {L"abcabc", L"*b*c", true},
        {L"", L"*", true},
        {L"x", L"", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.name)) + " " +
                     testing::PrintToString(std::wstring(c.wildcard)));
        EXPECT_EQ(Tesk::JUCEDirectoryImp::MatchesWildcard(c.name, c.wildcard), c.matches);
    }
}

TEST(Directory, NamesCrossToTheDiscAsUTF8)
{
    ScratchFolder folder;
    const String name = folder.Text() + L"/caf\u00e9 \u4e2d.txt";
    {
        // The inner block ends the file object's life before the disc is looked at.
        Tesk::WriteableFile file(name);
        ASSERT_EQ(ErrorText(file.Open(false)), "(no error)");
        ASSERT_EQ(ErrorText(file.WriteText(String(L"x"), false, Tesk::BaseFile::utf8)), "(no error)");
    }
    // The accented letter takes two bytes in UTF-8, C3 A9, and the Chinese character three, E4 B8
    // AD.
    EXPECT_TRUE(Exists(folder.Path("caf\xc3\xa9 \xe4\xb8\xad.txt")));
    EXPECT_EQ(List(folder.Path(), Directory::filesOnly, L"*.TXT"),
              std::vector<std::string>{"caf\xc3\xa9 \xe4\xb8\xad.txt"});
}

} // namespace DirectoryTestCases
