#include "app/AppSideHost.h"

#include "app/DovrelApp.h"
#include "app/language/LanguagePair.h"
#include "app/localserver/ConnectionFailure.h"
#include "app/metrics/MetricEvent.h"
#include "app/navigation/Navigator.h"
#include "core/log/ErrorLog.h"

AppSideHost::AppSideHost(Tesk::ProxyApp& appFrame, LanguagePair& languages, Navigator& pages,
                         ConnectionFailure& connection)
    : ProxyAppHost(&appFrame), frame(appFrame), pair(languages), navigator(pages),
      connectionFailure(connection)
{
}

Tesk::String AppSideHost::GetNativeLanguage()
{
    return pair.GetNativeLanguage();
}

Tesk::String AppSideHost::GetLearningLanguage()
{
    return pair.GetLearningLanguage();
}

Tesk::String AppSideHost::GetOwnServerFailureText()
{
    return connectionFailure.GetOwnServerFailureText();
}

void AppSideHost::ShowHomePage()
{
    navigator.ShowHomePage();
}

void AppSideHost::ShowCustomisePage()
{
    navigator.ShowCustomisePage();
}

void AppSideHost::RecordUsage(const Tesk::String& kind, const Tesk::String& value)
{
    // The parts below the application record usage by kind name and value text.
    if (MetricEvent::RecordNow(kind, value))
        return;
    Tesk::ErrorInfo* error =
        Tesk::MakeErrorInfo(Tesk::String(L"Usage record of unknown kind \"") + kind + L"\"");
    Tesk::LogError(error);
}

Tesk::String AppSideHost::GetProductWebSite()
{
    return DovrelApp::GetWebSiteAddress();
}
