#include "app/AppSideHost.h"

#include "app/AppSide.h"
#include "app/DovrelApp.h"
#include "app/language/LanguagePair.h"
#include "app/metrics/MetricEvent.h"
#include "app/navigation/Navigator.h"
#include "core/log/ErrorLog.h"

AppSideHost::AppSideHost(Tesk::ProxyApp& appFrame, AppSide& appSide, LanguagePair& languages,
                         Navigator& pages)
    : ProxyAppHost(&appFrame), frame(appFrame), side(appSide), pair(languages), navigator(pages)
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
    return side.GetOwnServerFailureText();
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
