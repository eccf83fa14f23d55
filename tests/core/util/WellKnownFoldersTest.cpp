/*
 * Checks the folders derived from the running program's own path, read here from Linux's /proc,
 * and that the preferences folder is settled once per process.
 */
#include "core/util/WellKnownFolders.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace WellKnownFoldersTestCases
{

namespace
{

TEST(WellKnownFolders, TheExecutableAndResourcesFoldersComeFromTheRunningProgram)
{
    const std::string executable = std::filesystem::read_symlink("/proc/self/exe").string();
    const std::string folder = executable.substr(0, executable.rfind('/'));
    EXPECT_EQ(folder, Tesk::GetExecutableFolder().ToStdString());
    // The ".." is expected literally, not resolved, and the argument has no influence on the
    // result.
    EXPECT_EQ(folder + "/../Resources", Tesk::GetResourcesFolder(Tesk::String(L"any")).ToStdString());
    EXPECT_EQ(Tesk::GetResourcesFolder(Tesk::String(L"any")),
              Tesk::GetResourcesFolder(Tesk::String(L"other")));
    EXPECT_EQ("Local Web", Tesk::GetLocalWebFolderName().ToStdString());
}

TEST(WellKnownFolders, ThePreferencesFolderKeepsTheNameOfTheFirstCall)
{
    const Tesk::String first = Tesk::GetPreferencesFolder(Tesk::String(L"Velnora"));
    const Tesk::String second = Tesk::GetPreferencesFolder(Tesk::String(L"SomethingElse"));
    EXPECT_FALSE(first.IsEmpty());
    EXPECT_EQ(first, second);
    // A negative position means not found: the second name must not appear in the path.
    EXPECT_LT(second.Find(Tesk::String(L"SomethingElse")), 0);
}

} // namespace

} // namespace WellKnownFoldersTestCases
