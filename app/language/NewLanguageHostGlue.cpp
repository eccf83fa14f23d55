/*
 * Answers the new-language screen's handler by passing each question on to the catalogue keeper or
 * voice manager, keeping no result of its own.
 */
#include "app/language/NewLanguageHostGlue.h"

#include "pages/catalogue/PurchaseManager.h"

NewLanguageHostGlue::NewLanguageHostGlue(const Parts& parts, PurchaseManager& catalogue, VoiceManager& voices)
    : AppHostGlue(parts), purchaseManager(catalogue), voiceManager(voices)
{
}

bool NewLanguageHostGlue::IsLanguageOnOffer(const Tesk::String& language)
{
    return purchaseManager.IsOnOffer(language);
}

VoiceManager& NewLanguageHostGlue::GetVoiceManager()
{
    return voiceManager;
}
