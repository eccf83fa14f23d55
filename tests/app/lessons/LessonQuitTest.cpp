// Closing the window while a lesson's explanation waits at a pause: the first request is
// refused while the explanation is stopped off the message thread, and the application then
// quits by itself once the explanation's task has ended.

#include "app/DovrelApp.h"

#include "lessons/animation/AnimationSequence.h"
#include "tests/app/StartUpSupport.h"
#include "tests/app/StartedApp.h"
#include "tests/shell/app/AppTestSupport.h"
#include "tests/support/Gate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace LessonQuitTestCases
{

using namespace AppTest;

namespace
{

/** An application whose explanation, on reaching a pause, stays there until the test opens the
    gate: whatever waits for the explanation's end waits for the test. */
class HeldAtPauseApp : public DovrelApp
{
public:
    using DovrelApp::DovrelApp;
    ~HeldAtPauseApp() override { atPause.Open(); }

    void PauseReached(std::uint64_t frameIndex) override
    {
        atPause.Pass();
        DovrelApp::PauseReached(frameIndex);
    }

    Tesk::Testing::Gate atPause;
};

class LessonQuitTest : public StartedAppTest
{
protected:
    std::unique_ptr<DovrelApp> MakeApp(RecordingImp* ui) override
    {
        auto made = std::make_unique<HeldAtPauseApp>(ui, new QuietNotifier);
        held = made.get();
        return made;
    }

    /** A silent explanation of one frame and a pause, started and parked at the pause. */
    void StartParked()
    {
        CourseManager& course = app->GetCourseManager();
        auto* sequence = new AnimationSequence(app->GetLessonAnimationHost(), Tesk::String(L"<p>lesson</p>"));
        sequence->NewFrame()->pageText = Tesk::String(L"<p>first</p>");
        sequence->AddPauseFrame();
        sequence->NewFrame()->pageText = Tesk::String(L"<p>never</p>");
        course.ReplaceAnimation(sequence);
        const auto shown = imp->CallsStartingWith("DisplayTempPage").size();
        sequence->Start(&course.GetAnimationFinished());
        // The first frame is shown; the task then waits at the pause for good.
        ASSERT_TRUE(imp->PumpUntil(
            *app, [&] { return imp->CallsStartingWith("DisplayTempPage").size() > shown; },
            "the first frame"));
        ASSERT_TRUE(held->atPause.Reached()) << "the pause";
        ASSERT_FALSE(course.GetAnimationFinished().IsSet());
    }

    bool Quitted()
    {
        const auto calls = imp->Calls();
        return std::find(calls.begin(), calls.end(), "Quit") != calls.end();
    }

    HeldAtPauseApp* held = nullptr; // the application
};

TEST_F(LessonQuitTest, AWindowCloseAtAPauseStopsTheLessonAndThenQuits)
{
    StartParked();
    EXPECT_FALSE(app->CanQuit()) << "the explanation still runs";
    // Had the close waited for the explanation's end, it would have waited out the gate.
    held->atPause.Open();
    EXPECT_FALSE(held->atPause.GaveUp()) << "the close never waits";
    EXPECT_FALSE(Quitted());

    ASSERT_TRUE(imp->PumpUntil(
        *app, [&] { return Quitted(); }, "the quit the application asks for by itself"));
    EXPECT_TRUE(app->GetCourseManager().GetAnimationFinished().IsSet());
    EXPECT_TRUE(app->IsQuitting());
}

TEST_F(LessonQuitTest, WithoutARunningLessonTheQuitIsDecidedAtOnce)
{
    StartParked();
    held->atPause.Open();
    app->GetCourseManager().StopAnimation();
    ASSERT_TRUE(Tesk::WaitUntilSet(app->GetCourseManager().GetAnimationFinished(),
                                   Tesk::Testing::PatienceMilliseconds()));
    EXPECT_TRUE(app->CanQuit());
}

} // namespace

} // namespace LessonQuitTestCases
