#pragma once

#include "app/AppHostGlue.h"
#include "lessons/animation/AnimationHost.h"

#include <cstdint>
#include <functional>

class CourseManager;
class VoiceManager;

/** The lesson animation's view of the application: its task runs on the application's pool,
    speaks with the application's speakers in the native language of the moment, and a
    conversation frame hands over to the course controller's help page.

    Owned by the application, which hands it to the course controller for every lesson's
    animation; it outlives the pool and the course controller, so that no animation task outlives
    it. It asks the voice manager for the speakers and the course
    controller for its help page, hands out the pool and tells a reached pause to the callable it
    is given. The calls come on the threads AnimationHost
    names. */
class AnimationHostGlue final : public AnimationHost, public AppHostGlue
{
public:
    /** pauseReached is told of every pause frame reached (the application's PauseReached). */
    AnimationHostGlue(const Parts& parts, VoiceManager& voices, Tesk::ThreadPool& pool, CourseManager& course,
                      std::function<void(std::uint64_t)> pauseReached);

    Tesk::ThreadPool* GetAnimationPool() override;
    Tesk::TTS* GetSpeaker(const Tesk::String& language) override;
    void ShowCourseHelp() override;
    void PauseReached(std::uint64_t frameIndex) override;

private:
    VoiceManager& voiceManager;
    Tesk::ThreadPool& threadPool;
    CourseManager& courseManager;
    const std::function<void(std::uint64_t)> pauseReached;
};
