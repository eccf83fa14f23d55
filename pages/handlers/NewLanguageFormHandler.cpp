#include "pages/handlers/NewLanguageFormHandler.h"

#include "core/log/ErrorLog.h"
#include "core/text/Translate.h"
#include "speech/voices/VoiceManager.h"

#include <utility>

NewLanguageFormHandler::NewLanguageFormHandler(NewLanguageHost& newLanguageHost, Tesk::String target,
                                               Tesk::String source)
    : Tesk::WebFormHandler(std::move(target), std::move(source)), host(newLanguageHost)
{
}

Tesk::ErrorInfo* NewLanguageFormHandler::Handle(const FieldMap& fields)
{
    ShowPleaseWaitForm(fields, Tesk::String(), Tesk::String());
    // Every button of the page sends it: a submission without it is not ours, and the keyed
    // lookup's error reaches the form-query thread's log.
    const Tesk::String decision = fields[L"Decision"];
    if (decision == Tesk::Translate(L"Cancel"))
    {
        host.ShowCustomisePage();
        return nullptr;
    }

    // The value comes from the browser and names configuration entries and pages from here on:
    // only a language the screen offered is taken (never the native language, nor one outside the
    // six).
    const Tesk::String learning = fields.ValueOr(L"Learning");
    if (!host.IsLanguageOnOffer(learning))
    {
        Tesk::ErrorInfo* error =
            Tesk::MakeErrorInfo(Tesk::String(L"New language refused: the form named none on offer"));
        Tesk::LogError(error);
        host.ShowCustomisePage();
        return nullptr;
    }

    const Tesk::String native = host.GetNativeLanguage();
    VoiceManager& voices = host.GetVoiceManager();
    Tesk::String page;
    if (!voices.CheckVoicesInstalled(learning, native, &page))
    {
        // Without its template (logged) there is no page to show: back where the user came from.
        if (page.IsEmpty())
            host.ShowCustomisePage();
        else
            ShowPage(L"tmp", page, true);
        return nullptr;
    }
    // The check has just read both languages' voices.
    voices.ShowVoiceChoicePage(learning, native, newLanguagePurpose, false);
    return nullptr;
}
