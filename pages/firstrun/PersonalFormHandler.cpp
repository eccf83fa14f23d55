#include "pages/firstrun/FirstRunFormHandlers.h"

#include "core/config/Settings.h"
#include "core/containers/Refcounted.h"
#include "core/files/Directory.h"
#include "core/log/ErrorLog.h"
#include "core/text/Translate.h"
#include "core/xml/XML.h"
#include "net/soap/SimpleSoap.h"
#include "pages/handlers/FormRequests.h"
#include "speech/voices/VoiceLanguages.h"

using FormRequests::Send;

namespace
{

// The server's status for a field it refuses by name, with "Field" and "Problem" beside it.
constexpr int refusedFieldStatus = 9;

/** Writes text as the next temporary page of baseName, makes it current and shows it. */
void ShowTempPage(FirstRunHost& host, const Tesk::String& text, const wchar_t* baseName)
{
    const Tesk::String path = host.WriteNewTempPage(text, baseName);
    Tesk::WebFormHandler::SetCurrentPage(path);
    host.ShowTempPage(path);
}

/** Keeps the country the details gave, from which a language's first voice is chosen; only a
    code of two capital letters (all the page's list gives) is kept. A lost write only costs the
    choice by country. */
void StoreCountry(FirstRunHost& host, const Tesk::String& country)
{
    const std::string code = country.ToStdString();
    const bool isCode =
        code.size() == 2 && code[0] >= 'A' && code[0] <= 'Z' && code[1] >= 'A' && code[1] <= 'Z';
    if (Tesk::AppConfig* config = host.GetConfigStore(); config != nullptr && isCode)
        Tesk::IgnoreError(Tesk::WriteSetting(*config, Tesk::Settings::country, country));
}

/** What to tell the user when the server refused one of the details by name (a text too long, or
    one it cannot store), placed at that field of the form; null for any other failure. */
Tesk::ErrorInfo* RefusedDetail(const Tesk::XMLTag* top)
{
    const Tesk::XMLTag* success = top == nullptr ? nullptr : top->FindChild(L"Success", nullptr);
    const Tesk::XMLTag* field = top == nullptr ? nullptr : top->FindChild(L"Field", nullptr);
    const Tesk::XMLTag* problem = top == nullptr ? nullptr : top->FindChild(L"Problem", nullptr);
    int status = 0;
    if (success != nullptr)
        success->text.ConvertTo(status);
    if (status != refusedFieldStatus || field == nullptr || problem == nullptr)
        return nullptr;
    if (field->text == L"Name")
        return Tesk::MakeErrorInfo(
            Tesk::String(L"Name:") +
            (problem->text == L"TooLong"
                 ? Tesk::Translate(L"The name is too long. Please shorten it.")
                 : Tesk::Translate(L"The name holds a character that cannot be stored. "
                                   L"Please change it.")));
    for (const wchar_t* choice : {L"Gender", L"Country", L"AgeGroup"})
        if (field->text == choice)
            return Tesk::MakeErrorInfo(
                Tesk::String(choice) + L":" +
                Tesk::Translate(L"This detail cannot be stored as given. Please choose another value."));
    // Not a field of the page (the e-mail address or device identifier the program holds).
    return Tesk::MakeErrorInfo(
        Tesk::Translate(L"Your details could not be stored as given. Please check them."));
}

} // namespace

PersonalFormHandler::PersonalFormHandler(FirstRunHost& firstRunHost, Tesk::String target, Tesk::String source)
    : Tesk::WebFormHandler(target, source), host(firstRunHost)
{
}

Tesk::ErrorInfo* PersonalFormHandler::Handle(const FieldMap& fields)
{
    const Tesk::String countryMarker = host.GetCountryMarker();
    ShowPleaseWaitForm(fields, Tesk::String(), countryMarker);

    const Tesk::String name = fields.ValueOr(L"Name");
    const Tesk::String gender = fields.ValueOr(L"Gender");
    const Tesk::String country = fields.ValueOr(L"Country");
    const Tesk::String ageGroup = fields.ValueOr(L"AgeGroup");
    const bool optIn = fields.Find(L"OptIn") >= 0;
    const Tesk::String* customisingField = fields.FindValue(L"Customising");
    const bool customising = customisingField == nullptr || *customisingField == Tesk::String(L"yes");

    // The identity comes first, so that the server files the details under this installation.
    Tesk::SafeItem<Tesk::SimpleSoap> request(new Tesk::SimpleSoap(L"php/personal.php", 0, L"0"));
    request->AddField(L"Email", host.GetEmail());
    request->AddField(L"DeviceID", host.GetDeviceID());
    request->AddField(L"Db", host.GetDatabaseName());
    request->AddField(L"Name", name);
    request->AddField(L"Gender", gender);
    request->AddField(L"Country", country);
    request->AddField(L"AgeGroup", ageGroup);
    request->AddField(L"OptIn", optIn ? L"y" : L"n");
    if (Tesk::ErrorInfo* error = Send(host, request))
    {
        Tesk::LogError(error);
        if (Tesk::ErrorInfo* refused = RefusedDetail(request->top))
            return refused;
        return Tesk::MakeErrorInfo(FormRequests::FailureText(
            host, Tesk::Translate(L"There was a problem. Please check your Internet connection.") + L" (3)"));
    }
    host.SetGender(gender);
    StoreCountry(host, country);

    // A change of details from the More page goes back there; it checks no voices and leaves
    // the first-run stage alone.
    if (customising)
    {
        host.ShowCustomisePage();
        return nullptr;
    }

    const Tesk::String learning = host.GetLearningLanguage();
    const Tesk::String native = host.GetNativeLanguage();
    // The native language names the terms page: without one the languages are chosen again.
    if (!IsCourseLanguage(native))
    {
        WriteFirstRunStage(host, L"0");
        ShowFormPage(L"opening", L"native.htm", FieldMap(), Tesk::String());
        return nullptr;
    }
    host.ShowWait(Tesk::Translate(L"Loading voices"));
    if (host.CheckVoicesInstalled(learning, native, nullptr))
    {
        host.CloseWait();
        WriteFirstRunStage(host, L"7");
        // The terms page is shown straight from its template.
        const Tesk::String folder = host.GetPageFolderPath();
        if (folder.IsEmpty())
            return nullptr;
        const Tesk::String path = folder + Tesk::GetPathSeparator() + L"tandc_" + native + L".htm";
        SetCurrentPage(path);
        host.ShowTempPage(path);
        return nullptr;
    }

    WriteFirstRunStage(host, L"6");
    Tesk::String page;
    host.CheckVoicesInstalled(learning, native, &page);
    host.CloseWait();
    ShowTempPage(host, page, L"tmp");
    return nullptr;
}
