#include "app/personal/PersonalDetailsPage.h"

#include "app/language/InterfaceTexts.h"
#include "app/language/LanguagePair.h"
#include "app/personal/Identity.h"
#include "core/containers/Refcounted.h"
#include "core/xml/XML.h"
#include "core/xml/XMLText.h"
#include "course/languages/CourseLanguages.h"
#include "net/http/HttpClient.h"
#include "net/soap/SimpleSoap.h"
#include "net/soap/SoapQueue.h"
#include "shell/app/ProxyApp.h"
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

PersonalDetailsPage::PersonalDetailsPage(Tesk::ProxyApp& appFrame, InterfaceTexts& interfaceTexts,
                                         LanguagePair& languages, Identity& user, const Tesk::String& marker)
    : frame(appFrame), texts(interfaceTexts), pair(languages), identity(user), countryMarker(marker)
{
}

Tesk::String PersonalDetailsPage::GetMainCountry(const Tesk::String& language)
{
    const Tesk::CourseLanguage* found = Tesk::FindCourseLanguage(language);
    return Tesk::String(found != nullptr ? found->mainCountry : L"US");
}

Tesk::ErrorInfo* PersonalDetailsPage::Make(Tesk::String& page, bool customising)
{
    // The template's name is built from it.
    const Tesk::String native = pair.GetNativeLanguage();
    if (!IsCourseLanguage(native))
        return Tesk::MakeErrorInfo(Tesk::String(L"No native language for the personal details"));
    if (frame.GetSoapQueue() == nullptr)
        return Tesk::MakeErrorInfo(Tesk::String(L"No server link"));

    // The details belong to this installation: the server answers them only to the pair of
    // e-mail address and device identifier they were sent with.
    Tesk::SafeItem<Tesk::SimpleSoap> request(new Tesk::SimpleSoap(L"php/read_username.php", 0, L"0"));
    request->AddField(L"Email", identity.GetEmail());
    request->AddField(L"DeviceID", identity.GetDeviceID());
    request->AddField(L"Db", frame.GetHttpClient() == nullptr ? Tesk::String()
                                                              : frame.GetHttpClient()->GetDatabaseName());
    if (Tesk::ErrorInfo* error = frame.GetSoapQueue()->SendAndWait(request))
        return error;

    // The values are the server's, decoded to what the user typed: the page machinery escapes
    // them as it fills the controls.
    Tesk::WebFormHandler::FieldMap values;
    for (const Detail& detail : details)
    {
        const Tesk::XMLTag* child =
            request->top == nullptr ? nullptr : request->top->FindChild(detail.tag, nullptr);
        Tesk::String value = Tesk::XMLChildText(child);
        if (value.IsEmpty())
            value = Tesk::String(detail.tag) == L"Country" ? GetMainCountry(native)
                                                           : Tesk::String(detail.fallback);
        values.Add(detail.tag, value);
    }
    values.Add(L"Customising", customising ? L"yes" : L"no");

    // A page without countries cannot be sent: the list is made here if nothing has made it yet.
    if (texts.GetCountryList().GetCount() == 0)
        texts.LoadCountryLists();
    page =
        Tesk::WebFormHandler::LoadPage(Tesk::String(L"personal_") + native + L".htm", values, countryMarker);
    return nullptr;
}

Tesk::ErrorInfo* PersonalDetailsPage::Show(bool customising)
{
    Tesk::String page;
    if (Tesk::ErrorInfo* error = Make(page, customising))
        return error;
    Tesk::String name;
    Tesk::String path;
    frame.WriteTempPage(page, L"tmp", name, path);
    Tesk::WebFormHandler::SetCurrentPage(path);
    frame.DisplayTempPage(path);
    return nullptr;
}
