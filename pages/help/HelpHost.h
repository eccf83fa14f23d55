#pragma once

#include "core/containers/Refcounted.h"
#include "core/text/String.h"
#include "course/catalogue/CatalogueCombo.h"
#include "shell/app/AppHost.h"

#include <functional>

/** What the help manager needs of the application: the language pair of the moment, the tabs,
    the message box and the More page its failures fall back to, the usage diary, the guided
    course's place, and the catalogue and grade names of the course subtitle; and of the frame's
    services (AppHost) the page folder its templates and FAQ texts are read from, the pages it
    shows and the list files it puts right. A glue class of the application implements it; tests
    give a stand-in. Called on the threads that show help (the form-query thread, pool tasks). */
class HelpHost : public virtual AppHost
{
public:
    virtual ~HelpHost() = default;

    /** The Help tab disabled, the other three enabled. */
    virtual void DisableHelpTab() = 0;
    /** All four tabs disabled. */
    virtual void DisableAllTabs() = 0;

    /** An ask box with one OK button; -1 when the application is quitting. */
    virtual int ShowMessage(const Tesk::String& text) = 0;
    /** Runs task later on the application's thread pool, never on the calling thread: help is
        shown on the message thread too, which must not wait in a message box. A task that
        cannot be started is logged and dropped. */
    virtual void RunOnPool(const Tesk::String& taskName, std::function<void()> task) = 0;

    /** The guided course's place: whether it has an easier and a next lesson, its selected
        module number, and its selected topic (1-based), which SetSelectedCourseTopic moves. */
    virtual bool HasPreviousLesson() = 0;
    virtual bool HasNextLesson() = 0;
    virtual int GetSelectedCourseModule() = 0;
    virtual int GetSelectedCourseTopic() = 0;
    virtual void SetSelectedCourseTopic(int topic) = 0;

    /** The catalogue of the pair learning + "_" + native; an empty handle when it has none. */
    virtual Tesk::SafeItem<Tesk::CatalogueCombo> GetCombo(const Tesk::String& pairKey) = 0;
    /** The translated display name of a grade: 1 "Beginners", 2 "Intermediate", else "Advanced". */
    virtual Tesk::String GetLevelName(int grade) = 0;
};
