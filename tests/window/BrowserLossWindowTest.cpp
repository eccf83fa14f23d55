// The browser's child process lost at the very start of the browser, at either moment of it: the
// child dies as its first act, before it hands over its window, or the moment the browser is made,
// before the program has looked for it. Either way the program finds out, says so in its log and
// shows the page in a new browser; a child that never lives long enough is not started for ever,
// and the window tells the user; and a termination request then still ends the program. Lost
// later, again and again, each browser is replaced without the window waiting and without a
// descriptor left behind; a termination request at any moment of a replacement ends the program;
// and a browser's notice thread ends by itself once its child has gone.

#include "core/log/ErrorLog.h"
#include "shell/linux/BrowserChild.h"
#include "shell/toolkit/JUCEBrowsingChild.h"
#include "tests/support/Bytes.h"
#include "tests/support/Patience.h"
#include "tests/window/support/WindowHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <signal.h>
#include <string>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace BrowserLossWindowTestCases
{

namespace
{

using namespace Tesk;
using namespace Tesk::Testing;

/** The browser's fault for the children to come, the log in a folder of its own, and the pages;
    all put back when the case ends. */
struct LossSetUp
{
    LossSetUp(const std::string& moment, int children)
    {
        const std::string home = std::getenv("HOME");
        faultFile = home + "/browser-fault";
        std::ofstream(faultFile, std::ios::trunc) << moment << ' ' << children << '\n';
        setenv("VELNORA_BROWSER_FAULT", faultFile.c_str(), 1);
        logFolder = home + "/loss-log";
        std::filesystem::remove_all(logFolder);
        std::filesystem::create_directories(logFolder);
        SetLogFolder(String(logFolder.c_str()));
        CopyFixturePages();
    }
    ~LossSetUp()
    {
        SetLogFolder(String());
        unsetenv("VELNORA_BROWSER_FAULT");
    }

    /** Sets the fault for the children started from now on. */
    void Fault(const std::string& moment, int children) const
    {
        std::ofstream(faultFile, std::ios::trunc) << moment << ' ' << children << '\n';
    }

    /** What is left of the fault: its moment and the children still to meet it. */
    std::string FaultLeft() const { return ReadBytes(faultFile); }

    /** Every log of the case: the one set here, and the application's own in its data folder
        once its start-up has set that. */
    std::string Log() const
    {
        std::string all;
        std::error_code ignored;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(std::getenv("HOME"), ignored))
            if (entry.path().extension() == ".log")
                all += ReadBytes(entry.path().string());
        return all;
    }

    std::string faultFile;
    std::string logFolder;
    FinishedLoads loads;
};

/** The case's first step: once the window shows, the application asks for a page. */
void ThenAskForThePage(TestApp& app)
{
    app.steps.Then(
        "the window to show", [&app] { return app.Window() != nullptr && app.Window()->isShowing(); },
        [&app] { app.Window()->GetBrowserWindow()->DisplayLocalPage(PageFolder(), "done.htm"); });
}

class BrowserLossWindowTest : public testing::TestWithParam<const char*>
{
};

/** A hang in the program's end cannot be seen from the message thread that hangs: once told that
    the end was asked for, this ends the test process with a message when the end has not come
    within the patience of a test. */
class EndWatch
{
public:
    EndWatch()
        : watchdog(
              [this]
              {
                  std::unique_lock<std::mutex> hold(lock);
                  changed.wait(hold, [this] { return signalled || ended; });
                  if (!changed.wait_for(hold, Patience(), [this] { return ended; }))
                  {
                      std::fprintf(stderr, "waiting for the program's end after SIGTERM: %s\n",
                                   GaveUpAfter(Patience()).c_str());
                      std::_Exit(1);
                  }
              })
    {
    }
    ~EndWatch()
    {
        Set(ended);
        watchdog.join();
    }

    /** Asks for the program's end, as a user's desktop does, and starts the watch. */
    void Terminate()
    {
        Set(signalled);
        kill(getpid(), SIGTERM);
    }

private:
    void Set(bool& flag)
    {
        {
            const std::lock_guard<std::mutex> hold(lock);
            flag = true;
        }
        changed.notify_all();
    }

    std::mutex lock;
    std::condition_variable changed;
    bool signalled = false, ended = false;
    std::thread watchdog;
};

/** The child process of the main window's browser; 0 for none. */
int BrowserChildOf(TestApp& app)
{
    const JUCERedirectingBrowser* browser = app.Window()->GetBrowserWindow()->GetBrowser();
    return browser != nullptr ? browser->getChildProcessId() : 0;
}

/** Kills the main window's browser's child; its id, or 0 when there is none (a kill of 0 would
    reach this whole process group: the test process, its display and whatever started them). */
int KillBrowserChild(TestApp& app)
{
    const int child = BrowserChildOf(app);
    if (child > 0)
        kill(child, SIGKILL);
    return child;
}

/** How many descriptors the process has open of each kind (a pipe, a socket, an anonymous inode
    of some kind, a file's path): one browser's pipes and process descriptor are like another's,
    under other inode numbers, and may get other numbers. The listing's own is left out. */
std::map<std::string, int> OpenDescriptors()
{
    std::map<std::string, int> open;
    const std::string listing = "/proc/" + std::to_string(getpid()) + "/fd";
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
    {
        std::error_code gone;
        std::string target = std::filesystem::read_symlink(entry.path(), gone).string();
        if (gone || target == listing)
            continue;
        const size_t inode = target.find(":[");
        if (inode != std::string::npos && target.compare(0, 10, "anon_inode") != 0)
            target.erase(inode);
        ++open[target];
    }
    return open;
}

std::string Listed(const std::map<std::string, int>& open)
{
    std::string text;
    for (const auto& [what, count] : open)
        text += " " + what + ": " + std::to_string(count) + ";";
    return text;
}

/** Looks, from a thread of its own, every millisecond, at the system call a thread is in, and
    keeps the longest sleep for a set time (nanosleep, clock_nanosleep) that it found the thread
    had asked for: how long it asked to answer nothing, whatever the machine's speed. (The
    toolkit's wait for a thread to end sleeps 2 ms at a time; its old wait for an ended browser
    child slept 100 ms at a time, fifteen times.) */
class SleepWatch
{
public:
    void Start(long threadId)
    {
        watcher = std::thread(
            [this, threadId]
            {
                const std::string call = "/proc/self/task/" + std::to_string(threadId) + "/syscall";
                while (!stop.load())
                {
                    const unsigned long request = SleepRequest(call);
                    // The request lies on that thread's stack; read past the sanitizers, which
                    // watch this thread's own reads. It counts only when the thread is still in
                    // that same call after the read, and the request is a time at all.
                    timespec asked = {};
                    iovec local = {&asked, sizeof asked};
                    iovec remote = {reinterpret_cast<void*>(request), sizeof asked};
                    if (request != 0 &&
                        process_vm_readv(getpid(), &local, 1, &remote, 1, 0) ==
                            static_cast<ssize_t>(sizeof asked) &&
                        SleepRequest(call) == request && asked.tv_sec >= 0 && asked.tv_sec < 100000 &&
                        asked.tv_nsec >= 0 && asked.tv_nsec < 1000000000)
                    {
                        const long ms = asked.tv_sec * 1000 + asked.tv_nsec / 1000000;
                        longestMs.store(std::max(longestMs.load(), ms));
                        sleeps.fetch_add(1);
                    }
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                }
            });
    }
    void Stop()
    {
        stop.store(true);
        if (watcher.joinable())
            watcher.join();
    }
    ~SleepWatch() { Stop(); }

    std::atomic<long> longestMs{0};
    std::atomic<int> sleeps{0};

private:
    /** Where the thread's request lies while it sleeps for a set time (its call's argument), 0
        when it is in another call. */
    static unsigned long SleepRequest(const std::string& call)
    {
        std::ifstream in(call);
        long number = -1;
        unsigned long arguments[3] = {};
        in >> number >> std::hex >> arguments[0] >> arguments[1] >> arguments[2];
        return number == SYS_nanosleep ? arguments[0] : number == SYS_clock_nanosleep ? arguments[2] : 0;
    }

    std::atomic<bool> stop{false};
    std::thread watcher;
};

// One child lost as it starts: the page the application asked for is shown all the same, by a
// browser whose child lives, and the log tells of the loss.
TEST_P(BrowserLossWindowTest, AChildLostAsItStartsIsReplacedAndThePageShown)
{
    const std::string moment = GetParam();
    LossSetUp setUp(moment, 1);
    Outcome outcome;
    TestApp* app = nullptr;
    std::vector<int> childrenAtTheEnd;

    const int code = RunApplication(
        [&]
        {
            app = new TestApp(outcome, true);
            ThenAskForThePage(*app);
            app->steps.Then(
                "the page, loaded by a new browser", [&] { return setUp.loads.Has("/done.htm"); },
                [&] { childrenAtTheEnd = ChildrenRunningThisProgram(); });
            return app;
        });

    EXPECT_EQ(code, 0);
    EXPECT_TRUE(outcome.finished) << outcome.failure;
    EXPECT_EQ(setUp.FaultLeft(), moment + " 0\n") << "the fault did not meet a child";
    EXPECT_EQ(childrenAtTheEnd.size(), 1u) << "the browser that showed the page has no live child";
    EXPECT_NE(
        setUp.Log().find("The embedded browser's process has ended; a new browser shows the page again."),
        std::string::npos)
        << setUp.Log();
}

// Every child lost as it starts: after the last try the window says so in place of the page, and a
// termination request ends the program, with no browser's child left to wait for.
TEST_P(BrowserLossWindowTest, WhenEveryChildIsLostTheUserIsToldAndATerminationRequestEndsTheProgram)
{
    const std::string moment = GetParam();
    LossSetUp setUp(moment, 100);
    Outcome outcome;
    TestApp* app = nullptr;
    std::string notice;

    EndWatch end;
    const int code = RunApplication(
        [&]
        {
            app = new TestApp(outcome, true);
            ThenAskForThePage(*app);
            app->steps.Then(
                "the window to tell of the browser that cannot start",
                [&] { return app->Window()->GetBrowserWindow()->GetLostNotice().isNotEmpty(); },
                [&] { notice = app->Window()->GetBrowserWindow()->GetLostNotice().toStdString(); });
            app->steps.Then(
                "the notice on the screen, on the window's white",
                [&]
                {
                    const auto area = app->Window()->GetBrowserWindow()->getScreenBounds().reduced(8);
                    const juce::Image screen =
                        Screenshot("root", std::string("browser-lost-") + GetParam() + ".png");
                    return screen.isValid() &&
                           screen.getPixelAt(area.getX(), area.getY()) == juce::Colours::white &&
                           screen.getPixelAt(area.getRight() - 1, area.getBottom() - 1) ==
                               juce::Colours::white;
                },
                [&] { end.Terminate(); });
            // Only the signal ends the application; the step never comes about.
            app->steps.Then("the program's end after SIGTERM", [] { return false; });
            return app;
        });

    EXPECT_EQ(code, 0);
    EXPECT_TRUE(outcome.failure.empty()) << outcome.failure;
    EXPECT_FALSE(setUp.loads.Has("/done.htm"));
    EXPECT_NE(notice.find("The pages cannot be shown"), std::string::npos) << notice;
    EXPECT_EQ(setUp.FaultLeft(), moment + " " + std::to_string(100 - browserLossLimit) + "\n")
        << "browsers started for ever, or too few";
    EXPECT_NE(setUp.Log().find("no new browser is made"), std::string::npos) << setUp.Log();
    EXPECT_TRUE(RunningChildren(static_cast<int>(getpid())).empty()) << "a browser's child outlived the end";
}

INSTANTIATE_TEST_SUITE_P(Moments, BrowserLossWindowTest, testing::Values("start", "shown"),
                         [](const testing::TestParamInfo<const char*>& param)
                         { return std::string(param.param); });

// The browser's child killed ten times in a row, each time once the page shows again: each loss
// gets a new browser that shows the page, the message thread never sleeps meanwhile (it would
// answer nothing then), and at the end the program holds the descriptors it held before the
// first loss, and no child but the last browser's.
TEST(BrowserReplacement, TenInARowLeaveTheDescriptorsAsTheyWereAndNeverPutTheWindowToSleep)
{
    constexpr int replacements = 10;
    LossSetUp setUp("none", 0);
    Outcome outcome;
    TestApp* app = nullptr;
    std::map<std::string, int> before, after;
    std::vector<int> childrenAtTheEnd;
    SleepWatch sleeps;
    int lastChild = 0;

    const int code = RunApplication(
        [&]
        {
            app = new TestApp(outcome, true);
            ThenAskForThePage(*app);
            app->steps.Then(
                "the first page", [&] { return setUp.loads.Count("/done.htm") >= 1; },
                [&]
                {
                    before = OpenDescriptors();
                    sleeps.Start(static_cast<long>(syscall(SYS_gettid)));
                });
            for (int round = 1; round <= replacements; ++round)
            {
                app->steps.Then("the browser's child to kill, round " + std::to_string(round), {},
                                [&] { lastChild = KillBrowserChild(*app); });
                app->steps.Then("the page from a new browser, round " + std::to_string(round),
                                [&, round]
                                {
                                    const int child = BrowserChildOf(*app);
                                    return child != 0 && child != lastChild &&
                                           setUp.loads.Count("/done.htm") >= round + 1;
                                });
            }
            app->steps.Then("the last look", {},
                            [&]
                            {
                                sleeps.Stop();
                                after = OpenDescriptors();
                                childrenAtTheEnd = RunningChildren(static_cast<int>(getpid()));
                            });
            return app;
        });

    EXPECT_EQ(code, 0);
    EXPECT_TRUE(outcome.finished) << outcome.failure;
    EXPECT_EQ(Listed(after), Listed(before));
    EXPECT_LT(sleeps.longestMs.load(), 10)
        << "the longest sleep the message thread asked for, in ms, of " << sleeps.sleeps.load() << " seen";
    EXPECT_EQ(childrenAtTheEnd.size(), 1u);
    EXPECT_EQ(setUp.Log().find("no new browser is made"), std::string::npos) << setUp.Log();
}

// A termination request at each moment of a replacement ends the program: with the kill of the
// browser's child, before the program has seen it; once the loss is logged; while the new child
// starts (it stops itself as its first act, and never hands over its window); and once the new
// browser shows the page again. Nothing of the browser stays behind.
class BrowserReplacementTermination : public testing::TestWithParam<const char*>
{
};

TEST_P(BrowserReplacementTermination, EndsTheProgram)
{
    const std::string moment = GetParam();
    LossSetUp setUp("none", 0);
    Outcome outcome;
    TestApp* app = nullptr;
    int lastChild = 0;
    EndWatch end;

    const int code = RunApplication(
        [&]
        {
            app = new TestApp(outcome, true);
            ThenAskForThePage(*app);
            app->steps.Then(
                "the first page", [&] { return setUp.loads.Has("/done.htm"); },
                [&]
                {
                    if (moment == "starting")
                        setUp.Fault("stall", 1);
                    lastChild = KillBrowserChild(*app);
                    if (moment == "killed")
                        end.Terminate();
                });
            if (moment == "logged")
                app->steps.Then(
                    "the loss in the log",
                    [&] { return setUp.Log().find("has ended; a new browser") != std::string::npos; },
                    [&] { end.Terminate(); });
            if (moment == "starting")
                app->steps.Then(
                    "the new child, stopped at its start",
                    [&]
                    {
                        for (int child : ChildrenRunningThisProgram())
                            if (child != lastChild && ProcessState(child) == 'T')
                                return true;
                        return false;
                    },
                    [&] { end.Terminate(); });
            if (moment == "shown")
                app->steps.Then(
                    "the page from the new browser", [&] { return setUp.loads.Count("/done.htm") >= 2; },
                    [&] { end.Terminate(); });
            app->steps.Then("the program's end after SIGTERM", [] { return false; });
            return app;
        });

    EXPECT_EQ(code, 0);
    EXPECT_TRUE(outcome.failure.empty()) << outcome.failure;
    EXPECT_TRUE(RunningChildren(static_cast<int>(getpid())).empty()) << "a browser's child outlived the end";
}

INSTANTIATE_TEST_SUITE_P(Moments, BrowserReplacementTermination,
                         testing::Values("killed", "logged", "starting", "shown"),
                         [](const testing::TestParamInfo<const char*>& param)
                         { return std::string(param.param); });

// A browser whose child dies after it has handed over its window, and that nothing replaces: its
// notice thread ends by itself at the end of the notice pipe while the browser is still there,
// instead of reading the ended pipe for ever (which would also keep the browser from ever being
// destroyed).
TEST(BrowserNoticeThread, EndsAtTheEndOfItsPipeOnceTheChildHasGoneWhileTheBrowserIsThere)
{
    LossSetUp setUp("none", 0);
    Outcome outcome;
    TestApp* app = nullptr;
    std::unique_ptr<JUCERedirectingBrowser> browser;
    std::vector<int> childrenBefore;
    std::vector<std::string> threadsBefore;
    std::string noticeThread;
    int child = 0;
    const auto noticeThreads = []
    {
        std::vector<std::string> threads;
        for (const auto& task : std::filesystem::directory_iterator("/proc/self/task"))
        {
            std::string name;
            std::getline(std::ifstream(task.path() / "comm"), name);
            if (name == "Webview")
                threads.push_back(task.path().filename().string());
        }
        return threads;
    };

    const int code = RunApplication(
        [&]
        {
            app = new TestApp(outcome, true);
            ThenAskForThePage(*app);
            app->steps.Then(
                "the page", [&] { return setUp.loads.Has("/done.htm"); },
                [&]
                {
                    childrenBefore = ChildrenRunningThisProgram();
                    threadsBefore = noticeThreads();
                    browser = std::make_unique<JUCERedirectingBrowser>(nullptr);
                });
            app->steps.Then(
                "the second browser's child and its window embedded",
                [&]
                {
                    for (int running : ChildrenRunningThisProgram())
                        if (std::find(childrenBefore.begin(), childrenBefore.end(), running) ==
                            childrenBefore.end())
                            child = running;
                    return child != 0 && browser->getNumChildComponents() > 0;
                },
                [&]
                {
                    for (const std::string& thread : noticeThreads())
                        if (std::find(threadsBefore.begin(), threadsBefore.end(), thread) ==
                            threadsBefore.end())
                            noticeThread = thread;
                    kill(child, SIGKILL);
                });
            app->steps.Then(
                "the end of the second browser's notice thread",
                [&] {
                    return !noticeThread.empty() &&
                           !std::filesystem::exists("/proc/self/task/" + noticeThread);
                },
                [&] { browser.reset(); });
            return app;
        });

    EXPECT_EQ(code, 0);
    EXPECT_TRUE(outcome.finished) << outcome.failure << " (the notice thread: " << noticeThread << ")";
    EXPECT_FALSE(noticeThread.empty()) << "no notice thread of its own was seen";
}

} // namespace

} // namespace BrowserLossWindowTestCases
