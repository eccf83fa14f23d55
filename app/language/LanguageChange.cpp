/*
 * Moves the application from one pair of learning and native language to another and shows the
 * page that follows. ChangeLanguages and ShowLevelChoiceFor both go through ChangeToPair and
 * differ only in the page they show when it returns true. ChangeToPair checks the names, then the
 * voices, and only then stores the languages and loads their content, so a move stopped by a check
 * leaves the current pair as it was. LoadPair reads the native language back from the shared
 * LanguagePair, so it has to run after StoreLanguages.
 */
#include "app/language/LanguageChange.h"

#include "app/DisplayWait.h"
#include "app/content/ContentManager.h"
#include "app/language/LanguagePair.h"
#include "app/language/StyleSheet.h"
#include "app/metrics/MetricEvent.h"
#include "app/navigation/Navigator.h"
#include "app/startup/CourseStart.h"
#include "core/config/AppConfig.h"
#include "core/config/Settings.h"
#include "core/log/ErrorLog.h"
#include "core/text/HtmlEscape.h"
#include "core/text/Translate.h"
#include "course/languages/CourseLanguages.h"
#include "course/languages/LanguageSentence.h"
#include "pages/catalogue/PurchaseManager.h"
#include "shell/app/ProxyApp.h"
#include "shell/forms/WebFormHandler.h"
#include "speech/player/PhrasePlayer.h"
#include "speech/voices/VoiceManager.h"

namespace
{

// Said of each language that has no voice yet, in the language the user reads now.
const wchar_t* const noVoiceSentence = L"{Language}: Voice not selected.";

} // namespace

LanguageChange::LanguageChange(Tesk::ProxyApp& appFrame, LanguagePair& languages, Navigator& pages,
                               StyleSheet& sheet, CourseStart& start, DisplayWait& wait,
                               ContentManager& content, VoiceManager& voices, PurchaseManager& catalogue,
                               PhrasePlayer& player)
    : frame(appFrame), pair(languages), navigator(pages), styleSheet(sheet), courseStart(start),
      displayWait(wait), contentManager(content), voiceManager(voices), purchaseManager(catalogue),
      phrasePlayer(player)
{
}

//==============================================================================
void LanguageChange::ChangeLanguages(const Tesk::String& learning, const Tesk::String& native)
{
    // False means that the names were refused or that HasVoices has ended the move, perhaps with a
    // page of its own, which the home page must not replace.
    if (ChangeToPair(learning, native))
        navigator.ShowHomePage();
}

void LanguageChange::ShowLevelChoiceFor(const Tesk::String& learning)
{
    if (ChangeToPair(learning, pair.GetNativeLanguage()))
        purchaseManager.ShowLevelChoiceScreen();
}

// Asking for the current pair returns true at once, with no voice check, no please-wait page and
// no reload. True does not promise that the content loaded: LoadPair logs its errors and returns
// nothing.
bool LanguageChange::ChangeToPair(const Tesk::String& learning, const Tesk::String& native)
{
    // Both names become configuration keys, folder and page names: only the six may pass.
    if (!IsCourseLanguage(learning) || !IsCourseLanguage(native))
    {
        Tesk::String text(L"Language change refused: learning ");
        text << Tesk::EscapeHtml(learning) << L", native " << Tesk::EscapeHtml(native);
        Tesk::LogReturnedError(Tesk::MakeErrorInfo(text));
        return false;
    }

    // Read before anything is stored, since StoreLanguages later writes these names as the
    // previous languages.
    const Tesk::String currentLearning = pair.GetLearningLanguage();
    const Tesk::String currentNative = pair.GetNativeLanguage();
    if (learning == currentLearning && native == currentNative)
        return true;

    // Show logs its own failure.
    Tesk::IgnoreError(displayWait.Show(Tesk::Translate(L"Changing to requested languages")));
    // No Close is needed on this return, as HasVoices closes the please-wait page on each path
    // that gives false.
    if (!HasVoices(learning, native, currentNative))
        return false;

    StoreLanguages(learning, native, currentLearning, currentNative);
    LoadPair(learning, native);
    displayWait.Close();
    return true;
}

