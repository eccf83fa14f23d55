#pragma once

#include "app/actions/PracticeHostGlue.h"
#include "lessons/actions/ActionHost.h"

/** The action form handler's view of the application: the practice start (the phrase player, its
    play page, the speaking order), the course controller, the hint popup and the help and FAQ
    pages it leaves for.

    Owned by the application, which hands it to its action form handler; it outlives the handler.
    Called on the form-query thread. */
class ActionHostGlue final : public ActionHost, public PracticeHostGlue
{
public:
    using PracticeHostGlue::PracticeHostGlue;

    CourseManager& GetCourseManager() override;
    void RestoreSpeakingOrder() override;
    void ShowHintPopup() override;
    void ShowHelp(int step, int mode) override;
    void ShowHelpFromStart(int step, int mode) override;
    void ShowFaqIndex() override;
    void ShowFaqPage(int step) override;
};
