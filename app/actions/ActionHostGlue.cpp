#include "app/actions/ActionHostGlue.h"

#include "app/DovrelApp.h"
#include "app/language/SpeakingOrder.h"

CourseManager& ActionHostGlue::GetCourseManager()
{
    return app.GetCourseManager();
}

void ActionHostGlue::RestoreSpeakingOrder()
{
    speakingOrder.Restore();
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
