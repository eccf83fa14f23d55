#include "pages/handlers/MoreFormHandlers.h"

#include "core/containers/Refcounted.h"
#include "core/log/ErrorLog.h"
#include "core/text/Translate.h"
#include "net/soap/SimpleSoap.h"
#include "pages/handlers/FormRequests.h"
#include "speech/voices/VoiceLanguages.h"

#include <cstdint>
#include <utility>

using FormRequests::Send;

namespace
{

/** The server's "Success" for a request it takes no more of for now: too many from one device or
    address, or a store that holds all it keeps. */
constexpr int serverBusy = 10;

/** Whether the server answered the request, refusing it for its load: the connection is fine, and
    the user can only try again later. */
bool RefusedForLoad(const Tesk::SafeItem<Tesk::SimpleSoap>& request)
{
    const Tesk::XMLTag* success = request->top->FindChild(L"Success", nullptr);
    int code = 0;
    if (success != nullptr)
        success->text.ConvertTo(code);
    return code == serverBusy;
}

} // namespace

//==============================================================================
CustomiseFormHandler::CustomiseFormHandler(MoreHost& moreHost, Tesk::String target, Tesk::String source)
    : Tesk::WebFormHandler(std::move(target), std::move(source)), host(moreHost)
{
}

Tesk::ErrorInfo* CustomiseFormHandler::Handle(const FieldMap& fields)
{
    ShowPleaseWaitForm(fields, Tesk::String(), Tesk::String());
    // Every button of the page sends it: a submission without it is not ours, and the keyed
    // lookup's error reaches the form-query thread's log.
    const Tesk::String decision = fields[L"Decision"];

    if (decision == Tesk::Translate(L"App Help"))
    {
        host.DisableHelpTab();
        host.ShowHelp(0, 0);
    }
    else if (decision == Tesk::Translate(L"FAQs"))
        host.ShowFaqIndex();
    else if (decision == Tesk::Translate(L"Choose Voices"))
        host.ShowVoiceChoicePage(host.GetLearningLanguage(), host.GetNativeLanguage(), 0, true);
    else if (decision == Tesk::Translate(L"Account Details"))
        ShowAccountDetails();
    else if (decision == Tesk::Translate(L"Switch Languages"))
        host.ShowSwitchLanguagesPage();
    else if (decision == Tesk::Translate(L"Learn Another Language"))
        ShowNewLanguages();
    else if (decision == Tesk::Translate(L"Report Bad Translation"))
        host.ShowProblemPage();
    return nullptr;
}

void CustomiseFormHandler::ShowAccountDetails()
{
    // Every press counts, also one whose page cannot be shown.
    host.RecordUsage(L"Account", Tesk::String());
    SayIfNotShown(host.ShowPersonalDetailsPage(true),
                  L"Problem finding personal details. Please check connection to the internet and try again");
}

void CustomiseFormHandler::ShowNewLanguages()
{
    SayIfNotShown(
        host.ShowNewLanguageScreen(),
        L"Problem finding the languages on offer. Please check connection to the internet and try again");
}

void CustomiseFormHandler::SayIfNotShown(Tesk::ErrorInfo* error, const wchar_t* message)
{
    if (error == nullptr)
        return;
    Tesk::LogError(error);
    if (host.ShowMessage(FormRequests::FailureText(host, Tesk::Translate(message))) != -1)
        host.ShowCustomisePage();
}

//==============================================================================
SwitchFormHandler::SwitchFormHandler(MoreHost& moreHost, Tesk::String target, Tesk::String source)
    : Tesk::WebFormHandler(std::move(target), std::move(source)), host(moreHost)
{
}

bool SwitchFormHandler::SplitOfferedPair(const Tesk::String& key,
                                         const Tesk::VArray<Tesk::String, Tesk::String>& offered,
                                         Tesk::String& learning, Tesk::String& native)
{
    bool listed = false;
    for (std::uint64_t i = 0; i < offered.GetCount() && !listed; ++i)
        listed = offered[i] == key;
    const int bar = key.Find(L"_");
    if (!listed || bar <= 0)
        return false;
    const Tesk::String first = key.Left(static_cast<unsigned long>(bar));
    const Tesk::String second = key.Mid(static_cast<unsigned long>(bar) + 1);
    // The names become configuration entries and parts of file names.
    if (!IsCourseLanguage(first) || !IsCourseLanguage(second))
        return false;
    learning = first;
    native = second;
    return true;
}

Tesk::ErrorInfo* SwitchFormHandler::Handle(const FieldMap& fields)
{
    ShowPleaseWaitForm(fields, Tesk::String(), Tesk::String());
    const Tesk::String decision = fields[L"Decision"];
    if (decision == Tesk::Translate(L"Cancel"))
    {
        host.ShowCustomisePage();
        return nullptr;
    }
    // The value comes from the browser: only a pair the page could have offered is acted on, and
    // anything else leaves the please-wait form as a value without "_" does.
    const Tesk::String pair = fields[L"languages"];
    Tesk::String learning;
    Tesk::String native;
    if (SplitOfferedPair(pair, host.GetLanguagePairKeys(), learning, native))
        host.ChangeLanguages(learning, native);
    return nullptr;
}

//==============================================================================
ProblemFormHandler::ProblemFormHandler(MoreHost& moreHost, Tesk::String target, Tesk::String source)
    : Tesk::WebFormHandler(std::move(target), std::move(source)), host(moreHost)
{
}

Tesk::ErrorInfo* ProblemFormHandler::Handle(const FieldMap& fields)
{
    ShowPleaseWaitForm(fields, Tesk::String(), Tesk::String());
    const Tesk::String decision = fields.ValueOr(L"Decision");
    if (!(decision == Tesk::Translate(L"Report To Velnora")))
    {
        host.ShowCustomisePage();
        return nullptr;
    }

    Tesk::SafeItem<Tesk::SimpleSoap> request(new Tesk::SimpleSoap(L"php/problemreport.php", 0, L"0"));
    request->AddField(L"Email", host.GetEmail());
    request->AddField(L"Db", host.GetDatabaseName());
    request->AddField(L"Original", fields.ValueOr(L"Original"));
    request->AddField(L"Correct", fields.ValueOr(L"Correct"));
    if (Tesk::ErrorInfo* error = Send(host, request))
    {
        Tesk::LogError(error);
        // Placed at the form's source field, which opens the form: the message stands above the
        // boxes, which come back filled (and escaped) with what the user typed.
        const Tesk::String message =
            RefusedForLoad(request)
                ? Tesk::Translate(
                      L"The server is too busy to take the feedback just now. Please try again later.")
                : FormRequests::FailureText(
                      host,
                      Tesk::Translate(L"Problem sending the feedback. Check your Internet connection."));
        return Tesk::MakeErrorInfo(Tesk::String(L"src:") + message);
    }
    if (host.ShowMessage(Tesk::Translate(L"Thank you for your feedback!")) == -1)
        return nullptr;
    host.ShowCustomisePage();
    return nullptr;
}
