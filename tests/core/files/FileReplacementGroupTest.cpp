// Files replaced as a group: none takes its place before the Commit, all of them do at it, and a
// group that fails or is given up leaves every file as it was and nothing beside them.

#include "core/files/FileReplacementGroup.h"

#include "tests/support/Bytes.h"
#include "tests/support/ErrorText.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/SmallDisc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace FileReplacementGroupTestCases
{

using Tesk::FileReplacementGroup;
using Tesk::String;
using Tesk::Testing::ErrorText;
using Tesk::Testing::NamesIn;
using Tesk::Testing::ReadBytes;
using Tesk::Testing::ScratchFolder;
using Tesk::Testing::SmallDisc;
using Tesk::Testing::WriteBytes;

namespace
{

// The length is passed along with the data, so a file may be empty, as one of those below is.
Tesk::ErrorInfo* Add(FileReplacementGroup& group, const std::string& path, const std::string& bytes)
{
    return group.Add(String(path.c_str()), bytes.data(), bytes.size());
}

} // namespace

TEST(FileReplacementGroup, TheFilesTakeTheirPlacesTogetherAtTheCommit)
{
    // Only the package exists beforehand, so the group both replaces a file and creates new ones.
    ScratchFolder scratch;
    const std::string package = scratch.Path("Module7.dat");
    const std::string archive = scratch.Path("Module7.zip");
    const std::string other = scratch.Path("Module8.dat");
    WriteBytes(package, "the old package");

    FileReplacementGroup group;
    ASSERT_EQ(ErrorText(Add(group, package, "the new package")), "(no error)");
    ASSERT_EQ(ErrorText(Add(group, archive, std::string(100000, 'z'))), "(no error)");
    FileReplacementGroup adopted;
    ASSERT_EQ(ErrorText(Add(adopted, other, "")), "(no error)");
    // The file written through the other group now takes its place at this group's Commit, and the
    // other group is left with nothing to do.
    group.Adopt(std::move(adopted));
    ASSERT_EQ(ErrorText(group.Sync()), "(no error)");
    // Written and synced, and still not in place.
    EXPECT_EQ(ReadBytes(package), "the old package");
    EXPECT_FALSE(std::filesystem::exists(archive));
    EXPECT_FALSE(std::filesystem::exists(other));
    // One old file and three added ones make four: each new file waits in the same folder under a
    // name of its own.
    EXPECT_EQ(NamesIn(scratch.Path()).size(), 4u) << "the old package and three temporaries";

    ASSERT_EQ(ErrorText(group.Commit()), "(no error)");
    EXPECT_EQ(ReadBytes(package), "the new package");
    EXPECT_EQ(ReadBytes(archive), std::string(100000, 'z'));
    EXPECT_EQ(ReadBytes(other), "");
    // The temporaries are gone as well, since the folder holds just the three final names.
    EXPECT_EQ(NamesIn(scratch.Path()),
              (std::vector<std::string>{"Module7.dat", "Module7.zip", "Module8.dat"}));
    EXPECT_EQ(ErrorText(group.Commit()), "(no error)") << "nothing is left to put in place";
    EXPECT_EQ(ErrorText(adopted.Commit()), "(no error)") << "the adopted group holds nothing";
}

TEST(FileReplacementGroup, AGroupThatFailsOrIsGivenUpLeavesEveryFileAsItWas)
{
    // The flags build on each other: commit and adopt are set only in cases where a file has
    // failed before.
    const struct
    {
        const char* what;
        bool failing; // the second file cannot be written (its path is a folder)
        bool commit;  // the group is committed after all
        bool adopt;   // and before that takes over a group that was written whole
    } cases[] = {
        {"destroyed before its commit", false, false, false},
        {"a file that cannot be written", true, false, false},
        {"committed after a file failed", true, true, false},
        {"another group adopted after a file failed", true, true, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        ScratchFolder scratch;
        const std::string first = scratch.Path("first.dat");
        const std::string second = scratch.Path("second.zip");
        WriteBytes(first, "old");
        // A folder under the second name is what makes the second Add fail.
        if (c.failing)
            std::filesystem::create_directories(second);
        {
            // The inner block destroys the group before the folder is checked, so the clean-up at
            // destruction is part of what is tested.
            FileReplacementGroup group;
            ASSERT_EQ(ErrorText(Add(group, first, "new")), "(no error)");
            const std::string error = ErrorText(Add(group, second, "new"));
            if (c.failing)
            {
                // The failure is reported by Add itself, not put off until the Commit.
                EXPECT_EQ(error, "Couldn't replace file " + second + ": Is a directory");
                // The third path has nothing wrong with it. One failure closes the whole group to
                // further files.
                EXPECT_EQ(ErrorText(Add(group, scratch.Path("third.dat"), "new")),
                          "Couldn't write file " + scratch.Path("third.dat") + ": its group has failed");
            }
            else
                EXPECT_EQ(error, "(no error)");
            if (c.adopt)
            {
                FileReplacementGroup other;
                ASSERT_EQ(ErrorText(Add(other, scratch.Path("fourth.dat"), "new")), "(no error)");
                // fourth.dat was written without trouble, but joining a failed group dooms it:
                // neither the file nor its temporary may be in the final list.
                group.Adopt(std::move(other));
            }
            if (c.commit)
            {
                // A caller that put the first failure aside is still not told that the group went in.
                const std::string failed = "Couldn't replace files: a file of their group failed";
                EXPECT_EQ(ErrorText(group.Sync()), failed);
                EXPECT_EQ(ErrorText(group.Commit()), failed);
            }
        }
        EXPECT_EQ(ReadBytes(first), "old");
        // second.zip in the failing cases is the folder made above, not a file from the group.
        EXPECT_EQ(NamesIn(scratch.Path()), c.failing ? (std::vector<std::string>{"first.dat", "second.zip"})
                                                     : std::vector<std::string>{"first.dat"});
    }
}

TEST(FileReplacementGroup, OnAFullDiscTheOldFilesStayWholeAndNoTemporaryIsLeft)
{
    // Where the small disc cannot be mounted the test is skipped, with the reason given.
    SmallDisc disc;
    if (!disc.IsMounted())
        GTEST_SKIP() << disc.Refusal();
    const std::string package = disc.Path("Module7.dat");
    WriteBytes(package, "the old package");
    ASSERT_TRUE(disc.Fill());

    FileReplacementGroup group;
    // Either Add may be the one that fails. If 8192 bytes still find room on the filled disc, the
    // 1048576 bytes of the second file follow. The first error is kept, because a later Add would
    // only say that the group has failed.
    std::string error = ErrorText(Add(group, package, std::string(8192, 'p')));
    if (error == "(no error)")
        error = ErrorText(Add(group, disc.Path("Module7.zip"), std::string(1 << 20, 'a')));
    EXPECT_NE(error.find("No space left on device"), std::string::npos) << error;
    Tesk::ErrorInfo* commit = group.Commit();
    // The text of this error is the general one, so only its number still tells a caller that the
    // disc was full.
    EXPECT_TRUE(Tesk::IsLackOfRoom(commit)) << "the first failure's number is kept";
    EXPECT_EQ(ErrorText(commit), "Couldn't replace files: a file of their group failed");
    EXPECT_EQ(ReadBytes(package), "the old package");
    // .filler comes from filling the disc. Any other name beside the package would be a temporary
    // left behind.
    EXPECT_EQ(NamesIn(disc.Path()), (std::vector<std::string>{".filler", "Module7.dat"}));
}

} // namespace FileReplacementGroupTestCases
