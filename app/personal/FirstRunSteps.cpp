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
