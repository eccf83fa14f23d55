#include "app/voices/VoiceLanguagesGlue.h"

#include "app/DovrelApp.h"

Tesk::String VoiceLanguagesGlue::GetLocalLanguageName(const Tesk::String& englishName,
                                                      const Tesk::String& nativeLanguage)
{
    return app.GetLocalLanguageName(englishName, nativeLanguage);
}
