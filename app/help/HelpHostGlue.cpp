#include "app/help/HelpHostGlue.h"

#include "app/home/HomePage.h"
#include "core/log/ErrorLog.h"
#include "core/threads/ThreadPool.h"
#include "lessons/course/CourseManager.h"
#include "pages/catalogue/PurchaseManager.h"
#include "shell/app/ProxyApp.h"
#include "shell/app/TabNumbers.h"

#include <utility>

HelpHostGlue::HelpHostGlue(const Parts& parts, HomePage& home, Tesk::ThreadPool& pool, CourseManager& course,
                           PurchaseManager& catalogue)
    : AppHostGlue(parts), homePage(home), threadPool(pool), courseManager(course), purchaseManager(catalogue)
{
}

void HelpHostGlue::DisableHelpTab()
{
    frame.DisableTab(Tesk::TabNumbers::helpTab);
}

void HelpHostGlue::DisableAllTabs()
{
    frame.DisableTab(Tesk::TabNumbers::allTabs);
}

int HelpHostGlue::ShowMessage(const Tesk::String& text)
{
    return frame.MessageBox(text);
}

void HelpHostGlue::RunOnPool(const Tesk::String& taskName, std::function<void()> task)
{
    Tesk::LogReturnedError(threadPool.RunTask(taskName, std::move(task)));
}

bool HelpHostGlue::HasPreviousLesson()
{
    return courseManager.HasPreviousLesson();
}

bool HelpHostGlue::HasNextLesson()
{
    return courseManager.HasNextLesson();
}

int HelpHostGlue::GetSelectedCourseModule()
{
    return courseManager.GetSelectedModule();
}

int HelpHostGlue::GetSelectedCourseTopic()
{
    return courseManager.GetSelectedTopic();
}

void HelpHostGlue::SetSelectedCourseTopic(int topic)
{
    courseManager.SetSelectedTopic(topic);
}

Tesk::SafeItem<Tesk::CatalogueCombo> HelpHostGlue::GetCombo(const Tesk::String& pairKey)
{
    return purchaseManager.GetCombo(pairKey);
}

Tesk::String HelpHostGlue::GetLevelName(int grade)
{
    return homePage.GetLevelName(grade);
}
