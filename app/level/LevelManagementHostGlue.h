#pragma once

#include "app/AppHostGlue.h"
#include "pages/handlers/LevelManagementHost.h"

/** The level choice screen's handler's view of the application: the hint popup and the level
    change.

    Owned by the application, which hands it to that handler; it outlives it. Called on the
    form-query thread. */
class LevelManagementHostGlue final : public LevelManagementHost, public AppHostGlue
{
public:
    using AppHostGlue::AppHostGlue;

    void ShowHintPopup() override;
    [[nodiscard]] Tesk::ErrorInfo* ChangeLevel(int grade, int level) override;
};
