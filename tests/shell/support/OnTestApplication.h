#pragma once

// The frame's services of a test's stand-in host (the configuration store, the folders, the
// pages, the tabs, the window and the server link of AppHost): those of the test's application
// object. A stand-in host derives from it beside its host interface.

#include "shell/app/ProxyApp.h"
#include "shell/app/ProxyAppHost.h"

namespace Tesk::Testing
{

/** The application is the one the test has made, found when a service is asked for, so that a
    stand-in made before its test's application (a fixture's member) still reaches it; with none
    made (or gone) every service answers as AppHost's default does. */
class OnTestApplication : public ProxyAppHost
{
public:
    OnTestApplication() : ProxyAppHost(nullptr) {}

protected:
    Tesk::ProxyApp* GetServingApp() override { return Tesk::ProxyApp::GetProxyApp(); }
};

} // namespace Tesk::Testing
