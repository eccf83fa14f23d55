#include "pages/handlers/VoiceFormHandlers.h"

#include "core/config/AppConfig.h"
#include "core/config/Settings.h"
#include "core/log/ErrorLog.h"
#include "core/text/Translate.h"
#include "speech/voices/VoiceLanguages.h"
#include "speech/voices/VoiceManager.h"

#include <utility>

namespace
{

// The reasons the voice choice page was opened for, as the voice manager keeps them.
constexpr int openedAtStartUp = 1;
constexpr int openedByLanguageChange = 2;
constexpr int openedForNewLanguage = 3;

// The platform part of the installation page's name.
const wchar_t* const platformTag = L"linux";

} // namespace

//==============================================================================
VoiceChoiceFormHandler::VoiceChoiceFormHandler(VoiceHost& voiceHost, Tesk::String target, Tesk::String source)
    : Tesk::WebFormHandler(std::move(target), std::move(source)), host(voiceHost)
{
}

Tesk::ErrorInfo* VoiceChoiceFormHandler::Handle(const FieldMap& fields)
{
    // Every button of the page sends it: a submission without it is not ours, and the keyed
    // lookup's error says so to the dispatcher.
    const Tesk::String decision = fields[L"Decision"];
    const Tesk::String language = fields.ValueOr(L"language");
    const Tesk::String alternate = fields.ValueOr(L"alternate");
    // Both names become configuration entries (language + "Voice") and page names: a submission
    // that carries anything but two course languages is not the voice page's own.
    if (!IsCourseLanguage(language) || !IsCourseLanguage(alternate))
    {
        // The texts themselves stay out of the log: they may hold line breaks.
        Tesk::ErrorInfo* error = Tesk::MakeErrorInfo(
            Tesk::String(L"Voice choice refused: the form named no two course languages"));
        Tesk::LogError(error);
        return nullptr;
    }
    VoiceManager& voices = host.GetVoiceManager();

    // The voice in the list counts whichever button was pressed, "Quit App" included. An empty
    // name leaves the stored voice as it is, but the choice is still recorded.
    if (const Tesk::String* voice = fields.FindValue(L"voices"))
    {
        voices.SetVoice(*voice, language);
        host.RecordUsage(L"VoiceChange", *voice);
    }

    const int purpose = voices.GetPagePurpose();
    if (decision == Tesk::Translate(L"Test Choice"))
    {
        // The page first, so that the please-wait form is made from the page with the new voice
        // selected; the sample blocks while it is spoken.
        voices.ShowVoiceChoicePage(language, alternate, purpose, false);
        ShowPleaseWaitForm(fields, decision, Tesk::String());
        voices.SpeakSample(language);
        voices.ShowVoiceChoicePage(language, alternate, purpose, false);
    }
    else if (decision == Tesk::Translate(L"Done Choosing"))
    {
        ShowPleaseWaitForm(fields, Tesk::String(), Tesk::String());
        FinishChoice(purpose);
    }
    else if (decision == Tesk::Translate(L"Try Again"))
        voices.ShowVoiceChoicePage(language, alternate, purpose, true);
    else if (decision == Tesk::Translate(L"Quit App"))
    {
        ShowPleaseWaitForm(fields, Tesk::String(), Tesk::String());
        host.QuitApplication();
    }
    else // the button named after the other course language
        voices.ShowVoiceChoicePage(alternate, language, purpose, true);
    return nullptr;
}

void VoiceChoiceFormHandler::FinishChoice(int purpose)
{
    if (purpose == openedAtStartUp)
    {
        Tesk::AppConfig* config = host.GetConfigStore();
        if (config != nullptr && Tesk::IsSwitchOn(*config, Tesk::Settings::justInstalled))
            host.ShowHelp(0, 0);
        else
            host.ShowHomePage();
    }
    else if (purpose == openedByLanguageChange)
    {
        VoiceManager& voices = host.GetVoiceManager();
        host.ChangeLanguages(voices.GetPendingLearningLanguage(), voices.GetPendingNativeLanguage());
    }
    else if (purpose == openedForNewLanguage)
        host.ShowLevelChoiceFor(host.GetVoiceManager().GetPurposeLanguage());
    else
        host.ShowCustomisePage();
}

//==============================================================================
InstallVoicesFormHandler::InstallVoicesFormHandler(VoiceHost& voiceHost, Tesk::String target,
                                                   Tesk::String source)
    : Tesk::WebFormHandler(std::move(target), std::move(source)), host(voiceHost)
{
}

Tesk::String InstallVoicesFormHandler::MakeInstallAddress(const Tesk::String& webSite,
                                                          const Tesk::String& nativeLanguage)
{
    Tesk::String site = webSite;
    site.Trim();
    while (!site.IsEmpty() && site.Right(1) == Tesk::String(L"/"))
        site = site.Left(site.Length() - 1);
    // The page is always fetched over HTTPS, whatever scheme the setting was written with.
    const int scheme = site.Find(L"://");
    if (scheme >= 0)
        site = site.Mid(static_cast<unsigned long>(scheme) + 3);
    Tesk::String address;
    // The help is kept in Spanish and in English.
    address << L"https://" << site << L"/voice/"
            << (nativeLanguage == Tesk::String(L"Spanish") ? L"es" : L"en") << L"/voiceinstall_"
            << platformTag << L".htm";
    return address;
}

Tesk::ErrorInfo* InstallVoicesFormHandler::Handle(const FieldMap& fields)
{
    ShowPleaseWaitForm(fields, Tesk::String(), Tesk::String());
    // The page's one button sends its fixed value, whatever its label says.
    const Tesk::String decision = fields[L"Decision"];
    if (decision == Tesk::String(L"Continue"))
        host.HandOverToBrowser(MakeInstallAddress(host.GetProductWebSite(), host.GetNativeLanguage()));
    host.QuitApplication();
    return nullptr;
}
