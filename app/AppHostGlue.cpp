#include "app/AppHostGlue.h"

#include "app/DovrelApp.h"
#include "app/metrics/MetricEvent.h"
#include "core/log/ErrorLog.h"

#include <cstdlib>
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

// The parts below the application record usage by kind name and value text; each kind has its
// own record class.
void AppHostGlue::RecordUsage(const Tesk::String& kind, const Tesk::String& value)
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
    else if (kind == Tesk::String(L"GetHelp"))
        GetHelpMetric().Record();
    else if (kind == Tesk::String(L"FAQ"))
        FAQMetric(number()).Record();
    else if (kind == Tesk::String(L"Account"))
        AccountMetric().Record();
    else if (kind == Tesk::String(L"VoiceChange"))
        VoiceChangeMetric(value).Record();
    else
    {
        Tesk::ErrorInfo* error =
            Tesk::MakeErrorInfo(Tesk::String(L"Usage record of unknown kind \"") + kind + L"\"");
        Tesk::LogError(error);
    }
}

Tesk::String AppHostGlue::GetProductWebSite()
{
    return DovrelApp::GetWebSiteAddress();
}
