/*
 * Drives a test application through sleep, hiding, waking and showing, with the sleep signals sent
 * by a fake login manager on a private bus. Each step waits for its condition, then checks the
 * counts and triggers what the next step waits for.
 */
#include "shell/linux/SleepWatcher.h"
#include "tests/support/Environment.h"
#include "tests/support/FakeLoginManager.h"
#include "tests/support/PrivateBus.h"
#include "tests/window/support/WindowHarness.h"

#include <gtest/gtest.h>

#include <thread>

namespace SuspendWindowTestCases
{

namespace
{

using namespace Tesk;
using namespace Tesk::Testing;

// The system's sleep reaches the application through the toolkit application, on the message
// thread, and counts together with the window's hiding: asleep while hidden, it resumes once,
// when the window shows again after waking.
TEST(SuspendWindow, SleepWhileHiddenSuspendsOnceAndResumesOnceWhenBothHaveEnded)
{
    PrivateBus bus;
    ASSERT_TRUE(bus.IsRunning());
    // Redirected before the application starts, so that its sleep watcher meets the fake login
    // manager and not the machine's own.
    ScopedEnvironment system("DBUS_SYSTEM_BUS_ADDRESS", bus.Address().c_str());
    FakeLoginManager login(bus.Address());
    ASSERT_TRUE(login.OwnsName());

    Outcome outcome;
    // Deleted by the toolkit when the application ends, so it is used only inside the steps.
    TestApp* app = nullptr;
    const int code = RunApplication(
        [&]
        {
            app = new TestApp(outcome, true);
            auto& steps = app->steps;

            steps.Then(
                "the window to show and the sleep watcher to listen",
                [&]
                {
                    // A bus signal is not kept for late listeners: sent before the watcher
                    // listens, the sleep would be lost.
                    const auto* watcher = JUCEApp::GetInstance()->GetSleepWatcher();
                    return app->Window() != nullptr && app->Window()->isShowing() && app->resizes > 0 &&
                           watcher != nullptr && watcher->IsListening();
                },
                [&] { EXPECT_TRUE(login.EmitPrepareForSleep(true)); });

            steps.Then(
                "the sleep", [&] { return app->suspensions > 0; },
                [&]
                {
                    EXPECT_EQ(app->suspensions, 1);
                    app->Window()->setVisible(false);
                    EXPECT_EQ(app->suspensions, 1);
                    EXPECT_TRUE(login.EmitPrepareForSleep(false));
                });

            // Waits on the sleep state because waking alone leaves resumptions at 0 while the
            // window is hidden.
            steps.Then(
                "the waking", [&] { return !JUCEApp::GetInstance()->GetSuspendState().IsAsleep(); },
                [&]
                {
                    EXPECT_EQ(app->resumptions, 0); // still hidden
                    app->Window()->setVisible(true);
                    // Checked straight after setVisible, so the resumption must happen within that
                    // call.
                    EXPECT_EQ(app->resumptions, 1);
                    EXPECT_EQ(app->suspensions, 1);
                    // A suspension delivered directly on a bus thread would fail here.
                    for (const auto& id : app->suspendThreads)
                        EXPECT_EQ(id, std::this_thread::get_id());
                });
            return app;
        });

    EXPECT_EQ(code, 0);
    EXPECT_TRUE(outcome.finished) << outcome.failure;
}

} // namespace

} // namespace SuspendWindowTestCases
