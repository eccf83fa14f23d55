#pragma once

#include "shell/app/ProxyAppImpInterface.h"
#include "shell/toolkit/JUCEApp.h"
#include "shell/toolkit/JUCEBrowsingChild.h"
#include "shell/toolkit/JUCEMainAppWindow.h"
#include "shell/toolkit/JUCEProxyApp.h"
#include "tests/shell/support/RecordingApp.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Tesk::Testing
{

/** The name every window test's application runs under, and so its single-instance key and its
    data folder's name: one of its own for each test process, handed through the environment to
    the second instance that a test starts, so that the window tests of two runs (two checkouts,
    or tests run side by side) never meet each other's instance lock. */
const wchar_t* WindowTestAppName();

/** Removes the file of this test process's instance lock, which the toolkit leaves behind in the
    machine's temporary folder (one per test process, since each has a name of its own). */
void RemoveWindowTestInstanceLock();

/** How a scenario ended: every step done, or the step that did not come about in time. */
struct Outcome
{
    bool finished = false;
    std::string failure;
    int notices = 0; // second launches reported to this instance
};

/** A walk through the running application on the message thread: each step waits (polled every
    20 ms, for at most the patience of a test, so a slow or loaded machine only makes it slower)
    until its condition holds, then acts. After the last step the application quits. */
class Steps : private juce::Timer
{
public:
    explicit Steps(Outcome& outcome);
    ~Steps() override;

    void Then(std::string what, std::function<bool()> ready, std::function<void()> act = {});
    /** What a step that waited in vain adds to its failure: the state of what it waited on. */
    void DescribeOnFailure(std::function<std::string()> describe);
    /** A step whose condition is looked at only every intervalMs: for one that tells what the
        program does while it is left alone, which polling every 20 ms would disturb. */
    void ThenEvery(int intervalMs, std::string what, std::function<bool()> ready,
                   std::function<void()> act = {});
    void Start();

private:
    static constexpr int pollMs = 20;

    struct Step
    {
        std::string what;
        std::function<bool()> ready;
        std::function<void()> act;
        int intervalMs = pollMs;
    };

    void timerCallback() override;
    void End();

    Outcome& outcome;
    std::vector<Step> steps;
    size_t current = 0;
    juce::int64 deadline = 0;
    std::function<std::string()> describe;
};

/** The application object of a window test: a recording application with the real user-interface
    side, made by the test's CreateApplication. Its steps start once the main window exists. */
class TestApp : public RecordingApp
{
public:
    /** With a window size, the application sets it and its limits as the product does. */
    TestApp(Outcome& outcome, bool setWindowSize);
    ~TestApp() override;

    void PreInitialise() override;

    JUCEMainAppWindow* Window() const;
    juce::TextButton* Tab(int i) const { return Window()->GetTabButton(i); }

    Steps steps;
};

/** Starts the application with JUCE's own application main, as the program does, and returns
    its exit code once it has quit. makeApp runs inside, when the toolkit asks for the application;
    it may make a TestApp or any other application object of a test. */
int RunApplication(std::function<ProxyAppInterface*()> makeApp);

/** The toolkit application of the window tests: the shell's, recording second launches. */
class TestToolkitApp : public JUCEApp
{
public:
    void anotherInstanceStarted(const juce::String& commandLine) override;
};

//==============================================================================
// Processes and the screen

/** The folder the pages of a test are copied to: "Local Web" in this run's private folder. */
std::string PageFolder();

/** Copies the fixture pages of tests/data/shell/pages into PageFolder(). */
void CopyFixturePages();

/** Starts program with arguments and this process's environment (plus extra "NAME=value"
    entries), its output going to logFile; the process id, or -1. */
int Spawn(const std::vector<std::string>& arguments, const std::string& logFile,
          const std::vector<std::string>& extraEnvironment = {});

/** The state letter the system gives the process (R, S, T, Z...), or 0 when it is gone. */
char ProcessState(int pid);

/** The process ids of pid's children, ended ones not yet collected among them, as each of its
    threads lists those it started. */
std::vector<int> ChildProcesses(int pid);

/** The exit code once the process has ended, or -1 while it runs (and -2 when it was killed). */
int ExitCodeIfEnded(int pid);

/** Waits up to timeoutMs, scaled by VELNORA_TEST_TIME_SCALE, for the process to end; its exit
    code, or -1 when it still runs. */
int WaitForExit(int pid, int timeoutMs);

/** The id of the visible top-level window with this name and size, or an empty text. */
std::string FindWindow(const std::string& name, int width, int height);

/** The window's pixels as the X server shows them ("root" for the whole screen), saved to file as
    well; an invalid image when the window cannot be read. */
juce::Image Screenshot(const std::string& windowId, const std::string& file);

/** The addresses of the pages that finished loading in any browser of the application while this
    object lives (it is the browsers' finished-load listener then). Message thread; one at a
    time. */
class FinishedLoads
{
public:
    FinishedLoads();
    ~FinishedLoads();
    FinishedLoads(const FinishedLoads&) = delete;
    FinishedLoads& operator=(const FinishedLoads&) = delete;

    /** Whether a page whose address ends with end has loaded. */
    bool Has(const std::string& end) const;
    /** How often a page whose address ends with end has loaded. */
    int Count(const std::string& end) const;
};

/** The state of a window's browser, for a step that waited in vain for its page: its child
    process (running, stopped, ended or gone) and the window the child handed over (none yet, or
    its id, and whether the X server still has it, where, and mapped or not). */
std::string DescribeBrowser(const JUCEBrowsingChild* window);

/** Writes image to file as a PNG, in place of what the file held; whether it did. */
bool SaveImage(const juce::Image& image, const std::string& file);

} // namespace Tesk::Testing
