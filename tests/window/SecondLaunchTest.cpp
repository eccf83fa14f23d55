/*
 * Launches the test's own binary again while its application runs, and checks that the second
 * process exits with 0 while the first gets one notice and keeps its window. What the steps leave
 * in outcome is checked after RunApplication returns.
 */
#include "tests/window/support/WindowHarness.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace SecondLaunchTestCases
{

namespace
{

using namespace Tesk;
using namespace Tesk::Testing;

TEST(SecondLaunch, TellsTheRunningInstanceAndEndsWhileTheFirstStays)
{
    Outcome outcome;
    // Declared out here because the steps capture it by reference and use it after the lambda that
    // sets it has returned.
    TestApp* app = nullptr;
    int second = -1;
    const std::string log = std::string(std::getenv("HOME")) + "/second-instance.log";

    const int code = RunApplication(
        [&]
        {
            app = new TestApp(outcome, true);
            app->steps.Then(
                "the window to show", [&] { return app->Window() != nullptr && app->Window()->isShowing(); },
                [&]
                {
                    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
                    second = Spawn({self, "--second-instance"}, log);
                    // A failed assertion leaves only this lambda, not the test.
                    ASSERT_GT(second, 0);
                });
            // -1 means still running, so any exit code ends the wait and 0 is checked separately.
            app->steps.Then(
                "the second launch to end", [&] { return ExitCodeIfEnded(second) != -1; },
                [&] { EXPECT_EQ(ExitCodeIfEnded(second), 0); });
            app->steps.Then(
                "the notice of the second launch", [&] { return outcome.notices > 0; },
                [&]
                {
                    // The first instance runs on with its window.
                    EXPECT_NE(app->Window(), nullptr);
                    EXPECT_FALSE(juce::MessageManager::getInstance()->hasStopMessageBeenSent());
                });
            return app;
        });

    EXPECT_EQ(code, 0);
    EXPECT_TRUE(outcome.finished) << outcome.failure;
    // The step waits for at least one notice; a repeated one fails here.
    EXPECT_EQ(outcome.notices, 1);
}

} // namespace

} // namespace SecondLaunchTestCases
