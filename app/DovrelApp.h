#pragma once

#include "shell/app/ProxyAppInterface.h"

#include <memory>

/** The application object. For now it opens the main window with its four tabs over the start page
    that ships in the resources; the screens, form handlers and managers join it as they are built.

    Made once by CreateApplication on the message thread; everything it does runs there. It owns its
    user-interface side.
*/
class DovrelApp : public Tesk::ProxyAppInterface
{
public:
    DovrelApp();
    ~DovrelApp() override;

    static DovrelApp* GetApp();

    void PreInitialise() override;
    void Initialised(bool ok) override;
    void HandleMessage(Tesk::AppMessage* message) override;
    void ClearTempPages() override;
    void ShowCursor(bool wait) override;
    int MessageBox(const Tesk::String& text) override;
    int AskBox(const Tesk::String& text, bool okOnly) override;
    void PostMessage(Tesk::AppMessage* message) override;
    bool CheckPlatform() override;
    bool SkipTemplateCopy(const Tesk::String& pageFolder) override;

    Tesk::ProxyAppImpInterface* GetImp() override;
    bool IsFullScreen() override;
    bool GetShortWaits() override;
    void SetShortWaits() override;
    void OnSuspended() override;
    void OnResumed() override;
    void RequestQuit() override;
    void WindowResized() override;
    void HandoverToApp(const Tesk::String& url) override;
    void GetWindowLimits(int* minWidth, int* maxWidth, int* minHeight, int* maxHeight) override;
    void DisableTab(int tab) override;
    int GetDisabledTab() override;
    bool CheckNavigation(const Tesk::String& url) override;

private:
    std::unique_ptr<Tesk::ProxyAppImpInterface> imp;
    int disabledTab = 0;
};
