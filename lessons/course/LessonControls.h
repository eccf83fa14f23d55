#pragma once

#include "core/containers/Refcounted.h"
#include "core/text/String.h"

namespace Tesk
{
class Element;
class Module;
class Topic;
} // namespace Tesk

class CourseHost;
class LessonAnimation;

/**
    What the buttons of a running lesson reach: the signals to the explanation in the lesson's
    animation slot (skip, back, the answer, stop), the quit, the start of a lesson, and the stop of
    a running explanation that a quit request of the window must wait for. The signals only set a
    request on the animation in place, which acts on it at its next step; each does nothing while
    the slot is empty (before the first lesson page).

    The course controller owns one and forwards its lesson controls to it, handing in its current
    topic or module where a control needs it. The controls own nothing: the host (the home page,
    the lesson help, the pool, the quit's retry) and the slot are the controller's and outlive
    them.

    Threads: the form-query thread, except StopAnimationForQuit (message thread) and the stop task
    it queues (a pool thread), which read the slot's sequence under the slot's lock. No state of
    its own, so no lock of its own.
*/
class LessonControls
{
public:
    LessonControls(CourseHost& host, LessonAnimation& animation);

    LessonControls(const LessonControls&) = delete;
    LessonControls& operator=(const LessonControls&) = delete;

    /** "Skip": the explanation jumps to its next section. */
    void SkipExplanation();
    /** "Back": the explanation goes back to the start of the section before the current one. */
    void RepeatExplanation();
    /** "Get Answer" and "Next Sentence": the pause the explanation waits at (or its next) ends. */
    void GetAnswer();
    /** Before a move to another page: the explanation ends at its next step. */
    void StopAnimation();
    /** "Quit": stops the explanation, waits for its task to end (an utterance under way is
        finished first; at most LessonAnimation::endWaitMilliseconds) and shows the home page, also
        when there is no explanation or the wait ran out. The sequence stays in place. */
    void QuitCourse();
    /** "Start" for learningTopic (null: none is current): shows the lesson's explanation slide
        (the host's lesson help, which also keeps the lesson page base) or, for a lesson that has
        no explanation, the course help: a bad-accent or SkipTuition topic, one item without a
        group call, or several items of which one holds a speak marker. */
    void StartLesson(const Tesk::Topic* learningTopic);

    /** The speaking rate of a lesson of learningModule (null: none loaded): the minimum rate for
        level 1, rising by equal steps to 105 at level 15 (1001 -> 7, 3001 -> 21, 15001 -> 105).
        Levels outside 1 ... 15 count as the nearest of the two. */
    static int GetLessonRate(const Tesk::Module* learningModule);
    /** Whether the element is a group call, or a random choice with a group call among its
        options (at any depth); false for an empty handle. */
    static bool ContainsGroupCall(const Tesk::SafeItem<Tesk::Element>& element);
    /** The Skip button of the lesson page as the page builder finds and removes it: its label is
        the translated "Skip", as in the template of the user's language. */
    static Tesk::String MakeSkipButton();

    /** For a quit request: when an explanation's task is still running (parked at a pause, or
        speaking) queues a pool task that stops it and waits for it to end, then asks the host to
        quit again (CourseHost::RetryQuit), and returns true: the quit must wait. False when no
        task runs, so the quit may go on. Never blocks. The task's completion Event is the slot's
        GetQuitStopEnded. */
    bool StopAnimationForQuit();

private:
    /** The pool task behind StopAnimationForQuit; its argument is the controls. */
    static void StopForQuit(void* controls);

    CourseHost& host;
    LessonAnimation& animation;
};
