#pragma once

#include "app/AppHostGlue.h"
#include "pages/handlers/VoiceHost.h"

class LanguageChange;

/** The voice choice and voice installation handlers' view of the application: the voice manager,
    the help, and the language change and level choice a finished choice leads to.

    Owned by the application, which hands it to those two handlers; it outlives them. It holds the
    language change and the voice manager and calls them directly. Called on the form-query thread. */
class VoiceHostGlue final : public VoiceHost, public AppHostGlue
{
public:
    VoiceHostGlue(const Parts& parts, LanguageChange& change, VoiceManager& voices);

    VoiceManager& GetVoiceManager() override;
    void ShowHelp(int step, int mode) override;
    void ChangeLanguages(const Tesk::String& learning, const Tesk::String& native) override;
    void ShowLevelChoiceFor(const Tesk::String& learning) override;

private:
    LanguageChange& languageChange;
    VoiceManager& voiceManager;
};
