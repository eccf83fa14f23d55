#include "app/lessons/AnimationHostGlue.h"

#include "app/DovrelApp.h"

AnimationHostGlue::AnimationHostGlue(DovrelApp& application, VoiceManager& voices)
    : AppHostGlue(application), voiceManager(voices)
{
}

Tesk::ThreadPool* AnimationHostGlue::GetAnimationPool()
{
    return &app.GetThreadPool();
}

Tesk::TTS* AnimationHostGlue::GetSpeaker(const Tesk::String& language)
{
    return voiceManager.GetSpeaker(language);
}

void AnimationHostGlue::ShowCourseHelp()
{
    app.GetCourseManager().ShowCourseHelp();
}

void AnimationHostGlue::PauseReached(std::uint64_t frameIndex)
{
    app.PauseReached(frameIndex);
}
