#include "shell/linux/FolderLock.h"

#include "core/errors/ErrorInfo.h"
#include "tests/support/ErrorText.h"
#include "tests/support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <sys/wait.h>
#include <unistd.h>

namespace FolderLockTestCases
{

namespace
{

using namespace Tesk;
using Tesk::Testing::ErrorText;
using Tesk::Testing::ScratchFolder;

/** Whether another holder could take folder now; the attempt's own hold is let go again. */
bool FreeForAnother(const ScratchFolder& folder)
{
    FolderLock other;
    bool inUse = true;
    ErrorInfo* error = other.Take(folder.Text(), inUse);
    EXPECT_EQ(ErrorText(error), "(no error)");
    return !inUse && other.IsHeld();
}

TEST(FolderLock, AHeldFolderIsInUseForEveryOtherHolderUntilItIsLetGo)
{
    ScratchFolder folder("velnora-lock");
    ScratchFolder elsewhere("velnora-lock-other");
    ASSERT_TRUE(folder.IsValid() && elsewhere.IsValid());

    FolderLock first;
    bool inUse = true;
    ASSERT_EQ(ErrorText(first.Take(folder.Text(), inUse)), "(no error)");
    EXPECT_FALSE(inUse);
    EXPECT_TRUE(first.IsHeld());
    EXPECT_TRUE(std::filesystem::is_regular_file(folder.Path("InUse.lock")));

    // Another holder, even in the same process, finds it in use and holds nothing; another folder
    // is free.
    FolderLock second;
    ASSERT_EQ(ErrorText(second.Take(folder.Text(), inUse)), "(no error)");
    EXPECT_TRUE(inUse);
    EXPECT_FALSE(second.IsHeld());
    EXPECT_TRUE(FreeForAnother(elsewhere));

    // A program started meanwhile does not carry the hold with it. It counts as started once it
    // runs its own code: the pipe that goes with the start closes then.
    int started[2];
    ASSERT_EQ(pipe2(started, O_CLOEXEC), 0);
    const pid_t program = fork();
    ASSERT_GE(program, 0);
    if (program == 0)
    {
        execlp("sleep", "sleep", "60", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(started[1]);
    char ignored = 0;
    ASSERT_EQ(read(started[0], &ignored, 1), 0);
    close(started[0]);
    first.Release();
    EXPECT_FALSE(first.IsHeld());
    EXPECT_TRUE(FreeForAnother(folder));
    kill(program, SIGKILL);
    waitpid(program, nullptr, 0);

    // The lock file stays for the next holder.
    EXPECT_TRUE(std::filesystem::is_regular_file(folder.Path("InUse.lock")));
}

TEST(FolderLock, AHolderThatEndsWithoutTeardownLetsTheFolderGo)
{
    ScratchFolder folder("velnora-lock");
    ASSERT_TRUE(folder.IsValid());
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);

    const pid_t holder = fork();
    ASSERT_GE(holder, 0);
    if (holder == 0)
    {
        FolderLock lock;
        bool inUse = true;
        ErrorInfo* error = lock.Take(folder.Text(), inUse);
        const char held = error == nullptr && !inUse ? 1 : 0;
        [[maybe_unused]] const ssize_t written = write(ready[1], &held, 1);
        pause();
        _exit(0);
    }
    close(ready[1]);
    char held = 0;
    ASSERT_EQ(read(ready[0], &held, 1), 1);
    close(ready[0]);
    ASSERT_EQ(held, 1);

    EXPECT_FALSE(FreeForAnother(folder));
    kill(holder, SIGKILL);
    waitpid(holder, nullptr, 0);
    EXPECT_TRUE(FreeForAnother(folder));
}

TEST(FolderLock, AFolderThatCannotHoldALockFileIsAnErrorNotAFolderInUse)
{
    ScratchFolder folder("velnora-lock");
    ASSERT_TRUE(folder.IsValid());
    FolderLock lock;
    bool inUse = true;
    const std::string error = ErrorText(lock.Take(folder.Text("missing"), inUse));
    EXPECT_NE(error.find("Couldn't open the lock file"), std::string::npos) << error;
    EXPECT_FALSE(inUse);
    EXPECT_FALSE(lock.IsHeld());
}

} // namespace

} // namespace FolderLockTestCases
