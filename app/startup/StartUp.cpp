#include "app/startup/StartUp.h"

#include "app/DisplayWait.h"
#include "app/content/ContentManager.h"
#include "app/language/InterfaceTexts.h"
#include "app/language/LanguagePair.h"
#include "app/language/StyleSheet.h"
#include "app/personal/Identity.h"
#include "app/personal/PersonalDetailsPage.h"
#include "core/config/AppConfig.h"
#include "core/config/Settings.h"
#include "core/log/ErrorLog.h"
#include "core/text/HtmlEscape.h"
#include "core/text/Translate.h"
#include "core/threads/ThreadPool.h"
#include "core/util/WellKnownFolders.h"
#include "course/languages/CourseLanguages.h"
#include "course/model/Element.h"
#include "shell/app/AppMessage.h"
#include "shell/app/ProxyApp.h"
#include "shell/app/TabNumbers.h"
#include "shell/forms/WebFormHandler.h"
#include "speech/player/PhrasePlayer.h"
#include "speech/tts/TTS.h"
#include "speech/voices/VoiceManager.h"

namespace
{

// The stages the first run stores; any value from finishedStage on is a finished first run.
constexpr int nativeStage = 0;
constexpr int learningStage = 1;
constexpr int titleStage = 2;
constexpr int personalStage = 5;
constexpr int voiceStage = 6;
constexpr int termsStage = 7;
constexpr int finishedStage = 8;

bool IsKnownStage(int stage)
{
    return stage == nativeStage || stage == learningStage || stage == titleStage || stage == personalStage ||
           stage == voiceStage || stage == termsStage || stage >= finishedStage;
}

void StoreStage(Tesk::AppConfig* store, const wchar_t* stage)
{
    if (store != nullptr)
        Tesk::LogReturnedError(Tesk::WriteSetting(*store, Tesk::Settings::openingScreen, stage));
}

} // namespace

StartUp::StartUp(const StartUpParts& startUpParts) : parts(startUpParts) {}

//==============================================================================
void StartUp::Initialised(bool ok)
{
    if (!ok)
    {
        // A failure told in a box ends the program when the user closes it.
        if (!parts.frame.IsEndingAfterBox())
            parts.frame.PostMessage(new Tesk::QuitAppMessage());
        return;
    }
    parts.started = true;
    Tesk::TTS::SetTraceCallback(parts.speechTrace);
    Tesk::TTS::Start();
    BuildHardCodedLanguageData(parts.languageData);

    parts.identity.Load(parts.frame.GetConfig());
    Tesk::AppConfig* store = parts.frame.GetConfig();
    if (store != nullptr)
    {
        const Tesk::String storedGender = Tesk::ReadSetting(*store, Tesk::Settings::gender);
        {
            Tesk::CritSectionLock lock(genderSection);
            gender = storedGender;
        }
        Tesk::FixedElement::SetGender(storedGender);

        int stage = 0;
        Tesk::ReadSetting(*store, Tesk::Settings::openingScreen).ConvertTo(stage);
        // Kept without the setters, which would store them again. A name that is not a course
        // language is left out; the start-up task then begins the first run again.
        Tesk::String native;
        Tesk::String learning;
        if (stage > 0)
            native = Tesk::ReadSetting(*store, Tesk::Settings::nativeLanguage);
        if (stage >= titleStage)
            learning = Tesk::ReadSetting(*store, Tesk::Settings::learningLanguage);
        parts.pair.KeepStoredLanguages(IsCourseLanguage(native) ? native : Tesk::String(),
                                       IsCourseLanguage(learning) ? learning : Tesk::String());
    }
    parts.phrasePlayer.LoadSettings();
    parts.frame.DisableTab(Tesk::TabNumbers::allTabs);
    if (!parts.frame.StartUpGoesOn("start-up task"))
        return;
    taskQueued = true;
    if (Tesk::ErrorInfo* error =
            parts.threadPool.RunTask(L"AppLoadingTaskTask", &StartUpTask, this, &taskDone))
    {
        Tesk::LogReturnedError(error);
        taskQueued = false;
    }
}

void StartUp::StartUpTask(void* startUp)
{
    static_cast<StartUp*>(startUp)->RunTask();
}

