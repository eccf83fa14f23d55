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

/** A browser's notice thread as the toolkit runs it: named "Webview", it reads a notice from the
    notice pipe, hands it over and waits until it is handled (here: until Handle is called), then
    waits with a zero-timeout poll for the next notice or for its stop on the control pipe. */
class NoticeThread
{
public:
    NoticeThread()
    {
        EXPECT_EQ(pipe2(control, O_CLOEXEC), 0);
        EXPECT_EQ(pipe2(notices, O_CLOEXEC | O_NONBLOCK), 0);
        thread = std::thread([this] { Run(); });
    }

    ~NoticeThread()
    {
        Handle();
        (void)!write(control[1], "x", 1);
        thread.join();
        for (int descriptor : {control[0], control[1], notices[1]})
            close(descriptor);
    }

    int Notices() const { return notices[0]; } // the program's end, closed by ForgetBrowserProcess
    void Send() { (void)!write(notices[1], "n", 1); }
    /** Waits until the thread sleeps in its wait for notices. */
    void AwaitWaiting()
    {
        const std::string call = "/proc/self/task/" + std::to_string(id.get_future().get()) + "/syscall";
        const auto bound = Tesk::Testing::Patience(std::chrono::seconds(30));
        const auto until = std::chrono::steady_clock::now() + bound;
        long number = -1;
        while ((std::ifstream(call) >> number, number) != SYS_ppoll)
        {
            if (std::chrono::steady_clock::now() > until)
            {
                ADD_FAILURE() << "the notice thread's first wait; " << Tesk::Testing::GaveUpAfter(bound);
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    /** Waits until the thread holds a notice that it waits to have handled. */
    void AwaitNoticeHeld() { held.get_future().wait(); }
    void Handle() { handled.store(true); }

private:
    void Run()
    {
        pthread_setname_np(pthread_self(), "Webview");
        id.set_value(static_cast<long>(syscall(SYS_gettid)));
        for (;;)
        {
            char notice = 0;
            if (read(notices[0], &notice, 1) == 1)
            {
                held.set_value();
                while (!handled.load())
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            pollfd waits[2] = {{control[0], POLLIN, 0}, {notices[0], POLLIN, 0}};
            int ready = 0;
            while (ready == 0)
                ready = poll(waits, 2, 0);
            if ((waits[0].revents & POLLIN) != 0)
                return;
        }
    }

    int control[2] = {-1, -1};
    int notices[2] = {-1, -1};
    std::promise<long> id;
    std::promise<void> held;
    std::atomic<bool> handled{false};
    std::thread thread;
};

/** Waits until the watched descriptor says that a notice thread came to its wait and done holds,
    or the bound has passed; whether done holds. */
bool AwaitDone(int signal, const BrowserProcess& process)
{
    const auto bound = Tesk::Testing::Patience(std::chrono::seconds(30));
    const auto until = std::chrono::steady_clock::now() + bound;
    while (!BrowserNoticeThreadDone(process))
    {
        if (std::chrono::steady_clock::now() > until)
        {
            ADD_FAILURE() << "the notice thread's return to its wait; " << Tesk::Testing::GaveUpAfter(bound);
            return false;
        }
        pollfd wait = {signal, POLLIN, 0};
        poll(&wait, 1, 100);
        DrainNoticeThreadWaits();
    }
    return true;
}

// A silenced browser may go once its notice thread has handed over what the ended child sent and
// waits again: at once when it was waiting all along, and only after its return to the wait when
// it still held a notice; the watched descriptor tells of that return.
TEST(BrowserNoticeThreadDone, HoldsOnceTheThreadWaitsOnTheSilencedPipeAndNotWhileItHoldsANotice)
{
    const int signal = WatchNoticeThreadWaits();
    ASSERT_GE(signal, 0);
    for (const bool holdsNotice : {false, true})
    {
        SCOPED_TRACE(holdsNotice ? "a notice held at the silencing" : "waiting at the silencing");
        auto notices = std::make_unique<NoticeThread>();
        BrowserProcess process;
        process.pid = SleepingChild();
        ASSERT_GT(process.pid, 0);
        process.notices = notices->Notices();
        notices->AwaitWaiting();
        if (holdsNotice)
        {
            notices->Send();
            notices->AwaitNoticeHeld();
        }

        SilenceBrowserProcess(process);
        if (holdsNotice)
        {
            EXPECT_FALSE(BrowserNoticeThreadDone(process)) << "done while the thread holds a notice";
            notices->Handle();
        }
        EXPECT_TRUE(AwaitDone(signal, process));

        notices.reset();
        waitpid(process.pid, nullptr, 0);
        ForgetBrowserProcess(process);
    }
    StopWatchingNoticeThreadWaits();
}

} // namespace

} // namespace BrowserChildTestCases
