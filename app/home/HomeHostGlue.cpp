#include "app/DovrelApp.h"

#include "app/metrics/MetricEvent.h"
#include "core/log/ErrorLog.h"
#include "course/model/Module.h"

// The catalogue keeper's and the home handlers' view of the application: each forwards to the
// member that does the work.

Tesk::String DovrelApp::GetSecondFlagColour(const Tesk::String& language)
{
    const HardCodedLanguageData* data = languageData.FindValue(language);
    return data != nullptr ? data->secondFlagHex : Tesk::String();
}

int DovrelApp::GetCurrentModuleNumber()
{
    Tesk::Module* module = contentManager.currentLearningModule;
    return module != nullptr ? module->GetNumber() : -1;
}

void DovrelApp::PlayNextPhrase()
{
    phrasePlayer.PlayNextPhrase();
}

bool DovrelApp::IsModuleVersionSupported(int module)
{
    return purchaseManager.IsModuleVersionSupported(module);
}

bool DovrelApp::ListsModule(int module)
{
    return purchaseManager.ListsModule(module);
}

void DovrelApp::ShowLevelChoiceScreen()
{
    purchaseManager.ShowLevelChoiceScreen();
}

Tesk::ErrorInfo* DovrelApp::RefreshCourseFiles()
{
    return contentManager.DownloadCourseFiles();
}

void DovrelApp::ChangeModule(int module)
{
    contentManager.ChangeModule(module);
}

void DovrelApp::SetTopicSelected(int topicIndex)
{
    contentManager.SetTopicSelected(topicIndex);
}

bool DovrelApp::GetBrowserSize(int& widthOut, int& heightOut)
{
    unsigned browserWidthPixels = 0;
    unsigned browserHeightPixels = 0;
    GetBrowserSize(&browserWidthPixels, &browserHeightPixels);
    if (browserWidthPixels == 0 && browserHeightPixels == 0)
        return false;
    widthOut = static_cast<int>(browserWidthPixels);
    heightOut = static_cast<int>(browserHeightPixels);
    return true;
}

int DovrelApp::ShowMessage(const Tesk::String& text)
{
    return MessageBox(text);
}

void DovrelApp::StartHints()
{
    MetricEvent::LoadHintExclusions();
    MetricEvent::StartHintTask();
}

void DovrelApp::EndWait()
{
    displayWait.End();
}
