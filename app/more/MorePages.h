#pragma once

#include "app/AppHostGlue.h"
#include "pages/handlers/MoreHost.h"

class ContentManager;
class HelpManager;
class Identity;
class LanguageChange;
class PersonalDetailsPage;
class PurchaseManager;
class VoiceManager;

/** The pages the More tab leads to: the More page itself, with its switch button when there is
    another pair to switch to, the language-switch page and the problem page, each in the native
    language. It is itself the host of the More page's handlers (MoreHost): beside those pages,
    the language pairs, the user's e-mail address, the message box, the help and FAQ pages, the
    voice choice, the personal details, the new-language screen and the language change.

    Owned by the application, which forwards its members of the same names here and hands it to
    those handlers; it outlives them. It holds nothing but references: the frame (its pages, tabs
    and boxes), the language pair, the navigator (the help page), the connection failure (its
    host's answers), the identity (the e-mail address), the content manager, the catalogue, the
    help manager, the voice manager, the personal-details page and the language change. Called on
    the form-query thread (the tab's task and the More handlers).
*/
class MorePages final : public MoreHost, public AppHostGlue
{
public:
    MorePages(const AppHostGlue::Parts& parts, Identity& identity, ContentManager& content,
              PurchaseManager& catalogue, HelpManager& help, VoiceManager& voices,
              PersonalDetailsPage& personalDetails, LanguageChange& change);

    MorePages(const MorePages&) = delete;
    MorePages& operator=(const MorePages&) = delete;

    /** The More page, with the More tab disabled; shown whatever happens to its template. */
    void ShowCustomisePage() override;
    /** The language-switch page, one option per offered pair (see DovrelApp). */
    void ShowSwitchLanguagesPage() override;
    /** The problem page of the native language as it stands. */
    void ShowProblemPage() override;

    Tesk::VArray<Tesk::String, Tesk::String> GetLanguagePairKeys() override;
    Tesk::String GetEmail() override;
    int ShowMessage(const Tesk::String& text) override;
    void DisableHelpTab() override;
    void ShowHelp(int step, int mode) override;
    void ShowFaqIndex() override;
    void ShowVoiceChoicePage(const Tesk::String& language, const Tesk::String& alternate, int purpose,
                             bool reload) override;
    [[nodiscard]] Tesk::ErrorInfo* ShowPersonalDetailsPage(bool customising) override;
    [[nodiscard]] Tesk::ErrorInfo* ShowNewLanguageScreen() override;
    void ChangeLanguages(const Tesk::String& learning, const Tesk::String& native) override;

private:
    Identity& identity;
    ContentManager& contentManager;
    PurchaseManager& purchaseManager;
    HelpManager& helpManager;
    VoiceManager& voiceManager;
    PersonalDetailsPage& personalDetailsPage;
    LanguageChange& languageChange;
};
