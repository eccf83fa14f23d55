/*
 * Hands both of the level screen's requests straight to the application and returns its error
 * unchanged.
 */
#include "app/level/LevelManagementHostGlue.h"

#include "app/DovrelApp.h"

void LevelManagementHostGlue::ShowHintPopup()
{
    app.ShowHintPopup();
}

Tesk::ErrorInfo* LevelManagementHostGlue::ChangeLevel(int grade, int level)
{
    return app.ChangeLevel(grade, level);
}
