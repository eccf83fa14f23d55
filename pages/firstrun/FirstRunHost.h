#pragma once

#include "core/errors/ErrorInfo.h"
#include "core/text/String.h"
#include "shell/app/AppHost.h"

/** What the first-run form handlers need of the application: the user's languages and gender, the
    identity sent with the details, the translations and the style sheet of a language, the
    personal-details page, the please-wait page, the voice check, the normal start and the More
    page; and of the frame's services (AppHost) the configuration store the stage reached is kept
    in, the page folder and the pages, and the server link the details are sent over. A glue class
    of the application implements it; the handlers call it on the form-query thread. */
class FirstRunHost : public virtual AppHost
{
public:
    virtual ~FirstRunHost() = default;

    /** The English name of the language a button label names; empty when it names none. */
    virtual Tesk::String GetLanguageFromTitle(const Tesk::String& title) = 0;

    /** Keep and store a language; a name other than the six course languages is ignored. */
    virtual void SetNativeLanguage(const Tesk::String& language) = 0;
    virtual void SetLearningLanguage(const Tesk::String& language) = 0;
    /** Keeps and stores the gender. */
    virtual void SetGender(const Tesk::String& gender) = 0;

    /** The stored e-mail address and device identifier; empty when none is stored. */
    virtual Tesk::String GetEmail() = 0;
    virtual Tesk::String GetDeviceID() = 0;

    /** Puts the language's flag colours into the style sheet. */
    virtual void UpdateStyleSheet(const Tesk::String& language) = 0;
    /** Fetches and loads the language's user-interface translations; a failure's text is the
        message for the user, written in language, saying what failed. */
    [[nodiscard]] virtual Tesk::ErrorInfo* DownloadTranslations(const Tesk::String& language) = 0;

    /** The line of the personal-details template after which the country options go. */
    virtual Tesk::String GetCountryMarker() = 0;
    /** Asks the server for the stored details and fills the personal-details template into page;
        customising marks the later use, from the More page, as opposed to the first run. */
    [[nodiscard]] virtual Tesk::ErrorInfo* MakePersonalDetailsPage(Tesk::String& page, bool customising) = 0;

    /** Shows the please-wait page with the caption, and closes it again (returning once its
        animation has stopped). */
    virtual void ShowWait(const Tesk::String& caption) = 0;
    virtual void CloseWait() = 0;
    /** True when both languages have speech voices; otherwise, when page is given, fills it with
        the page that asks for voices to be installed. */
    virtual bool CheckVoicesInstalled(const Tesk::String& learning, const Tesk::String& native,
                                      Tesk::String* page) = 0;

    /** True only when the content server answers that no course teaches learning to speakers of
        native (a pair with installed content always has one); a question that goes unanswered is
        no such answer, and the first run goes on as before. */
    virtual bool IsPairWithoutCourse(const Tesk::String& learning, const Tesk::String& native) = 0;

    /** The normal start, ending on the start page. */
    virtual void StartNormally() = 0;
};
