// Replacing a file in one step: the old file or the new one is there whole at every moment, also
// when the process is killed between the steps or the disc is full, and nothing is left behind.

#include "core/linux/FileSync.h"

#include "core/files/PlatformServices.h"
#include "tests/support/Bytes.h"
#include "tests/support/ErrorText.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/SmallDisc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace FileSyncTestCases
{

using Tesk::String;
using Tesk::Testing::ErrorText;
using Tesk::Testing::NamesIn;
using Tesk::Testing::ReadBytes;
using Tesk::Testing::ScratchFolder;
using Tesk::Testing::SmallDisc;
using Tesk::Testing::WriteBytes;

namespace
{

Tesk::ErrorInfo* Replace(const std::string& path, const std::string& bytes)
{
    return Tesk::ReplaceFile(String(path.c_str()), bytes.data(), bytes.size());
}

// Ends the process where a kill would, without any clean-up, at the step the test names.
Tesk::ReplacementStep killedAt = Tesk::ReplacementStep::written;
void KillAtStep(Tesk::ReplacementStep step, const String&)
{
    if (step == killedAt)
        ::_exit(0);
}

} // namespace

TEST(ReplaceFile, TheNewBytesTakeThePlaceOfTheOldAndNothingElseStays)
{
    ScratchFolder scratch;
    const std::string path = scratch.Path("page.htm");
    ASSERT_EQ(ErrorText(Replace(path, "first")), "(no error)") << "a file that was not there";
    ASSERT_EQ(ErrorText(Replace(path, "second, and longer")), "(no error)");
    EXPECT_EQ(ReadBytes(path), "second, and longer");
    ASSERT_EQ(ErrorText(Replace(path, "")), "(no error)");
    EXPECT_EQ(ReadBytes(path), "");
    EXPECT_EQ(NamesIn(scratch.Path()), std::vector<std::string>{"page.htm"});
}

TEST(ReplaceFile, AFailureLeavesTheOldFileAndSaysWhy)
{
    ScratchFolder scratch;
    std::filesystem::create_directories(scratch.Path("folder"));
    EXPECT_EQ(ErrorText(Replace(scratch.Path("folder"), "x")),
              "Couldn't replace file " + scratch.Path("folder") + ": Is a directory");
    EXPECT_EQ(ErrorText(Replace(scratch.Path("missing/x.htm"), "x")),
              "Couldn't write file " + scratch.Path("missing/x.htm") + ": No such file or directory");
    EXPECT_TRUE(std::filesystem::is_directory(scratch.Path("folder")));
    EXPECT_EQ(NamesIn(scratch.Path()), std::vector<std::string>{"folder"});
}

TEST(ReplaceFile, OnAFullDiscTheOldFileStaysWholeAndNoTemporaryIsLeft)
{
    SmallDisc disc;
    if (!disc.IsMounted())
        GTEST_SKIP() << disc.Refusal();
    const std::string path = disc.Path("diary.txt");
    ASSERT_EQ(ErrorText(Replace(path, "the diary so far")), "(no error)");
    ASSERT_TRUE(disc.Fill());

    EXPECT_EQ(ErrorText(Replace(path, std::string(8192, 'n'))),
              "Couldn't write file " + path + ": No space left on device");
    EXPECT_EQ(ReadBytes(path), "the diary so far");
    EXPECT_EQ(NamesIn(disc.Path()), (std::vector<std::string>{".filler", "diary.txt"}));
}

TEST(ReplaceFile, AKillBetweenTheStepsLeavesTheOldFileOrTheNewOneWhole)
{
    // Forked where it stands, so that the child replaces the very file the test then reads (a
    // child that ran the test again would make scratch folders of its own).
    GTEST_FLAG_SET(death_test_style, "fast");
    struct Case
    {
        Tesk::ReplacementStep step;
        const char* found;
        bool temporaryLeft;
    } cases[] = {
        {Tesk::ReplacementStep::written, "old", true},
        {Tesk::ReplacementStep::renamed, "new", false},
    };
    for (const Case& c : cases)
    {
        ScratchFolder scratch;
        const std::string path = scratch.Path("opening1.htm");
        WriteBytes(path, "old");
        killedAt = c.step;
        EXPECT_EXIT(
            {
                Tesk::SetReplacementStepHookImp(&KillAtStep);
                delete Replace(path, "new");
                Tesk::SetReplacementStepHookImp(nullptr);
                ::_exit(1); // not reached: the kill comes first
            },
            ::testing::ExitedWithCode(0), "");
        EXPECT_EQ(ReadBytes(path), c.found);
        EXPECT_EQ(NamesIn(scratch.Path()).size(), c.temporaryLeft ? 2u : 1u);

        // What the kill left is recognised and cleared away; the file itself stays.
        Tesk::RemoveStaleReplacements(scratch.Text());
        EXPECT_EQ(NamesIn(scratch.Path()), std::vector<std::string>{"opening1.htm"});
        EXPECT_EQ(ReadBytes(path), c.found);
    }
}

TEST(ReplaceFile, OnlyTheNamesOfItsOwnTemporariesAreTakenForThem)
{
    for (const char* name : {"a.htm.0.tmp", "Voice.cfg.17.tmp", "x.1.tmp"})
        EXPECT_TRUE(Tesk::IsReplacementTemporaryImp(String(name))) << name;
    for (const char* name : {"notes.tmp", ".1.tmp", "a..tmp", "a.x.tmp", "a.1.tmp.old", "a.1.TMP", "1.tmp"})
        EXPECT_FALSE(Tesk::IsReplacementTemporaryImp(String(name))) << name;
}

} // namespace FileSyncTestCases
