#pragma once

// A user-interface side that shows nothing: every call does nothing and answers with a neutral
// value, and a posted message is deleted. Tests and benchmarks derive from it and override the
// few calls they watch.

#include "shell/app/AppMessage.h"
#include "shell/app/ProxyAppImpInterface.h"

namespace Tesk::Testing
{

class QuietUserInterface : public Tesk::ProxyAppImpInterface
{
public:
    void CreateMainWindow() override {}
    void RefreshTabTexts() override {}
    bool CheckPlatform() override { return false; }
    void GetBrowserSize(unsigned* width, unsigned* height) override
    {
        *width = 700;
        *height = 800;
    }
    void ReloadBrowser() override {}
    Tesk::String GetEmptyString() override { return Tesk::String(); }
    int QueryPlatformFlag() override { return 0; }
    void PostMessage(Tesk::AppMessage* message) override { delete message; }
    void DisplayUrl(const Tesk::String&) override {}
    void DisplayTempPage(const Tesk::String&) override {}
    void DisplayLocalPage(const Tesk::String&) override {}
    Tesk::String ChooseFile(const Tesk::String&, Tesk::String&, const Tesk::String&) override
    {
        return Tesk::String();
    }
    void InfoBox(const Tesk::String&) override {}
    void Quit() override {}
    void ShowWaitCursor(bool) override {}
    void SetWindowSize(unsigned, unsigned) override {}
    void GetWindowSize(unsigned* width, unsigned* height) override { *width = *height = 0; }
    void SetWindowLimits(int, int, int, int) override {}
    void GetWindowLimits(int* a, int* b, int* c, int* d) override { *a = *b = *c = *d = 0; }
    void Relayout() override {}
    bool IsFullScreen() override { return false; }
    int Slot23Query() override { return 0; }
    bool SkipTemplateCopy(const Tesk::String&) override { return true; }
    void OpenInDefaultBrowser(const Tesk::String&) override {}
    void EnableTabs(int) override {}
};

} // namespace Tesk::Testing
