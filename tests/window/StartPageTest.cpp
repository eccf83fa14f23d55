#include "shell/linux/BrowserChild.h"
#include "tests/support/Bytes.h"
#include "tests/support/Patience.h"
#include "tests/window/support/ProgramStart.h"
#include "tests/window/support/WindowHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <signal.h>
#include <sstream>
#include <thread>
#include <unistd.h>

namespace StartPageTestCases
{

namespace
{

using namespace Tesk::Testing;

int Brightness(juce::Colour colour)
{
    return (colour.getRed() + colour.getGreen() + colour.getBlue()) / 3;
}

/** The states (R, S, ...) of the program's thread with this name, looked at count times 50 ms
    apart; empty when it has no such thread. */
std::string ThreadStates(int program, const std::string& name, int count)
{
    std::string states;
    for (int look = 0; look < count; ++look)
    {
        std::error_code ignored;
        const std::string tasks = "/proc/" + std::to_string(program) + "/task";
        for (const auto& task : std::filesystem::directory_iterator(tasks, ignored))
        {
            std::ifstream comm(task.path() / "comm");
            std::string threadName;
            std::getline(comm, threadName);
            if (threadName != name)
                continue;
            std::ifstream stat(task.path() / "stat");
            std::string line;
            std::getline(stat, line);
            const size_t close = line.rfind(')');
            if (close != std::string::npos && close + 2 < line.size())
                states += line[close + 2];
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return states;
}

/** The processor time, in clock ticks, that each thread of the program has used so far. */
std::map<std::string, long> ThreadTimes(int program)
{
    std::map<std::string, long> times;
    std::error_code ignored;
    for (const auto& task :
         std::filesystem::directory_iterator("/proc/" + std::to_string(program) + "/task", ignored))
    {
        std::ifstream stat(task.path() / "stat");
        std::string line;
        std::getline(stat, line);
        const size_t close = line.rfind(')');
        if (close == std::string::npos)
            continue;
        // After the name: state, then ten fields, then the user and system times.
        std::istringstream fields(line.substr(close + 2));
        std::string field;
        long user = 0, system = 0;
        for (int i = 0; i < 11; ++i)
            fields >> field;
        fields >> user >> system;
        times[task.path().filename().string()] = user + system;
    }
    return times;
}

/** The log files under folder whose text contains wanted. */
bool LogSays(const std::string& folder, const std::string& wanted)
{
    std::error_code ignored;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, ignored))
    {
        if (entry.path().extension() != ".log")
            continue;
        if (Tesk::Testing::ReadBytes(entry.path().string()).find(wanted) != std::string::npos)
            return true;
    }
    return false;
}

// The program itself, as scripts/run starts it with a fresh data folder: the native-language
// choice under the four tabs, read back from the screen; then a second launch, which must end at
// once while the first runs on.
TEST(StartPage, TheProgramShowsItsFourTabsOverTheStartPageAndStaysTheOnlyInstance)
{
    const std::string home = std::getenv("HOME");
    juce::Image shot;
    const int first = StartProgram({VELNORA_PROGRAM}, home + "/first.log", shot);
    ASSERT_GT(first, 0);
    ASSERT_TRUE(PageShown(shot)) << "no first page on screen; see start-page.png";

    // Each quarter of the tab row is a greyed button without a label: the first run keeps every
    // tab disabled, and names none before the learner's language and its translations are known.
    const int tabWidth = contentWidth / 4;
    for (int i = 0; i < 4; ++i)
    {
        const juce::Rectangle<int> band(contentLeft + i * tabWidth + 4, tabRowMiddle - 8, tabWidth - 8, 16);
        EXPECT_GT(Share(shot, band, [](juce::Colour c) { return Brightness(c) > 80 && Brightness(c) < 130; }),
                  0.6)
            << "tab " << i;
        EXPECT_LT(Share(shot, band, [](juce::Colour c) { return Brightness(c) > 160; }), 0.01) << "tab " << i;
    }

    // Below the tabs is the page: the page's colour in the margin, the content block with its
    // heading in dark letters, and the form block of the language buttons in the sheet's red (in
    // its frame, where the block shows the colour at full strength).
    const juce::Rectangle<int> margin(contentLeft + 2, contentTop + 48, 14, 800);
    EXPECT_GT(Share(shot, margin, [](juce::Colour c) { return Near(c, pageBackground); }), 0.9);
    const juce::Rectangle<int> heading(contentLeft + 30, contentTop + 80, 400, 60);
    EXPECT_GT(Share(shot, heading, [](juce::Colour c) { return Brightness(c) < 100; }), 0.02);
    const juce::Rectangle<int> form(contentLeft + 21, contentTop + 500, 4, 60);
    EXPECT_GT(Share(shot, form, [](juce::Colour c) { return c.getRed() > 150 && c.getGreen() < 60; }), 0.5);

    // With the page shown and nothing to do, the browser's notice thread sleeps.
    const std::string states = ThreadStates(first, "Webview", 20);
    ASSERT_FALSE(states.empty()) << "no notice thread";
    EXPECT_GE(std::count(states.begin(), states.end(), 'S'), 15) << "states seen: " << states;

    // A second launch ends by itself, and the first runs on.
    const int second = Spawn({VELNORA_PROGRAM}, home + "/second.log", NoLeakCheck());
    ASSERT_GT(second, 0);
    EXPECT_EQ(WaitForExit(second, 60000), 0);
    EXPECT_EQ(ExitCodeIfEnded(first), -1);

    // An interrupt from the terminal reaches the browser's process too: the program still ends
    // cleanly, and the browser's process with it (the system ends a child its program left, and
    // collects it, a moment after the program).
    const std::vector<int> children = Tesk::RunningChildren(first);
    EXPECT_FALSE(children.empty());
    for (int child : children)
        kill(child, SIGINT);
    kill(first, SIGINT);
    EXPECT_EQ(EndOf(first), 0);
    for (int child : children)
        EXPECT_TRUE(ProcessEndsSoon(child))
            << "the browser's process " << child << " outlived the program: " << GaveUpAfter(Patience());
}

// When the browser's process ends before the program (it crashed, or was killed), the program
// still ends when asked to.
TEST(StartPage, TheProgramEndsAfterItsBrowserProcessHasGone)
{
    juce::Image shot;
    const int program = StartProgram({VELNORA_PROGRAM}, std::string(std::getenv("HOME")) + "/gone.log", shot);
    ASSERT_GT(program, 0);
    ASSERT_TRUE(PageShown(shot)) << "no first page on screen; see start-page.png";

    const std::vector<int> children = Tesk::RunningChildren(program);
    ASSERT_FALSE(children.empty());
    // The killed ones, not the program's children: a new browser's child may already run.
    for (int child : children)
        kill(child, SIGKILL);
    for (int child : children)
        EXPECT_TRUE(ProcessEndsSoon(child)) << "waiting for the killed browser's end: "
                                            << Tesk::Testing::GaveUpAfter(Tesk::Testing::Patience());

    kill(program, SIGTERM);
    EXPECT_EQ(EndOf(program), 0);
}

// When the browser's process ends while the program runs, the program stops reading from it (a
// notice thread left reading its ended pipe takes a whole core), logs it, and a new browser
// shows the page again; the program still ends in order afterwards.
TEST(StartPage, ANewBrowserShowsThePageAgainWhenTheBrowserProcessEnds)
{
    const std::string home = std::getenv("HOME");
    juce::Image shot;
    const int program = StartProgram({VELNORA_PROGRAM}, home + "/respawn.log", shot);
    ASSERT_GT(program, 0);
    ASSERT_TRUE(PageShown(shot)) << "no first page on screen; see start-page.png";

    const std::vector<int> old = Tesk::RunningChildren(program);
    ASSERT_FALSE(old.empty());
    const std::map<std::string, long> before = ThreadTimes(program);
    for (int child : old)
        kill(child, SIGKILL);
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const std::map<std::string, long> after = ThreadTimes(program);

    // A thread left spinning would have used most of the two seconds; making the new browser
    // takes the program a small part of that.
    const long ticksPerSecond = sysconf(_SC_CLK_TCK);
    long used = 0;
    std::string perThread;
    for (const auto& [thread, ticks] : after)
    {
        const auto start = before.find(thread);
        const long delta = ticks - (start != before.end() ? start->second : 0);
        used += delta;
        if (delta > 0)
            perThread += " " + thread + ":" + std::to_string(delta);
    }
    EXPECT_LT(used, ticksPerSecond / 2) << "ticks used in two seconds, by thread:" << perThread;

    // A new browser process shows the first page again. The old page's pixels may stay on the
    // screen until the new browser is embedded, so the page counts once the new browser's notice
    // thread runs: the browser is made by then, and asked for the page.
    bool shown = false;
    std::vector<int> now;
    const auto deadline = std::chrono::steady_clock::now() + Tesk::Testing::Patience(std::chrono::minutes(2));
    while (!shown && std::chrono::steady_clock::now() < deadline && ExitCodeIfEnded(program) == -1)
    {
        now = Tesk::RunningChildren(program);
        const bool renewed = !now.empty() && std::find(old.begin(), old.end(), now.front()) == old.end();
        const std::string window = FindWindow("Velnora", 700, 950);
        if (renewed && !window.empty() && !ThreadStates(program, "Webview", 1).empty())
            shown = PageShown(Screenshot(window, "shown-again.png"));
        if (!shown)
            std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
    EXPECT_TRUE(shown) << "the first page did not come back; see shown-again.png";
    EXPECT_TRUE(LogSays(home, "The embedded browser's process has ended"));

    // The new browser's notice thread sleeps too.
    const std::string states = ThreadStates(program, "Webview", 20);
    EXPECT_GE(std::count(states.begin(), states.end(), 'S'), 15) << "states seen: " << states;

    kill(program, SIGTERM);
    EXPECT_EQ(EndOf(program), 0);
    for (int child : now)
        EXPECT_NE(kill(child, 0), 0) << "the browser's process " << child << " outlived the program";
}

/** The states of pid's children, ended ones not yet collected ('Z') among them, by process id. */
std::map<int, char> ChildStates(int pid)
{
    std::map<int, char> states;
    for (const int child : ChildProcesses(pid))
        if (const char state = ProcessState(child); state != 0)
            states[child] = state;
    return states;
}

// The toolkit runs the desktop's settings helper (gsettings) as a child of the program while the
// first browser is made, and waits 200 ms for it; a slower one is left behind and ends unseen.
// It is never taken for the browser's child: the program keeps its one browser, logs no loss,
// and collects the helper once it ends instead of keeping it as a zombie for its whole life. The
// slow helper is a wrapper bound over /usr/bin/gsettings in a mount namespace of the program's
// own, so the machine's stays as it is.
TEST(StartPage, ASlowSettingsHelperIsNeitherTakenForTheBrowsersChildNorLeftUncollected)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "a private mount namespace needs root";
    const std::string home = std::getenv("HOME");
    const std::string real = home + "/gsettings-real", wrapper = home + "/gsettings-slow",
                      runs = home + "/gsettings-runs";
    std::filesystem::copy_file("/usr/bin/gsettings", real, std::filesystem::copy_options::overwrite_existing);
    std::filesystem::remove(runs);
    {
        std::ofstream script(wrapper, std::ios::trunc);
        script << "#!/bin/sh\necho $$ >> '" << runs << "'\nsleep 0.25\nexec '" << real << "' \"$@\"\n";
    }
    std::filesystem::permissions(wrapper, std::filesystem::perms::owner_all);

    juce::Image shot;
    const int program =
        StartProgram({"unshare", "--mount", "--propagation", "private", "sh", "-c",
                      "mount --bind \"$0\" /usr/bin/gsettings && exec \"$@\"", wrapper, VELNORA_PROGRAM},
                     home + "/slow-settings.log", shot);
    ASSERT_GT(program, 0);
    ASSERT_TRUE(PageShown(shot)) << "no first page on screen; see start-page.png";
    ASSERT_FALSE(ReadBytes(runs).empty()) << "the toolkit ran no settings helper: nothing was slow";

    // Once the helpers have ended, the program's only child is its browser's, running.
    std::map<int, char> children;
    const auto deadline = std::chrono::steady_clock::now() + Patience();
    while (std::chrono::steady_clock::now() < deadline)
    {
        children = ChildStates(program);
        if (children.size() == 1)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    std::string seen;
    for (const auto& [child, state] : children)
        seen += " " + std::to_string(child) + ":" + state;
    ASSERT_EQ(children.size(), 1u) << "the program's children (state by id):" << seen << "; "
                                   << GaveUpAfter(Patience());
    EXPECT_NE(children.begin()->second, 'Z') << seen;
    EXPECT_EQ(Tesk::RunningChildren(program), std::vector<int>{children.begin()->first});
    EXPECT_FALSE(LogSays(home, "The embedded browser's process has ended"));

    kill(program, SIGTERM);
    EXPECT_EQ(EndOf(program), 0);
}

} // namespace

} // namespace StartPageTestCases
