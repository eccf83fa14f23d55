/*
 * Passes each question a part asks its host on to the object that holds the answer, and hands the
 * result back unchanged. It keeps no copy of an answer, so a changed language shows at the next
 * call. A usage record of a kind that is refused ends in the error log.
 */
#include "app/AppHostGlue.h"

#include "app/ProductSite.h"
#include "app/language/LanguagePair.h"
#include "app/localserver/ConnectionFailure.h"
#include "app/metrics/MetricEvent.h"
#include "app/navigation/Navigator.h"
#include "core/log/ErrorLog.h"

// Binds to the objects behind parts, not to parts itself, which may go once this returns.
AppHostGlue::AppHostGlue(const Parts& parts)
    : ProxyAppHost(&parts.frame), frame(parts.frame), pair(parts.pair), navigator(parts.navigator),
      connectionFailure(parts.connectionFailure)
{
}

Tesk::String AppHostGlue::GetNativeLanguage()
{
    return pair.GetNativeLanguage();
}

Tesk::String AppHostGlue::GetLearningLanguage()
{
    return pair.GetLearningLanguage();
}

Tesk::String AppHostGlue::GetOwnServerFailureText()
{
    return connectionFailure.GetOwnServerFailureText();
}

void AppHostGlue::ShowHomePage()
{
    navigator.ShowHomePage();
}

void AppHostGlue::ShowCustomisePage()
{
    navigator.ShowCustomisePage();
}

void AppHostGlue::RecordUsage(const Tesk::String& kind, const Tesk::String& value)
{
    // The parts below the application record usage by kind name and value text.
    if (MetricEvent::RecordNow(kind, value))
        return;
    Tesk::ErrorInfo* error =
        Tesk::MakeErrorInfo(Tesk::String(L"Usage record of unknown kind \"") + kind + L"\"");
    Tesk::LogError(error);
}

Tesk::String AppHostGlue::GetProductWebSite()
{
    return ProductSite::address;
}
