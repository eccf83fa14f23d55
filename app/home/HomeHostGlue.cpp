#include "app/home/HomeHostGlue.h"

#include "app/DovrelApp.h"
#include "app/metrics/MetricEvent.h"

bool HomeHostGlue::IsModuleVersionSupported(int module)
{
    return app.GetPurchaseManager().IsModuleVersionSupported(module);
}

bool HomeHostGlue::ListsModule(int module)
{
    return app.GetPurchaseManager().ListsModule(module);
}

void HomeHostGlue::ShowLevelChoiceScreen()
{
    app.ShowLevelChoiceScreen();
}

int HomeHostGlue::GetCurrentModuleNumber()
{
    return app.GetContentManager().GetCurrentModuleNumber();
}

void HomeHostGlue::ChangeModule(int module)
{
    app.GetContentManager().ChangeModule(module);
}

void HomeHostGlue::SetTopicSelected(int topicIndex)
{
    app.GetContentManager().SetTopicSelected(topicIndex);
}

void HomeHostGlue::SetPageMetrics(int browserWidth, double charWidth)
{
    app.SetPageMetrics(browserWidth, charWidth);
}

bool HomeHostGlue::GetBrowserSize(int& width, int& height)
{
    unsigned browserWidthPixels = 0;
    unsigned browserHeightPixels = 0;
    app.GetBrowserSize(&browserWidthPixels, &browserHeightPixels);
    if (browserWidthPixels == 0 && browserHeightPixels == 0)
        return false;
    width = static_cast<int>(browserWidthPixels);
    height = static_cast<int>(browserHeightPixels);
    return true;
}

void HomeHostGlue::ShowWait(const Tesk::String& caption)
{
    app.ShowWait(caption);
}

int HomeHostGlue::ShowMessage(const Tesk::String& text)
{
    return app.ShowMessage(text);
}

void HomeHostGlue::StartHints()
{
    MetricEvent::LoadHintExclusions();
    MetricEvent::StartHintTask();
}

void HomeHostGlue::ShowHintPopup()
{
    app.ShowHintPopup();
}

void HomeHostGlue::LoadCourseAndVoices()
{
    app.LoadCourseAndVoices();
}
