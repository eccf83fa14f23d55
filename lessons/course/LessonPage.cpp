// The lesson page: the current topic recorded as an animated lesson (LessonRecorder) and run,
// and the runs of earlier lessons that have not ended yet.

#include "lessons/course/CourseManager.h"

#include "core/log/ErrorLog.h"
#include "lessons/animation/AnimationSequence.h"
#include "lessons/course/ExplanationRecorder.h"
#include "lessons/course/LessonRecorder.h"
#include "lessons/course/WordListRecorder.h"

#include <chrono>

using Tesk::String;

//==============================================================================
/** The pool resets and sets this Event itself, through its virtual Reset and Set, so it stays
    the one sure sign of its own task's end. While its lesson is the current one it passes both
    on to the controller's animationFinished; Detach stops that once a newer lesson takes over,
    so a late end of an old task never reports the new one as finished. Everything happens under
    section, and HasEnded takes it too: once HasEnded has answered true, Set has returned and the
    Event may be deleted. */
class CourseManager::LessonEnd : public Tesk::Event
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
void CourseManager::ShowLessonPage()
{
    // The old lesson must not go on writing its pages over the new one, or over the help.
    RetireAnimation();

    const String base = host.GetLessonPageTail();
    if (base.IsEmpty())
    {
        // No lesson help has kept a page base yet: an animation over nothing would show blank
        // pages, and the course help is the page that still makes sense.
        ShowCourseHelp();
        return;
    }
    LessonRecorder recorder(*this, host);
    const String page = recorder.PreparePage(base);
    recorder.GatherLesson();

    auto* sequence = new AnimationSequence(host.GetLessonAnimationHost(), page);
    sequence->speakingRate = GetLessonRate();
    {
        Tesk::CritSectionLock hold(animationLock);
        animation = sequence;
    }
    recorder.RecordLesson(*sequence);

    auto* end = new LessonEnd(&animationFinished);
    lessonRuns.sequence = sequence;
    lessonRuns.current = end;
    sequence->Start(end);
}

//==============================================================================
// The recorders' work, on the current animation (see LessonRecorder.h, ExplanationRecorder.h and
// WordListRecorder.h)

void CourseManager::SampleSentencePairs(WordPairList& sentencePairs)
{
    LessonRecorder::SampleSentencePairs(sentencePairs);
}

void CourseManager::CleanSentencePair(const String& learning, const String& native, String& cleanLearning,
                                      String& cleanNative)
{
    LessonRecorder::CleanSentencePair(learningTopic, nativeTopic, learning, native, cleanLearning,
                                      cleanNative);
}

void CourseManager::RecordExplanationSection(const WordPairList& sentencePairs, bool nativeOnTop,
                                             const String& headingColour)
{
    ExplanationRecorder(*this, host, animation).RecordSection(sentencePairs, nativeOnTop, headingColour);
}

int CourseManager::BuildWordTable(WordMap& dictionary, const String& firstBox, const String& secondBox,
                                  const String& table, const String& firstColour, const String& secondColour,
                                  bool makeFrames, bool nativeFirst)
{
    return WordListRecorder(*this, host, animation)
        .BuildWordTable(dictionary, firstBox, secondBox, table, firstColour, secondColour, makeFrames,
                        nativeFirst);
}

void CourseManager::RecordTopicWords(const String& headingColour)
{
    WordListRecorder(*this, host, animation).RecordTopicWords(headingColour);
}

String CourseManager::RecordFixedWords(const FixedWordList& fixedWords, const String& headingColour)
{
    return WordListRecorder(*this, host, animation).RecordFixedWords(fixedWords, headingColour);
}

void CourseManager::RecordPractice(const WordPairList& sentencePairs, bool fromNative,
                                   const String& headingColour, const String* savedTable)
{
    WordListRecorder(*this, host, animation)
        .RecordPractice(sentencePairs, fromNative, headingColour, savedTable);
}

void CourseManager::RecordNativeWords(const String& headingColour)
{
    WordListRecorder(*this, host, animation).RecordNativeWords(headingColour);
}

String CourseManager::MakePracticeForm()
{
    return WordListRecorder::MakePracticeForm();
}

void CourseManager::SetTableHeight(String& page, int lines)
{
    WordListRecorder::SetTableHeight(page, lines);
}

//==============================================================================
//==============================================================================
void CourseManager::RetireAnimation()
{
    AnimationSequence* old = nullptr;
    {
        Tesk::CritSectionLock hold(animationLock);
        old = animation;
        animation = nullptr;
    }
    LessonEnd* end = lessonRuns.current;
    AnimationSequence* endsSequence = lessonRuns.sequence;
    lessonRuns.current = nullptr;
    lessonRuns.sequence = nullptr;

    if (end != nullptr && endsSequence != old)
    {
        // Its sequence was replaced by ReplaceAnimation, which deleted it or, still running,
        // left it undeleted; either way only the Event is ours, and it must no longer speak for
        // animationFinished.
        end->Detach();
        if (end->HasEnded())
            delete end;
        else
            lessonRuns.aside.push_back({nullptr, end});
        end = nullptr;
    }

    if (old != nullptr && end == nullptr)
    {
        // Not started here: its task ends on animationFinished alone, which the controller's
        // own deletion waits for.
        {
            Tesk::CritSectionLock hold(animationLock);
            animation = old;
        }
        DeleteAnimation();
    }
    else if (old != nullptr)
    {
        old->RequestStop();
        const bool ended = Tesk::WaitUntilSet(*end, oldLessonWaitMilliseconds) &&
                           Tesk::WaitUntilSet(quitStopEnded, oldLessonWaitMilliseconds);
        end->Detach();
        // No task of the controller's runs now, as far as the lesson controls are concerned.
        animationFinished.Set();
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

void CourseManager::DeleteEndedAnimations(unsigned int waitMilliseconds, bool forGood)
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
        if (entry.end->HasEnded() && quitStopEnded.IsSet())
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

void CourseManager::EndLessonRuns()
{
    if (LessonEnd* end = lessonRuns.current)
    {
        lessonRuns.current = nullptr;
        lessonRuns.sequence = nullptr;
        // animationFinished is about to go: the task, should it still run, sets only this.
        end->Detach();
        if (end->HasEnded())
            delete end;
        else
            lessonRuns.aside.push_back({nullptr, end});
    }
    DeleteEndedAnimations(animationEndWaitMilliseconds, true);
}
