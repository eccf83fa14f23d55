/*
 * Passes both names unchanged to the inherited pair, which alone decides what an unknown language
 * yields.
 */
#include "app/voices/VoiceLanguagesGlue.h"

#include "app/language/LanguagePair.h"

Tesk::String VoiceLanguagesGlue::GetLocalLanguageName(const Tesk::String& englishName,
                                                      const Tesk::String& nativeLanguage)
{
    return pair.GetLocalLanguageName(englishName, nativeLanguage);
}
