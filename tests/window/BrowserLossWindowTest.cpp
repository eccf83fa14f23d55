// The browser's child process lost at the very start of the browser, at either moment of it: the
// child dies as its first act, before it hands over its window, or the moment the browser is made,
// before the program has looked for it. Either way the program finds out, says so in its log and
// shows the page in a new browser; a child that never lives long enough is not started for ever,
// and the window tells the user; and a termination request then still ends the program.

#include "core/log/ErrorLog.h"
#include "shell/linux/BrowserChild.h"
#include "shell/toolkit/JUCEBrowsingChild.h"
#include "tests/support/Bytes.h"
#include "tests/support/Patience.h"
#include "tests/window/support/WindowHarness.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <signal.h>
#include <string>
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

    // A hang in the program's end cannot be seen from the message thread that hangs.
    std::mutex endLock;
    std::condition_variable endChanged;
    bool signalled = false, ended = false;
    std::thread watchdog(
        [&]
        {
            std::unique_lock<std::mutex> hold(endLock);
            endChanged.wait(hold, [&] { return signalled || ended; });
            if (!endChanged.wait_for(hold, Patience(), [&] { return ended; }))
            {
                std::fprintf(stderr, "waiting for the program's end after SIGTERM: %s\n",
                             GaveUpAfter(Patience()).c_str());
                std::_Exit(1);
            }
        });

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
                [&]
                {
                    {
                        const std::lock_guard<std::mutex> hold(endLock);
                        signalled = true;
                    }
                    endChanged.notify_all();
                    kill(getpid(), SIGTERM);
                });
            // Only the signal ends the application; the step never comes about.
            app->steps.Then("the program's end after SIGTERM", [] { return false; });
            return app;
        });
    {
        const std::lock_guard<std::mutex> hold(endLock);
        ended = true;
    }
    endChanged.notify_all();
    watchdog.join();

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

} // namespace

} // namespace BrowserLossWindowTestCases
