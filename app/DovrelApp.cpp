#include "app/DovrelApp.h"

#include "core/util/WellKnownFolders.h"
#include "shell/app/AppEntry.h"
#include "shell/app/AppMessage.h"
#include "shell/app/ProxyAppImpInterface.h"
#include "shell/toolkit/JUCEProxyApp.h"

namespace
{

DovrelApp* theApp = nullptr;

// The start page ships with the page templates in the resources.
Tesk::String StartPagePath()
{
    return Tesk::GetResourcesFolder(GetApplicationName()) + L"/" + Tesk::GetLocalWebFolderName() + L"/welcome.htm";
}

} // namespace

Tesk::ProxyAppInterface* CreateApplication()
{
    return new DovrelApp();
}

Tesk::String GetApplicationName()
{
    return L"Velnora";
}

Tesk::String GetApplicationVersion()
{
    return L"1.0";
}

DovrelApp::DovrelApp()
    : Tesk::ProxyAppInterface(GetApplicationName(), L"VelnoraLanguages", Tesk::String(), true),
      imp(Tesk::MakeProxyAppImp(this))
{
    theApp = this;

    // Appended, not added: tabs keep this order.
    tabNames.growStep = 4;
    for (const wchar_t* name : {L"Speak", L"Help", L"Course", L"More"})
        tabNames.AppendPointer(new Tesk::String(name));

    if (!IsFullScreen())
    {
        imp->SetWindowSize(700, 950);
        imp->SetWindowLimits(480, 900, 900, 1000);
    }
}

DovrelApp::~DovrelApp()
{
    imp.reset();
    theApp = nullptr;
}

DovrelApp* DovrelApp::GetApp()
{
    return theApp;
}

void DovrelApp::PreInitialise()
{
    imp->CreateMainWindow();
}

void DovrelApp::Initialised(bool ok)
{
    if (ok)
        imp->DisplayTempPage(StartPagePath());
    else
        imp->Quit();
}

void DovrelApp::HandleMessage(Tesk::AppMessage*) {}

void DovrelApp::ClearTempPages() {}

void DovrelApp::ShowCursor(bool wait)
{
    imp->ShowWaitCursor(wait);
}

int DovrelApp::MessageBox(const Tesk::String& text)
{
    return AskBox(text, true);
}

int DovrelApp::AskBox(const Tesk::String&, bool)
{
    return -1;
}

void DovrelApp::PostMessage(Tesk::AppMessage* message)
{
    imp->PostMessage(message);
}

bool DovrelApp::CheckPlatform()
{
    return imp->CheckPlatform();
}

bool DovrelApp::SkipTemplateCopy(const Tesk::String& folder)
{
    return imp->SkipTemplateCopy(folder);
}

Tesk::ProxyAppImpInterface* DovrelApp::GetImp()
{
    return imp.get();
}

bool DovrelApp::IsFullScreen()
{
    return imp->IsFullScreen();
}

bool DovrelApp::GetShortWaits()
{
    return imp->shortWaits;
}

void DovrelApp::SetShortWaits()
{
    imp->shortWaits = true;
}

void DovrelApp::OnSuspended() {}

void DovrelApp::OnResumed() {}

void DovrelApp::RequestQuit() {}

void DovrelApp::WindowResized() {}

void DovrelApp::HandoverToApp(const Tesk::String& url)
{
    imp->OpenInDefaultBrowser(url);
}

void DovrelApp::GetWindowLimits(int* minWidth, int* maxWidth, int* minHeight, int* maxHeight)
{
    imp->GetWindowLimits(minWidth, maxWidth, minHeight, maxHeight);
}

void DovrelApp::DisableTab(int tab)
{
    disabledTab = tab;
    imp->EnableTabs(tab);
}

int DovrelApp::GetDisabledTab()
{
    return disabledTab;
}

bool DovrelApp::CheckNavigation(const Tesk::String&)
{
    return true;
}
