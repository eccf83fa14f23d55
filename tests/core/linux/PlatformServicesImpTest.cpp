/*
 * Checks the Linux side of the platform services: the folders of the executable, its resources and
 * the preferences, the user's name, and making a file writable. The preference tests change the
 * environment of the whole process through a scoped object that puts the old values back, so that
 * later tests see what was there before. Other expectations come from JUCE, the user database or
 * the mode that stat reports.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <juce_core/juce_core.h>

#include "core/linux/PlatformServicesImp.h"
#include "tests/core/files/TestFiles.h"
#include "tests/support/Bytes.h"
#include "tests/support/ScratchFolder.h"

namespace PlatformServicesImpTestCases
{

using Tesk::String;
using Tesk::Testing::ScratchFolder;

namespace
{

// Sets or removes an environment variable for the life of the object.
class ScopedVariable
{
public:
    // Keeps the pointer to the name, not a copy, so the name must outlive the object; the tests
    // pass literals. A null value removes the variable, while "" sets it to an empty text.
    ScopedVariable(const char* variableName, const char* value) : name(variableName)
    {
        // The old value is copied before the change, because the text getenv points to may not
        // survive setenv or unsetenv.
        if (const char* old = std::getenv(name))
            previous = old;
        if (value != nullptr)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    // An empty optional means the variable was not set, so it is removed again. One that was set
    // but empty comes back as empty.
    ~ScopedVariable()
    {
        if (previous)
            ::setenv(name, previous->c_str(), 1);
        else
            ::unsetenv(name);
    }
    // A copy would restore the old value a second time, perhaps over a newer one.
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    const char* name;
    std::optional<std::string> previous;
};

} // namespace

TEST(LinuxFolders, TheExecutableFolderIsThePathBeforeItsLastSeparator)
{
    struct Case
    {
        const wchar_t* path;
        const wchar_t* folder;
    } cases[] = {
        {L"/Applications/X.app/Contents/MacOS/X", L"/Applications/X.app/Contents/MacOS"},
        {L"/opt/velnora/bin/velnora", L"/opt/velnora/bin"},
        {L"/home/u/my:app/bin/velnora", L"/home/u/my:app/bin"}, // ':' is an ordinary character here
        {L"/velnora", L"/velnora"},                             // a separator only at the start
        {L"velnora", L"velnora"},
    };
    // Wrapped in std::wstring so that the characters are compared and not two pointers.
    for (const Case& c : cases)
        EXPECT_EQ(std::wstring(Tesk::ExecutableFolderOf(String(c.path)).CStr()), c.folder);
}

TEST(LinuxFolders, ResourcesLieBesideTheExecutablesFolder)
{
    const juce::File executable = juce::File::getSpecialLocation(juce::File::currentExecutableFile);
    EXPECT_EQ(Tesk::GetExecutableFolderImp().ToStdString(),
              executable.getParentDirectory().getFullPathName().toStdString());

    // The build puts the programs in bin/ and copies resources/ to Resources/ beside it.
    const String resources = Tesk::GetResourcesFolderImp();
    // The ".." stays in the path as text; the stat below lets the system resolve it.
    EXPECT_EQ(resources.ToStdString(), Tesk::GetExecutableFolderImp().ToStdString() + "/../Resources");
    struct stat status
    {
    };
    ASSERT_EQ(::stat(resources.ToStdString().c_str(), &status), 0) << resources.ToStdString();
    EXPECT_TRUE(S_ISDIR(status.st_mode));
}

TEST(LinuxFolders, ThePreferencesFolderIsInTheConfigHomeReadAtEveryCall)
{
    struct Case
    {
        const char* configHome;
        const char* home;
        std::string expected;
    } cases[] = {
        {"/tmp/velnora-config", "/home/student", "/tmp/velnora-config/Velnora"},
        {nullptr, "/home/student", "/home/student/.config/Velnora"},
        {"", "/home/student", "/home/student/.config/Velnora"},
        {"relative/config", "/home/student", "/home/student/.config/Velnora"}, // only absolute values count
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.expected);
        // Both variables are set anew for each case and restored at its end. A folder remembered
        // from the first case would fail the second, which expects /home/student/.config/Velnora.
        ScopedVariable configHome("XDG_CONFIG_HOME", c.configHome);
        ScopedVariable home("HOME", c.home);
        EXPECT_EQ(Tesk::GetPreferencesFolderImp(String(L"Velnora")).ToStdString(), c.expected);
    }
}

TEST(LinuxFolders, WithoutHomeThePreferencesFolderFollowsTheUserDatabase)
{
    struct passwd* entry = ::getpwuid(::geteuid());
    if (entry == nullptr)
        GTEST_SKIP() << "the effective user has no entry";
    // With both variables removed, the home folder can only be the one in the user's entry.
    ScopedVariable configHome("XDG_CONFIG_HOME", nullptr);
    ScopedVariable home("HOME", nullptr);
    EXPECT_EQ(Tesk::GetPreferencesFolderImp(String(L"Velnora")).ToStdString(),
              std::string(entry->pw_dir) + "/.config/Velnora");
    EXPECT_EQ(Tesk::GetUserNameImp().ToStdString(), entry->pw_name);
}

// Each expected mode is the old one with 0200 added: 0444 becomes 0644, and 0640 stays because the
// owner may already write.
TEST(SetFileAttributesNormal, AddsOnlyTheOwnersWriteBit)
{
    ScratchFolder folder;
    struct Case
    {
        mode_t before;
        mode_t after;
    } cases[] = {{0444, 0644}, {0400, 0600}, {0555, 0755}, {0640, 0640}, {0000, 0200}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.before);
        const std::string path = folder.Path("f.txt");
        Tesk::Testing::WriteBytes(path, "x");
        ASSERT_EQ(::chmod(path.c_str(), c.before), 0);
        EXPECT_TRUE(Tesk::SetFileAttributesNormalImp(String(path.c_str())));
        struct stat status
        {
        };
        ASSERT_EQ(::stat(path.c_str(), &status), 0);
        // The mask drops the file type, which st_mode also holds, and keeps the permission bits
        // with set-user-ID, set-group-ID and sticky.
        EXPECT_EQ(status.st_mode & 07777, c.after) << "group and others never become writable";
        ::unlink(path.c_str());
    }
    // An empty path and a missing file are reported as false.
    EXPECT_FALSE(Tesk::SetFileAttributesNormalImp(String()));
    EXPECT_FALSE(Tesk::SetFileAttributesNormalImp(folder.Text("missing.txt")));
}

} // namespace PlatformServicesImpTestCases
