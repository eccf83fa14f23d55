/*
 * Checks two queries about a path on Linux: the size of a regular file, and whether a folder can
 * be entered. The fixture lays out files, a folder, links to both and a broken link, and the tests
 * ask about them by name. Links count as what they lead to, and null or missing paths give false.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include "core/linux/FileStatusImp.h"
#include "tests/support/Bytes.h"
#include "tests/support/ScratchFolder.h"

namespace FileStatusImpTestCases
{

using Tesk::Testing::ScratchFolder;

namespace
{

class FileStatusImpTest : public testing::Test
{
protected:
    // A fatal failure here keeps the test body from running, so the tests can rely on the files
    // being there.
    void SetUp() override
    {
        ASSERT_TRUE(scratch.IsValid());
        ASSERT_TRUE(Tesk::Testing::WriteBytes(scratch.Path("seven.txt"), "7 bytes"));
        ASSERT_TRUE(Tesk::Testing::WriteBytes(scratch.Path("empty.txt"), ""));
        std::filesystem::create_directory(scratch.Path("folder"));
        std::filesystem::create_symlink(scratch.Path("seven.txt"), scratch.Path("link to seven"));
        std::filesystem::create_symlink(scratch.Path("folder"), scratch.Path("link to folder"));
        // A link may be made to a target that does not exist; nothing here creates "nowhere".
        std::filesystem::create_symlink(scratch.Path("nowhere"), scratch.Path("dangling"));
    }

    ScratchFolder scratch{"velnora-filestatus"};
};

} // namespace

TEST_F(FileStatusImpTest, ASizeIsReadOnlyForRegularFilesAndLinksToThem)
{
    struct Case
    {
        const char* name;
        bool regular;
        std::uint64_t size;
    };
    const Case cases[] = {
        {"seven.txt", true, 7},    {"empty.txt", true, 0},       {"link to seven", true, 7},
        {"folder", false, 0},      {"link to folder", false, 0}, {"dangling", false, 0},
        {"missing.txt", false, 0},
    };
    for (const Case& c : cases)
    {
        // A starting value that no case has as its size. It tells the empty file, which must set
        // 0, from a refusal, which must leave 12345.
        std::uint64_t size = 12345;
        EXPECT_EQ(Tesk::ReadRegularFileSizeImp(scratch.Path(c.name).c_str(), size), c.regular) << c.name;
        EXPECT_EQ(size, c.regular ? c.size : 12345u) << c.name << ": untouched unless regular";
    }

    std::uint64_t size = 12345;
    EXPECT_FALSE(Tesk::ReadRegularFileSizeImp("/dev/null", size)) << "a device is no regular file";
    EXPECT_FALSE(Tesk::ReadRegularFileSizeImp(nullptr, size));
    EXPECT_EQ(size, 12345u);
}

TEST_F(FileStatusImpTest, OnlyAFolderOrALinkToOneCanBeEntered)
{
    EXPECT_TRUE(Tesk::IsEnterableFolderImp(scratch.Path().c_str()));
    EXPECT_TRUE(Tesk::IsEnterableFolderImp(scratch.Path("folder").c_str()));
    EXPECT_TRUE(Tesk::IsEnterableFolderImp(scratch.Path("link to folder").c_str()));
    EXPECT_FALSE(Tesk::IsEnterableFolderImp(scratch.Path("seven.txt").c_str()));
    EXPECT_FALSE(Tesk::IsEnterableFolderImp(scratch.Path("dangling").c_str()));
    EXPECT_FALSE(Tesk::IsEnterableFolderImp(scratch.Path("missing").c_str()));
    EXPECT_FALSE(Tesk::IsEnterableFolderImp(""));
    EXPECT_FALSE(Tesk::IsEnterableFolderImp(nullptr));
}

TEST_F(FileStatusImpTest, AFolderWithoutSearchPermissionCannotBeEntered)
{
    // The effective user is what counts for permission checks, and for the superuser the missing
    // search bit would not refuse entry.
    if (::geteuid() == 0)
        GTEST_SKIP() << "the superuser may enter any folder";
    const std::string locked = scratch.Path("folder");
    // Mode 0600 keeps reading and writing but takes away the search bit, which is what entering a
    // folder needs.
    ASSERT_EQ(::chmod(locked.c_str(), S_IRUSR | S_IWUSR), 0);
    // An EXPECT rather than an ASSERT, so that a failure still reaches the line that gives the
    // owner full access again.
    EXPECT_FALSE(Tesk::IsEnterableFolderImp(locked.c_str()));
    ::chmod(locked.c_str(), S_IRWXU);
}

} // namespace FileStatusImpTestCases
