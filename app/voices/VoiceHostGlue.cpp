/*
 * Forwards each request with its arguments unchanged: help goes to the inherited navigator,
 * language and level changes to the language change object.
 */
#include "app/voices/VoiceHostGlue.h"

#include "app/language/LanguageChange.h"
#include "app/navigation/Navigator.h"

// Both change and voices are kept by reference, so they must outlive this object.
VoiceHostGlue::VoiceHostGlue(const Parts& parts, LanguageChange& change, VoiceManager& voices)
    : AppHostGlue(parts), languageChange(change), voiceManager(voices)
{
}

VoiceManager& VoiceHostGlue::GetVoiceManager()
{
    return voiceManager;
}

void VoiceHostGlue::ShowHelp(int step, int mode)
{
    navigator.ShowHelp(step, mode);
}

void VoiceHostGlue::ChangeLanguages(const Tesk::String& learning, const Tesk::String& native)
{
    languageChange.ChangeLanguages(learning, native);
}

void VoiceHostGlue::ShowLevelChoiceFor(const Tesk::String& learning)
{
    languageChange.ShowLevelChoiceFor(learning);
}
