#include "app/DovrelApp.h"
#include "app/metrics/MetricEvent.h"
#include "core/log/ErrorLog.h"

#include <cstdlib>
#include <string>

namespace
{

/** Notes a page that is not there yet; the caller then shows the home page instead. */
void LogMissingPage(const wchar_t* page)
{
    Tesk::ErrorInfo* error =
        Tesk::MakeErrorInfo(Tesk::String(page) + L" is not available yet: home page shown");
    Tesk::LogError(error);
}

} // namespace

// Interim bodies: the help pages from their start, the FAQ pages and the More page are not built
// yet. Each is logged and the home page stands in for it.
void DovrelApp::ShowHelpFromStart(int, int)
{
    LogMissingPage(L"Help page from its start");
    ShowHomePage();
}

void DovrelApp::ShowFaqIndex()
{
    LogMissingPage(L"FAQ index");
    ShowHomePage();
}

void DovrelApp::ShowFaqPage(int)
{
    LogMissingPage(L"FAQ page");
    ShowHomePage();
}

void DovrelApp::ShowCustomisePage()
{
    LogMissingPage(L"More page");
    ShowHomePage();
}

// The parts below the application record usage by kind name and value text; each kind has its
// own record class here.
void DovrelApp::RecordUsage(const Tesk::String& kind, const Tesk::String& value)
{
    const auto number = [&value]
    {
        const std::string text = value.ToStdString();
        return static_cast<int>(std::strtol(text.c_str(), nullptr, 10));
    };
    if (kind == Tesk::String(L"Play"))
        PlayMetric().Record();
    else if (kind == Tesk::String(L"ButtonPress"))
        ButtonPressMetric(value).Record();
    else if (kind == Tesk::String(L"SpeakingSpeed"))
        SpeakingSpeedMetric(number()).Record();
    else if (kind == Tesk::String(L"ThinkingTime"))
        ThinkingTimeMetric(number()).Record();
    else if (kind == Tesk::String(L"LessonChange"))
        LessonChangeMetric().Record();
    else if (kind == Tesk::String(L"VoiceChange"))
        VoiceChangeMetric(value).Record();
    else
    {
        Tesk::ErrorInfo* error =
            Tesk::MakeErrorInfo(Tesk::String(L"Usage record of unknown kind \"") + kind + L"\"");
        Tesk::LogError(error);
    }
}
