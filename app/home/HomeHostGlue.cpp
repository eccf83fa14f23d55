#include "app/home/HomeHostGlue.h"

#include "app/DovrelApp.h"
#include "app/metrics/MetricEvent.h"

HomeHostGlue::HomeHostGlue(DovrelApp& application, PhrasePlayer& player, SpeakingOrder& order,
                           PurchaseManager& catalogue, ContentManager& content, HomePage& home,
                           HintPopup& hints, CourseStart& start, Tesk::ThreadPool& pool)
    : PracticeHostGlue(application, player, order), purchaseManager(catalogue), contentManager(content),
      homePage(home), hintPopup(hints), courseStart(start), threadPool(pool)
{
}

bool HomeHostGlue::IsModuleVersionSupported(int module)
{
    return purchaseManager.IsModuleVersionSupported(module);
}

bool HomeHostGlue::ListsModule(int module)
{
    return purchaseManager.ListsModule(module);
}

void HomeHostGlue::ShowLevelChoiceScreen()
{
    purchaseManager.ShowLevelChoiceScreen();
}

int HomeHostGlue::GetCurrentModuleNumber()
{
    return contentManager.GetCurrentModuleNumber();
}

void HomeHostGlue::ChangeModule(int module)
{
    contentManager.ChangeModule(module);
}

void HomeHostGlue::SetTopicSelected(int topicIndex)
{
    contentManager.SetTopicSelected(topicIndex);
}

void HomeHostGlue::SetPageMetrics(int browserWidth, double charWidth)
{
    homePage.SetPageMetrics(browserWidth, charWidth);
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
    return app.MessageBox(text);
}

void HomeHostGlue::StartHints()
{
    MetricEvent::LoadHintExclusions();
    MetricEvent::StartHintTask(threadPool);
}

void HomeHostGlue::ShowHintPopup()
{
    hintPopup.Show();
}

void HomeHostGlue::LoadCourseAndVoices()
{
    courseStart.LoadCourseAndVoices();
}
