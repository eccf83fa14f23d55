#pragma once

#include "shell/app/AppHost.h"

class PhrasePlayer;

/** What starting phrase practice needs of the application, whichever page starts it: the phrase
    player, its first phrase, the speaking order and the play page, beside the frame's services
    (AppHost). The hosts of the handlers that start practice (the home handlers' HomeHost, the
    action and course form handlers' ActionHost and CourseFormHost) derive from it virtually, so
    that one implementation serves them all and the course practice's steps are written once
    (ActionFormHandler::StartCoursePractice). Called on the form-query thread. */
class PracticeHost : public virtual AppHost
{
public:
    virtual ~PracticeHost() = default;

    /** The player whose state, idle check, mode and active flag the handlers drive. */
    virtual PhrasePlayer& GetPlayer() = 0;
    /** Starts the player's next phrase (a pool task speaks it); through the application, so that
        a stand-in can see the start without speaking. */
    virtual void PlayNextPhrase() = 0;
    /** Keeps the speaking order (0 learning first, 1 native first, 2 alternating). */
    virtual void SetSpeakingOrder(int order) = 0;
    /** Has the phrase player rebuild and show its play page. */
    virtual void ShowPlayPage() = 0;
};
