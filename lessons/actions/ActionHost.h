#pragma once

#include "core/text/String.h"

class CourseManager;
class PhrasePlayer;

/** What the action form handler needs of the application: the phrase player and the course
    controller it steers, the speaking order, the pages it leaves for (home, play, the More page,
    the hint popup, help and FAQ pages), the native language that names the lesson pages, and the
    usage diary. The application object implements it; tests give a stand-in. Called on the
    form-query thread. */
class ActionHost
{
public:
    virtual ~ActionHost() = default;

    virtual PhrasePlayer& GetPlayer() = 0;
    /** Starts the player's next phrase (a pool task speaks it); through the application, so that
        a stand-in can see the start without speaking. */
    virtual void PlayNextPhrase() = 0;
    virtual CourseManager& GetCourseManager() = 0;

    /** Keeps the speaking order (0 learning first, 1 native first, 2 alternating). */
    virtual void SetSpeakingOrder(int order) = 0;
    /** Goes back to the order before the last SetSpeakingOrder. */
    virtual void RestoreSpeakingOrder() = 0;

    virtual void ShowHomePage() = 0;
    /** Has the phrase player rebuild and show its play page. */
    virtual void ShowPlayPage() = 0;
    /** Shows the prepared hint when one is due, returning once it is dismissed; at once when none
        is ready. */
    virtual void ShowHintPopup() = 0;
    /** The "More" page. */
    virtual void ShowCustomisePage() = 0;

    /** The English name of the user's native language; empty until it is known. */
    virtual Tesk::String GetNativeLanguage() = 0;

    /** Moves the help page index by step and shows the help page of mode (0 application help, 1
        topic help, 2 course help). */
    virtual void ShowHelp(int step, int mode) = 0;
    /** Shows the help page of mode at position step from its first page. */
    virtual void ShowHelpFromStart(int step, int mode) = 0;
    virtual void ShowFaqIndex() = 0;
    /** Moves the FAQ page index by step and shows that FAQ page. */
    virtual void ShowFaqPage(int step) = 0;

    /** Records one usage-diary entry of kind ("ButtonPress", "SpeakingSpeed", "ThinkingTime",
        "LessonChange") with its value (a button's English text, a decimal number, or empty). */
    virtual void RecordUsage(const Tesk::String& kind, const Tesk::String& value) = 0;
};