// Works in two stages: first whether voices are installed, where the check itself fills the page
// to show, then whether one is chosen for each language. The second stage is reached only when the
// first passes.
bool LanguageChange::HasVoices(const Tesk::String& learning, const Tesk::String& native,
                               const Tesk::String& currentNative)
{
    Tesk::String page;
    if (!voiceManager.CheckVoicesInstalled(learning, native, &page))
    {
        displayWait.Close();
        Tesk::WebFormHandler::ShowPage(L"tmp", page, true);
        return false;
    }

    // Both languages are checked before anything is shown, so two unchosen voices give one message
    // box, not two.
    Tesk::ErrorInfo* missing = nullptr;
    for (const Tesk::String* language : {&learning, &native})
    {
        if (!voiceManager.GetVoice(*language).IsEmpty())
            continue;
        // Before a native language is known the sentence is English.
        Tesk::String text = Tesk::NameLanguagesIn(noVoiceSentence, Tesk::Translate(noVoiceSentence),
                                                  currentNative, *language);
        text << L" ";
        missing = Tesk::CombineErrors(missing, Tesk::MakeErrorInfo(text));
    }
    if (missing == nullptr)
        return true;

    displayWait.Close();
    if (frame.MessageBox(missing->GetMessage()) == -1)
    {
        delete missing; // quitting: nobody is left to choose a voice
        return false;
    }
    // The wanted pair is handed to the voice manager before its page opens, because this move ends
    // here without storing it.
    Tesk::LogReturnedError(missing);
    voiceManager.SetPendingLanguages(learning, native);
    voiceManager.ShowVoiceChoicePage(learning, native, 2, true);
    return false;
}

// Each language is handled on its own: when only the native one changes, the learning setting and
// the style sheet are left alone. Without a configuration store the previous name is not written,
// but the pair still changes.
void LanguageChange::StoreLanguages(const Tesk::String& learning, const Tesk::String& native,
                                    const Tesk::String& currentLearning, const Tesk::String& currentNative)
{
    Tesk::AppConfig* store = frame.GetConfig();
    if (!(learning == currentLearning))
    {
        if (store != nullptr)
            Tesk::IgnoreError(Tesk::WriteSetting(*store, Tesk::Settings::previousLearning,
                                                 currentLearning)); // not reported
        pair.SetLearningLanguage(learning);
        styleSheet.Update(learning);
    }
    if (!(native == currentNative))
    {
        MetricEvent::ClearHint();
        if (store != nullptr)
            Tesk::IgnoreError(
                Tesk::WriteSetting(*store, Tesk::Settings::previousNative, currentNative)); // not reported
        pair.SetNativeLanguage(native);
    }
}

void LanguageChange::LoadPair(const Tesk::String& learning, const Tesk::String& native)
{
    Tesk::LogReturnedError(contentManager.DownloadTranslations(pair.GetNativeLanguage()));
    Tesk::LogReturnedError(contentManager.DownloadCourseFiles());

    // The content manager may settle on a registered pair near the one asked for: from here on the
    // application's languages are the pair.
    Tesk::String pairLearning = learning;
    Tesk::String pairNative = native;
    Tesk::ErrorInfo* error = contentManager.ChangeLanguages(pairLearning, pairNative);
    // Runs only if the change succeeded, so the first error is the one logged at the end.
    if (error == nullptr)
        error = contentManager.LoadLanguagePack(pair.GetLearningLanguage(), pair.GetNativeLanguage());
    // After an error this whole block is skipped: the module pointers and the player's state stay
    // as they were, and no module is loaded.
    if (error == nullptr)
    {
        contentManager.currentLearningModule = nullptr;
        contentManager.currentNativeModule = nullptr;
        pair.ClearLocalNames();
        phrasePlayer.SetHelpRequested(false);
        phrasePlayer.SetActive(false);
        phrasePlayer.ClearPhrase();
        courseStart.ApplyVoices();
        error = courseStart.LoadSelectedModule();
    }
    Tesk::LogReturnedError(error);
}
