/*
 * Forwards the action form handler's requests one to one, keeping only references and checking
 * nothing: the course controller is handed out itself, help and FAQ calls go to the help manager,
 * except ShowHelp, and the remaining practice calls are answered by the base class.
 */
#include "app/actions/ActionHostGlue.h"

#include "app/hints/HintPopup.h"
#include "app/language/SpeakingOrder.h"
#include "app/navigation/Navigator.h"
#include "pages/help/HelpManager.h"

ActionHostGlue::ActionHostGlue(const Parts& parts, PhrasePlayer& player, SpeakingOrder& order,
                               CourseManager& course, HelpManager& help, HintPopup& hints)
    : PracticeHostGlue(parts, player, order), courseManager(course), helpManager(help), hintPopup(hints)
{
}

CourseManager& ActionHostGlue::GetCourseManager()
{
    return courseManager;
}

void ActionHostGlue::RestoreSpeakingOrder()
{
    speakingOrder.Restore();
}

void ActionHostGlue::ShowHintPopup()
{
    hintPopup.Show();
}

// Goes through the navigator, unlike the three calls below, which reach the help manager directly.
void ActionHostGlue::ShowHelp(int step, int mode)
{
    navigator.ShowHelp(step, mode);
}

void ActionHostGlue::ShowHelpFromStart(int step, int mode)
{
    helpManager.ShowHelpFromStart(step, mode);
}

void ActionHostGlue::ShowFaqIndex()
{
    helpManager.ShowFaqIndex();
}

void ActionHostGlue::ShowFaqPage(int step)
{
    helpManager.ShowFaqPage(step);
}
