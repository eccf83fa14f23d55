#pragma once

#include "app/actions/PracticeHostGlue.h"
#include "lessons/forms/CourseFormHost.h"

/** The course form handler's view of the application: the practice start (the phrase player, its
    play page, the speaking order), the course controller, the configuration the course settings
    go to, the tabs, and the module-format check with its message box.

    Owned by the application, which hands it to its course form handler; it outlives the handler.
    Called on the form-query thread. */
class CourseFormHostGlue final : public CourseFormHost, public PracticeHostGlue
{
public:
    using PracticeHostGlue::PracticeHostGlue;

    CourseManager& GetCourseManager() override;
    Tesk::AppConfig* GetCourseConfig() override;
    void DisableAllTabs() override;
    bool IsModuleVersionSupported(int module) override;
    int ShowMessage(const Tesk::String& text) override;
};
