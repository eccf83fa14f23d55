/*
 * Connects the course form handler to the course controller, the catalogue keeper and the frame,
 * while the practice start comes from the base class. Each call is a plain hand-over.
 */
#include "app/lessons/CourseFormHostGlue.h"

#include "pages/catalogue/PurchaseManager.h"
#include "shell/app/ProxyApp.h"
#include "shell/app/TabNumbers.h"

CourseFormHostGlue::CourseFormHostGlue(const Parts& parts, PhrasePlayer& player, SpeakingOrder& order,
                                       CourseManager& course, PurchaseManager& catalogue)
    : PracticeHostGlue(parts, player, order), courseManager(course), purchaseManager(catalogue)
{
}

CourseManager& CourseFormHostGlue::GetCourseManager()
{
    return courseManager;
}

Tesk::AppConfig* CourseFormHostGlue::GetCourseConfig()
{
    return frame.GetConfig();
}

// One call with the special number covers every tab, so no loop is needed here.
void CourseFormHostGlue::DisableAllTabs()
{
    frame.DisableTab(Tesk::TabNumbers::allTabs);
}

bool CourseFormHostGlue::IsModuleVersionSupported(int module)
{
    return purchaseManager.IsModuleVersionSupported(module);
}

int CourseFormHostGlue::ShowMessage(const Tesk::String& text)
{
    return frame.MessageBox(text);
}
