#pragma once

#include "app/AppHostGlue.h"
#include "pages/firstrun/FirstRunHost.h"

class ContentManager;
class DisplayWait;
class Identity;
class LanguageTitle;
class PurchaseManager;
class PersonalDetailsPage;
class StartUp;
class StyleSheet;
class VoiceManager;

/** The first-run handlers' view of the application: the user's languages, gender and identity,
    the translations and the style sheet of a language, the personal-details page, the please-wait
    page, the voice check, the server's answer whether a pair has a course, and the normal start.

    Owned by the application, which hands it to the five first-run handlers; it outlives them. It
    holds the objects that do most of the work (the button titles' languages, the start-up, the
    personal-details page, the content manager, the identity, the style sheet, the please-wait
    page, the voice manager and the catalogue keeper) and calls them directly.
   Called on the form-query thread. */
class FirstRunHostGlue final : public FirstRunHost, public AppHostGlue
{
public:
    FirstRunHostGlue(const Parts& parts, LanguageTitle& titles, StartUp& start,
                     PersonalDetailsPage& personalDetails, ContentManager& content, Identity& identity,
                     StyleSheet& styleSheet, DisplayWait& wait, VoiceManager& voices,
                     PurchaseManager& catalogue);

    Tesk::String GetLanguageFromTitle(const Tesk::String& title) override;
    void SetNativeLanguage(const Tesk::String& language) override;
    void SetLearningLanguage(const Tesk::String& language) override;
    void SetGender(const Tesk::String& gender) override;
    Tesk::String GetEmail() override;
    Tesk::String GetDeviceID() override;
    void UpdateStyleSheet(const Tesk::String& language) override;
    [[nodiscard]] Tesk::ErrorInfo* DownloadTranslations(const Tesk::String& language) override;
    Tesk::String GetCountryMarker() override;
    [[nodiscard]] Tesk::ErrorInfo* MakePersonalDetailsPage(Tesk::String& page, bool customising) override;
    void ShowWait(const Tesk::String& caption) override;
    void CloseWait() override;
    bool CheckVoicesInstalled(const Tesk::String& learning, const Tesk::String& native,
                              Tesk::String* page) override;
    bool IsPairWithoutCourse(const Tesk::String& learning, const Tesk::String& native) override;
    void StartNormally() override;

private:
    LanguageTitle& languageTitle;
    StartUp& startUp;
    PersonalDetailsPage& personalDetailsPage;
    ContentManager& contentManager;
    Identity& identity;
    StyleSheet& styleSheet;
    DisplayWait& displayWait;
    VoiceManager& voiceManager;
    PurchaseManager& purchaseManager;
};
