/*
 * Turns a host's questions into calls on the application's side, with nothing cached between
 * calls. The web site comes from the application class's static function, so it needs no side.
 * Usage goes straight to the metric records.
 */
#include "app/AppSideHost.h"

#include "app/AppSide.h"
#include "app/DovrelApp.h"
#include "app/metrics/MetricEvent.h"
#include "core/log/ErrorLog.h"

AppSideHost::AppSideHost(Tesk::ProxyApp& appFrame, AppSide& appSide)
    : ProxyAppHost(&appFrame), frame(appFrame), side(appSide)
{
}

Tesk::String AppSideHost::GetNativeLanguage()
{
    return side.GetNativeLanguage();
}

Tesk::String AppSideHost::GetLearningLanguage()
{
    return side.GetLearningLanguage();
}

Tesk::String AppSideHost::GetOwnServerFailureText()
{
    return side.GetOwnServerFailureText();
}

void AppSideHost::ShowHomePage()
{
    side.ShowHomePage();
}

void AppSideHost::ShowCustomisePage()
{
    side.ShowCustomisePage();
}

void AppSideHost::RecordUsage(const Tesk::String& kind, const Tesk::String& value)
{
    // The parts below the application record usage by kind name and value text.
    if (MetricEvent::RecordNow(kind, value))
        return;
    // Reached when RecordNow returns false. The caller gets no result, so this log entry, which
    // names the kind but not the value, is the trace left.
    Tesk::ErrorInfo* error =
        Tesk::MakeErrorInfo(Tesk::String(L"Usage record of unknown kind \"") + kind + L"\"");
    Tesk::LogError(error);
}

Tesk::String AppSideHost::GetProductWebSite()
{
    return DovrelApp::GetWebSiteAddress();
}
