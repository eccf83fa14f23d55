#include "app/AppSideHost.h"

#include "app/AppSide.h"
#include "app/DovrelApp.h"
#include "app/metrics/MetricEvent.h"
#include "core/log/ErrorLog.h"

#include <cstdlib>
#include <memory>
#include <string>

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

namespace
{
// The parts below the application record usage by kind name and value text; each kind has its
// own record class, made from the value by its row here.
using UsageMaker = std::unique_ptr<MetricEvent> (*)(const Tesk::String& value);

int UsageNumber(const Tesk::String& value)
{
    const std::string text = value.ToStdString();
    return static_cast<int>(std::strtol(text.c_str(), nullptr, 10));
}

template <class Record>
std::unique_ptr<MetricEvent> MakeValueless(const Tesk::String&)
{
    return std::make_unique<Record>();
}

template <class Record>
std::unique_ptr<MetricEvent> MakeWithText(const Tesk::String& value)
{
    return std::make_unique<Record>(value);
}

template <class Record>
std::unique_ptr<MetricEvent> MakeWithNumber(const Tesk::String& value)
{
    return std::make_unique<Record>(UsageNumber(value));
}

struct UsageKind
{
    const wchar_t* name;
    UsageMaker make;
};

constexpr UsageKind usageKinds[] = {
    {L"Play", &MakeValueless<PlayMetric>},
    {L"ButtonPress", &MakeWithText<ButtonPressMetric>},
    {L"SpeakingSpeed", &MakeWithNumber<SpeakingSpeedMetric>},
    {L"ThinkingTime", &MakeWithNumber<ThinkingTimeMetric>},
    {L"LessonChange", &MakeValueless<LessonChangeMetric>},
    {L"GetHelp", &MakeValueless<GetHelpMetric>},
    {L"FAQ", &MakeWithNumber<FAQMetric>},
    {L"Account", &MakeValueless<AccountMetric>},
    {L"VoiceChange", &MakeWithText<VoiceChangeMetric>},
};
} // namespace

void AppSideHost::RecordUsage(const Tesk::String& kind, const Tesk::String& value)
{
    for (const UsageKind& row : usageKinds)
        if (kind == Tesk::String(row.name))
        {
            row.make(value)->Record();
            return;
        }
    Tesk::ErrorInfo* error =
        Tesk::MakeErrorInfo(Tesk::String(L"Usage record of unknown kind \"") + kind + L"\"");
    Tesk::LogError(error);
}

Tesk::String AppSideHost::GetProductWebSite()
{
    return DovrelApp::GetWebSiteAddress();
}
