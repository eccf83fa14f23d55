#pragma once

#include "core/text/String.h"
#include "shell/app/AppHost.h"
#include "speech/tts/TTS.h"

#include <cstdint>

namespace Tesk
{
class ThreadPool;
} // namespace Tesk

/** What a lesson's animation needs of the application: the pool its task runs on, the user's native
    language (spoken at its own rate and volume), the speaker of a course language, and the course
    help page that ends an explanation; and of the frame's services (AppHost) the pages each frame
    is written to and shown as. A glue class of the application implements it; tests give a stand-
    in.

    Every operation but GetAnimationPool is called on the animation's pool thread; GetSpeaker, Say,
    WriteNewTempPage and ShowTempPage are called while the sequence holds its lock, so they must
    never call back into the sequence. ShowCourseHelp may throw a Tesk::ErrorInfo* (a keyed lookup
    of the course catalogue); the task logs it and ends. */
class AnimationHost : public virtual AppHost
{
public:
    virtual ~AnimationHost() = default;

    /** The pool the "Animation" task runs on; null when there is none (the sequence then does not
        run). Called on the thread that starts the sequence. */
    virtual Tesk::ThreadPool* GetAnimationPool() = 0;

    /** The speaker of a course language, owned by the application; null when the language has
        none (its frames are then shown without speech). */
    virtual Tesk::TTS* GetSpeaker(const Tesk::String& language) = 0;

    /** Says text, already prepared for speech, with speaker, and returns when it has been spoken. */
    virtual void Say(Tesk::TTS& speaker, const Tesk::String& text, int rate, int volume)
    {
        speaker.Speak(text, rate, volume);
    }

    /** Shows the course help page without moving its page index (a conversation frame). */
    virtual void ShowCourseHelp() = 0;

    /** The run has reached the pause frame at frameIndex and is about to wait for the user. */
    virtual void PauseReached(std::uint64_t frameIndex) {}
};