void StartUp::WaitForTask()
{
    if (!taskQueued)
        return;
    Tesk::SVArray<Tesk::Event*, Tesk::Event*> events;
    events.Append(&taskDone);
    Tesk::WaitForEvents(events, -1);
}

bool StartUp::IsStartingUp() const
{
    return parts.frame.IsStartUpThreadRunning() || (taskQueued && !taskDone.IsSet());
}

Tesk::String StartUp::GetDataFolderInUseText()
{
    // The other instance's store is left exactly as it is: no store is made here.
    const Tesk::String native = Tesk::AppConfig::ReadWithoutStore(
        parts.frame.GetFolderName(), parts.frame.GetAppName(),
        Tesk::GetPreferencesFolder(parts.frame.GetAppName()), Tesk::Settings::nativeLanguage.section,
        Tesk::Settings::nativeLanguage.key);
    return DataFolderInUseText(native);
}

Tesk::String StartUp::GetGender()
{
    Tesk::CritSectionLock lock(genderSection);
    return gender;
}

void StartUp::SetGender(const Tesk::String& value)
{
    {
        Tesk::CritSectionLock lock(genderSection);
        gender = value;
    }
    if (Tesk::AppConfig* store = parts.frame.GetConfig())
        // A lost write only costs the default.
        Tesk::IgnoreError(Tesk::WriteSetting(*store, Tesk::Settings::gender, value));
    Tesk::FixedElement::SetGender(value);
}

//==============================================================================
int StartUp::ReadStartStage()
{
    Tesk::AppConfig* store = parts.frame.GetConfig();
    if (store == nullptr)
        return nativeStage;
    int stage = 0;
    Tesk::ReadSetting(*store, Tesk::Settings::openingScreen).ConvertTo(stage);

    // The stage names the pages to show and the languages name their files: a stage the first run
    // never stores, or a language that is not one of the six, begins the first run again.
    bool sound = IsKnownStage(stage);
    if (sound && stage >= learningStage && !IsCourseLanguage(parts.pair.GetNativeLanguage()))
        sound = false;
    if (sound && stage >= titleStage && !IsCourseLanguage(parts.pair.GetLearningLanguage()))
        sound = false;
    if (sound)
        return stage;

    Tesk::String text(L"Unusable first-run stage, starting again: stage ");
    text << stage << L", native " << Tesk::EscapeHtml(parts.pair.GetNativeLanguage()) << L", learning "
         << Tesk::EscapeHtml(parts.pair.GetLearningLanguage());
    Tesk::LogReturnedError(Tesk::MakeErrorInfo(text));
    StoreStage(store, L"0");
    return nativeStage;
}

void StartUp::RunTask()
{
    // Each step first asks whether start-up goes on: the application may be ending.
    if (!parts.frame.StartUpGoesOn("please-wait page"))
        return;
    Tesk::IgnoreError(parts.displayWait.Show(parts.frame.GetAppName())); // it logs its own failure

    const int stage = ReadStartStage();
    const Tesk::String native = parts.pair.GetNativeLanguage();
    const Tesk::String learning = parts.pair.GetLearningLanguage();

    if (!parts.frame.StartUpGoesOn("style sheet"))
        return;
    if (stage >= titleStage)
        parts.styleSheet.Update(learning);
    // Before the title step the native language's translations are not here yet: the tabs would
    // name themselves in English to every learner, so they stay blank until the translations
    // come (an English speaker's with them, at the same step).
    if (stage < personalStage)
        parts.texts.ClearTabNames();

    if (!parts.frame.StartUpGoesOn("translations"))
        return;
    if (stage >= personalStage)
    {
        if (Tesk::ErrorInfo* error = parts.contentManager.DownloadTranslations(native))
        {
            const Tesk::String text = error->GetMessage();
            delete error;
            // The please-wait page's next redraw would cover the box.
            parts.displayWait.Close();
            parts.frame.MessageBox(text);
            parts.frame.PostMessage(new Tesk::QuitAppMessage());
            return;
        }
    }

    if (!parts.frame.StartUpGoesOn("voices"))
        return;
    if (stage >= voiceStage)
    {
        DisplayWait::SetText(Tesk::Translate(L"Loading voices"));
        if (!parts.voiceManager.CheckVoicesInstalled(learning, native, nullptr))
        {
            // The stored stage stays: the check comes again at the next start.
            CheckVoicesThenShowTerms(stage);
            return;
        }
        if (stage >= finishedStage)
        {
            StartNormally();
            return;
        }
    }

    if (!parts.frame.StartUpGoesOn("first page"))
        return;
    switch (stage)
    {
    case nativeStage:
        ShowOpeningPage(L"native.htm");
        break;
    case learningStage:
        ShowOpeningPage(Tesk::String(L"learning_") + native + L".htm");
        break;
    case titleStage:
        ShowOpeningPage(Tesk::String(L"title_") + native + L".htm");
        break;
    case personalStage:
        ShowFirstRunPersonalPage();
        break;
    case voiceStage:
        CheckVoicesThenShowTerms(stage);
        break;
    default:
        ShowOpeningPage(Tesk::String(L"tandc_") + native + L".htm");
        break;
    }
}

