#include "app/DovrelApp.h"

#include "core/containers/Refcounted.h"
#include "core/xml/XML.h"
#include "net/soap/ReplyText.h"
#include "net/soap/SimpleSoap.h"
#include "shell/forms/WebFormHandler.h"

#include <utility>

namespace
{

/** The reply's details, each with the value the page shows when the server has none: a tag that
    is missing or empty gets its default. */
struct Detail
{
    const wchar_t* tag;
    const wchar_t* fallback;
};

// The country's fallback is the native language's main country (see GetMainCountry).
const Detail details[] = {
    {L"Name", L""}, {L"Gender", L"Private"}, {L"Country", L""}, {L"AgeGroup", L"18"}, {L"OptIn", L"n"}};

} // namespace

Tesk::String DovrelApp::GetMainCountry(const Tesk::String& language)
{
    static const std::pair<const wchar_t*, const wchar_t*> countries[] = {
        {L"Dutch", L"NL"},  {L"English", L"GB"}, {L"French", L"FR"},
        {L"German", L"DE"}, {L"Italian", L"IT"}, {L"Spanish", L"ES"}};
    for (const auto& [name, country] : countries)
        if (language == name)
            return Tesk::String(country);
    return Tesk::String(L"US");
}

Tesk::ErrorInfo* DovrelApp::MakePersonalDetailsPage(Tesk::String& page, bool customising)
{
    // The template's name is built from it.
    const Tesk::String native = GetNativeLanguage();
    if (!IsCourseLanguage(native))
        return Tesk::MakeErrorInfo(Tesk::String(L"No native language for the personal details"));
    if (GetSoapQueue() == nullptr)
        return Tesk::MakeErrorInfo(Tesk::String(L"No server link"));

    // The details belong to this installation: the server answers them only to the pair of
    // e-mail address and device identifier they were sent with.
    Tesk::SafeItem<Tesk::SimpleSoap> request(new Tesk::SimpleSoap(L"php/read_username.php", 0, L"0"));
    request->AddField(L"Email", GetEmail());
    request->AddField(L"DeviceID", GetDeviceID());
    request->AddField(L"Db",
                      GetHttpClient() == nullptr ? Tesk::String() : GetHttpClient()->GetDatabaseName());
    if (Tesk::ErrorInfo* error = GetSoapQueue()->SendAndWait(request))
        return error;

    // The values are the server's, decoded to what the user typed: the page machinery escapes
    // them as it fills the controls.
    Tesk::WebFormHandler::FieldMap values;
    for (const Detail& detail : details)
    {
        const Tesk::XMLTag* child =
            request->top == nullptr ? nullptr : request->top->FindChild(detail.tag, nullptr);
        Tesk::String value = Tesk::ReplyText(child);
        if (value.IsEmpty())
            value = Tesk::String(detail.tag) == L"Country" ? GetMainCountry(native)
                                                           : Tesk::String(detail.fallback);
        values.Add(detail.tag, value);
    }
    values.Add(L"Customising", customising ? L"yes" : L"no");

    // A page without countries cannot be sent: the list is made here if nothing has made it yet.
    if (countryList.GetCount() == 0)
        LoadCountryLists();
    page = Tesk::WebFormHandler::LoadPage(Tesk::String(L"personal_") + native + L".htm", values,
                                          countryListMarker);
    return nullptr;
}

Tesk::ErrorInfo* DovrelApp::ShowPersonalDetailsPage(bool customising)
{
    Tesk::String page;
    if (Tesk::ErrorInfo* error = MakePersonalDetailsPage(page, customising))
        return error;
    Tesk::String name;
    Tesk::String path;
    WriteTempPage(page, L"tmp", name, path);
    Tesk::WebFormHandler::SetCurrentPage(path);
    DisplayTempPage(path);
    return nullptr;
}
