#include "shell/linux/BrowserChild.h"
#include "shell/toolkit/JUCEBrowsingChild.h"
#include "tests/support/Patience.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <poll.h>
#include <pthread.h>
#include <spawn.h>
#include <string>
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

/** Whether pid is a child of this process that has ended and waits to be collected. */
bool Uncollected(int pid)
{
    siginfo_t info = {};
    return waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
           info.si_pid == pid;
}

/** Whether pid is no child of this process any more: it has ended and been collected. */
bool Collected(int pid)
{
    siginfo_t info = {};
    return waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0 && errno == ECHILD;
}

/** Waits up to the patience of a test until done holds; whether it did. */
template <typename Done>
bool Eventually(Done done)
{
    const auto until = std::chrono::steady_clock::now() + Tesk::Testing::Patience();
    while (!done())
    {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

/** Another program run as a child of this process and ended, left uncollected, as the toolkit
    leaves a settings helper it stopped waiting for. */
int EndedChildOfAnotherProgram()
{
    pid_t pid = 0;
    char* const arguments[] = {const_cast<char*>("/bin/true"), nullptr};
    if (posix_spawn(&pid, "/bin/true", nullptr, nullptr, arguments, environ) != 0)
        return -1;
    AwaitEnd(pid);
    return pid;
}

/** A browser's child as the browser sees it, without GTK or WebKit: it holds the child's ends
    of the two pipes, and ends as soon as a command comes, or its command pipe ends. With
    handsOver false it ends at once instead, before it has handed over any window. */
struct FakeBrowserChild
{
    int pid = -1, fromChild = -1, toChild = -1;

    explicit FakeBrowserChild(bool handsOver)
    {
        int commands[2], notices[2];
        EXPECT_EQ(pipe2(commands, O_CLOEXEC), 0);
        EXPECT_EQ(pipe2(notices, O_CLOEXEC), 0);
        pid = fork();
        if (pid == 0)
        {
            char command = 0;
            if (handsOver)
                (void)!read(commands[0], &command, 1);
            _exit(0);
        }
        close(commands[0]);
        close(notices[1]);
        fromChild = notices[0];
        toChild = commands[1];
    }
};

// The one the next browser is handed, and what is started beside it as it is handed over.
std::unique_ptr<FakeBrowserChild> handedChild;
int startedBeside = 0;
bool besideAfterTheChild = false;

bool HandOverFakeChild(int& pid, int& fromChild, int& toChild)
{
    if (handedChild == nullptr)
        return false;
    if (besideAfterTheChild)
        startedBeside = EndedChildOfAnotherProgram();
    pid = handedChild->pid;
    fromChild = handedChild->fromChild;
    toChild = handedChild->toChild;
    return true;
}

// The browser's child is the one handed to the browser: an ended, uncollected child of another
// program beside it, made before the browser's child or while the browser is made after it, is
// never taken for it, nor collected by the browser; the browser's own child is collected as the
// browser goes, at once once it has been told to quit.
TEST(BrowserChild, TheBrowsersChildIsTheOneHandedToItWhateverEndedChildIsBesideIt)
{
    juce::ScopedJuceInitialiser_GUI toolkit;
    juce::WebBrowserComponent::setStartedChildProvider(&HandOverFakeChild);
    for (const bool after : {false, true})
    {
        SCOPED_TRACE(after ? "the other program's child made after the browser's"
                           : "the other program's child made before the browser's");
        besideAfterTheChild = after;
        startedBeside = after ? 0 : EndedChildOfAnotherProgram();
        handedChild = std::make_unique<FakeBrowserChild>(true);
        const int browserChild = handedChild->pid;

        JUCEBrowsingChild::StartedBrowser started = JUCEBrowsingChild::StartBrowser();
        ASSERT_GT(startedBeside, 0);
        EXPECT_TRUE(Uncollected(startedBeside));
        EXPECT_EQ(started.browser->getChildProcessId(), browserChild);

        started.browser.reset();
        EXPECT_TRUE(Collected(browserChild)) << "the browser's child, once the browser has gone";
        EXPECT_TRUE(Uncollected(startedBeside)) << "the other program's child was taken";
        waitpid(startedBeside, nullptr, 0);
        handedChild.reset();
    }
    juce::WebBrowserComponent::setStartedChildProvider(nullptr);
}

// The notice thread of a browser whose child ends before it hands over its window ends by itself
// at the end of its pipe, while the browser is still there; nothing is left to read for ever.
TEST(BrowserChild, TheNoticeThreadEndsAtTheEndOfItsPipeWhileTheBrowserIsThere)
{
    juce::ScopedJuceInitialiser_GUI toolkit;
    juce::WebBrowserComponent::setStartedChildProvider(&HandOverFakeChild);
    besideAfterTheChild = false;
    handedChild = std::make_unique<FakeBrowserChild>(false);
    const int browserChild = handedChild->pid;
    const auto noticeThreads = []
    {
        int threads = 0;
        for (const auto& task : std::filesystem::directory_iterator("/proc/self/task"))
        {
            std::string name;
            std::getline(std::ifstream(task.path() / "comm"), name);
            threads += name == "Webview" ? 1 : 0;
        }
        return threads;
    };
    ASSERT_EQ(noticeThreads(), 0);

    auto browser = std::make_unique<juce::WebBrowserComponent>(juce::WebBrowserComponent::Options{});
    EXPECT_EQ(browser->getChildProcessId(), browserChild);
    EXPECT_TRUE(Eventually([&] { return noticeThreads() == 0; }))
        << "the notice thread still runs after its pipe ended; "
        << Tesk::Testing::GaveUpAfter(Tesk::Testing::Patience());
    EXPECT_FALSE(Collected(browserChild)) << "the browser collects its child as it goes, not before";

    browser.reset();
    EXPECT_TRUE(Collected(browserChild));
    handedChild.reset();
    juce::WebBrowserComponent::setStartedChildProvider(nullptr);
}

// A window destroyed by a message of the same turn of the loop in which its browser's child is
// seen to have ended hears nothing of that end once it has gone.
TEST(BrowserChild, AWindowGoneInTheTurnItsChildIsSeenToEndHearsNothingOfTheEnd)
{
    juce::ScopedJuceInitialiser_GUI toolkit;
    juce::WebBrowserComponent::setStartedChildProvider(&HandOverFakeChild);
    besideAfterTheChild = false;
    handedChild = std::make_unique<FakeBrowserChild>(false);
    const int browserChild = handedChild->pid;
    juce::Component parent;
    auto window = std::make_unique<JUCEBrowsingChild>("browser", &parent);
    AwaitEnd(browserChild);

    // Both the message and the child's end are there when the loop looks next: the message goes
    // first, since the message queue's descriptor was opened before the watch of the child.
    auto* messages = juce::MessageManager::getInstance();
    juce::MessageManager::callAsync([&] { window.reset(); });
    juce::MessageManager::callAsync([messages] { messages->stopDispatchLoop(); });
    messages->runDispatchLoop();
    EXPECT_EQ(window, nullptr);
    EXPECT_TRUE(Collected(browserChild));
    handedChild.reset();
    juce::WebBrowserComponent::setStartedChildProvider(nullptr);
}

// The program's descriptors the copy must not hold, set before it is made.
int programFile = -1, programPipe = -1, programHighDescriptor = -1;

void HandleNothing(int) {}

/** Run in the copy before its child would: reports what the copy holds in its exit code (0 when
    all is as it should be), after passing one byte from the command pipe to the notice pipe,
    which shows that its two pipe ends are the program's. */
void ReportWhatTheCopyHolds()
{
    int findings = 0;
    for (int descriptor : {programFile, programPipe, programHighDescriptor})
        if (fcntl(descriptor, F_GETFD) != -1)
            findings |= 1;
    int commands = -1, notices = -1, others = 0;
    for (int descriptor = STDERR_FILENO + 1; descriptor < 4096; ++descriptor)
    {
        const int flags = fcntl(descriptor, F_GETFL);
        if (flags == -1)
            continue;
        if ((flags & O_ACCMODE) == O_RDONLY && commands < 0)
            commands = descriptor;
        else if ((flags & O_ACCMODE) == O_WRONLY && notices < 0)
            notices = descriptor;
        else
            ++others;
    }
    if (others > 0)
        findings |= 2;
    struct sigaction action = {};
    if (sigaction(SIGUSR1, nullptr, &action) != 0 || action.sa_handler != SIG_DFL)
        findings |= 4;
    if (sigaction(SIGUSR2, nullptr, &action) != 0 || action.sa_handler != SIG_IGN)
        findings |= 8;
    char passed = 0;
    if (commands < 0 || notices < 0 || read(commands, &passed, 1) != 1 || write(notices, &passed, 1) != 1)
        findings |= 16;
    if (fcntl(commands, F_GETFD) != FD_CLOEXEC || fcntl(notices, F_GETFD) != FD_CLOEXEC)
        findings |= 32;
    _exit(findings);
}

// The browser's child made as a copy of the program begins as a fresh start of it would: none
// of the program's descriptors but the child's two pipe ends (which the processes the child
// starts do not inherit), none of its signal handlers, its ignored signals still ignored.
TEST(BrowserChild, ACopyOfTheProgramHoldsOnlyItsPipeEndsAndNoneOfTheProgramsHandlers)
{
    programFile = open("/proc/self/exe", O_RDONLY);
    int link[2];
    ASSERT_EQ(pipe(link), 0);
    programPipe = link[1];
    programHighDescriptor = fcntl(link[0], F_DUPFD, 3000);
    ASSERT_GE(programFile, 0);
    ASSERT_GE(programHighDescriptor, 3000);
    struct sigaction handled = {}, ignored = {}, wasUsr1 = {}, wasUsr2 = {};
    handled.sa_handler = HandleNothing;
    ignored.sa_handler = SIG_IGN;
    sigaction(SIGUSR1, &handled, &wasUsr1);
    sigaction(SIGUSR2, &ignored, &wasUsr2);

    int pid = 0, fromChild = -1, toChild = -1;
    const bool made =
        juce::WebBrowserComponent::startChildProcessAsCopy(pid, fromChild, toChild, &ReportWhatTheCopyHolds);
    sigaction(SIGUSR1, &wasUsr1, nullptr);
    sigaction(SIGUSR2, &wasUsr2, nullptr);
    ASSERT_TRUE(made);
    const char sent = 'c';
    EXPECT_EQ(write(toChild, &sent, 1), 1);
    char received = 0;
    EXPECT_EQ(read(fromChild, &received, 1), 1);
    EXPECT_EQ(received, sent) << "the copy's pipe ends are not the program's";
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    const int findings = WEXITSTATUS(status);
    EXPECT_EQ(findings & 1, 0) << "the copy holds a descriptor of the program's";
    EXPECT_EQ(findings & 2, 0) << "the copy holds a descriptor besides its pipe ends";
    EXPECT_EQ(findings & 4, 0) << "a handler of the program's is still set in the copy";
    EXPECT_EQ(findings & 8, 0) << "an ignored signal is no longer ignored in the copy";
    EXPECT_EQ(findings & 16, 0) << "the copy could not pass a byte through its pipe ends";
    EXPECT_EQ(findings & 32, 0) << "the copy's pipe ends would be inherited by what it starts";
    for (int descriptor : {programFile, programPipe, programHighDescriptor})
        EXPECT_NE(fcntl(descriptor, F_GETFD), -1) << "the program lost its own descriptor " << descriptor;
    for (int descriptor : {programFile, link[0], link[1], programHighDescriptor, fromChild, toChild})
        close(descriptor);
}

/** Run in the copy: writes out what its standard output holds, and ends. */
void FlushAndEnd()
{
    fflush(stdout);
    _exit(0);
}

// Output the program has written but not yet sent out is sent out once, not once more by the copy.
TEST(BrowserChild, ACopyOfTheProgramDoesNotSendOutTheProgramsBufferedOutputAgain)
{
    fflush(stdout);
    const int savedOutput = dup(STDOUT_FILENO);
    int link[2];
    ASSERT_EQ(pipe(link), 0);
    ASSERT_GE(savedOutput, 0);
    dup2(link[1], STDOUT_FILENO);
    close(link[1]);
    fputs("once", stdout); // no line's end: it stays buffered

    int pid = 0, fromChild = -1, toChild = -1;
    const bool made =
        juce::WebBrowserComponent::startChildProcessAsCopy(pid, fromChild, toChild, &FlushAndEnd);
    if (made)
        waitpid(pid, nullptr, 0);
    fflush(stdout);
    dup2(savedOutput, STDOUT_FILENO);
    close(savedOutput);
    ASSERT_TRUE(made);
    close(fromChild);
    close(toChild);

    std::string sent;
    char piece[64];
    for (ssize_t got; (got = read(link[0], piece, sizeof piece)) > 0;)
        sent.append(piece, static_cast<size_t>(got));
    close(link[0]);
    EXPECT_EQ(sent, "once");
}

// A child that the toolkit's ChildProcess started and that outlives the object (the toolkit stops
// waiting for its desktop-settings helper after 200 ms) is collected once it ends.
TEST(ChildProcess, AChildThatOutlivesItsObjectIsCollectedOnceItEnds)
{
    const std::vector<int> before = RunningChildren(static_cast<int>(getpid()));
    int child = 0;
    {
        juce::ChildProcess process;
        ASSERT_TRUE(process.start("sleep 0.2", 0));
        for (int pid : RunningChildren(static_cast<int>(getpid())))
            if (!Lists(before, pid))
                child = pid;
    }
    ASSERT_GT(child, 0);
    EXPECT_TRUE(Eventually([&] { return Collected(child); }))
        << "the child is left uncollected; " << Tesk::Testing::GaveUpAfter(Tesk::Testing::Patience());
}

} // namespace

} // namespace BrowserChildTestCases
