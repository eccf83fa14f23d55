#include "app/DovrelApp.h"

// Placeholder bodies: the home page and its names follow.
void DovrelApp::ShowHomePage() {}

Tesk::String DovrelApp::GetLevelName(int)
{
    return Tesk::String();
}

Tesk::String DovrelApp::GetLocalLearningLanguage()
{
    return Tesk::String();
}

Tesk::String DovrelApp::GetLocalNativeLanguage()
{
    return Tesk::String();
}

void DovrelApp::ClearLocalNames() {}

int DovrelApp::GetCharsPerLine()
{
    return 27;
}

void DovrelApp::SetPageMetrics(int, double) {}

void DovrelApp::ShowPlayPage() {}
