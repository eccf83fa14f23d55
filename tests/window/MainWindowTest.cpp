/*
 * Runs the main window inside the toolkit's own event loop and checks its layout, size limits,
 * tabs, suspension, messages, closing and browser child. A test hands RunApplication a lambda that
 * makes a TestApp and queues steps on it; a step waits until its condition holds, then acts and
 * checks. Effects that arrive later, such as a click or a posted message, are therefore caused in
 * one step and checked in the next. Results outlive the application in the test's local variables,
 * which the steps capture by reference and the test reads once RunApplication returns.
 */
#include "shell/linux/BrowserChild.h"
#include "shell/toolkit/JUCEBrowsingChild.h"
#include "tests/window/support/WindowHarness.h"

#include <gtest/gtest.h>

#include <thread>

namespace MainWindowTestCases
{

namespace
{

using namespace Tesk;
using namespace Tesk::Testing;

// The tab buttons share the content's width in a row 40 high, and the browser window fills the
// content below them, its browser filling it in turn.
void ExpectLaidOut(TestApp& app)
{
    auto* window = app.Window();
    const auto content = window->GetContent()->getLocalBounds();
    // Integer division: content 702 wide would give tabs of 175 at 0, 175, 350 and 525, with the
    // last 2 pixels left uncovered.
    const int tabWidth = content.getWidth() / 4;
    // Checked before the tabs are indexed. A failure returns from this helper alone, and the
    // calling step carries on.
    ASSERT_EQ(window->GetTabButtonCount(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(app.Tab(i)->getBounds(), juce::Rectangle<int>(i * tabWidth, 0, tabWidth, 40))
            << "tab " << i;

    auto* browserWindow = window->GetBrowserWindow();
    EXPECT_EQ(browserWindow->getBounds(), content.withTrimmedTop(40));
    EXPECT_EQ(browserWindow->GetBrowser()->getBounds(), browserWindow->GetContent()->getLocalBounds());
    // Two empty rectangles would also compare equal above, so the browser must have some width as
    // well.
    EXPECT_GT(browserWindow->GetBrowser()->getWidth(), 0);
}

// One entry per tab button, by index from 0, whereas tabsSelected and EnableTabs number the tabs
// from 1.
std::vector<bool> Enabled(TestApp& app)
{
    std::vector<bool> states;
    for (int i = 0; i < app.Window()->GetTabButtonCount(); ++i)
        states.push_back(app.Tab(i)->isEnabled());
    return states;
}

class NamedMessage : public AppMessage
{
public:
    explicit NamedMessage(const wchar_t* text) : AppMessage(text) {}
};

// Polled as a step's condition, possibly before there is a window, hence the null test first.
// Waiting for a resize makes sure a layout has been counted before bounds are compared.
bool Showing(TestApp& app)
{
    return app.Window() != nullptr && app.Window()->isShowing() && app.resizes > 0;
}

TEST(MainWindow, ShowsFourTabsAboveTheBrowserAndHandlesTabsVisibilityMessagesAndClosing)
{
    Outcome outcome;
    TestApp* app = nullptr;
    std::vector<std::string> delivered;
    std::vector<std::thread::id> deliveredOn;

    const int code = RunApplication(
        [&]
        {
            app = new TestApp(outcome, true);
            app->onMessage = [&](AppMessage* message)
            {
                // The name is copied out, so the later checks need nothing from the message
                // itself.
                delivered.push_back(message->name.ToStdString());
                deliveredOn.push_back(std::this_thread::get_id());
            };
            auto& steps = app->steps;

            steps.Then(
                "the window to show", [&] { return Showing(*app); },
                [&]
                {
                    auto* window = app->Window();
                    EXPECT_EQ(window->getName().toStdString(), "VelnoraTest");
                    EXPECT_EQ(window->getWidth(), 700);
                    EXPECT_EQ(window->getHeight(), 950);
                    const char* labels[] = {"Speak", "Help", "Course", "More"};
                    for (int i = 0; i < 4; ++i)
                        EXPECT_EQ(app->Tab(i)->getButtonText().toStdString(), labels[i]);
                    ExpectLaidOut(*app);

                    // The application lists widths first; the window's limits must not mix them up.
                    auto* limits = window->getConstrainer();
                    // A failed ASSERT leaves just this lambda: the click at its end is then not
                    // made, and the next step waits for a selection that click would have caused.
                    ASSERT_NE(limits, nullptr);
                    EXPECT_EQ(limits->getMinimumWidth(), 480);
                    EXPECT_EQ(limits->getMaximumWidth(), 900);
                    EXPECT_EQ(limits->getMinimumHeight(), 900);
                    EXPECT_EQ(limits->getMaximumHeight(), 1000);

                    // What a user's drag or edge resize of the browser window proposes is turned down.
                    auto* child = window->GetBrowserWindow();
                    const auto placed = child->getBounds();
                    // The proposal moves the window and changes its width at once, with the bottom
                    // and right edges given as those being dragged, so holding just the position
                    // or just the size would not pass.
                    child->getConstrainer()->setBoundsForComponent(
                        child, placed.translated(30, 20).withWidth(200), false, false, true, true);
                    EXPECT_EQ(child->getBounds(), placed);

                    // triggerClick posts the click rather than running it here, so its effect is
                    // awaited in the next step.
                    app->Tab(1)->triggerClick();
                });

            steps.Then(
                "the click on the second tab", [&] { return !app->tabsSelected.empty(); },
                [&]
                {
                    // The button at index 1 is reported as tab 2, and that same button is the one
                    // now disabled.
                    EXPECT_EQ(app->tabsSelected, std::vector<int>{2});
                    EXPECT_EQ(Enabled(*app), (std::vector<bool>{true, false, true, true}));

                    struct Case
                    {
                        int tab;
                        std::vector<bool> enabled;
                    } cases[] = {
                        {3, {true, true, false, true}},    {7, {true, true, true, true}},
                        {0, {false, false, false, false}}, {1, {false, true, true, true}},
                        {-1, {true, true, true, true}},
                    };
                    // A tab's number disables that tab and enables the rest: 3 gives index 2
                    // false. 0 disables all four, while 7 and -1 match no tab and enable all. The
                    // cases run on from each other's state, so 7 must give back the tab that 3
                    // took, and 1 must undo what 0 did to the others.
                    for (const auto& c : cases)
                    {
                        app->imp->EnableTabs(c.tab);
                        EXPECT_EQ(Enabled(*app), c.enabled) << "EnableTabs(" << c.tab << ")";
                    }

                    // 800 by 980 lies within the limits checked earlier. The count need only grow,
                    // so one setSize may cause several layouts.
                    const int before = app->resizes;
                    app->Window()->setSize(800, 980);
                    EXPECT_GT(app->resizes, before);
                    ExpectLaidOut(*app);

                    // Hiding suspends and showing again resumes, once each.
                    app->Window()->setVisible(false);
                    app->Window()->setVisible(false);
                    EXPECT_EQ(app->suspensions, 1);
                    app->Window()->setVisible(true);
                    EXPECT_EQ(app->resumptions, 1);

                    // The toolkit's own suspend and resume count once per suspension too.
                    auto* toolkit = JUCEApp::GetInstance();
                    // The window is already resumed, so this must leave the count at 1. The two
                    // suspensions that follow add one to the one from hiding, making 2, and the
                    // last resume makes 2 as well.
                    toolkit->resumed();
                    EXPECT_EQ(app->resumptions, 1);
                    toolkit->suspended();
                    toolkit->suspended();
                    EXPECT_EQ(app->suspensions, 2);
                    toolkit->resumed();
                    EXPECT_EQ(app->resumptions, 2);

                    // Messages from another thread arrive on this one, in their order.
                    std::thread poster(
                        [&]
                        {
                            for (const wchar_t* name : {L"first", L"second", L"third"})
                                app->PostMessage(new NamedMessage(name));
                        });
                    // Joining blocks the message thread, so PostMessage must not wait for
                    // delivery. The messages are handled after this step returns, which is why the
                    // next one checks them.
                    poster.join();
                });

            // At least three, not exactly three, so that a surplus message reaches the comparison
            // and fails there.
            steps.Then(
                "the posted messages", [&] { return delivered.size() >= 3; },
                [&]
                {
                    EXPECT_EQ(delivered, (std::vector<std::string>{"first", "second", "third"}));
                    for (const auto& id : deliveredOn)
                        EXPECT_EQ(id, std::this_thread::get_id());

                    // Closing while the application may not quit changes nothing.
                    app->canQuit = false;
                    app->Window()->closeButtonPressed();
                    // No quit request and no stop message: the loop must still be running for the
                    // second close below.
                    EXPECT_EQ(app->quitRequests, 0);
                    EXPECT_FALSE(juce::MessageManager::getInstance()->hasStopMessageBeenSent());

                    // Allowed, the close ends the application (RunApplication returns).
                    app->canQuit = true;
                    app->Window()->closeButtonPressed();
                    // Read while still inside the step, since the application is not to be used
                    // after RunApplication returns.
                    EXPECT_EQ(app->quitRequests, 1);
                });

            return app;
        });

    EXPECT_EQ(code, 0);
    // Expectations inside a step that never ran cannot fail, so the run must also report that it
    // finished.
    EXPECT_TRUE(outcome.finished) << outcome.failure;
}

TEST(MainWindow, AnApplicationThatSetsNoSizeGetsTheDefaultWindowAndLimits)
{
    Outcome outcome;
    TestApp* app = nullptr;

    const int code = RunApplication(
        [&]
        {
            app = new TestApp(outcome, false);
            // The step closes nothing itself; the test relies on the application ending once its
            // steps are done.
            app->steps.Then(
                "the window to show", [&] { return Showing(*app); },
                [&]
                {
                    auto* window = app->Window();
                    EXPECT_EQ(window->getWidth(), 100);
                    EXPECT_EQ(window->getHeight(), 100);
                    auto* limits = window->getConstrainer();
                    ASSERT_NE(limits, nullptr);
                    // The smallest size allowed is also the starting size, so this window can grow
                    // up to 200 each way but not shrink.
                    EXPECT_EQ(limits->getMinimumWidth(), 100);
                    EXPECT_EQ(limits->getMaximumWidth(), 200);
                    EXPECT_EQ(limits->getMinimumHeight(), 100);
                    EXPECT_EQ(limits->getMaximumHeight(), 200);
                    ExpectLaidOut(*app);
                });
            return app;
        });

    EXPECT_EQ(code, 0);
    EXPECT_TRUE(outcome.finished) << outcome.failure;
}

// The browser's child is started as the toolkit hands over, before the application is made, so
// that its long start runs beside the program's own; the main window's browser takes that child
// over and shows the page with it, starting none of its own.
TEST(MainWindow, TheBrowserShowsThePageWithTheChildStartedBeforeTheApplication)
{
    // The pages must be in their folder before a step asks the browser for done.htm.
    CopyFixturePages();
    Outcome outcome;
    TestApp* app = nullptr;
    FinishedLoads loads;
    std::vector<int> beforeTheApplication;
    std::vector<int> withThePage;

    const int code = RunApplication(
        [&]
        {
            // Taken before TestApp is constructed; any later, a child started by the application
            // itself could be counted.
            beforeTheApplication = ChildrenRunningThisProgram();
            app = new TestApp(outcome, true);
            app->steps.Then(
                "the window to show", [&] { return Showing(*app); },
                [&] { app->Window()->GetBrowserWindow()->DisplayLocalPage(PageFolder(), "done.htm"); });
            // Waits for the finished load, not just the request, so the second list is taken with
            // the page in the browser.
            app->steps.Then(
                "the page", [&] { return loads.Has("/done.htm"); },
                [&] { withThePage = ChildrenRunningThisProgram(); });
            return app;
        });

    EXPECT_EQ(code, 0);
    EXPECT_TRUE(outcome.finished) << outcome.failure;
    // Without this, two empty lists would match below and the test would pass with no child at
    // all.
    ASSERT_EQ(beforeTheApplication.size(), 1u) << "no browser's child ran before the application was made";
    // The lists themselves are compared, not their sizes, so a changed entry fails just as an
    // added one does.
    EXPECT_EQ(withThePage, beforeTheApplication) << "the browser did not show the page with that child";
}

} // namespace

} // namespace MainWindowTestCases
