#include "pages/firstrun/FirstRunFormHandlers.h"

#include "core/config/AppConfig.h"
#include "core/config/Settings.h"
#include "core/log/ErrorLog.h"
#include "core/text/HtmlEscape.h"
#include "core/text/Translate.h"
#include "speech/voices/VoiceLanguages.h"

namespace
{

const Tesk::WebFormHandler::FieldMap noValues;

// The learning page's note that a chosen language has no course for the native language's
// speakers: hidden until a refusal shows it.
const wchar_t* const hiddenNoCourseNote = L"<div id=\"nocourse\" hidden>";
const wchar_t* const shownNoCourseNote = L"<div id=\"nocourse\">";

/** The learning page of native with its no-course note shown and the button that sent decision
    disabled; a template without the note is shown as it is, and the lapse logged. */
Tesk::String LearningPageRefusing(const Tesk::String& native, const Tesk::String& decision)
{
    Tesk::String page = Tesk::WebFormHandler::LoadPage(Tesk::String(L"learning_") + native + L".htm",
                                                       noValues, Tesk::String());
    const int note = page.Find(Tesk::String(hiddenNoCourseNote));
    if (note < 0)
    {
        Tesk::ErrorInfo* error =
            Tesk::MakeErrorInfo(Tesk::String(L"A learning page without its no-course note:"), native);
        Tesk::LogError(error);
    }
    else
    {
        const auto at = static_cast<unsigned long>(note);
        page = page.Left(at) + shownNoCourseNote + page.Mid(at + Tesk::String(hiddenNoCourseNote).Length());
    }
    const Tesk::String pressed = Tesk::String(L"value=\"") + Tesk::EscapeHtml(decision) + L"\"";
    const int button = page.Find(pressed);
    if (button >= 0)
    {
        const auto at = static_cast<unsigned long>(button);
        page = page.Left(at) + L"disabled=\"disabled\" " + page.Mid(at);
    }
    return page;
}

/** Back to the first page: the user chooses both languages again. */
void ShowNativePage(FirstRunHost& host)
{
    WriteFirstRunStage(host, L"0");
    Tesk::WebFormHandler::ShowFormPage(L"opening", L"native.htm", noValues, Tesk::String());
}

} // namespace

void WriteFirstRunStage(FirstRunHost& host, const wchar_t* stage)
{
    Tesk::AppConfig* config = host.GetConfigStore();
    if (config == nullptr)
        return;
    // Logged: a stage that is not stored brings the next start back to an earlier opening page.
    Tesk::ErrorInfo* error = Tesk::WriteSetting(*config, Tesk::Settings::openingScreen, stage);
    Tesk::LogError(error);
}

//==============================================================================
NativeFormHandler::NativeFormHandler(FirstRunHost& firstRunHost, Tesk::String target, Tesk::String source)
    : Tesk::WebFormHandler(target, source), host(firstRunHost)
{
}

Tesk::ErrorInfo* NativeFormHandler::Handle(const FieldMap& fields)
{
    const Tesk::String language = host.GetLanguageFromTitle(fields[L"Decision"]);
    // The name becomes part of page names and configuration: only what the table names is taken,
    // and a label that names nothing must not lead to a page that does not exist.
    if (!IsCourseLanguage(language))
    {
        ShowNativePage(host);
        return nullptr;
    }
    host.SetNativeLanguage(language);
    WriteFirstRunStage(host, L"1");
    ShowFormPage(L"opening", Tesk::String(L"learning_") + language + L".htm", noValues, Tesk::String());
    return nullptr;
}

//==============================================================================
LearningFormHandler::LearningFormHandler(FirstRunHost& firstRunHost, Tesk::String target, Tesk::String source)
    : Tesk::WebFormHandler(target, source), host(firstRunHost)
{
}

Tesk::ErrorInfo* LearningFormHandler::Handle(const FieldMap& fields)
{
    const Tesk::String language = host.GetLanguageFromTitle(fields[L"Decision"]);
    const Tesk::String native = host.GetNativeLanguage();
    // Without a native language there is no title page in any language to go on to.
    if (!IsCourseLanguage(language) || !IsCourseLanguage(native))
    {
        ShowNativePage(host);
        return nullptr;
    }
    if (host.IsPairWithoutCourse(language, native))
    {
        ShowPage(L"opening", LearningPageRefusing(native, fields[L"Decision"]), true);
        return nullptr;
    }
    host.SetLearningLanguage(language);
    host.UpdateStyleSheet(language);
    WriteFirstRunStage(host, L"2");
    ShowFormPage(L"opening", Tesk::String(L"title_") + native + L".htm", noValues, Tesk::String());
    return nullptr;
}

//==============================================================================
TitleFormHandler::TitleFormHandler(FirstRunHost& firstRunHost, Tesk::String target, Tesk::String source)
    : Tesk::WebFormHandler(target, source), host(firstRunHost)
{
}

Tesk::ErrorInfo* TitleFormHandler::Handle(const FieldMap& fields)
{
    // Every title page sends the same value, whatever its label says.
    if (!(fields[L"Decision"] == Tesk::String(L"Continue")))
    {
        WriteFirstRunStage(host, L"2");
        ShowFormPage(L"opening", L"native.htm", noValues, Tesk::String());
        return nullptr;
    }

    const Tesk::String native = host.GetNativeLanguage();
    if (!IsCourseLanguage(native))
    {
        ShowNativePage(host);
        return nullptr;
    }
    // The download logs what went wrong and says it to the user in the native language.
    if (Tesk::ErrorInfo* error = host.DownloadTranslations(native))
        return error;
    WriteFirstRunStage(host, L"5");

    Tesk::String page;
    if (Tesk::ErrorInfo* error = host.MakePersonalDetailsPage(page, false))
    {
        Tesk::LogError(error);
        return Tesk::MakeErrorInfo(Tesk::Translate(L"Problem obtaining personal details"));
    }
    ShowPage(L"opening", page, true);
    return nullptr;
}

//==============================================================================
TandCFormHandler::TandCFormHandler(FirstRunHost& firstRunHost, Tesk::String target, Tesk::String source)
    : Tesk::WebFormHandler(target, source), host(firstRunHost)
{
}

Tesk::ErrorInfo* TandCFormHandler::Handle(const FieldMap& fields)
{
    // The box is sent only when ticked; its value does not matter. The message goes next to the
    // box it is about (the field's name before the colon places it).
    if (fields.Find(L"Accept T&C") < 0)
        return Tesk::MakeErrorInfo(
            Tesk::String(L"Accept T&C:") +
            Tesk::Translate(L"You cannot continue unless you tick the box to confirm your acceptance."));
    WriteFirstRunStage(host, L"8");
    host.StartNormally();
    return nullptr;
}
