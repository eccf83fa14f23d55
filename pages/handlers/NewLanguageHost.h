#pragma once

#include "core/text/String.h"
#include "shell/app/AppHost.h"

class VoiceManager;

/** What the new-language screen's handler needs of the application: the native language, the
    languages that screen offered, the voice manager and the More page it returns to. A glue class
    of the application implements it; tests give a stand-in. Called on the form-query thread. */
class NewLanguageHost : public virtual AppHost
{
public:
    virtual ~NewLanguageHost() = default;

    /** Whether the new-language screen last shown offered language. */
    virtual bool IsLanguageOnOffer(const Tesk::String& language) = 0;
    /** The keeper of the voices, which checks them and shows the voice page. */
    virtual VoiceManager& GetVoiceManager() = 0;
};
