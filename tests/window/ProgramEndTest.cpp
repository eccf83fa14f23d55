// The program's end, however it comes: a termination request or an interrupt at any moment of its
// start, a close of its window while start-up still runs, a kill that leaves it no teardown at all,
// and a second instance that finds the data folder in use by another login.

#include "app/DovrelApp.h"
#include "shell/linux/BrowserChild.h"
#include "shell/linux/FolderLock.h"
#include "shell/toolkit/JUCEApp.h"
#include "shell/toolkit/JUCEMainAppWindow.h"
#include "tests/support/Patience.h"
#include "tests/window/support/PageWalk.h"
#include "tests/window/support/ProgramStart.h"
#include "tests/window/support/WindowHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <signal.h>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace ProgramEndTestCases
{

namespace
{

using namespace Tesk;
using namespace Tesk::Testing;

/** Whether the process has a handler of its own for SIGTERM: before that, no program can answer
    the request, as its code has not begun to run. */
bool CatchesTermination(int pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.compare(0, 7, "SigCgt:") == 0)
            return (std::stoull(line.substr(7), nullptr, 16) >> (SIGTERM - 1)) & 1;
    return false;
}

/** The process ids of every process below pid that still runs, its children's children too. */
std::vector<int> Descendants(int pid)
{
    std::vector<int> all;
    for (int child : RunningChildren(pid))
    {
        all.push_back(child);
        for (int below : Descendants(child))
            all.push_back(below);
    }
    return all;
}

/** Waits until done answers true, for at most the bound; whether it did. */
template <typename Done>
bool WaitUntil(std::chrono::milliseconds bound, Done done)
{
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (!done())
    {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// A quit may come at any moment of the start. How long a start takes here is measured first, by one
// whole start; then the program is started again and again, and asked to end at moments spread
// over that time, from the moment it can first answer to the page on the screen. Each time it
// ends by itself with code 0, and nothing of it stays. (The moments only choose when to ask; the
// verdict is the end itself, within a bound that merely stops a hang.)
TEST(ProgramEnd, ATerminationRequestOrInterruptAtAnyMomentOfTheStartEndsTheProgramCleanly)
{
    const std::string home = std::getenv("HOME");
    juce::Image shot;
    // Another run's turn with the program is no part of a start.
    ASSERT_TRUE(TakeProgramTurn());
    const auto started = std::chrono::steady_clock::now();
    const int first = StartProgram({VELNORA_PROGRAM}, home + "/measure.log", shot);
    ASSERT_GT(first, 0);
    ASSERT_TRUE(PageShown(shot)) << "no first page on screen; see start-page.png";
    const auto startTime = std::chrono::steady_clock::now() - started;
    kill(first, SIGTERM);
    ASSERT_EQ(EndOf(first), 0);

    constexpr int moments = 20;
    for (int moment = 0; moment < moments; ++moment)
    {
        const int signal = moment % 2 == 0 ? SIGTERM : SIGINT;
        SCOPED_TRACE("moment " + std::to_string(moment) + " of " + std::to_string(moments) + ", " +
                     (signal == SIGTERM ? "SIGTERM" : "SIGINT"));
        const int program =
            Spawn({VELNORA_PROGRAM}, home + "/moment" + std::to_string(moment) + ".log", NoLeakCheck());
        ASSERT_GT(program, 0);
        ASSERT_TRUE(
            WaitUntil(Patience(), [&] { return CatchesTermination(program) || ProcessEnded(program); }))
            << "the program to take termination requests";
        std::this_thread::sleep_for(startTime * moment / (moments - 1));

        const std::vector<int> below = Descendants(program);
        kill(program, signal);
        const int code = WaitForExit(program, 60000); // a bound WaitForExit scales itself
        if (code == -1)
        {
            kill(program, SIGKILL);
            WaitForExit(program, 10000);
            ADD_FAILURE() << "the program's end after the request: it still ran at the bound";
            continue;
        }
        EXPECT_EQ(code, 0);
        EXPECT_TRUE(WaitUntil(Patience(std::chrono::seconds(30)),
                              [&]
                              {
                                  for (int process : below)
                                      if (!ProcessEnded(process))
                                          return false;
                                  return true;
                              }))
            << "the end of the program's own processes";
    }
}

// A kill leaves the program no teardown at all; the browser's process, and what it started, end
// with it all the same instead of staying on under another parent.
TEST(ProgramEnd, KilledOutrightTheProgramLeavesNoBrowserProcessBehind)
{
    juce::Image shot;
    const int program =
        StartProgram({VELNORA_PROGRAM}, std::string(std::getenv("HOME")) + "/killed.log", shot);
    ASSERT_GT(program, 0);
    ASSERT_TRUE(PageShown(shot)) << "no first page on screen; see start-page.png";

    const std::vector<int> below = Descendants(program);
    ASSERT_FALSE(below.empty()) << "no browser process";
    kill(program, SIGKILL);
    EXPECT_EQ(WaitForExit(program, 120000), -2);

    std::vector<int> left;
    const bool allGone = WaitUntil(Patience(std::chrono::seconds(60)),
                                   [&]
                                   {
                                       left.clear();
                                       for (int process : below)
                                           if (!ProcessEnded(process))
                                               left.push_back(process);
                                       return left.empty();
                                   });
    for (int process : left)
        kill(process, SIGKILL);
    EXPECT_TRUE(allGone) << "the end of the browser's processes after the program's; still there: "
                         << ::testing::PrintToString(left);
}

/** The product's application object with start-up held at one step until the application ends:
    the steps begin once the window exists. */
class HeldStartApp : public DovrelApp
{
public:
    HeldStartApp(Outcome& outcome, const char* heldStep) : steps(outcome)
    {
        // The watcher runs on the start-up thread, which the product's own destructor ends, after
        // this object's has run: it keeps nothing of this object but what outlives it (the step,
        // the shared flag, and the application as the product's object).
        DovrelApp* application = this;
        SetStartUpWatcher(
            [application, held = std::string(heldStep), flag = reached](const char* step)
            {
                if (held != step)
                    return;
                *flag = true;
                SVArray<Event*, Event*> quit;
                quit.Append(&application->GetQuitEvent());
                WaitForEvents(quit, -1);
            });
    }

    void PreInitialise() override
    {
        DovrelApp::PreInitialise();
        steps.Start();
    }

    JUCEMainAppWindow* Window() const { return JUCEApp::GetInstance()->GetMainWindow(); }

    Steps steps;
    const std::shared_ptr<std::atomic<bool>> reached = std::make_shared<std::atomic<bool>>(false);
};

/** Closes the window while start-up is held at step; the application must end by itself. */
void CloseTheWindowWhileStartUpIsHeldAt(const char* step)
{
    Outcome outcome;
    HeldStartApp* app = nullptr; // deleted by the toolkit when the application ends
    const int code = RunApplication(
        [&]() -> ProxyAppInterface*
        {
            app = new HeldStartApp(outcome, step);
            app->steps.Then(
                "start-up at its held step, with the window showing",
                [&] { return *app->reached && app->Window() != nullptr && app->Window()->isShowing(); },
                [&] { app->Window()->closeButtonPressed(); });
            app->steps.Then("the application to begin its end", [&] { return app->IsQuitting(); });
            return app;
        });
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(outcome.finished) << outcome.failure;
    EXPECT_EQ(DovrelApp::GetApp(), nullptr);
}

// The window's close button while start-up still runs (held at a step, as a slow start would be)
// ends the application: a start that has not finished is given up, not waited for. Once on the
// start-up thread, once in the start-up task.
TEST(ProgramEnd, AWindowCloseWhileTheStartUpThreadRunsEndsTheApplication)
{
    CloseTheWindowWhileStartUpIsHeldAt("page templates");
}

TEST(ProgramEnd, AWindowCloseWhileTheStartUpTaskRunsEndsTheApplication)
{
    CloseTheWindowWhileStartUpIsHeldAt("first page");
}

/** The product's application object on a data folder that another holder already has: its steps
    begin as it starts, since it shows no window. */
class SecondInstanceApp : public DovrelApp
{
public:
    explicit SecondInstanceApp(Outcome& outcome) : steps(outcome) {}

    Tesk::ErrorInfo* Initialise() override
    {
        Tesk::ErrorInfo* error = DovrelApp::Initialise();
        steps.Start();
        return error;
    }

    Steps steps;
};

/** The alert box that is showing, or null. */
juce::AlertWindow* ShownAlert()
{
    auto* modal = juce::ModalComponentManager::getInstance();
    for (int i = 0; i < modal->getNumModalComponents(); ++i)
        if (auto* alert = dynamic_cast<juce::AlertWindow*>(modal->getModalComponent(i)))
            return alert;
    return nullptr;
}

// A second instance from another login (another runtime folder, the same home folder) finds the
// data folder held: it tells the user in their language, touches nothing of the first one's, and
// ends once the box is closed.
TEST(ProgramEnd, ASecondInstanceOnADataFolderInUseTellsTheUserAndEnds)
{
    const std::string data = AppDataFolder();
    std::filesystem::create_directories(data);
    Store(ConfigFolder(), "Application", "Native", "German");

    // The first instance, as far as the folder can tell.
    Tesk::FolderLock first;
    bool inUse = true;
    ASSERT_EQ(first.Take(Tesk::String(data.c_str()), inUse), nullptr);
    ASSERT_FALSE(inUse);
    std::vector<std::string> namesBefore;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(data))
        namesBefore.push_back(entry.path().string());

    Outcome outcome;
    SecondInstanceApp* app = nullptr;
    std::string message;
    bool windowMade = true;
    std::vector<int> childrenLeft = {-1};
    const int code = RunApplication(
        [&]() -> ProxyAppInterface*
        {
            app = new SecondInstanceApp(outcome);
            app->steps.Then(
                "the box that tells of the folder in use", [] { return ShownAlert() != nullptr; },
                [&]
                {
                    juce::AlertWindow* alert = ShownAlert();
                    message = alert->getDescription().toStdString();
                    windowMade = JUCEApp::GetInstance()->GetMainWindow() != nullptr;
                    childrenLeft = Tesk::ChildrenRunningThisProgram();
                    Screenshot("root", "folder-in-use.png");
                    alert->exitModalState(0);
                });
            app->steps.Then("the application to begin its end", [&] { return app->IsQuitting(); });
            return app;
        });

    EXPECT_EQ(code, 0);
    EXPECT_TRUE(outcome.finished) << outcome.failure;
    EXPECT_FALSE(windowMade);
    EXPECT_TRUE(childrenLeft.empty()) << "the browser's child started for the window was left behind";
    EXPECT_EQ(message, DataFolderInUseText(L"German").ToStdString());
    EXPECT_NE(message.find("Sitzung"), std::string::npos) << message;

    std::vector<std::string> namesAfter;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(data))
        namesAfter.push_back(entry.path().string());
    std::sort(namesBefore.begin(), namesBefore.end());
    std::sort(namesAfter.begin(), namesAfter.end());
    EXPECT_EQ(namesAfter, namesBefore) << "the second instance wrote into the data folder";
}

} // namespace

} // namespace ProgramEndTestCases
