// The lesson page: the current topic recorded as an animated lesson (LessonRecorder) and run,
// and the runs of earlier lessons that have not ended yet.

#include "lessons/course/LessonPage.h"

#include "core/log/ErrorLog.h"
#include "core/threads/CritSection.h"
#include "core/threads/Event.h"
#include "lessons/animation/AnimationSequence.h"
#include "lessons/course/CourseHost.h"
#include "lessons/course/CourseManager.h"
#include "lessons/course/LessonAnimation.h"
#include "lessons/course/LessonRecorder.h"

#include <chrono>

using Tesk::String;

//==============================================================================
/** The pool resets and sets this Event itself, through its virtual Reset and Set, so it stays
    the one sure sign of its own task's end. While its lesson is the current one it passes both
    on to the slot's GetFinished; Detach stops that once a newer lesson takes over, so a late end
    of an old task never reports the new one as finished. Everything happens under
    section, and HasEnded takes it too: once HasEnded has answered true, Set has returned and the
    Event may be deleted. */
class LessonPage::LessonEnd : public Tesk::Event
{
public:
    explicit LessonEnd(Tesk::Event* mirrored) : Tesk::Event(true), mirror(mirrored) {}

    void Set() override
    {
        Tesk::CritSectionLock hold(section);
        if (mirror != nullptr)
            mirror->Set();
        Tesk::Event::Set();
    }

    void Reset() override
    {
        Tesk::CritSectionLock hold(section);
        Tesk::Event::Reset();
        if (mirror != nullptr)
            mirror->Reset();
    }

    void Detach()
    {
        Tesk::CritSectionLock hold(section);
        mirror = nullptr;
    }

    bool HasEnded()
    {
        Tesk::CritSectionLock hold(section);
        return IsSet();
    }

private:
    Tesk::CritSection section;
    Tesk::Event* mirror; // not owned
};

//==============================================================================
LessonPage::LessonPage(CourseManager& manager, CourseHost& courseHost, LessonAnimation& lessonAnimation)
    : course(manager), host(courseHost), animation(lessonAnimation)
{
}

void LessonPage::Show()
{
    // The old lesson must not go on writing its pages over the new one, or over the help.
    RetireAnimation();

    const String base = host.GetLessonPageTail();
    if (base.IsEmpty())
    {
        // No lesson help has kept a page base yet: an animation over nothing would show blank
        // pages, and the course help is the page that still makes sense.
        course.ShowCourseHelp();
        return;
    }
    LessonRecorder recorder(course, host);
    const String page = recorder.PreparePage(base);
    recorder.GatherLesson();

    auto* sequence = new AnimationSequence(host.GetLessonAnimationHost(), page);
    sequence->speakingRate = course.GetLessonRate();
    animation.Install(sequence);
    recorder.RecordLesson(*sequence);

    auto* end = new LessonEnd(&animation.GetFinished());
    lessonRuns.sequence = sequence;
    lessonRuns.current = end;
    sequence->Start(end);
}

//==============================================================================
void LessonPage::RetireAnimation()
{
    AnimationSequence* old = animation.Take();
    LessonEnd* end = lessonRuns.current;
    AnimationSequence* endsSequence = lessonRuns.sequence;
    lessonRuns.current = nullptr;
    lessonRuns.sequence = nullptr;

    if (end != nullptr && endsSequence != old)
    {
        // Its sequence was replaced by the controller's ReplaceAnimation, which deleted it or,
        // still running, left it undeleted; either way only the Event is ours, and it must no
        // longer speak for the slot's Event.
        end->Detach();
        if (end->HasEnded())
            delete end;
        else
            lessonRuns.aside.push_back({nullptr, end});
        end = nullptr;
    }

    if (old != nullptr && end == nullptr)
    {
        // Not started here: its task ends on the slot's Event alone, which the slot's own
        // deletion waits for.
        animation.Install(old);
        animation.Delete();
    }
    else if (old != nullptr)
    {
        old->RequestStop();
        const unsigned int wait = course.oldLessonWaitMilliseconds;
        const bool ended =
            Tesk::WaitUntilSet(*end, wait) && Tesk::WaitUntilSet(animation.GetQuitStopEnded(), wait);
        end->Detach();
        // No task of the controller's runs now, as far as the lesson controls are concerned.
        animation.GetFinished().Set();
        if (ended && end->HasEnded())
        {
            delete old;
            delete end;
        }
        else
        {
            Tesk::ErrorInfo* error =
                Tesk::MakeErrorInfo(String(L"Lesson animation still running; set aside until it ends"));
            Tesk::LogError(error);
            lessonRuns.aside.push_back({old, end});
        }
    }
    DeleteEndedAnimations(0, false);
}

void LessonPage::DeleteEndedAnimations(unsigned int waitMilliseconds, bool forGood)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMilliseconds);
    std::vector<SetAside> running;
    for (const SetAside& entry : lessonRuns.aside)
    {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() > 0)
            Tesk::WaitUntilSet(*entry.end, static_cast<unsigned int>(left.count()));
        // A quit's stop task may still hold the old pointer until it has ended.
        if (entry.end->HasEnded() && animation.GetQuitStopEnded().IsSet())
        {
            delete entry.sequence;
            delete entry.end;
        }
        else
            running.push_back(entry);
    }
    lessonRuns.aside.swap(running);
    if (forGood && !lessonRuns.aside.empty())
    {
        // Their tasks still use them: left undeleted rather than freed under a running task.
        Tesk::ErrorInfo* error = Tesk::MakeErrorInfo(String(L"Lesson animations still running; not deleted"));
        Tesk::LogError(error);
        lessonRuns.aside.clear();
    }
}

void LessonPage::EndLessonRuns()
{
    if (LessonEnd* end = lessonRuns.current)
    {
        lessonRuns.current = nullptr;
        lessonRuns.sequence = nullptr;
        // The slot's Event is about to go: the task, should it still run, sets only this.
        end->Detach();
        if (end->HasEnded())
            delete end;
        else
            lessonRuns.aside.push_back({nullptr, end});
    }
    DeleteEndedAnimations(LessonAnimation::endWaitMilliseconds, true);
}
