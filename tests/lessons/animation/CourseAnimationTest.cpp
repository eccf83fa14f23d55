// The course controller as the owner of the lesson's animation: its finished Event, and the
// deletion of a sequence whose task is still running (stopped and waited for first).

#include "lessons/course/CourseManager.h"
#include "tests/lessons/animation/AnimationTestSupport.h"
#include "tests/lessons/course/FakeCourseHost.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace CourseAnimationTestCases
{

namespace
{

using namespace AnimationTest;
using Tesk::String;

class CourseAnimationTest : public AnimationFixture
{
protected:
    /** A sequence of the frames "a", a pause and "b", owned by the controller and started with
        its finished Event; returns once the run waits at the pause. */
    AnimationSequence* StartParked(CourseManager& manager, const char* first, const char* second)
    {
        auto* sequence = new AnimationSequence(host, String(L"<p></p>"));
        for (const char* word : {first, second})
        {
            AnimationFrame* frame = sequence->NewFrame();
            frame->pageText = String(word);
            frame->spokenText = String(word);
            frame->spokenLanguage = L"Spanish";
            if (word == first)
                sequence->AddPauseFrame();
        }
        manager.ReplaceAnimation(sequence);
        const int pauses = host.PausesReached();
        sequence->Start(&manager.GetAnimationFinished());
        EXPECT_TRUE(FormTest::Eventually([&] { return host.PausesReached() == pauses + 1; },
                                         "the pause after \"" + std::string(first) + "\""));
        EXPECT_FALSE(manager.GetAnimationFinished().IsSet());
        return sequence;
    }

    CourseTest::FakeCourseHost courseHost;
};

TEST_F(CourseAnimationTest, TheFinishedEventIsSetBeforeAnyAnimation)
{
    CourseManager manager(courseHost);
    EXPECT_TRUE(manager.GetAnimationFinished().IsSet());
    EXPECT_EQ(manager.GetAnimation(), nullptr);
}

TEST_F(CourseAnimationTest, DestroyingTheControllerStopsAParkedAnimationBeforeDeletingIt)
{
    auto manager = std::make_unique<CourseManager>(courseHost);
    AnimationSequence* sequence = StartParked(*manager, "a", "b");
    EXPECT_EQ(manager->GetAnimation(), sequence);
    manager.reset();
    // The task ended at the stop: the frame after the pause was never reached.
    EXPECT_EQ(host.Said(), (std::vector<std::string>{"a|Spanish|50|100"}));
}

TEST_F(CourseAnimationTest, ANewAnimationReplacesTheRunningOneOnlyAfterItsTaskEnded)
{
    CourseManager manager(courseHost);
    StartParked(manager, "a", "b");
    AnimationSequence* second = StartParked(manager, "c", "d");
    EXPECT_EQ(manager.GetAnimation(), second);
    EXPECT_EQ(host.Said(), (std::vector<std::string>{"a|Spanish|50|100", "c|Spanish|50|100"}));
    second->RequestNext();
    ASSERT_TRUE(Tesk::WaitUntilSet(manager.GetAnimationFinished(), Tesk::Testing::PatienceMilliseconds()));
    EXPECT_EQ(host.Said().back(), "d|Spanish|50|100");
}

} // namespace

} // namespace CourseAnimationTestCases