void StartUp::ShowOpeningPage(const Tesk::String& page)
{
    const Tesk::String text =
        Tesk::WebFormHandler::LoadPage(page, Tesk::WebFormHandler::FieldMap(), Tesk::String());
    parts.displayWait.SetOpeningPage(text);
    parts.displayWait.WaitForEnd();
}

void StartUp::CheckVoicesThenShowTerms(int stage)
{
    const Tesk::String native = parts.pair.GetNativeLanguage();
    Tesk::String page;
    if (!parts.voiceManager.CheckVoicesInstalled(parts.pair.GetLearningLanguage(), native, &page))
    {
        parts.displayWait.Close();
        Tesk::WebFormHandler::ShowPage(L"tmp", page, true);
        return;
    }
    // Voices that came between the two checks: a finished first run stays finished.
    if (stage >= finishedStage)
    {
        StartNormally();
        return;
    }
    StoreStage(parts.frame.GetConfig(), L"7");
    ShowOpeningPage(Tesk::String(L"tandc_") + native + L".htm");
}

void StartUp::ShowFirstRunPersonalPage()
{
    parts.displayWait.End();
    Tesk::ErrorInfo* error = parts.personalDetailsPage.Show(false);
    if (error == nullptr)
        return;
    Tesk::LogReturnedError(error);
    parts.displayWait.Close();
    if (parts.frame.MessageBox(Tesk::Translate(L"Problem obtaining personal details")) == -1)
        return; // quitting
    // The form as a new user would fill it: what the server holds can be sent again from there.
    Tesk::WebFormHandler::FieldMap values;
    values.Add(L"Name", L"");
    values.Add(L"Gender", L"Private");
    values.Add(L"Country", PersonalDetailsPage::GetMainCountry(parts.pair.GetNativeLanguage()));
    values.Add(L"AgeGroup", L"18");
    values.Add(L"OptIn", L"n");
    values.Add(L"Customising", L"no");
    Tesk::WebFormHandler::ShowFormPage(L"tmp",
                                       Tesk::String(L"personal_") + parts.pair.GetNativeLanguage() + L".htm",
                                       values, parts.personalDetailsPage.GetCountryMarker());
}

//==============================================================================
void StartUp::StartNormally()
{
    // Also after the first run, from its last page; an ending application leaves out the rest.
    if (!parts.frame.StartUpGoesOn("languages"))
        return;
    DisplayWait::SetText(Tesk::Translate(L"Checking languages"));
    Tesk::String learning = parts.pair.GetLearningLanguage();
    Tesk::String native = parts.pair.GetNativeLanguage();
    Tesk::LogReturnedError(parts.contentManager.ChangeLanguages(learning, native));
    if (!parts.frame.StartUpGoesOn("downloads"))
        return;
    Tesk::LogReturnedError(parts.contentManager.LoadAtStart());
    if (!parts.frame.StartUpGoesOn("language pack"))
        return;
    Tesk::LogReturnedError(parts.contentManager.LoadLanguagePack(learning, native));
    parts.displayWait.End();
    if (!parts.frame.StartUpGoesOn("start page"))
        return;
    parts.frame.DisplayLocalPage(L"startlearning.htm");
}
