#include "pages/firstrun/FirstRunFormHandlers.h"

#include "core/config/AppConfig.h"
#include "core/log/ErrorLog.h"
#include "core/text/Translate.h"
#include "shell/app/BasicApplication.h"
#include "speech/voices/VoiceLanguages.h"

namespace
{

const Tesk::WebFormHandler::FieldMap noValues;

/** Back to the first page: the user chooses both languages again. */
void ShowNativePage()
{
    WriteFirstRunStage(L"0");
    Tesk::WebFormHandler::ShowFormPage(L"opening", L"native.htm", noValues, Tesk::String());
}

} // namespace

void WriteFirstRunStage(const wchar_t* stage)
{
    Tesk::BasicApplication* app = Tesk::BasicApplication::GetInstance();
    if (app == nullptr || app->GetConfig() == nullptr)
        return;
    delete app->GetConfig()->SetValue(L"Application", L"Opening Screen", stage);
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
        ShowNativePage();
        return nullptr;
    }
    host.SetNativeLanguage(language);
    WriteFirstRunStage(L"1");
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
        ShowNativePage();
        return nullptr;
    }
    host.SetLearningLanguage(language);
    host.UpdateStyleSheet(language);
    WriteFirstRunStage(L"2");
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
        WriteFirstRunStage(L"2");
        ShowFormPage(L"opening", L"native.htm", noValues, Tesk::String());
        return nullptr;
    }

    const Tesk::String native = host.GetNativeLanguage();
    if (!IsCourseLanguage(native))
    {
        ShowNativePage();
        return nullptr;
    }
    if (Tesk::ErrorInfo* error = host.DownloadTranslations(native))
    {
        Tesk::LogError(error);
        return Tesk::MakeErrorInfo(host.GetConnectionErrorText(native));
    }
    WriteFirstRunStage(L"5");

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
    // The box is sent only when ticked; its value does not matter.
    if (fields.Find(L"Accept T&C") < 0)
        return Tesk::MakeErrorInfo(
            Tesk::Translate(L"You cannot continue unless you tick the box to confirm your acceptance."));
    WriteFirstRunStage(L"8");
    host.StartNormally();
    return nullptr;
}
