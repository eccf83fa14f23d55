#include "app/voices/VoiceHostGlue.h"

#include "app/DovrelApp.h"
#include "app/navigation/Navigator.h"

VoiceHostGlue::VoiceHostGlue(DovrelApp& application, LanguageChange& change)
    : AppHostGlue(application), languageChange(change)
{
}

VoiceManager& VoiceHostGlue::GetVoiceManager()
{
    return app.GetVoiceManager();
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
