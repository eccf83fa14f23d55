#pragma once

#include "lessons/actions/ActionHost.h"
#include "shell/forms/WebFormHandler.h"

#include <cstdint>

namespace Tesk
{
class AppConfig;
}

/** The buttons of the pages that belong to no one form: the play pages of phrase practice and of
    the timed course, the help pages and the FAQ pages. They all post "Decision" (the pressed
    button's translated label) to one placeholder pair, and this handler starts and steers the
    phrase player, changes its speed and thinking time, moves between lessons and leaves for the
    help, FAQ, course index, home and "More" pages.

    The application object owns the one instance, built with its host (itself); it keeps no state
    of its own. Handle runs on the form-query thread, one query at a time. The player's state is
    read once per query (PhrasePlayer::GetState) and chooses the branch; the player's own threads
    may change it right after. "Home" and "More" block this thread while a hint is shown. */
class ActionFormHandler : public Tesk::WebFormHandler
{
public:
    ActionFormHandler(ActionHost& host, Tesk::String target, Tesk::String source);

    /** Acts on the first button whose translated label equals "Decision"; an unknown label does
        nothing. A query without "Decision" throws the keyed-map error (an ErrorInfo*), and so do
        the course moves when the catalogue lacks the current lesson: the form-query thread
        catches it and no page follows. Always returns null. */
    [[nodiscard]] Tesk::ErrorInfo* Handle(const FieldMap& fields) override;

    /** The minutes of a timed course from the stored "Course Minutes": a whole number from 1 to
        1440; anything else counts as 15. */
    static unsigned int ParseCourseMinutes(const Tesk::String& text);
    /** The end of a timed course of minutes starting at now, on the wrapping millisecond counter;
        never 0, which the player reads as no end time. */
    static std::uint32_t MakeCourseEndTime(std::uint32_t now, unsigned int minutes);
    /** The course practice steps: alternating order, the learning turn first, the end time from
        the "Course Minutes" in config (15 without one), the timed mode and its play page with
        every tab disabled, then the first phrase. The course form's "Practise" takes them too. */
    static void StartCoursePractice(PracticeHost& practiceHost, Tesk::AppConfig* config);

private:
    void PlayAudio();
    void Play();
    void Repeat();
    void Ready();
    void SpeakSlower();
    void SpeakFaster();
    void MoreThinkingTime();
    void LessThinkingTime();
    void QuitCourse();
    void Help();
    void GetHelp();
    void Stop();
    void CourseIndex();
    void EasierLesson();
    void NextLesson();
    void PreviousPage();
    void NextPage();
    void PreviousAppHelp();
    void NextAppHelp();
    void LeaveHelp();
    void Faqs();
    void PreviousFaq();
    void NextFaq();
    void Home();
    void More();
    void Cancel();

    /** The speed and thinking-time buttons: step (unless a stop is pending), rebuild the play page
        when its template changes, and record the value after the step under kind. */
    void StepSetting(void (PhrasePlayer::*step)(bool&), const wchar_t* kind, bool recordThinkingTime);
    /** The lesson-change steps, when move (testOnly) says the lesson exists. */
    void ChangeLesson(bool (CourseManager::*move)(bool));

    struct Row
    {
        const wchar_t* decision; // English: compared with its translation
        void (ActionFormHandler::*action)();
    };
    static const Row rows[];

    ActionHost& host;
};
