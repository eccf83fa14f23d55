#include "app/lessons/CourseFormHostGlue.h"

#include "app/DovrelApp.h"

CourseManager& CourseFormHostGlue::GetCourseManager()
{
    return app.GetCourseManager();
}

Tesk::AppConfig* CourseFormHostGlue::GetCourseConfig()
{
    return app.GetConfig();
}

void CourseFormHostGlue::DisableAllTabs()
{
    app.DisableAllTabs();
}

bool CourseFormHostGlue::IsModuleVersionSupported(int module)
{
    return app.GetPurchaseManager().IsModuleVersionSupported(module);
}

int CourseFormHostGlue::ShowMessage(const Tesk::String& text)
{
    return app.MessageBox(text);
}
