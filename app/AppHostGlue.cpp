#include "app/AppHostGlue.h"

#include "app/DovrelApp.h"
#include "app/metrics/MetricEvent.h"
#include "core/log/ErrorLog.h"

#include <cstdlib>
#include <memory>
#include <string>

AppHostGlue::AppHostGlue(DovrelApp& application) : ProxyAppHost(&application), app(application) {}

Tesk::String AppHostGlue::GetNativeLanguage()
{
    return app.GetNativeLanguage();
}

Tesk::String AppHostGlue::GetLearningLanguage()
{
    return app.GetLearningLanguage();
}

Tesk::String AppHostGlue::GetOwnServerFailureText()
{
    return app.GetOwnServerFailureText();
}

void AppHostGlue::ShowHomePage()
{
    app.ShowHomePage();
}

void AppHostGlue::ShowCustomisePage()
{
    app.ShowCustomisePage();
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

void AppHostGlue::RecordUsage(const Tesk::String& kind, const Tesk::String& value)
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

Tesk::String AppHostGlue::GetProductWebSite()
{
    return DovrelApp::GetWebSiteAddress();
}
