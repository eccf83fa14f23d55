#pragma once

#include "lessons/animation/AnimationHost.h"

class DovrelApp;

/** The lesson animation's view of the application: its task runs on the application's pool,
    speaks with the application's speakers in the native language of the moment, and a
    conversation frame hands over to the course controller's help page.

    Owned by the application, which hands it to the course controller for every lesson's
    animation; it outlives the pool and the course controller, so that no animation task outlives
    it. The calls come on the threads AnimationHost names. */
class AnimationHostGlue : public AnimationHost
{
public:
    explicit AnimationHostGlue(DovrelApp& application);

    Tesk::ThreadPool* GetAnimationPool() override;
    Tesk::String GetNativeLanguage() override;
    Tesk::TTS* GetSpeaker(const Tesk::String& language) override;
    void ShowCourseHelp() override;
    void PauseReached(std::uint64_t frameIndex) override;

private:
    DovrelApp& app;
};
