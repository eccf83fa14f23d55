/*
 * Passes the first-run handlers' requests straight to the application objects that do the work, on
 * the calling thread. The one decision made here is whether a language pair lacks a course, which
 * combines the installed content with the server's answer and leaves that answer with the
 * catalogue keeper. Failures come back as an error object, or are logged here where the signature
 * has no room for one.
 */
#include "app/personal/FirstRunHostGlue.h"

#include "app/DisplayWait.h"
#include "app/content/ContentManager.h"
#include "app/language/LanguagePair.h"
#include "app/language/StyleSheet.h"
#include "app/personal/Identity.h"
#include "app/personal/LanguageTitle.h"
#include "app/personal/PersonalDetailsPage.h"
#include "app/startup/StartUp.h"
#include "core/log/ErrorLog.h"
#include "pages/catalogue/PurchaseManager.h"
#include "speech/voices/VoiceManager.h"

FirstRunHostGlue::FirstRunHostGlue(const Parts& parts, LanguageTitle& titles, StartUp& start,
                                   PersonalDetailsPage& personalDetails, ContentManager& content,
                                   Identity& user, StyleSheet& sheet, DisplayWait& wait, VoiceManager& voices,
                                   PurchaseManager& catalogue)
    : AppHostGlue(parts), languageTitle(titles), startUp(start), personalDetailsPage(personalDetails),
      contentManager(content), identity(user), styleSheet(sheet), displayWait(wait), voiceManager(voices),
      purchaseManager(catalogue)
{
}

Tesk::String FirstRunHostGlue::GetLanguageFromTitle(const Tesk::String& title)
{
    return languageTitle.GetLanguageFromTitle(title);
}

void FirstRunHostGlue::SetNativeLanguage(const Tesk::String& language)
{
    pair.SetNativeLanguage(language);
}

void FirstRunHostGlue::SetLearningLanguage(const Tesk::String& language)
{
    pair.SetLearningLanguage(language);
}

void FirstRunHostGlue::SetGender(const Tesk::String& gender)
{
    startUp.SetGender(gender);
}

Tesk::String FirstRunHostGlue::GetEmail()
{
    return identity.GetEmail();
}

Tesk::String FirstRunHostGlue::GetDeviceID()
{
    return identity.GetDeviceID();
}

void FirstRunHostGlue::UpdateStyleSheet(const Tesk::String& language)
{
    styleSheet.Update(language);
}

Tesk::ErrorInfo* FirstRunHostGlue::DownloadTranslations(const Tesk::String& language)
{
    return contentManager.DownloadTranslations(language);
}

Tesk::String FirstRunHostGlue::GetCountryMarker()
{
    return personalDetailsPage.GetCountryMarker();
}

Tesk::ErrorInfo* FirstRunHostGlue::MakePersonalDetailsPage(Tesk::String& page, bool customising)
{
    // Make only fills page and waits for the server meanwhile; showing it is left to the caller.
    // On an error page keeps its old content.
    return personalDetailsPage.Make(page, customising);
}

void FirstRunHostGlue::ShowWait(const Tesk::String& caption)
{
    // A wait page that fails to show is only logged, so the caller's work goes on without it.
    Tesk::LogReturnedError(displayWait.Show(caption));
}

void FirstRunHostGlue::CloseWait()
{
    displayWait.Close();
}

bool FirstRunHostGlue::CheckVoicesInstalled(const Tesk::String& learning, const Tesk::String& native,
                                            Tesk::String* page)
{
    return voiceManager.CheckVoicesInstalled(learning, native, page);
}

bool FirstRunHostGlue::IsPairWithoutCourse(const Tesk::String& learning, const Tesk::String& native)
{
    // Content already installed for the pair is a course; only the server knows of the others.
    ContentManager& content = contentManager;
    // The key is the learning language first, then the native one: "French_English" for an English
    // speaker learning French.
    if (content.GetPairs().FindValue(learning + L"_" + native) != nullptr)
        return false;
    Tesk::VArray<Tesk::String, Tesk::String> offered;
    if (Tesk::ErrorInfo* error = content.AskCourseLanguages(learning, native, offered))
    {
        Tesk::LogError(error);
        // Without an answer the pair counts as having a course, so true is returned only on the
        // strength of a list the server did send.
        return false;
    }
    // Kept for the More page, which then knows whether anything else could be learnt.
    purchaseManager.NoteLanguagesTaught(native, offered);
    // Compares the values, not the keys, and exactly. An empty list skips the loop and gives true.
    for (std::uint64_t i = 0; i < offered.GetCount(); ++i)
        if (offered[i] == learning)
            return false;
    return true;
}

void FirstRunHostGlue::StartNormally()
{
    startUp.StartNormally();
}
