// The window left alone stops waking the program, and still paints what changes afterwards: a
// finished first run's start page (its tabs all disabled) is left until the message thread has
// stopped waking at the display's rate, which it does only once the window's painting timer has
// stopped; then "Start" leads to the home page, whose tabs the window must paint as enabled. The
// window's pixels before and after are compared where the tabs and the browser are.

#include "shell/toolkit/JUCEApp.h"
#include "shell/toolkit/JUCEMainAppWindow.h"
#include "tests/window/support/FreshWalk.h"
#include "tests/window/support/PageWalk.h"
#include "tests/window/support/WindowHarness.h"
#include "tests/window/support/XScreen.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace IdleWindowTestCases
{

namespace
{

using namespace Tesk;
using namespace Tesk::Testing;

// How often the message thread may wake in a second for the window to count as left alone: half
// the least that the window's painting timer wakes it while it runs, once a tick at the display's
// rate (60 Hz on the window tests' display, 100 where a display tells none). Left alone, the
// program under the sanitizers woke it under ten times a second, the walk's own look included.
constexpr long long quietWakeUps = 30;
constexpr int quietWindowMs = 1000;

// Every time the calling thread has been switched off its processor: once each time it went to
// sleep or was made to wait, so about once for every wake-up.
long long SwitchesOfThisThread()
{
    std::ifstream status("/proc/thread-self/status");
    long long total = 0;
    std::string key;
    long long value = 0;
    while (status >> key)
    {
        if (key == "voluntary_ctxt_switches:" || key == "nonvoluntary_ctxt_switches:")
        {
            status >> value;
            total += value;
        }
    }
    return total;
}

bool SameInArea(const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
{
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (a.getPixelAt(x, y) != b.getPixelAt(x, y))
                return false;
    return true;
}

struct Areas
{
    std::vector<juce::Rectangle<int>> tabs; // in the window
    juce::Rectangle<int> browser;
};

Areas AreasOf(JUCEMainAppWindow& window)
{
    Areas areas;
    for (int i = 0; i < window.GetTabButtonCount(); ++i)
    {
        juce::Component* tab = window.GetTabButton(i);
        areas.tabs.push_back(window.getLocalArea(tab, tab->getLocalBounds()));
    }
    juce::Component* browser = window.GetBrowserWindow();
    areas.browser = window.getLocalArea(browser, browser->getLocalBounds());
    return areas;
}

struct Seen
{
    long long switchesWhenQuiet = -1; // in the last second looked at
    std::vector<bool> tabRepainted;
    bool browserRepainted = false;
};

TEST(IdleWindow, AWindowLeftAloneStopsWakingTheProgramAndStillPaintsThePageChangeThatFollows)
{
    FinishedWalk walk("velnora-idle-window");
    ASSERT_EQ(walk.SetUp(), "");
    // Beside the run, where they stay for a look afterwards.
    const std::string shots = juce::File::getCurrentWorkingDirectory().getFullPathName().toStdString();

    Outcome outcome;
    PageWalkApp* app = nullptr; // deleted by the toolkit when the application ends
    Seen seen;
    std::vector<Load> pages;
    std::shared_ptr<Closing> closing;
    std::string windowId;
    juce::Image before;
    Areas areas;
    long long lastSwitches = -1;

    const int code = RunApplication(
        [&]() -> ProxyAppInterface*
        {
            app = new PageWalkApp(outcome);
            app->steps.Then("start-up and the window",
                            [&] { return app->IsStarted() && app->IsWindowShowing(); });
            app->steps.Then("the start page, its tabs disabled",
                            [&]
                            {
                                windowId = FindWindow(app->GetAppName().ToStdString(), 700, 950);
                                return !windowId.empty() && app->Showing("startlearning.htm") &&
                                       app->EnabledTabs() == "0000";
                            });
            // Looked at once a second, so that the walk itself hardly wakes the thread.
            app->steps.ThenEvery(
                quietWindowMs, "the window to stop waking the program",
                [&]
                {
                    const long long switches = SwitchesOfThisThread();
                    const bool quiet = lastSwitches >= 0 && switches - lastSwitches < quietWakeUps;
                    seen.switchesWhenQuiet = switches - lastSwitches;
                    lastSwitches = switches;
                    return quiet;
                },
                [&]
                {
                    areas = AreasOf(*JUCEApp::GetInstance()->GetMainWindow());
                    before = XScreen::Read(windowId);
                    SaveImage(before, shots + "/idle-window-before.png");
                    app->Send({{"Decision", "Start"}});
                });
            app->steps.Then("the home page, three tabs enabled",
                            [&] { return app->Showing("home.htm") && app->EnabledTabs() == "0111"; });
            // The first tab stays disabled; the other three, and the page, must be painted anew.
            app->steps.ThenEvery(
                100, "the window to paint the enabled tabs and the home page",
                [&]
                {
                    const juce::Image now = XScreen::Read(windowId);
                    if (!now.isValid() || !before.isValid() || now.getBounds() != before.getBounds())
                        return false;
                    seen.tabRepainted.clear();
                    for (const auto& tab : areas.tabs)
                        seen.tabRepainted.push_back(!SameInArea(before, now, tab));
                    seen.browserRepainted = !SameInArea(before, now, areas.browser);
                    const bool painted = seen.tabRepainted == std::vector<bool>{false, true, true, true} &&
                                         seen.browserRepainted;
                    if (painted)
                        SaveImage(now, shots + "/idle-window-after.png");
                    return painted;
                });
            closing = ThenCloseTheWindow(*app);
            app->ended = [&] { pages = app->Pages(); };
            return app;
        });

    EXPECT_EQ(code, 0);
    const std::string log = ErrorLog(walk.data);
    SCOPED_TRACE("the error log:\n" + log);
    std::string repainted;
    for (bool tab : seen.tabRepainted)
        repainted += tab ? '1' : '0';
    ASSERT_TRUE(closing && closing->pressed)
        << WalkFailure(outcome, pages)
        << "\nwake-ups of the message thread in the last second looked at: " << seen.switchesWhenQuiet
        << "\ntabs repainted when last looked at: " << repainted << ", the browser "
        << (seen.browserRepainted ? "repainted" : "as before");
    EXPECT_FALSE(closing->stillOpen);
}

} // namespace

} // namespace IdleWindowTestCases
