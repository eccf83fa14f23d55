#include "app/actions/ActionHostGlue.h"

#include "app/DovrelApp.h"

PhrasePlayer& ActionHostGlue::GetPlayer()
{
    return app.GetPhrasePlayer();
}

void ActionHostGlue::PlayNextPhrase()
{
    app.GetPhrasePlayer().PlayNextPhrase();
}

void ActionHostGlue::SetSpeakingOrder(int order)
{
    app.SetSpeakingOrder(order);
}

void ActionHostGlue::ShowPlayPage()
{
    app.ShowPlayPage();
}

CourseManager& ActionHostGlue::GetCourseManager()
{
    return app.GetCourseManager();
}

void ActionHostGlue::RestoreSpeakingOrder()
{
    app.RestoreSpeakingOrder();
}

void ActionHostGlue::ShowHintPopup()
{
    app.ShowHintPopup();
}

void ActionHostGlue::ShowHelp(int step, int mode)
{
    app.ShowHelp(step, mode);
}

void ActionHostGlue::ShowHelpFromStart(int step, int mode)
{
    app.GetHelpManager().ShowHelpFromStart(step, mode);
}

void ActionHostGlue::ShowFaqIndex()
{
    app.GetHelpManager().ShowFaqIndex();
}

void ActionHostGlue::ShowFaqPage(int step)
{
    app.GetHelpManager().ShowFaqPage(step);
}
