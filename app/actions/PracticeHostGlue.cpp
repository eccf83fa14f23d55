/*
 * Passes practice requests straight to the phrase player or the speaking order, so the glues
 * derived from this class share one behaviour.
 */
#include "app/actions/PracticeHostGlue.h"

#include "app/language/SpeakingOrder.h"
#include "speech/player/PhrasePlayer.h"

PracticeHostGlue::PracticeHostGlue(const Parts& parts, PhrasePlayer& player, SpeakingOrder& order)
    : AppHostGlue(parts), phrasePlayer(player), speakingOrder(order)
{
}

PhrasePlayer& PracticeHostGlue::GetPlayer()
{
    return phrasePlayer;
}

void PracticeHostGlue::PlayNextPhrase()
{
    phrasePlayer.PlayNextPhrase();
}

// The number is handed on as it came, with no range check here.
void PracticeHostGlue::SetSpeakingOrder(int order)
{
    speakingOrder.Set(order);
}

void PracticeHostGlue::ShowPlayPage()
{
    phrasePlayer.ShowPlayPage();
}
