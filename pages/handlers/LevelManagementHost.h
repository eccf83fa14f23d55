#pragma once

#include "core/errors/ErrorInfo.h"
#include "shell/app/AppHost.h"

/** What the level choice screen's handler needs of the application: the hint popup, the home page
    and the level change. A glue class of the application implements it; tests give a stand-in.
    Called on the form-query thread. */
class LevelManagementHost : public virtual AppHost
{
public:
    virtual ~LevelManagementHost() = default;

    /** Shows the prepared hint when one is due, returning once it is dismissed. */
    virtual void ShowHintPopup() = 0;
    /** Makes the first module of the level (grade 1 to 3, level 1 to 15) the current module,
        loads it and shows the home page; any other grade or level keeps the module and shows
        the home page. When the level's module cannot be loaded, the module is kept, nothing is
        shown and the result is the message for the user (the screen shows it). */
    [[nodiscard]] virtual Tesk::ErrorInfo* ChangeLevel(int grade, int level) = 0;
};
