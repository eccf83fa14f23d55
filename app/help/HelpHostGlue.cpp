/*
 * Hands the help pages' calls to the application or to a manager fetched from it anew on each
 * call; only grade names come from the home page, held by reference.
 */
#include "app/help/HelpHostGlue.h"

#include "app/DovrelApp.h"

HelpHostGlue::HelpHostGlue(DovrelApp& application, HomePage& home) : AppHostGlue(application), homePage(home)
{
}

#include <utility>

void HelpHostGlue::DisableHelpTab()
{
    app.DisableHelpTab();
}

void HelpHostGlue::DisableAllTabs()
{
    app.DisableAllTabs();
}

int HelpHostGlue::ShowMessage(const Tesk::String& text)
{
    return app.MessageBox(text);
}

void HelpHostGlue::RunOnPool(const Tesk::String& taskName, std::function<void()> task)
{
    app.RunOnPool(taskName, std::move(task));
}

bool HelpHostGlue::HasPreviousLesson()
{
    return app.GetCourseManager().HasPreviousLesson();
}

bool HelpHostGlue::HasNextLesson()
{
    return app.GetCourseManager().HasNextLesson();
}

int HelpHostGlue::GetSelectedCourseModule()
{
    return app.GetCourseManager().GetSelectedModule();
}

int HelpHostGlue::GetSelectedCourseTopic()
{
    return app.GetCourseManager().GetSelectedTopic();
}

void HelpHostGlue::SetSelectedCourseTopic(int topic)
{
    app.GetCourseManager().SetSelectedTopic(topic);
}

// Null when the pair has no catalogue, so test it before use; holding it keeps the record alive.
Tesk::SafeItem<Tesk::CatalogueCombo> HelpHostGlue::GetCombo(const Tesk::String& pairKey)
{
    return app.GetPurchaseManager().GetCombo(pairKey);
}

Tesk::String HelpHostGlue::GetLevelName(int grade)
{
    // Grades 1 and 2 have their own names; any other number, 0 included, gives the advanced one.
    return homePage.GetLevelName(grade);
}
