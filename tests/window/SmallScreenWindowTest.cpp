// The main window on the screens of common laptops: the whole window, title bar and tabs, inside
// the screen, and every button of the first page within the user's reach, scrolled into view
// where the browser is too low to show them all.

#include "shell/toolkit/JUCEBrowsingChild.h"
#include "tests/window/support/ScreenOfSize.h"
#include "tests/window/support/WindowHarness.h"
#include "tests/window/support/XScreen.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace SmallScreenWindowTestCases
{

namespace
{

using namespace Tesk;
using namespace Tesk::Testing;

// What each of the first page's six buttons sends, as the browser's address writes it.
const std::set<std::string> allDecisions = {"Nederlands", "English",  "Fran%C3%A7ais",
                                            "Deutsch",    "Italiano", "Espa%C3%B1ol"};

/** The rows of a column of the browser's pixels that are pure white, the buttons' face (the
    page's own background is a grey just off white): the middle row of each run, in the browser's
    own coordinates. A run cut by the browser's edge counts as well: a click there reaches it. */
std::vector<int> ButtonRows(const juce::Image& screen, juce::Rectangle<int> browser, int column)
{
    std::vector<int> rows;
    int start = -1;
    for (int y = 0; y <= browser.getHeight(); ++y)
    {
        const bool white = y < browser.getHeight() && [&]
        {
            const juce::Colour c = screen.getPixelAt(browser.getX() + column, browser.getY() + y);
            return c.getRed() >= 252 && c.getGreen() >= 252 && c.getBlue() >= 252;
        }();
        if (white && start < 0)
            start = y;
        if (!white && start >= 0)
        {
            // A button is a line of text high; a longer run is the browser's own white before
            // the page is painted.
            if (y - start >= 12 && y - start <= 80)
                rows.push_back((start + y) / 2);
            start = -1;
        }
    }
    return rows;
}

/** A walk over the first page: each button in view is clicked, then the page is turned down
    with the mouse wheel, until every button has answered or the page's end is reached. Driven
    from the steps' timer, one move per tick, each waiting for what it needs. */
struct ButtonWalk
{
    enum class Phase
    {
        Settle,
        Click,
        Answer,
        Scroll
    };

    /** Whether the walk is over (every decision seen, or nothing more to see). */
    bool Tick(TestApp& app)
    {
        const auto browser = app.Window()->GetBrowserWindow()->GetBrowser()->getScreenBounds();
        const int column = browser.getWidth() / 2 - 60;
        if (phase == Phase::Settle)
        {
            const juce::Image screen = XScreen::Read("root");
            if (!screen.isValid())
                return false;
            std::vector<int> rows = ButtonRows(screen, browser, column);
            // The view counts once two looks in a row agree: the page has been painted there.
            const bool steady = !rows.empty() && rows == lastRows;
            lastRows = rows;
            if (!steady)
                return false;
            if (scrolls == 0 && clicks == 0)
                Screenshot("root", firstView);
            if (rows == rowsBeforeScroll)
                return true; // the wheel moved nothing more: the page's end
            pending = rows;
            phase = Phase::Click;
        }
        if (phase == Phase::Click)
        {
            if (pending.empty())
            {
                rowsBeforeScroll = lastRows;
                XScreen::Press(browser.getCentreX(), browser.getCentreY(), 5, 3);
                lastRows.clear();
                phase = Phase::Settle;
                ++scrolls;
                return false;
            }
            XScreen::Press(browser.getX() + column, browser.getY() + pending.front(), 1);
            pending.erase(pending.begin());
            ++clicks;
            phase = Phase::Answer;
            return false;
        }
        if (phase == Phase::Answer && answered)
        {
            answered = false;
            phase = Phase::Click;
            return decisions == allDecisions;
        }
        return false;
    }

    std::string firstView; // the file for a screenshot of the page as it first shows
    Phase phase = Phase::Settle;
    std::vector<int> lastRows, rowsBeforeScroll, pending;
    std::set<std::string> decisions;
    int clicks = 0;
    int scrolls = 0;
    bool answered = false;
};

struct ScreenCase
{
    int width, height;
};

void PrintTo(const ScreenCase& c, std::ostream* out)
{
    *out << c.width << " x " << c.height;
}

class SmallScreenWindowTest : public testing::TestWithParam<ScreenCase>
{
};

TEST_P(SmallScreenWindowTest, TheWindowFitsTheScreenAndEveryFirstPageButtonCanBeReached)
{
    const auto& c = GetParam();
    const ScreenOfSize screen(c.width, c.height);
    ASSERT_TRUE(screen.Failure().empty()) << screen.Failure();
    const std::string pages =
        std::filesystem::canonical(VELNORA_TEST_DATA "/../../resources/Local Web").string();
    const std::string name = std::to_string(c.width) + "x" + std::to_string(c.height);

    const FinishedLoads loads;
    Outcome outcome;
    TestApp* app = nullptr;
    ButtonWalk walk;
    walk.firstView = "small-screen-" + name + ".png";
    juce::Rectangle<int> screenArea, windowArea;

    const int code = RunApplication(
        [&]
        {
            app = new TestApp(outcome, true);
            app->navigationAnswer = [&](const String& url)
            {
                const std::string address = url.ToStdString();
                const size_t decision = address.find("Decision=");
                if (decision == std::string::npos)
                    return true;
                walk.decisions.insert(address.substr(decision + 9));
                walk.answered = true;
                return false; // the page stays for the next button
            };
            app->steps.Then(
                "the window to show", [&] { return app->Window() != nullptr && app->Window()->isShowing(); },
                [&]
                {
                    screenArea = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->totalArea;
                    windowArea = app->Window()->getScreenBounds();
                    app->Window()->GetBrowserWindow()->DisplayLocalPage(pages, "native.htm");
                });
            app->steps.Then("the first page to load", [&] { return loads.Has("/native.htm"); });
            app->steps.Then(
                "each of the first page's buttons to be clicked", [&] { return walk.Tick(*app); },
                [&] { Screenshot("root", "small-screen-" + name + "-end.png"); });
            return app;
        });

    EXPECT_EQ(code, 0);
    EXPECT_TRUE(outcome.finished) << outcome.failure
                                  << " (buttons answered: " << ::testing::PrintToString(walk.decisions)
                                  << ")";
    EXPECT_EQ(screenArea, juce::Rectangle<int>(c.width, c.height));
    EXPECT_TRUE(screenArea.contains(windowArea)) << "window at " << windowArea.toString();
    EXPECT_EQ(walk.decisions, allDecisions)
        << "after " << walk.clicks << " clicks and " << walk.scrolls << " turns of the wheel";
}

INSTANTIATE_TEST_SUITE_P(Screens, SmallScreenWindowTest,
                         testing::Values(ScreenCase{1366, 768}, ScreenCase{1024, 1100}),
                         [](const testing::TestParamInfo<ScreenCase>& param) {
                             return std::to_string(param.param.width) + "x" +
                                    std::to_string(param.param.height);
                         });

} // namespace

} // namespace SmallScreenWindowTestCases
