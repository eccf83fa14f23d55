#pragma once

#include "app/actions/PracticeHostGlue.h"
#include "lessons/actions/ActionHost.h"

class HelpManager;
class HintPopup;

/** The action form handler's view of the application: the practice start (the phrase player, its
    play page, the speaking order), the course controller, the hint popup and the help and FAQ
    pages it leaves for.

    Owned by the application, which hands it to its action form handler; it outlives the handler.
    It holds the course controller, the help manager and the hint popup and calls them directly.
    Called on the form-query thread. */
class ActionHostGlue final : public ActionHost, public PracticeHostGlue
{
public:
    ActionHostGlue(const Parts& parts, PhrasePlayer& player, SpeakingOrder& order, CourseManager& course,
                   HelpManager& help, HintPopup& hints);

    CourseManager& GetCourseManager() override;
    void RestoreSpeakingOrder() override;
    void ShowHintPopup() override;
    void ShowHelp(int step, int mode) override;
    void ShowHelpFromStart(int step, int mode) override;
    void ShowFaqIndex() override;
    void ShowFaqPage(int step) override;

private:
    CourseManager& courseManager;
    HelpManager& helpManager;
    HintPopup& hintPopup;
};
