#pragma once

#include <cstdint>
#include <vector>

class AnimationSequence;
class CourseHost;
class CourseManager;
class LessonAnimation;

/**
    The lesson page: the current topic recorded as an animated lesson (by a LessonRecorder made
    for the page) and started on the pool in the lesson's animation slot, and the runs of earlier
    lessons whose task had not ended when a newer page took their place. Each run has an end Event
    of its own, so that its task's end is still known after a newer lesson has replaced it; while
    its lesson is the current one it also passes its resets and sets on to the slot's
    GetFinished, which the lesson controls wait on.

    The course controller owns one for its whole life and forwards ShowLessonPage to it; on its
    way out it deletes the animation in place first and then calls EndLessonRuns, while the slot
    still exists. The page owns the end Events and the sequences it set aside; the controller (the
    current topics, the dictionaries, the course help, the wait for an old lesson), the host and
    the slot outlive it.

    Threads: the form-query thread. The sets and resets of an end Event come from the pool and
    run under that Event's own lock; the runs set aside are the form-query thread's alone, so the
    page has no lock of its own.
*/
class LessonPage
{
public:
    LessonPage(CourseManager& course, CourseHost& host, LessonAnimation& animation);

    LessonPage(const LessonPage&) = delete;
    LessonPage& operator=(const LessonPage&) = delete;

    /** Has a LessonRecorder record the animated lesson of the controller's current topic onto the
        lesson page base (the host's) and starts it on the pool: the words, up to eight sentences
        explained and practised in seven sections, and the closing frames. Reports nothing.
        Without a page base (no lesson help shown yet) it shows the course help instead. The
        previous lesson's animation is stopped first and waited for at most the controller's
        oldLessonWaitMilliseconds; one whose task has not ended by then is set aside with its own
        end Event and deleted once that is set (at a later lesson page, or at EndLessonRuns). */
    void Show();

    /** The animations set aside whose task had not yet ended when last looked at. */
    std::uint64_t GetSetAsideCount() const { return lessonRuns.aside.size(); }

    /** The owner's last call, after the animation in place has been deleted: lets the current
        end Event go and deletes every set-aside sequence whose task ends within
        LessonAnimation::endWaitMilliseconds; the others are cut off from the slot's Event and
        left undeleted (logged), since their task still uses them. */
    void EndLessonRuns();

private:
    /** The completion Event of one lesson's animation task (LessonPage.cpp). */
    class LessonEnd;
    struct SetAside
    {
        AnimationSequence* sequence; // owned
        LessonEnd* end;              // owned
    };
    /** The end Event of the sequence Show started last, and the sequences set aside. */
    struct LessonRuns
    {
        AnimationSequence* sequence = nullptr; // not owned: the one current ends
        LessonEnd* current = nullptr;          // owned
        std::vector<SetAside> aside;
    };

    /** Stops the animation in place and deletes it once its task has ended, or sets it aside;
        deletes the set-aside ones that have ended since. */
    void RetireAnimation();
    /** Deletes the set-aside sequences whose task has ended, waiting at most waitMilliseconds in
        all; with forGood (destruction) the others are cut off from the slot's Event and left
        undeleted (logged), since their task still uses them. */
    void DeleteEndedAnimations(unsigned int waitMilliseconds, bool forGood);

    CourseManager& course;
    CourseHost& host;
    LessonAnimation& animation;
    LessonRuns lessonRuns;
};
