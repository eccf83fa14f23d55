#pragma once

#include "app/AppHostGlue.h"

class PhrasePlayer;

/** The application's answers to what starting phrase practice asks of every host that starts it
    (the home handlers' HomeHost, the action and course form handlers' PracticeHost): the phrase
    player, its first phrase, the speaking order and the play page. Host is the part's interface;
    the glue of that part derives from PracticeHostGlue<Host> and adds the rest of it.

    Made for HomeHost, ActionHost and CourseFormHost (PracticeHostGlue.cpp). Owned, like every
    glue, by the application; called on the form-query thread. */
template <class Host>
class PracticeHostGlue : public Host, public AppHostGlue
{
public:
    using AppHostGlue::AppHostGlue;

    PhrasePlayer& GetPlayer() override;
    void PlayNextPhrase() override;
    void SetSpeakingOrder(int order) override;
    void ShowPlayPage() override;
};
