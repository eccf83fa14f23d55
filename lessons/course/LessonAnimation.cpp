#include "lessons/course/LessonAnimation.h"

#include "core/log/ErrorLog.h"
#include "lessons/animation/AnimationSequence.h"

using Tesk::String;

LessonAnimation::LessonAnimation()
{
    finished.Set();
    quitStopEnded.Set();
}

LessonAnimation::~LessonAnimation()
{
    Delete();
}

//==============================================================================
void LessonAnimation::Install(AnimationSequence* newSequence)
{
    Tesk::CritSectionLock hold(lock);
    sequence = newSequence;
}

AnimationSequence* LessonAnimation::Take()
{
    Tesk::CritSectionLock hold(lock);
    AnimationSequence* taken = sequence;
    sequence = nullptr;
    return taken;
}

void LessonAnimation::Replace(AnimationSequence* newSequence)
{
    Delete();
    Install(newSequence);
}

void LessonAnimation::Delete()
{
    // Taken out first, under the lock, so that a quit's stop task queued from now on finds no
    // sequence; one queued before has reset quitStopEnded and is waited for below.
    AnimationSequence* doomed = Take();
    if (doomed == nullptr)
        return;
    doomed->RequestStop();
    if (Tesk::WaitUntilSet(finished, endWaitMilliseconds) &&
        Tesk::WaitUntilSet(quitStopEnded, endWaitMilliseconds))
    {
        delete doomed;
    }
    else
    {
        Tesk::ErrorInfo* error = Tesk::MakeErrorInfo(String(L"Lesson animation still running; not deleted"));
        Tesk::LogError(error);
    }
}
