#pragma once

#include "core/text/String.h"

class CourseHost;
class CourseManager;

/**
    The course settings page, the guided course's entry page: where the user stands in the course,
    the practice minutes and the reminder; and the check a course index link passes before the
    course moves to the lesson it names.

    The course controller owns one for its whole life and forwards ShowCourseSettingsScreen,
    RemoveReminderBlock and IsCatalogueLesson to it. It owns nothing and keeps no state: it loads
    and selects through the controller and reads the catalogue, the configuration and the language
    pair through the controller and the host, which outlive it.

    Threads: the controller's, the form-query thread; no lock (see CourseManager.h).
*/
class CourseSettings
{
public:
    CourseSettings(CourseManager& course, CourseHost& host);

    CourseSettings(const CourseSettings&) = delete;
    CourseSettings& operator=(const CourseSettings&) = delete;

    /** Loads the course module, re-selects the stored topic (below 1 stored as 1) and shows the
        entry page ("course_" + native + ".htm"); the Course tab is disabled while it shows.
        Throws the keyed-map error (an ErrorInfo*) when the catalogue lacks the stored module; no
        page is then shown, and the caller deletes the error. The stored settings enter the form
        escaped, and so do the module's title and description in the subtitle (after the
        template's '<p id="subtitle-title">'; without it, no subtitle). The reminder block is
        left out only where the platform has no reminders (Tesk::IsReminderSuppressed). */
    void Show();
    /** Drops page's reminder block: from the first line holding '<div id="Reminder">' through
        the first line (that one included) holding "</div>". Every other line stays, ending in
        CR LF. A page without the block, or whose block never closes, keeps every line. */
    static void RemoveReminderBlock(Tesk::String& page);
    /** Whether module number is in the pair's catalogue and topicIndex (0-based) among its
        topics there. Never throws; false without a catalogue. */
    bool IsCatalogueLesson(int number, int topicIndex);

private:
    CourseManager& course;
    CourseHost& host;
};
