// What the More page's handlers need of the application beyond the pages themselves.

#include "app/DovrelApp.h"

Tesk::VArray<Tesk::String, Tesk::String> DovrelApp::GetLanguagePairKeys()
{
    return contentManager.GetPairs().GetKeys();
}

void DovrelApp::ShowVoiceChoicePage(const Tesk::String& language, const Tesk::String& alternate, int purpose,
                                    bool reload)
{
    voiceManager.ShowVoiceChoicePage(language, alternate, purpose, reload);
}

Tesk::ErrorInfo* DovrelApp::ShowNewLanguageScreen()
{
    return purchaseManager.ShowNewLanguageScreen();
}

bool DovrelApp::IsLanguageOnOffer(const Tesk::String& language)
{
    return purchaseManager.IsOnOffer(language);
}
