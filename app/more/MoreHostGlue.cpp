/*
 * Forwards each call of the More page's handlers to the application object, or to the help, voice
 * or purchase manager fetched from it at the moment of the call. The class adds no state, and
 * results go back unchanged.
 */
#include "app/more/MoreHostGlue.h"

#include "app/DovrelApp.h"

Tesk::VArray<Tesk::String, Tesk::String> MoreHostGlue::GetLanguagePairKeys()
{
    return app.GetLanguagePairKeys();
}

Tesk::String MoreHostGlue::GetEmail()
{
    return app.GetEmail();
}

int MoreHostGlue::ShowMessage(const Tesk::String& text)
{
    return app.ShowMessage(text);
}

void MoreHostGlue::DisableHelpTab()
{
    app.DisableHelpTab();
}

void MoreHostGlue::ShowHelp(int step, int mode)
{
    app.ShowHelp(step, mode);
}

void MoreHostGlue::ShowFaqIndex()
{
    app.GetHelpManager().ShowFaqIndex();
}

void MoreHostGlue::ShowVoiceChoicePage(const Tesk::String& language, const Tesk::String& alternate,
                                       int purpose, bool reload)
{
    app.GetVoiceManager().ShowVoiceChoicePage(language, alternate, purpose, reload);
}

// An error is neither logged nor freed here: it passes to the caller, who must deal with it.
Tesk::ErrorInfo* MoreHostGlue::ShowPersonalDetailsPage(bool customising)
{
    return app.ShowPersonalDetailsPage(customising);
}

void MoreHostGlue::ShowSwitchLanguagesPage()
{
    app.ShowSwitchLanguagesPage();
}

Tesk::ErrorInfo* MoreHostGlue::ShowNewLanguageScreen()
{
    return app.GetPurchaseManager().ShowNewLanguageScreen();
}

void MoreHostGlue::ShowProblemPage()
{
    app.ShowProblemPage();
}

// Both arguments are strings, so swapping them would still compile: learning goes first, native
// second.
void MoreHostGlue::ChangeLanguages(const Tesk::String& learning, const Tesk::String& native)
{
    app.ChangeLanguages(learning, native);
}
