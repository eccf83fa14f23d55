#pragma once

#include "shell/app/AppHost.h"

class PhrasePlayer;

/** What starting the timed course practice needs of the application: the phrase player, its play
    page, the speaking order and the first phrase, and the tabs (AppHost). Both hosts of the handlers that
   start the practice (ActionHost, CourseFormHost) are one, so that the steps are written once
    (ActionFormHandler::StartCoursePractice). Called on the form-query thread. */
class PracticeHost : public virtual AppHost
{
public:
    virtual ~PracticeHost() = default;

    virtual PhrasePlayer& GetPlayer() = 0;
    /** Starts the player's next phrase (a pool task speaks it); through the application, so that
        a stand-in can see the start without speaking. */
    virtual void PlayNextPhrase() = 0;
    /** Keeps the speaking order (0 learning first, 1 native first, 2 alternating). */
    virtual void SetSpeakingOrder(int order) = 0;
    /** Has the phrase player rebuild and show its play page. */
    virtual void ShowPlayPage() = 0;
};
