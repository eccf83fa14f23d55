#pragma once

#include "app/actions/PracticeHostGlue.h"
#include "lessons/forms/CourseFormHost.h"

class PurchaseManager;

/** The course form handler's view of the application: the practice start (the phrase player, its
    play page, the speaking order), the course controller, the configuration the course settings
    go to, the tabs, and the module-format check with its message box.

    Owned by the application, which hands it to its course form handler; it outlives the handler.
    It holds the course controller and the catalogue keeper.
    Called on the form-query thread. */
class CourseFormHostGlue final : public CourseFormHost, public PracticeHostGlue
{
public:
    CourseFormHostGlue(const Parts& parts, PhrasePlayer& player, SpeakingOrder& order, CourseManager& course,
                       PurchaseManager& catalogue);

    CourseManager& GetCourseManager() override;
    Tesk::AppConfig* GetCourseConfig() override;
    void DisableAllTabs() override;
    bool IsModuleVersionSupported(int module) override;
    int ShowMessage(const Tesk::String& text) override;

private:
    CourseManager& courseManager;
    PurchaseManager& purchaseManager;
};
