#include "pages/firstrun/FirstRunFormHandlers.h"

#include "core/containers/Refcounted.h"
#include "core/files/Directory.h"
#include "core/log/ErrorLog.h"
#include "core/text/Translate.h"
#include "net/soap/SimpleSoap.h"
#include "pages/handlers/FormRequests.h"
#include "shell/app/ProxyApp.h"
#include "speech/voices/VoiceLanguages.h"

using FormRequests::DatabaseName;
using FormRequests::FieldOrEmpty;
using FormRequests::Send;

namespace
{

/** Writes text as the next temporary page of baseName, makes it current and shows it. */
void ShowTempPage(const Tesk::String& text, const wchar_t* baseName)
{
    Tesk::ProxyApp* app = Tesk::ProxyApp::GetProxyApp();
    if (app == nullptr)
        return;
    Tesk::String name;
    Tesk::String path;
    app->WriteTempPage(text, baseName, name, path);
    Tesk::WebFormHandler::SetCurrentPage(path);
    app->DisplayTempPage(path);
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

    const Tesk::String name = FieldOrEmpty(fields, L"Name");
    const Tesk::String gender = FieldOrEmpty(fields, L"Gender");
    const Tesk::String country = FieldOrEmpty(fields, L"Country");
    const Tesk::String ageGroup = FieldOrEmpty(fields, L"AgeGroup");
    const bool optIn = fields.Find(L"OptIn") >= 0;
    const Tesk::String* customisingField = fields.FindValue(L"Customising");
    const bool customising = customisingField == nullptr || *customisingField == Tesk::String(L"yes");

    // The identity comes first, so that the server files the details under this installation.
    Tesk::SafeItem<Tesk::SimpleSoap> request(new Tesk::SimpleSoap(L"php/personal.php", 0, L"0"));
    request->AddField(L"Email", host.GetEmail());
    request->AddField(L"DeviceID", host.GetDeviceID());
    request->AddField(L"Db", DatabaseName());
    request->AddField(L"Name", name);
    request->AddField(L"Gender", gender);
    request->AddField(L"Country", country);
    request->AddField(L"AgeGroup", ageGroup);
    request->AddField(L"OptIn", optIn ? L"y" : L"n");
    if (Tesk::ErrorInfo* error = Send(request))
    {
        Tesk::LogError(error);
        return Tesk::MakeErrorInfo(
            Tesk::Translate(L"There was a problem. Please check your Internet connection.") + L" (3)");
    }
    host.SetGender(gender);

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
        WriteFirstRunStage(L"0");
        ShowFormPage(L"opening", L"native.htm", FieldMap(), Tesk::String());
        return nullptr;
    }
    host.ShowWait(Tesk::Translate(L"Loading voices"));
    if (host.CheckVoicesInstalled(learning, native, nullptr))
    {
        host.CloseWait();
        WriteFirstRunStage(L"7");
        // The terms page is shown straight from its template.
        Tesk::ProxyApp* app = Tesk::ProxyApp::GetProxyApp();
        if (app == nullptr)
            return nullptr;
        const Tesk::String path =
            app->GetPageFolder() + Tesk::GetPathSeparator() + L"tandc_" + native + L".htm";
        SetCurrentPage(path);
        app->DisplayTempPage(path);
        return nullptr;
    }

    WriteFirstRunStage(L"6");
    Tesk::String page;
    host.CheckVoicesInstalled(learning, native, &page);
    host.CloseWait();
    ShowTempPage(page, L"tmp");
    return nullptr;
}
