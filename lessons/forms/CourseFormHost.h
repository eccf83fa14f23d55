#pragma once

#include "core/text/String.h"
#include "speech/player/PracticeHost.h"

namespace Tesk
{
class AppConfig;
}

class CourseManager;

/** What the course form handler needs of the application: besides the practice start (the player,
    its play page, the speaking order), the course controller it steers, the configuration the
    course settings go to, the home page, the tabs, the module-format check with its message box,
    the native language that names the wait pages, and the usage diary; and of the frame's services
    (AppHost) the wait pages themselves. A glue class of the application implements it; tests give a
    stand-in. Called on the form-query thread. */
class CourseFormHost : public virtual PracticeHost
{
public:
    ~CourseFormHost() override = default;

    virtual CourseManager& GetCourseManager() = 0;
    /** The configuration store, or null when there is none. */
    virtual Tesk::AppConfig* GetCourseConfig() = 0;

    /** All four tabs disabled. */
    virtual void DisableAllTabs() = 0;

    /** Whether this program reads the format of course module number module. */
    virtual bool IsModuleVersionSupported(int module) = 0;
    /** Shows text in a message box and returns once the user has confirmed it. */
    virtual int ShowMessage(const Tesk::String& text) = 0;
};
