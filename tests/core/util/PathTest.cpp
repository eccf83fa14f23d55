#include "core/util/Path.h"

#include <gtest/gtest.h>

namespace PathTestCases
{

using Tesk::String;

namespace
{

std::string Utf8(const String& s)
{
    return s.ToStdString();
}

struct PathCase
{
    const wchar_t* input;
    const wchar_t* expected;
};

const PathCase nativeCases[] = {
    {L"Modules\\Spanish\\script.txt", L"Modules/Spanish/script.txt"},
    {L"\\a\\b\\", L"/a/b/"},                       // leading and trailing separators kept
    {L"a\\\\b", L"a/b"},                           // a run of backslashes is one separator
    {L"a/b", L"a/b"},                              // no backslash: unchanged
    {L"My Folder\\x y.txt", L"My Folder/x y.txt"}, // blanks belong to the words
    {L"", L""},
};

TEST(MakeNativePath, WritesBackslashPathsWithSlashes)
{
    for (const PathCase& c : nativeCases)
        EXPECT_EQ(Utf8(Tesk::MakeNativePath(String(c.input))), Utf8(String(c.expected)))
            << Utf8(String(c.input));
}

const PathCase normaliseCases[] = {
    {L"/Applications/App/Contents/MacOS/../Resources/Local Web",
     L"/Applications/App/Contents/Resources/Local Web"},
    {L"a//b/", L"a/b"}, // empty parts and the trailing separator go
    {L"../x", L"../x"}, // nothing before it to cancel
    {L"a/../../b", L"../b"},
    {L"../../x", L"../../x"}, // a ".." after another ".." is kept
    {L"a/b/../../c", L"c"},
    {L"a/b/c/../../../../d", L"../d"},
    {L"./a/./b", L"./a/./b"}, // "." is left alone
    {L"\\a\\..\\b", L"\\b"},  // a leading backslash stays a backslash; parts are joined with "/"
    {L"a\\b/c", L"a/b/c"},
    {L"/", L"/"},
    {L"", L""},
};

TEST(NormalisePath, ResolvesParentPartsAndDropsEmptyOnes)
{
    for (const PathCase& c : normaliseCases)
        EXPECT_EQ(Utf8(Tesk::NormalisePath(String(c.input))), Utf8(String(c.expected)))
            << Utf8(String(c.input));
}

struct SplitCase
{
    const wchar_t* path;
    const wchar_t* fileName;
    const wchar_t* folder;
};

const SplitCase splitCases[] = {
    {L"a/b/c.txt", L"c.txt", L"a/b"},
    {L"C:file", L"file", L"C:"}, // ":" ends a folder part but is not removed from it
    {L"a/b/", L"", L"a/b"},
    {L"c.txt", L"c.txt", L""},
    {L"a\\b\\c.txt", L"c.txt", L"a\\b"},
    {L"/c.txt", L"c.txt", L""}, // the one separator goes, leaving nothing
    {L"a//c", L"c", L"a/"},     // only one separator is removed
    {L"", L"", L""},
};

TEST(PathParts, SplitsFolderAndFileName)
{
    for (const SplitCase& c : splitCases)
    {
        EXPECT_EQ(Utf8(Tesk::GetFileName(String(c.path))), Utf8(String(c.fileName))) << Utf8(String(c.path));
        EXPECT_EQ(Utf8(Tesk::GetFolderPart(String(c.path))), Utf8(String(c.folder))) << Utf8(String(c.path));
    }
}

struct ExtensionCase
{
    const wchar_t* name;
    const wchar_t* stem;
    const wchar_t* extension;
};

const ExtensionCase extensionCases[] = {
    {L"script.txt", L"script", L".txt"},
    {L"archive.tar.gz", L"archive.tar", L".gz"},
    {L"README", L"README", L""},
    {L"my.folder/README", L"my", L".folder/README"}, // the last "." of the whole text counts
    {L"trailing.", L"trailing", L"."},
};

TEST(SplitExtension, SplitsAtTheLastDot)
{
    for (const ExtensionCase& c : extensionCases)
    {
        String extension(L"stale");
        EXPECT_EQ(Utf8(Tesk::SplitExtension(String(c.name), extension)), Utf8(String(c.stem)))
            << Utf8(String(c.name));
        EXPECT_EQ(Utf8(extension), Utf8(String(c.extension))) << Utf8(String(c.name));
    }
}

struct NameCase
{
    const wchar_t* name;
    bool bare;
    bool visible;
};

const NameCase nameCases[] = {
    {L"Module3.dat", true, true}, {L"a b.zip", true, true},    {L"", false, false},
    {L"a/b.dat", false, false},   {L"a\\b.dat", false, false}, {L"..", false, false},
    {L"x..y", false, false},      {L".", true, false},         {L".hidden.dat", true, false},
    {L"name.", true, true},
};

// Names from outside are joined to a folder only when they name one file of it.
TEST(FileNames, BareAndVisibleNamesStandForOneFileOfTheFolder)
{
    for (const NameCase& c : nameCases)
    {
        EXPECT_EQ(Tesk::IsBareFileName(String(c.name)), c.bare) << Utf8(String(c.name));
        EXPECT_EQ(Tesk::IsVisibleBareFileName(String(c.name)), c.visible) << Utf8(String(c.name));
    }
    // A NUL inside hides the rest of the name from every search.
    String withNul(L"ab");
    withNul[1] = L'\0';
    EXPECT_FALSE(Tesk::IsBareFileName(withNul));
}

} // namespace

} // namespace PathTestCases
