/*
 * Each request goes to the proxy application that GetServingApp returns at that moment. The
 * pointer is fetched once per call and kept in a local, because an override may answer differently
 * next time and the null test must hold for the object used. Page, tab, browser and quit requests
 * end as posted messages, so they return before the screen changes; the queries are answered
 * directly on the calling thread.
 */
#include "shell/app/ProxyAppHost.h"

#include "net/http/HttpClient.h"
#include "shell/app/AppMessage.h"
#include "shell/app/ProxyApp.h"

#include <utility>

ProxyAppHost::ProxyAppHost(Tesk::ProxyApp* application) : servingApp(application) {}

Tesk::AppConfig* ProxyAppHost::GetConfigStore()
{
    Tesk::ProxyApp* app = GetServingApp();
    return app != nullptr ? app->GetConfig() : nullptr;
}

Tesk::String ProxyAppHost::GetPageFolderPath()
{
    Tesk::ProxyApp* app = GetServingApp();
    return app != nullptr ? app->GetPageFolder() : Tesk::String();
}

Tesk::String ProxyAppHost::GetDataFolderPath()
{
    Tesk::ProxyApp* app = GetServingApp();
    return app != nullptr ? app->GetDataFolder() : Tesk::String();
}

Tesk::ErrorInfo* ProxyAppHost::StoreList(const Tesk::String& name,
                                         Tesk::VArray<Tesk::String, Tesk::String> lines)
{
    Tesk::ProxyApp* app = GetServingApp();
    return app != nullptr ? app->WriteListFile(name, std::move(lines)) : nullptr;
}

// A name that is not a bare file name is only logged by DisplayLocalPage; the caller gets no sign
// of it.
void ProxyAppHost::ShowLocalPage(const Tesk::String& page)
{
    Tesk::ProxyApp* app = GetServingApp();
    if (app != nullptr)
        app->DisplayLocalPage(page);
}

Tesk::String ProxyAppHost::WriteNewTempPage(const Tesk::String& text, const Tesk::String& baseName)
{
    Tesk::ProxyApp* app = GetServingApp();
    if (app == nullptr)
        return Tesk::String();
    // Left empty on purpose: WriteTempPage then numbers a fresh page from baseName instead of
    // replacing an existing one.
    Tesk::String name;
    Tesk::String path;
    app->WriteTempPage(text, baseName, name, path);
    return path;
}

void ProxyAppHost::ShowTempPage(const Tesk::String& path)
{
    Tesk::ProxyApp* app = GetServingApp();
    if (app != nullptr)
        app->DisplayTempPage(path);
}

void ProxyAppHost::SetDisabledTab(int tab)
{
    Tesk::ProxyApp* app = GetServingApp();
    if (app != nullptr)
        app->DisableTab(tab);
}

bool ProxyAppHost::IsWindowFullScreen()
{
    Tesk::ProxyApp* app = GetServingApp();
    return app != nullptr && app->IsFullScreen();
}

bool ProxyAppHost::WantsShortWaits()
{
    Tesk::ProxyApp* app = GetServingApp();
    return app != nullptr && app->GetShortWaits();
}

void ProxyAppHost::HandOverToBrowser(const Tesk::String& address)
{
    Tesk::ProxyApp* app = GetServingApp();
    if (app != nullptr)
        app->HandoverToApp(address);
}

void ProxyAppHost::QuitApplication()
{
    Tesk::ProxyApp* app = GetServingApp();
    // Posted, not done through RequestQuit here: that sets the quitting flag, after which
    // PostMessage would delete the quit message and the user-interface side would never be told.
    if (app != nullptr)
        app->PostMessage(new Tesk::QuitAppMessage());
}

Tesk::SoapQueue* ProxyAppHost::GetRequestQueue()
{
    Tesk::ProxyApp* app = GetServingApp();
    return app != nullptr ? app->GetSoapQueue() : nullptr;
}

Tesk::String ProxyAppHost::GetDatabaseName()
{
    Tesk::ProxyApp* app = GetServingApp();
    // The client may be null as well, which also gives an empty name.
    Tesk::HttpClient* client = app != nullptr ? app->GetHttpClient() : nullptr;
    return client != nullptr ? client->GetDatabaseName() : Tesk::String();
}
