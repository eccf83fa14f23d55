#pragma once

#include "app/AppHostGlue.h"
#include "pages/handlers/NewLanguageHost.h"

class PurchaseManager;

/** The new-language screen's handler's view of the application: the languages the catalogue
    keeper's screen last offered, and the voice manager that checks the chosen language's voices.

    Owned by the application, which hands it to that handler; it outlives it. It holds the catalogue
    keeper and the voice manager. Called on the
    form-query thread. */
class NewLanguageHostGlue final : public NewLanguageHost, public AppHostGlue
{
public:
    NewLanguageHostGlue(const Parts& parts, PurchaseManager& catalogue, VoiceManager& voices);

    bool IsLanguageOnOffer(const Tesk::String& language) override;
    VoiceManager& GetVoiceManager() override;

private:
    PurchaseManager& purchaseManager;
    VoiceManager& voiceManager;
};
