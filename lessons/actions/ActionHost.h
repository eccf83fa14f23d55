#pragma once

#include "core/text/String.h"
#include "speech/player/PracticeHost.h"

class CourseManager;

/** What the action form handler needs of the application: besides the practice start (the player,
    its play page, the speaking order), the course controller it steers, the speaking order
    restored, the pages it leaves for (home, the More page, the hint popup, help and FAQ pages), the
    native language that names the lesson pages, and the usage diary; and of the frame's services
    (AppHost) the tabs, the wait page and the configuration store (the course minutes, whether the
    program was just installed). A glue class of the application implements it; tests give a stand-
    in. Called on the form-query thread. */
class ActionHost : public virtual PracticeHost
{
public:
    ~ActionHost() override = default;

    virtual CourseManager& GetCourseManager() = 0;

    /** Goes back to the order before the last SetSpeakingOrder. */
    virtual void RestoreSpeakingOrder() = 0;

    /** Shows the prepared hint when one is due, returning once it is dismissed; at once when none
        is ready. */
    virtual void ShowHintPopup() = 0;

    /** Moves the help page index by step and shows the help page of mode (0 application help, 1
        topic help, 2 course help). */
    virtual void ShowHelp(int step, int mode) = 0;
    /** Shows the help page of mode at position step from its first page. */
    virtual void ShowHelpFromStart(int step, int mode) = 0;
    virtual void ShowFaqIndex() = 0;
    /** Moves the FAQ page index by step and shows that FAQ page. */
    virtual void ShowFaqPage(int step) = 0;
};
