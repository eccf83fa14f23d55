/*
 * Passes the handlers' calls on to the objects that do the work, adding only small conversions and
 * the logging of an error a void method cannot return. The page metrics stored through here later
 * set the line width of both the topic boxes and the hint popup.
 */
#include "app/home/HomeHostGlue.h"

#include "app/DisplayWait.h"
#include "app/content/ContentManager.h"
#include "app/hints/HintPopup.h"
#include "app/home/HomePage.h"
#include "app/metrics/MetricEvent.h"
#include "app/startup/CourseStart.h"
#include "core/log/ErrorLog.h"
#include "pages/catalogue/PurchaseManager.h"
#include "shell/app/ProxyApp.h"

HomeHostGlue::HomeHostGlue(const Parts& parts, PhrasePlayer& player, SpeakingOrder& order,
                           PurchaseManager& catalogue, ContentManager& content, HomePage& home,
                           HintPopup& hints, CourseStart& start, Tesk::ThreadPool& pool, DisplayWait& wait)
    : PracticeHostGlue(parts, player, order), purchaseManager(catalogue), contentManager(content),
      homePage(home), hintPopup(hints), courseStart(start), threadPool(pool), displayWait(wait)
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
    // Both values feed the line width: 1000 and 9.0 give (1000 - 100) * 0.9 / 9 = 90 characters.
    homePage.SetPageMetrics(browserWidth, charWidth);
}

bool HomeHostGlue::GetBrowserSize(int& width, int& height)
{
    unsigned browserWidthPixels = 0;
    unsigned browserHeightPixels = 0;
    frame.GetBrowserSize(&browserWidthPixels, &browserHeightPixels);
    // Only two zeros mean no size, and then the caller's variables stay untouched; 0 by 600 still
    // counts as one.
    if (browserWidthPixels == 0 && browserHeightPixels == 0)
        return false;
    width = static_cast<int>(browserWidthPixels);
    height = static_cast<int>(browserHeightPixels);
    return true;
}

void HomeHostGlue::ShowWait(const Tesk::String& caption)
{
    Tesk::LogReturnedError(displayWait.Show(caption));
}

int HomeHostGlue::ShowMessage(const Tesk::String& text)
{
    return frame.MessageBox(text);
}

void HomeHostGlue::StartHints()
{
    // Loaded first, so the exclusions are in place before the pool can run the task.
    MetricEvent::LoadHintExclusions();
    MetricEvent::StartHintTask(threadPool);
}

void HomeHostGlue::ShowHintPopup()
{
    // Can block this thread until the popup is dismissed or the program quits. The first call only
    // starts the 15-minute clock: after one at 10:00, nothing shows before 10:15.
    hintPopup.Show();
}

void HomeHostGlue::LoadCourseAndVoices()
{
    courseStart.LoadCourseAndVoices();
}
