#pragma once

#include "shell/app/AppHost.h"

namespace Tesk
{
class ProxyApp;
}

/** The application frame's services of AppHost (its configuration store, folders, pages, tabs,
    window, end and server link), carried out by one proxy application. The application's host
    glues derive from it through their shared base, given the application; a test's stand-in host
    may derive from it too, given the test's application.

    Ownership: it holds the application, which must outlive it, and owns nothing. Without an
    application (null) every member answers as AppHost's default does.

    Threads: any thread, as the proxy application's operations allow (see ProxyApp.h); it keeps no
    state of its own beyond the pointer, given when it is made. No lock. */
class ProxyAppHost : public virtual AppHost
{
public:
    explicit ProxyAppHost(Tesk::ProxyApp* application);

    Tesk::AppConfig* GetConfigStore() override;
    Tesk::String GetPageFolderPath() override;
    Tesk::String GetDataFolderPath() override;
    [[nodiscard]] Tesk::ErrorInfo* StoreList(const Tesk::String& name,
                                             Tesk::VArray<Tesk::String, Tesk::String> lines) override;

    void ShowLocalPage(const Tesk::String& page) override;
    Tesk::String WriteNewTempPage(const Tesk::String& text, const Tesk::String& baseName) override;
    void ShowTempPage(const Tesk::String& path) override;
    void SetDisabledTab(int tab) override;

    bool IsWindowFullScreen() override;
    bool WantsShortWaits() override;
    void HandOverToBrowser(const Tesk::String& address) override;
    void QuitApplication() override;

    Tesk::SoapQueue* GetRequestQueue() override;
    Tesk::String GetDatabaseName() override;

protected:
    /** The application every member goes to: the one given. A test's stand-in host may answer
        with the test's application as it finds it when asked. */
    virtual Tesk::ProxyApp* GetServingApp() { return servingApp; }

private:
    Tesk::ProxyApp* servingApp; // not owned; may be null
};
