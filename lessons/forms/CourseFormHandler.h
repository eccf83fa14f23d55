#pragma once

#include "lessons/forms/CourseFormHost.h"
#include "shell/forms/WebFormHandler.h"

/** Every form and link of the guided course: the course settings page, the first lesson page, the
    course index and the lesson page with its animated explanation. The pressed button arrives in
    "Decision" as its English text or its translated label (the course templates send the one
    and show the other); "Goto", which the course index writes into its links, is only ever
    English.

    "Skip", "Back", "Get Answer" and "Next Sentence" only signal the running explanation;
    "Continue" builds the lesson page and "Quit" ends the lesson for the home page. While the
    phrase player is busy nothing else has an effect. Otherwise the settings form's fields are
    stored ("Minutes", "Reminder", "AlarmTime"; a settings form without "Reminder" turns the
    reminder off) and the Decision starts the lesson ("Start"), timed practice ("Practise"), shows
    the index, the home page, the previous or next lesson, the lesson a course index link names
    ("Goto", only a lesson of the pair's catalogue), or the first lesson page.

    The application object owns the one instance, built with its host (itself) for the pair
    ("coursehandler_placeholder.htm", "course.htm"); it keeps no state of its own. Validate and
    Handle run on the form-query thread, one query at a time. */
class CourseFormHandler : public Tesk::WebFormHandler
{
public:
    CourseFormHandler(CourseFormHost& host, Tesk::String target, Tesk::String source);

    /** Refuses, with a translated message at the field: "Minutes" that is not a whole number from
        1 to 240; "Reminder" other than "on"; "AlarmTime" other than empty or HH:MM (00:00 to
        23:59); and, unless the Decision is "Course Index", a ticked reminder without a time (at
        "AlarmTime"). A refused form comes back with what was sent, and nothing is stored. */
    void Validate(const FieldMap& fields, FieldMap& messages) override;
    /** Acts on the Decision; always returns null. A query without "Decision" throws the keyed-map
        error (an ErrorInfo*), which the form-query thread catches: nothing then happens. So do the
        lesson moves when the catalogue lacks the current lesson. */
    [[nodiscard]] Tesk::ErrorInfo* Handle(const FieldMap& fields) override;

    /** Whether text is a whole number of practice minutes from 1 to 240. */
    static bool IsValidMinutes(const Tesk::String& text);
    /** Whether text is a time of day as HH:MM, from 00:00 to 23:59. */
    static bool IsValidAlarmTime(const Tesk::String& text);

private:
    /** The six Decisions that act whatever the player does. */
    bool HandleLessonControl(const Tesk::String& decision);
    /** A course index link: the chosen lesson's first page, when the catalogue has the lesson. */
    void GoToLesson(const FieldMap& fields);
    /** Writes the settings form's fields to the user's settings. */
    void StoreSettings(const FieldMap& fields);
    void Start();
    void ShowIndex(const FieldMap& fields);
    /** The lesson-change steps, when move (testOnly) says the lesson exists. */
    void ChangeLesson(bool (CourseManager::*move)(bool));
    void Practise();

    CourseFormHost& host;
};
