#pragma once

#include "app/AppHostGlue.h"
#include "speech/voices/VoiceLanguages.h"

/** The voice manager's view of the application: the native language of the moment, a language's
    name written in another (from the application's language data) and the product's web site.

    Owned by the application, which hands it to its voice manager; it outlives the manager. Any
    thread may call it. */
class VoiceLanguagesGlue final : public VoiceLanguages, public AppHostGlue
{
public:
    using AppHostGlue::AppHostGlue;

    Tesk::String GetLocalLanguageName(const Tesk::String& englishName,
                                      const Tesk::String& nativeLanguage) override;
};
