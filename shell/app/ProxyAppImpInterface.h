#pragma once

#include "core/text/String.h"

namespace Tesk
{

class AppMessage;

/** The user-interface side of the application: everything the application object asks of the
    toolkit (windows, tab buttons, the embedded browser, message posting, the default browser).

    The application's proxy layer owns exactly one, made by MakeProxyAppImp, and talks to the toolkit
    only through it. The operations that touch a window run on the message thread; PostMessage may be
    called from any thread. CheckPlatform, SkipTemplateCopy, IsFullScreen, QueryPlatformFlag and the
    window size and limits are read from other threads too: they are constants, or set before the
    start-up thread begins.

    The order of the virtual operations is fixed: other code relies on it.
*/
class ProxyAppImpInterface
{
public:
    virtual ~ProxyAppImpInterface();

    virtual void CreateMainWindow() = 0;
    virtual void RefreshTabTexts() = 0;
    virtual bool CheckPlatform() = 0;
    virtual void GetBrowserSize(unsigned* width, unsigned* height) = 0;
    virtual void ReloadBrowser() = 0;
    virtual String GetEmptyString() = 0;
    virtual int QueryPlatformFlag() = 0;
    virtual void PostMessage(AppMessage* message) = 0; // takes over the message
    virtual void DisplayUrl(const String& url) = 0;
    virtual void DisplayTempPage(const String& path) = 0;
    virtual void DisplayLocalPage(const String& page) = 0; // a file name in the page folder
    virtual String ChooseFile(const String& title, String& path, const String& wildcard) = 0;
    virtual void InfoBox(const String& text) = 0;
    virtual void Quit() = 0;
    virtual void ShowWaitCursor(bool wait) = 0;
    virtual void SetWindowSize(unsigned width, unsigned height) = 0;
    virtual void GetWindowSize(unsigned* width, unsigned* height) = 0;
    virtual void SetWindowLimits(int minWidth, int maxWidth, int minHeight, int maxHeight) = 0;
    virtual void GetWindowLimits(int* minWidth, int* maxWidth, int* minHeight, int* maxHeight) = 0;
    virtual void Relayout() = 0;
    virtual bool IsFullScreen() = 0;
    virtual int Slot23Query() = 0;
    virtual bool SkipTemplateCopy(const String& folder) = 0;
    virtual void OpenInDefaultBrowser(const String& url) = 0;
    virtual void EnableTabs(int tab) = 0; // -1 all enabled, 0 all disabled, k >= 1 all but tab k
    /** Shows text in a box of its own, without the main window, and quits once the user has closed
        it (or quitting began otherwise). Message thread. By default: InfoBox, then Quit. */
    virtual void InfoBoxThenQuit(const String& text);

    /** Whether waits are to be kept short; read and set by the proxy application directly.
        Nothing sets it at present. */
    bool shortWaits = false;
};

} // namespace Tesk
