// What the first-run handlers ask of the application beyond its languages and pages.

#include "app/DovrelApp.h"

#include "core/log/ErrorLog.h"

Tesk::ErrorInfo* DovrelApp::DownloadTranslations(const Tesk::String& language)
{
    return contentManager.DownloadTranslations(language);
}

Tesk::String DovrelApp::GetConnectionErrorText(const Tesk::String& language)
{
    return ConnectionFailureText(language);
}

void DovrelApp::ShowWait(const Tesk::String& caption)
{
    Tesk::ErrorInfo* error = displayWait.Show(caption);
    Tesk::LogError(error);
}

void DovrelApp::CloseWait()
{
    displayWait.Close();
}

bool DovrelApp::CheckVoicesInstalled(const Tesk::String& learning, const Tesk::String& native,
                                     Tesk::String* page)
{
    return voiceManager.CheckVoicesInstalled(learning, native, page);
}

bool DovrelApp::IsPairWithoutCourse(const Tesk::String& learning, const Tesk::String& native)
{
    // Content already installed for the pair is a course; only the server knows of the others.
    if (contentManager.GetPairs().FindValue(learning + L"_" + native) != nullptr)
        return false;
    Tesk::VArray<Tesk::String, Tesk::String> offered;
    if (Tesk::ErrorInfo* error = contentManager.AskCourseLanguages(learning, native, offered))
    {
        Tesk::LogError(error);
        return false;
    }
    for (std::uint64_t i = 0; i < offered.GetCount(); ++i)
        if (offered[i] == learning)
            return false;
    return true;
}
