#pragma once

class CourseHost;
class CourseManager;

/**
    The course controller's two catalogue pages: the title page of the current lesson and the
    course index, the table of contents of the pair's course. Both are built from the pair's
    catalogue and the stored choice and shown through the form handler's page store.

    The course controller owns one for its whole life and forwards ShowFirstLesson and
    ShowCourseIndex to it. It owns nothing and keeps no state: it reads and moves the course
    through the controller and takes the configuration, the grade names, the language colours and
    the phrase player from the host; both outlive it.

    Threads: the controller's, the form-query thread; no lock (see CourseManager.h).
*/
class CoursePages
{
public:
    CoursePages(CourseManager& course, CourseHost& host);

    CoursePages(const CoursePages&) = delete;
    CoursePages& operator=(const CoursePages&) = delete;

    /** Shows the title page of the current lesson ("course_skeleton1_" + native + ".htm"): the
        grade's name and the level number, then the level's, the module's and the topic's words,
        one span each, fading in one after another; the Course tab is disabled while it shows.
        The first time it is ever shown ("Application" / "CourseFirstLessonRequest" not yet "no")
        it first moves the course to its first lesson and clears the timed course's end time.
        Catalogue titles, topic texts and the grade name are HTML-escaped; a stored topic number
        outside the module's catalogue topics shows no topic words; a marker missing from the
        template inserts nothing there.
        Throws the keyed-map error (an ErrorInfo*, "Unable to find keyed item in map") when the
        pair has no catalogue or it lacks the stored module's grade, level or module; no page is
        then shown, and the caller deletes the error. */
    void ShowFirstLesson();

    /** Shows the table of contents of the pair's course ("courseindex_" + native + ".htm"):
        every grade, level, module and topic in catalogue order, each topic a link that posts
        "Goto" with its module number and 0-based topic index to the course form handler; the
        heading of the stored module is wrapped in the block with id "target". The index goes
        after the first "<br />" that follows the template's '<div style="background', and the
        template's "#080808" becomes the learning language's second flag colour; without those
        markers the index, or the colour, is left out. Titles, topic texts and grade names are
        HTML-escaped.
        Throws the keyed-map error (see ShowFirstLesson) when the pair has no catalogue, when it
        lacks the grade, level or module of the loaded module (of the stored one when none is
        loaded), or when the learning language has no colour; no page is then shown. The tab
        state stays as it is. */
    void ShowCourseIndex();

private:
    CourseManager& course;
    CourseHost& host;
};
