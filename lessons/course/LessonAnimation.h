#pragma once

#include "core/threads/CritSection.h"
#include "core/threads/Event.h"

class AnimationSequence;

/**
    The slot of the lesson's animation: the sequence of the lesson page shown last (owned; null
    before the first), the completion Event of its pool task, and the completion Event of the
    quit's stop task. The lesson page puts each new sequence in and retires the old one, the lesson
    controls signal the one in place and stop it for a quit, and the course controller deletes it
    when it goes; all three share this one slot, which the controller owns.

    A sequence is deleted only once both Events are set, so that neither its own task nor a stop
    task still uses it; when they do not come within endWaitMilliseconds it is left undeleted
    (logged) rather than freed under a running task.

    Threads: the sequence is put in, taken out and deleted on the form-query thread, which alone
    may read it without the lock. The message thread (a quit request) and the quit's stop task on
    a pool thread read it under GetLock(). The lock guards the sequence pointer only and is never
    held across a wait; the Events are set and reset by the pool and waited for on any thread.
*/
class LessonAnimation
{
public:
    /** Empty, with both Events set: no task runs yet, so a wait for an end must not wait for
        nothing. */
    LessonAnimation();
    /** Deletes the sequence still in place (see Delete). */
    ~LessonAnimation();

    LessonAnimation(const LessonAnimation&) = delete;
    LessonAnimation& operator=(const LessonAnimation&) = delete;

    /** How long the slot, and those who share it, wait for an animation's task to end before
        they give up. */
    static constexpr unsigned int endWaitMilliseconds = 15000;

    /** The sequence in place; for the form-query thread, or under GetLock(). */
    AnimationSequence* Get() const { return sequence; }
    /** Puts sequence in place (null empties the slot); the one there before is not touched. */
    void Install(AnimationSequence* newSequence);
    /** Empties the slot and hands its sequence (null when empty) to the caller, which owns it. */
    AnimationSequence* Take();
    /** Deletes the sequence in place (see Delete) and puts sequence in its place. */
    void Replace(AnimationSequence* newSequence);
    /** Empties the slot, stops its sequence, waits (bounded) for both Events and deletes the
        sequence; one whose tasks have not ended by then is left undeleted (logged). */
    void Delete();

    /** Guards the sequence pointer against the message thread's quit request. */
    Tesk::CritSection& GetLock() { return lock; }
    /** The completion Event of the animation's task (manual reset): reset by the pool when the
        task starts, set when it ends; set from the start, and by a start that could not queue. */
    Tesk::Event& GetFinished() { return finished; }
    /** The completion Event of the quit's stop task (manual reset, set while none runs). */
    Tesk::Event& GetQuitStopEnded() { return quitStopEnded; }

private:
    Tesk::CritSection lock;
    AnimationSequence* sequence = nullptr; // owned; guarded by lock against the other threads
    Tesk::Event finished{true};
    Tesk::Event quitStopEnded{true};
};
