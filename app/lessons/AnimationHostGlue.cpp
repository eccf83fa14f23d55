/*
 * Forwards what a lesson animation needs to the application's pool, speakers, course controller
 * and pause callable.
 */
#include "app/lessons/AnimationHostGlue.h"

#include "lessons/course/CourseManager.h"
#include "speech/voices/VoiceManager.h"

#include <utility>

AnimationHostGlue::AnimationHostGlue(const Parts& parts, VoiceManager& voices, Tesk::ThreadPool& pool,
                                     CourseManager& course, std::function<void(std::uint64_t)> pause)
    : AppHostGlue(parts), voiceManager(voices), threadPool(pool), courseManager(course),
      pauseReached(std::move(pause))
{
}

// Points at a member reference, so it is never null.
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
    courseManager.ShowCourseHelp();
}

// The callable must not be empty: calling an empty std::function throws.
void AnimationHostGlue::PauseReached(std::uint64_t frameIndex)
{
    pauseReached(frameIndex);
}
