#include "app/actions/PracticeHostGlue.h"

#include "app/DovrelApp.h"

PhrasePlayer& PracticeHostGlue::GetPlayer()
{
    return app.GetPhrasePlayer();
}

void PracticeHostGlue::PlayNextPhrase()
{
    app.GetPhrasePlayer().PlayNextPhrase();
}

void PracticeHostGlue::SetSpeakingOrder(int order)
{
    app.SetSpeakingOrder(order);
}

void PracticeHostGlue::ShowPlayPage()
{
    app.ShowPlayPage();
}
