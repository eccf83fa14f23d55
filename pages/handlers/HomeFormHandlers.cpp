#include "pages/handlers/HomeFormHandlers.h"

#include "core/config/AppConfig.h"
#include "core/config/Settings.h"
#include "core/log/ErrorLog.h"
#include "core/text/Translate.h"
#include "speech/player/PhrasePlayer.h"

#include <utility>

namespace
{

// The start page's font gives 229.225 pixels for 30 characters; the page is laid out for that,
// not for what the browser happens to measure.
constexpr double startCharWidth = 229.225 / 30;
constexpr int defaultBrowserWidth = 400;
constexpr int defaultBrowserHeight = 500;

const wchar_t* const learningToNative = L"Learning To Native";
const wchar_t* const nativeToLearning = L"Native To Learning";
const wchar_t* const languagesAlternating = L"Languages Alternating";

/** Stores the translation direction; a store that cannot be written leaves the order as set and
    is logged, since the home page would show another direction than the one chosen. */
void StoreTranslationMode(HomeHost& host, const Tesk::String& mode)
{
    Tesk::AppConfig* config = host.GetConfigStore();
    if (config == nullptr)
        return;
    Tesk::ErrorInfo* error = Tesk::WriteSetting(*config, Tesk::Settings::translationMode, mode);
    Tesk::LogError(error);
}

/** The decimal value of a field, leniently: 0 when the field is missing or has no digits. */
int ReadInteger(const Tesk::WebFormHandler::FieldMap& fields, const wchar_t* name)
{
    int value = 0;
    if (const Tesk::String* text = fields.FindValue(name))
        text->ConvertTo(value);
    return value;
}

} // namespace

//==============================================================================
StartFormHandler::StartFormHandler(HomeHost& homeHost, Tesk::String target, Tesk::String source)
    : Tesk::WebFormHandler(std::move(target), std::move(source)), host(homeHost)
{
}

Tesk::ErrorInfo* StartFormHandler::Handle(const FieldMap& fields)
{
    ShowPleaseWaitForm(fields, Tesk::String(), Tesk::String());
    host.ShowWait(Tesk::Translate(L"Starting Velnora"));
    // The first hint is prepared while the course loads.
    host.StartHints();

    int width = defaultBrowserWidth;
    int height = defaultBrowserHeight;
    host.GetBrowserSize(width, height); // leaves both as they are when the size is unknown
    host.SetPageMetrics(width, startCharWidth);

    host.LoadCourseAndVoices();
    return nullptr;
}

//==============================================================================
HomeFormHandler::HomeFormHandler(HomeHost& homeHost, Tesk::String target, Tesk::String source)
    : Tesk::WebFormHandler(std::move(target), std::move(source)), host(homeHost)
{
}

Tesk::ErrorInfo* HomeFormHandler::Handle(const FieldMap& fields)
{
    // Every button of the home page sends it: a submission without it is not ours, and the
    // keyed lookup's error reaches the form-query thread's log.
    const Tesk::String decision = fields[L"Decision"];
    if (host.GetPlayer().GetState().active)
        return nullptr;

    const Tesk::String mode = fields.ValueOr(L"TranslationMode");
    StoreTranslationMode(host, mode);
    host.SetSpeakingOrder(mode == learningToNative ? 0 : mode == nativeToLearning ? 1 : 2);

    const bool single = decision == Tesk::Translate(L"Play Phrases");
    if (single || decision == Tesk::Translate(L"Continuous Play"))
        return Play(fields, !single);
    if (decision == Tesk::Translate(L"Change Level"))
        host.ShowLevelChoiceScreen();
    return nullptr;
}

Tesk::ErrorInfo* HomeFormHandler::Play(const FieldMap& fields, bool continuous)
{
    // The home page is normally shown only once a module is loaded, and a stored module can drop
    // out of a refreshed catalogue, or the pair have no course at all: either way there is
    // nothing to play, and the page that comes back says so under its buttons.
    const int module = host.GetCurrentModuleNumber();
    if (module < 0)
    {
        Tesk::LogReturnedError(Tesk::MakeErrorInfo(Tesk::String(L"No module is loaded to play")));
        return Tesk::MakeErrorInfo(Tesk::Translate(L"Velnora has no course yet for this pair of languages."));
    }
    bool supported = false;
    try
    {
        supported = host.IsModuleVersionSupported(module);
    }
    catch (Tesk::ErrorInfo* error)
    {
        // The keyed lookup says only that something was missing: the log says what.
        Tesk::String text(L"Module ");
        text << module << L" is not in the catalogue:";
        error->GetMessage() = text + L" " + error->GetMessage();
        Tesk::LogError(error);
        return Tesk::MakeErrorInfo(Tesk::Translate(L"Velnora has no course yet for this pair of languages."));
    }
    if (!supported)
    {
        Tesk::String message(
            L"Current language learning module requires a more up to date version of Velnora. "
            L"Please go to ");
        message << host.GetProductWebSite() << L" to update your software, free of charge.";
        host.ShowMessage(Tesk::Translate(message));
        host.ShowHomePage();
        return nullptr;
    }

    PhrasePlayer& player = host.GetPlayer();
    if (!player.IsIdle())
        return nullptr;
    ShowPleaseWaitForm(fields, Tesk::String(), Tesk::String());
    host.ShowHintPopup();
    player.SetMode(continuous ? PhrasePlayer::continuousMode : PhrasePlayer::singlePhraseMode);
    host.ShowPlayPage();
    if (continuous)
    {
        player.SetActive(true);
        host.PlayNextPhrase();
    }
    return nullptr;
}

//==============================================================================
TopicFormHandler::TopicFormHandler(HomeHost& homeHost, Tesk::String target, Tesk::String source)
    : Tesk::WebFormHandler(std::move(target), std::move(source)), host(homeHost)
{
}

Tesk::ErrorInfo* TopicFormHandler::Handle(const FieldMap& fields)
{
    // A direction click leaves the page as it is: the radio shows the choice already.
    if (fields.Find(L"Radio") >= 0)
    {
        const int order = ReadInteger(fields, L"Radio");
        host.SetSpeakingOrder(order);
        StoreTranslationMode(host, order == 0   ? learningToNative
                                   : order == 1 ? nativeToLearning
                                                : languagesAlternating);
    }
    else if (fields.Find(L"Index") >= 0)
        host.SetTopicSelected(ReadInteger(fields, L"Index"));
    return nullptr;
}

//==============================================================================
ModuleFormHandler::ModuleFormHandler(HomeHost& homeHost, Tesk::String target, Tesk::String source)
    : Tesk::WebFormHandler(std::move(target), std::move(source)), host(homeHost)
{
}

Tesk::ErrorInfo* ModuleFormHandler::Handle(const FieldMap& fields)
{
    // The stored module is loaded at every start: one the pair's catalogue does not list (a
    // missing field reads as 0) would leave the application without a course to open.
    const int module = ReadInteger(fields, L"Module");
    if (!host.ListsModule(module))
    {
        Tesk::LogReturnedError(
            Tesk::MakeErrorInfo(Tesk::String(L"The catalogue does not list the chosen module"), module));
        host.ShowHomePage();
        return nullptr;
    }
    host.ChangeModule(module);
    return nullptr;
}
