#include "app/DovrelApp.h"

// The lesson animation's view of the application: its task runs on the application's pool, and a
// conversation frame hands over to the course controller's help page.

Tesk::ThreadPool* DovrelApp::GetAnimationPool()
{
    return &threadPool;
}

void DovrelApp::ShowCourseHelp()
{
    courseManager.ShowCourseHelp();
}
