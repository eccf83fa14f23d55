#pragma once

#include "pages/handlers/VoiceHost.h"
#include "shell/forms/WebFormHandler.h"

// The handlers of the voice choice page and of the voices-needed page. The application object
// owns one of each, built with its host (itself) and the pair of pages the dispatcher finds it
// under. Handle runs on the form-query thread and always returns null.

/** The voice choice page: stores the voice in the list for every button, then tests it, ends the
    choice (back to where the page was opened from, or on to the level choice of a new language),
    lists the voices again, quits, or moves to the other course language. */
class VoiceChoiceFormHandler : public Tesk::WebFormHandler
{
public:
    VoiceChoiceFormHandler(VoiceHost& host, Tesk::String target, Tesk::String source);
    [[nodiscard]] Tesk::ErrorInfo* Handle(const FieldMap& fields) override;

private:
    /** Where "Done Choosing" leads, by the reason the page was opened for. */
    void FinishChoice(int purpose);

    VoiceHost& host;
};

/** The voices-needed page: "Continue" opens the web site's voice installation page in the
    browser; every button then ends the application. */
class InstallVoicesFormHandler : public Tesk::WebFormHandler
{
public:
    InstallVoicesFormHandler(VoiceHost& host, Tesk::String target, Tesk::String source);
    [[nodiscard]] Tesk::ErrorInfo* Handle(const FieldMap& fields) override;

    /** The address of the voice installation page for a native language: "https://", the web
        site (any scheme it names dropped), "/voice/", the language's two-letter code (nl, en, fr,
        de, it, es; "en" for any other name), then "/voiceinstall_linux.htm". */
    static Tesk::String MakeInstallAddress(const Tesk::String& webSite, const Tesk::String& nativeLanguage);

private:
    VoiceHost& host;
};
