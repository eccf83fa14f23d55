#include "app/language/NewLanguageHostGlue.h"

#include "app/DovrelApp.h"

bool NewLanguageHostGlue::IsLanguageOnOffer(const Tesk::String& language)
{
    return app.GetPurchaseManager().IsOnOffer(language);
}

VoiceManager& NewLanguageHostGlue::GetVoiceManager()
{
    return app.GetVoiceManager();
}
