#pragma once

#include "shell/app/ProxyAppImpInterface.h"

namespace Tesk
{

class ProxyAppInterface;

/** The user-interface side on JUCE: each operation forwards to the toolkit application, its main
    window or the browser window. The window operations run on the message thread; PostMessage may
    be called from any thread (the toolkit's posting is thread-safe). The window size and limits are
    kept by the toolkit application. */
class JUCEProxyApp : public ProxyAppImpInterface
{
public:
    explicit JUCEProxyApp(ProxyAppInterface* application);
    ~JUCEProxyApp() override;

    /** The one instance, or null. */
    static JUCEProxyApp* GetInstance();

    void CreateMainWindow() override;
    void RefreshTabTexts() override;
    bool CheckPlatform() override;
    void GetBrowserSize(unsigned* width, unsigned* height) override;
    void ReloadBrowser() override;
    String GetEmptyString() override;
    int QueryPlatformFlag() override;
    void PostMessage(AppMessage* message) override;
    void DisplayUrl(const String& url) override;
    void DisplayTempPage(const String& path) override;
    void DisplayLocalPage(const String& page) override;
    String ChooseFile(const String& title, String& path, const String& wildcard) override;
    void InfoBox(const String& text) override;
    void InfoBoxThenQuit(const String& text) override;
    void Quit() override;
    void ShowWaitCursor(bool wait) override;
    void SetWindowSize(unsigned width, unsigned height) override;
    void GetWindowSize(unsigned* width, unsigned* height) override;
    void SetWindowLimits(int minWidth, int maxWidth, int minHeight, int maxHeight) override;
    void GetWindowLimits(int* minWidth, int* maxWidth, int* minHeight, int* maxHeight) override;
    void Relayout() override;
    bool IsFullScreen() override;
    int Slot23Query() override;
    bool SkipTemplateCopy(const String& folder) override;
    void OpenInDefaultBrowser(const String& url) override;
    void EnableTabs(int tab) override;

private:
    ProxyAppInterface* application;
};

/** Makes the user-interface side for application; the caller owns it. */
ProxyAppImpInterface* MakeProxyAppImp(ProxyAppInterface* application);

} // namespace Tesk
