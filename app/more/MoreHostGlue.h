#pragma once

#include "app/AppHostGlue.h"
#include "pages/handlers/MoreHost.h"

/** The More page's handlers' view of the application (the More page itself, the language switch
    and the problem report): the language pairs, the user's e-mail address, the message box and
    the pages they lead to, and the language change.

    Owned by the application, which hands it to those three handlers; it outlives them. Called on
    the form-query thread. */
class MoreHostGlue final : public MoreHost, public AppHostGlue
{
public:
    using AppHostGlue::AppHostGlue;

    Tesk::VArray<Tesk::String, Tesk::String> GetLanguagePairKeys() override;
    Tesk::String GetEmail() override;
    int ShowMessage(const Tesk::String& text) override;
    void DisableHelpTab() override;
    void ShowHelp(int step, int mode) override;
    void ShowFaqIndex() override;
    void ShowVoiceChoicePage(const Tesk::String& language, const Tesk::String& alternate, int purpose,
                             bool reload) override;
    [[nodiscard]] Tesk::ErrorInfo* ShowPersonalDetailsPage(bool customising) override;
    void ShowSwitchLanguagesPage() override;
    [[nodiscard]] Tesk::ErrorInfo* ShowNewLanguageScreen() override;
    void ShowProblemPage() override;
    void ChangeLanguages(const Tesk::String& learning, const Tesk::String& native) override;
};
