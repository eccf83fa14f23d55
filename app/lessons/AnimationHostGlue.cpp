#include "app/lessons/AnimationHostGlue.h"

#include "app/DovrelApp.h"

AnimationHostGlue::AnimationHostGlue(DovrelApp& application, VoiceManager& voices, Tesk::ThreadPool& pool)
    : AppHostGlue(application), voiceManager(voices), threadPool(pool)
{
}

Tesk::ThreadPool* AnimationHostGlue::GetAnimationPool()
{
    return &threadPool;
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
