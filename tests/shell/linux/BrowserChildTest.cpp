#include "shell/linux/BrowserChild.h"
#include "tests/support/Patience.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <future>
#include <memory>
#include <poll.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace BrowserChildTestCases
{

namespace
{

using namespace Tesk;

bool Lists(const std::vector<int>& children, int pid)
{
    return std::find(children.begin(), children.end(), pid) != children.end();
}

/** A child that sleeps until it is killed. */
int SleepingChild()
{
    const int pid = fork();
    if (pid == 0)
    {
        pause();
        _exit(0);
    }
    return pid;
}

/** Waits until pid has ended, leaving it to be collected. */
void AwaitEnd(int pid)
{
    siginfo_t info = {};
    ASSERT_EQ(waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT), 0);
}

// The browser's child is found among the children of the process, whichever of its threads
// started it; one that has ended is no longer running, even before it is collected.
TEST(RunningChildren, ListsEveryChildThatRunsWhicheverThreadStartedItAndNoEndedOne)
{
    const int fromMainThread = SleepingChild();
    ASSERT_GT(fromMainThread, 0);

    // The system lists a child under the thread that started it while that thread lives, and
    // under another thread once it has ended.
    std::promise<int> started;
    std::promise<void> looked;
    std::thread starter(
        [&]
        {
            started.set_value(SleepingChild());
            looked.get_future().wait();
        });
    const int fromOtherThread = started.get_future().get();
    const std::vector<int> whileItRuns = RunningChildren(static_cast<int>(getpid()));
    looked.set_value();
    starter.join();
    ASSERT_GT(fromOtherThread, 0);
    EXPECT_TRUE(Lists(whileItRuns, fromMainThread));
    EXPECT_TRUE(Lists(whileItRuns, fromOtherThread)) << "a child of a thread that still runs";

    const std::vector<int> running = RunningChildren(static_cast<int>(getpid()));
    EXPECT_TRUE(Lists(running, fromMainThread));
    EXPECT_TRUE(Lists(running, fromOtherThread)) << "a child started by a thread that has ended";

    kill(fromMainThread, SIGKILL);
    AwaitEnd(fromMainThread);
    const std::vector<int> afterEnd = RunningChildren(static_cast<int>(getpid()));
    EXPECT_FALSE(Lists(afterEnd, fromMainThread)) << "an ended child not yet collected";
    EXPECT_TRUE(Lists(afterEnd, fromOtherThread));

    kill(fromOtherThread, SIGKILL);
    for (int pid : {fromMainThread, fromOtherThread})
        waitpid(pid, nullptr, 0);
    EXPECT_FALSE(Lists(RunningChildren(static_cast<int>(getpid())), fromOtherThread));
}

// Another process's children are read the same way; a process that has gone has none.
TEST(RunningChildren, ReadsTheChildrenOfAnotherProcessAndNoneOfOneThatHasGone)
{
    int link[2];
    ASSERT_EQ(pipe(link), 0);
    const int parent = fork();
    if (parent == 0)
    {
        close(link[0]);
        const int grandchild = SleepingChild();
        (void)!write(link[1], &grandchild, sizeof grandchild);
        pause();
        _exit(0);
    }
    close(link[1]);
    int grandchild = -1;
    ASSERT_EQ(read(link[0], &grandchild, sizeof grandchild), static_cast<ssize_t>(sizeof grandchild));
    close(link[0]);

    EXPECT_EQ(RunningChildren(parent), std::vector<int>{grandchild});
    EXPECT_FALSE(Lists(RunningChildren(static_cast<int>(getpid())), grandchild)) << "a grandchild";

    kill(grandchild, SIGKILL);
    kill(parent, SIGKILL);
    waitpid(parent, nullptr, 0);
    EXPECT_TRUE(RunningChildren(parent).empty());
}

} // namespace

} // namespace BrowserChildTestCases
