#pragma once

#include "app/HardCodedLanguageData.h"
#include "core/containers/Map.h"
#include "core/text/String.h"
#include "core/threads/CritSection.h"
#include "core/threads/Event.h"

#include <atomic>

class ContentManager;
class DisplayWait;
class Identity;
class InterfaceTexts;
class LanguagePair;
class PersonalDetailsPage;
class PhrasePlayer;
class StyleSheet;
class VoiceManager;

namespace Tesk
{
class ProxyApp;
class ThreadPool;
} // namespace Tesk

/** What start-up works with, handed in as one: the frame (the store, the folders, the tabs, the
    pages, the message box and the start-up steps), the interface texts (the blank tab labels of
    the first run), the language pair it keeps the stored languages in, the style sheet, the
    identity it loads, the managers and members it calls, and the application's "started" flag and
    language table, which it sets and fills. */
struct StartUpParts
{
    Tesk::ProxyApp& frame;
    InterfaceTexts& texts;
    LanguagePair& pair;
    StyleSheet& styleSheet;
    Identity& identity;
    PhrasePlayer& phrasePlayer;
    Tesk::ThreadPool& threadPool;
    DisplayWait& displayWait;
    ContentManager& contentManager;
    VoiceManager& voiceManager;
    PersonalDetailsPage& personalDetailsPage;
    std::atomic<bool>& started;
    Tesk::Map<HardCodedLanguageData, Tesk::String>& languageData;
    void (*speechTrace)(const Tesk::String& line); // the speakers' trace lines, once start-up succeeds
};

/** The application's start: once the frame's start-up has made the folders and the store, the
    stored languages, identity and gender are read and the start-up task is queued, which shows
    the please-wait page and then the first-run page of the stored stage, or the normal start
    (the pair made current, the downloads installed, the language pack, the start page).

    Owned by the application, which forwards Initialised, StartNormally, the start-up task and its
    wait, the gender and the data-folder text here. It holds what StartUpParts names and the
    start-up task's state.

    Threads and locks: Initialised runs on the start-up thread, the task on a pool thread, and
    StartNormally there or on the form-query thread (the first run's last page); each step asks the
    frame whether start-up goes on. WaitForTask runs on the message thread (the application's end)
    or a test's. The language table is filled by Initialised before any reader runs. The gender is
    read on any thread: "genderSection" guards it. The task's queued flag is atomic and its end is
    an event, so IsStartingUp may be asked on any thread.
*/
class StartUp
{
public:
    explicit StartUp(const StartUpParts& parts);

    StartUp(const StartUp&) = delete;
    StartUp& operator=(const StartUp&) = delete;

    /** The frame's start-up has ended with ok (see DovrelApp::Initialised): without it the
        application quits; with it the stored state is read and the start-up task queued. */
    void Initialised(bool ok);
    /** The start-up task's body: the please-wait page, then the first page of the stored stage. */
    void RunTask();
    /** The entry of the pool task "AppLoadingTaskTask", which Initialised queues with this object
        as its argument: RunTask. */
    static void StartUpTask(void* startUp);
    /** Waits until the start-up task has returned; at once when none was queued. */
    void WaitForTask();
    /** Whether start-up still runs: the frame's start-up thread, or the task it queued. */
    bool IsStartingUp() const;
    /** The normal start, once the first run is finished (see DovrelApp::StartNormally). */
    void StartNormally();

    /** Keeps the gender, stores it (Tesk::Settings::gender) and hands it to the course model. */
    void SetGender(const Tesk::String& gender);
    /** The user's gender as stored. */
    Tesk::String GetGender();

    /** What a second instance tells the user, in the stored native language (see
        DovrelApp::GetDataFolderInUseText). */
    Tesk::String GetDataFolderInUseText();

private:
    int ReadStartStage();
    void ShowOpeningPage(const Tesk::String& page);
    void CheckVoicesThenShowTerms(int stage);
    void ShowFirstRunPersonalPage();

    const StartUpParts parts; // what start-up works with; sets parts.started once it has succeeded
    Tesk::CritSection genderSection{"genderSection"};
    Tesk::String gender GUARDED_BY(genderSection);
    std::atomic<bool> taskQueued{false};
    Tesk::Event taskDone{true}; // set once the start-up task has returned
};
