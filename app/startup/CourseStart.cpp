/*
 * Takes the user from the start page to the first working page, reporting progress on the
 * please-wait page as it goes. LoadCourseAndVoices runs the whole sequence, calling
 * LoadSelectedModule and ApplyVoices, which also stand alone for a change of language. The
 * languages come from the application side at each call, so the pair must be set beforehand.
 */
#include "app/startup/CourseStart.h"

#include "app/DovrelApp.h"
#include "core/config/AppConfig.h"
#include "core/config/Settings.h"
#include "core/log/ErrorLog.h"
#include "core/text/Translate.h"
#include "course/languages/LanguageSentence.h"
#include "course/model/Module.h"
#include "speech/tts/TTS.h"

namespace
{

// Asked once for each language without a voice, naming it as the user's language writes it there.
const wchar_t* const voiceRequest = L"Please select a speaking voice for {language}.";

} // namespace

CourseStart::CourseStart(Tesk::ProxyApp& appFrame, AppSide& appSide,
                         Tesk::BasicApplication::AppTimerThread& timer, DisplayWait& wait,
                         ContentManager& content, VoiceManager& voices, HelpManager& help)
    : frame(appFrame), side(appSide), timerThread(timer), displayWait(wait), contentManager(content),
      voiceManager(voices), helpManager(help)
{
}

//==============================================================================
void CourseStart::LoadCourseAndVoices()
{
    DisplayWait::SetText(Tesk::Translate(L"Getting Country Information"));
    side.LoadCountryLists();

    // From now on the reminder check runs every minute; a second start leaves the running timer.
    frame.StartTimer(&timerThread);

    DisplayWait::SetText(Tesk::Translate(L"Loading Current Module"));
    // A module that fails to load is only logged; the voices and the first page still follow.
    Tesk::LogReturnedError(LoadSelectedModule());

    DisplayWait::SetText(Tesk::Translate(L"Checking Language Voices"));
    const Tesk::String learning = side.GetLearningLanguage();
    const Tesk::String native = side.GetNativeLanguage();
    // Read before the speakers are readied: a speaker made without a chosen voice stores its first.
    const bool learningVoiced = !voiceManager.GetVoice(learning).IsEmpty();
    const bool nativeVoiced = !voiceManager.GetVoice(native).IsEmpty();

    ApplyVoices();
    // Closed before any page or box appears, because a later redraw of the please-wait page would
    // cover it.
    displayWait.Close();

    if (learningVoiced && nativeVoiced)
    {
        // Without a store the start counts as an ordinary one and goes to the home page.
        Tesk::AppConfig* store = frame.GetConfig();
        if (store != nullptr && Tesk::IsSwitchOn(*store, Tesk::Settings::justInstalled))
            side.ShowHelp(0, 0);
        else
            side.ShowHomePage();
        return;
    }

    const Tesk::String translated = Tesk::Translate(voiceRequest);
    // With both voices missing, the message is the learning language's sentence, a space, then the
    // native one's; with one missing, it is that sentence alone.
    Tesk::String message;
    if (!learningVoiced)
        message << Tesk::NameLanguagesIn(voiceRequest, translated, native, learning);
    if (!nativeVoiced)
    {
        if (!message.IsEmpty())
            message << L" ";
        message << Tesk::NameLanguagesIn(voiceRequest, translated, native, native);
    }
    if (frame.MessageBox(message) == -1)
        return; // quitting
    // The language lacking a voice goes first. Learning voiced here means native is not, as both
    // voiced has already returned; with neither voiced, learning comes first.
    if (learningVoiced)
        voiceManager.ShowVoiceChoicePage(native, learning, 1, true);
    else
        voiceManager.ShowVoiceChoicePage(learning, native, 1, true);
}

void CourseStart::ApplyVoices()
{
    for (const Tesk::String& language : {side.GetLearningLanguage(), side.GetNativeLanguage()})
    {
        // Keeps a name that is not a course language from reaching the voice manager.
        if (!IsCourseLanguage(language))
            continue;
        if (Tesk::TTS* speaker = voiceManager.GetSpeaker(language))
            speaker->Speak(Tesk::String(), 100, 0);
    }
}

//==============================================================================
Tesk::ErrorInfo* CourseStart::LoadSelectedModule()
{
    // The order of the names matters: swapping the two languages gives another key, so each
    // direction remembers its own module.
    const Tesk::String key = Tesk::SettingKey(Tesk::Settings::moduleSelected,
                                              side.GetLearningLanguage() + side.GetNativeLanguage());
    // Must come before GetSelectedModule, which relies on a selection. On an error the current
    // module pointers are not reassigned here.
    if (Tesk::ErrorInfo* error = contentManager.EnsureModuleSelected(key))
        return error;

    const int module = contentManager.GetSelectedModule();
    // LoadModule returns nothing, so a pointer still null afterwards is the only sign of failure.
    Tesk::Module* learningModule = nullptr;
    Tesk::Module* nativeModule = nullptr;
    contentManager.LoadModule(module, learningModule, nativeModule);
    // Stored before the test below, so a failed load leaves null instead of the previous pair's
    // module. Only a missing learning module is an error; a null native module passes, and users
    // of currentNativeModule must allow for it.
    contentManager.currentLearningModule = learningModule;
    contentManager.currentNativeModule = nativeModule;
    if (learningModule == nullptr)
        return Tesk::MakeErrorInfo(Tesk::String(L"The selected module could not be loaded:"), module);
    helpManager.LoadTopicsHelp(learningModule, 1);
    return nullptr;
}
