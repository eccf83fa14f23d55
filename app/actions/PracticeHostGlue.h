#pragma once

#include "app/AppHostGlue.h"
#include "speech/player/PracticeHost.h"

class SpeakingOrder;

/** The application's answers to what starting phrase practice asks of every host that starts it
    (PracticeHost): the phrase player, its first phrase, the speaking order and the play page.
    The glues of the hosts that start practice (HomeHostGlue, ActionHostGlue, CourseFormHostGlue)
    derive from it beside their own interface, which shares its PracticeHost virtually, so that
    these answers are theirs. It holds the phrase player and the speaking order and calls them
    directly.

    Owned, like every glue, by the application; called on the form-query thread. */
class PracticeHostGlue : public virtual PracticeHost, public AppHostGlue
{
public:
    PracticeHostGlue(const Parts& parts, PhrasePlayer& player, SpeakingOrder& order);

    PhrasePlayer& GetPlayer() override;
    void PlayNextPhrase() override;
    void SetSpeakingOrder(int order) override;
    void ShowPlayPage() override;

protected:
    PhrasePlayer& phrasePlayer;
    SpeakingOrder& speakingOrder;
};
