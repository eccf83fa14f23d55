#include "app/lessons/AnimationHostGlue.h"

#include "app/DovrelApp.h"

Tesk::ThreadPool* AnimationHostGlue::GetAnimationPool()
{
    return &app.GetThreadPool();
}

Tesk::TTS* AnimationHostGlue::GetSpeaker(const Tesk::String& language)
{
    return app.GetSpeaker(language);
}

void AnimationHostGlue::ShowCourseHelp()
{
    app.GetCourseManager().ShowCourseHelp();
}

void AnimationHostGlue::PauseReached(std::uint64_t frameIndex)
{
    app.PauseReached(frameIndex);
}
