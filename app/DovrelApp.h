#pragma once

#include "app/AppSide.h"
#include "app/DisplayWait.h"
#include "app/HardCodedLanguageData.h"
#include "app/actions/ActionHostGlue.h"
#include "app/catalogue/CatalogueHostGlue.h"
#include "app/content/ContentManager.h"
#include "app/help/HelpHostGlue.h"
#include "app/hints/HintPopup.h"
#include "app/home/HomeHostGlue.h"
#include "app/home/HomePage.h"
#include "app/language/LanguageChange.h"
#include "app/language/NewLanguageHostGlue.h"
#include "app/language/SpeakingOrder.h"
#include "app/lessons/AnimationHostGlue.h"
#include "app/lessons/CourseFormHostGlue.h"
#include "app/lessons/CourseHostGlue.h"
#include "app/level/LevelChange.h"
#include "app/more/MorePages.h"
#include "app/personal/FirstRunHostGlue.h"
#include "app/personal/LanguageTitle.h"
#include "app/personal/PersonalDetailsPage.h"
#include "app/player/PlayerHostGlue.h"
#include "app/startup/CourseStart.h"
#include "app/startup/StartUp.h"
#include "app/suspend/SuspendResume.h"
#include "app/tabs/TabSelection.h"
#include "app/voices/VoiceHostGlue.h"
#include "app/voices/VoiceLanguagesGlue.h"
#include "core/containers/Map.h"
#include "core/text/String.h"
#include "core/threads/CritSection.h"
#include "core/threads/ThreadPool.h"
#include "lessons/actions/ActionFormHandler.h"
#include "lessons/course/CourseManager.h"
#include "lessons/forms/CourseFormHandler.h"
#include "net/http/HttpClient.h"
#include "net/soap/SoapQueue.h"
#include "pages/catalogue/PurchaseManager.h"
#include "pages/firstrun/FirstRunFormHandlers.h"
#include "pages/handlers/FaqHandler.h"
#include "pages/handlers/HomeFormHandlers.h"
#include "pages/handlers/LevelManagementFormHandler.h"
#include "pages/handlers/MoreFormHandlers.h"
#include "pages/handlers/NewLanguageFormHandler.h"
#include "pages/handlers/VoiceFormHandlers.h"
#include "pages/help/HelpManager.h"
#include "shell/app/ProxyApp.h"
#include "shell/notifications/NotificationManager.h"
#include "speech/player/PhrasePlayer.h"
#include "speech/voices/VoiceManager.h"

#include <atomic>
#include <cstdint>
#include <memory>

namespace Tesk
{
class NotifierImp;
}
class LocalContentServer;

/** The application's HTTP client: the base client, nothing added. */
class DovrelHttpClient : public Tesk::HttpClient
{
public:
    DovrelHttpClient(const Tesk::String& applicationName, const Tesk::String& host, bool secure);
    ~DovrelHttpClient() override;
};

/** The application's request queue: a request that nobody waits for needs no notice. */
class DovrelSoapQueue : public Tesk::SoapQueue
{
public:
    ~DovrelSoapQueue() override;

protected:
    void OnRequestDone(QueueItem* item, Tesk::ErrorInfo* error) override;
};

/** The application's notification manager: its text is the day's lesson reminder when that is due
    (app/reminders/LessonReminder.h). */
class DovrelNotificationManager : public Tesk::NotificationManager
{
public:
    using Tesk::NotificationManager::NotificationManager;
    ~DovrelNotificationManager() override;

    Tesk::String GetNotificationText() override;

private:
    bool reminderFailureLogged = false; // timer thread only
};

/** The one concrete application object: made by CreateApplication on the message thread, it owns
    what the application is made of (the notification manager, the thread pool, the timer thread,
    the per-language data) and fills in the slots the frame leaves open.

    A part below the application is never handed this object: it gets the host glue of its own
    interface (FirstRunHostGlue for the first-run handlers, PlayerHostGlue for the phrase player,
    CourseHostGlue for the course controller, ...), a small member that calls the object that does
    the work, or the members here; or the work class itself where that class is the whole of the
    part's host (LevelChange for the level screen's handler, MorePages for the More page's). The
    glues are its first members and go last.

    Its own work is divided the same way, one class per caller's concern, each named after its
    file: StartUp and CourseStart, HomePage, SuspendResume, HintPopup, LanguageChange,
    SpeakingOrder, LevelChange, TabSelection, MorePages, PersonalDetailsPage and LanguageTitle.
    It owns one of each, with the state only that work uses, and its members of the same concern
    forward there. A work class is handed only what it calls: the frame (this object as the proxy
    application), the application's side (AppSide: the languages, the identity, the pages, the
    country list and the pool) and the managers and members it uses.

    Every other part of the program reaches it through GetApp, which answers once the constructor
    has built every member and until the destructor begins. Construction and destruction run on the
    message thread; the slots run on the threads the application interface names. The language table
    is filled on the start-up thread before any reader runs and is read-only afterwards.
*/
class DovrelApp : public Tesk::ProxyApp, public AppSide
{
public:
    /** The application's timer: the base timer, with a period of 60000 ms. */
    class DovrelTimerThread : public Tesk::BasicApplication::AppTimerThread
    {
    public:
        explicit DovrelTimerThread(Tesk::BasicApplication* application);
        ~DovrelTimerThread() override;
    };

    /** With the toolkit's user-interface side and the desktop's notifications. When no server is
        named (VELNORA_SERVER_HOST, or the build's default), the content server installed beside
        the program is the one it talks to: started on the start-up thread, stopped as it ends. */
    DovrelApp();
    /** With another user-interface side and notifier (both taken over), for headless runs; the
        own server, when given, as above. */
    DovrelApp(Tesk::ProxyAppImpInterface* userInterface, Tesk::NotifierImp* notifier,
              std::shared_ptr<LocalContentServer> own = nullptr);
    ~DovrelApp() override;

    static DovrelApp* GetApp();

    //==============================================================================
    // Slots

    bool CanQuit() override;
    void Initialised(bool ok) override;
    void ClearTempPages() override;
    bool OnTimer() override;
    Tesk::SoapQueue* CreateSoapQueue() override;
    Tesk::HttpClient* CreateHttpClient(const Tesk::String& applicationName, const Tesk::String& host,
                                       bool secure) override;
    bool CheckNavigation(const Tesk::String& url) override;
    /** The hint popup's page was dismissed (message thread): an http(s) target is opened in the
        default browser, a kind name retires that kind's tip, and the popup's wait ends. */
    void PopupDismissed(const Tesk::String& target, const Tesk::String& hintKind) override;
    Tesk::String GetPageHead(const Tesk::String& title) override;
    Tesk::String GetPageFoot() override;

    //==============================================================================
    // Learning language

    /** The name of the language being learnt; empty until the user has chosen one. Any thread. */
    Tesk::String GetLearningLanguage() override;
    /** Keeps the language and stores it ("Application"/"Learning"); any name but the six course
        languages is logged and ignored. */
    void SetLearningLanguage(const Tesk::String& language) override;

    //==============================================================================
    // Start-up and first run

    /** The normal start, once the first run is finished: the stored pair made current, the
        downloads installed and the course files refreshed, the language pack installed, then the
        start page. Errors are logged. On the start-up task or the form-query thread. */
    void StartNormally();
    /** Asks the server for the user's details and fills the personal-details template into page;
        customising marks the More page's use, as opposed to the first run. */
    [[nodiscard]] Tesk::ErrorInfo* MakePersonalDetailsPage(Tesk::String& page, bool customising);
    /** The country code the personal details offer first to a speaker of language: the
        language's main country ("DE" for German, "GB" for English); "US" for any other name. */
    static Tesk::String GetMainCountry(const Tesk::String& language);
    /** Builds the personal-details page, writes it as a temporary page and shows it; the server's
        error, if any, and then no page is shown. */
    [[nodiscard]] Tesk::ErrorInfo* ShowPersonalDetailsPage(bool customising);
    /** The English name of the language a button label names ("Learn French", "Spanisch lernen");
        empty when it names none. */
    Tesk::String GetLanguageFromTitle(const Tesk::String& title);
    /** Keeps the gender, stores it (Tesk::Settings::gender) and hands it to the course model. */
    void SetGender(const Tesk::String& gender);
    /** The user's gender as stored ("Male", "Female", "Private"); any thread. */
    Tesk::String GetGender();
    /** The body of the pool task "AppLoadingTaskTask", which Initialised queues: shows the
        please-wait page, then the first-run page of the stored stage or the normal start. */
    static void AppLoadingTaskTask(void* unused);
    /** Waits until the start-up task has returned; at once when none was queued. The destructor
        waits so, as a test does that calls Initialised itself. Not on the message thread while
        the task still needs it (a message box). */
    void WaitForStartUpTask();
    /** Whether start-up still runs: its thread, or the start-up task it queued. Any thread. */
    bool IsStartingUp() const;
    /** In the language stored as the native one (read without making the store), else English. */
    Tesk::String GetDataFolderInUseText() override;

    //==============================================================================
    // Identity texts sent with server requests: the stored e-mail address and device identifier
    // (Tesk::Settings::email and deviceId, read at start-up); empty when none is stored. Any thread.

    Tesk::String GetEmail() override;
    Tesk::String GetDeviceID() override;
    /** Reads both from the store: start-up, once the device identifier is made. */
    void ReadIdentity() override;

    /** The product's web site, as the foot of the pages names it. */
    static Tesk::String GetWebSiteAddress();

    //==============================================================================
    // Native language

    /** The English name of the user's native language; empty until it is known. Any thread. */
    Tesk::String GetNativeLanguage() override;
    /** Keeps the language and stores it ("Application"/"Native"); any name but the six course
        languages is logged and ignored. */
    void SetNativeLanguage(const Tesk::String& language) override;
    /** Keeps both languages as start-up read them from the store, without storing them again as
        the setters would; under the languages' lock. On the start-up thread, before any reader. */
    void KeepStoredLanguages(const Tesk::String& native, const Tesk::String& learning) override;
    /** The language englishName as written in nativeLanguage, from the built-in data of
        nativeLanguage; empty when it names no such language. A native language without built-in
        data throws the keyed-map error. */
    Tesk::String GetLocalLanguageName(const Tesk::String& englishName,
                                      const Tesk::String& nativeLanguage) override;

    //==============================================================================
    // Translations, country list and tabs

    /** Empties the user-interface translation table and, unless language is "English", fills it
        from D/"ResStrings"/language"_html.txt", then language".txt" (the first pair for a text
        wins); the table is then the one Tesk::Translate consults. A missing file is logged and
        adds nothing; a name other than the six course languages is logged and loads nothing. */
    void LoadTranslations(const Tesk::String& language);
    /** The translation table LoadTranslations fills: translated texts by English text. */
    const Tesk::Map<Tesk::String, Tesk::String>& GetTranslations() const { return translations; }
    /** Refills the country list with translated names. */
    void LoadCountryLists() override;
    /** The country codes by translated country name. */
    const Tesk::Map<Tesk::String, Tesk::String>& GetCountryList() const { return countryList; }
    /** Sets the four tab labels, untranslated: the buttons translate them when refreshed. */
    void SetTabNames();
    using Tesk::ProxyAppInterface::SetTabNames;
    /** Sets four blank tab labels: the first run's pages before its translations arrive. */
    void ClearTabNames() override;

    //==============================================================================
    // Pages

    /** Builds the home page of the current pair, module and topic selection, translated into the
        native language, and shows it (or the play page again when help was asked for during
        play). Never throws: a pair or module the catalogue lacks gives the page without module
        options and topic boxes, and a logged error. Any thread but the message thread's waits.
        Virtual: a test counts the home pages a change ends on. */
    void ShowHomePage() override;
    /** The translated name of a grade: 1 "Beginners", 2 "Intermediate", any other "Advanced". */
    Tesk::String GetLevelName(int grade);
    /** The learning language named in the native language, and the native language named in
        itself; cached until the languages change. Any thread. */
    Tesk::String GetLocalLearningLanguage();
    Tesk::String GetLocalNativeLanguage();
    /** Empties the cached local language names (the languages changed). */
    void ClearLocalNames() override;
    /** The characters that fit one line of the browser: the integer part of
        (width - 100) * 0.9 / character width; 27 with the initial metrics. */
    int GetCharsPerLine();
    /** Keeps the browser width and the average character width (pixels), under the application
        lock. */
    void SetPageMetrics(int browserWidth, double charWidth);
    /** Has the phrase player rebuild and show its play page. */
    void ShowPlayPage();
    /** Shows the prepared "Did you know" hint when 15 minutes have passed since the last popup,
        returning once it is dismissed or quitting begins. On the form-query thread. */
    void ShowHintPopup();
    /** Makes the first module of the level the current pair's module (the smallest installed
        one, else the catalogue's first), loads it and shows the home page. A grade or level out
        of range, or one without a module, is logged and keeps the module. A module that cannot
        be loaded is logged too and keeps the one before; the user is told (the result, which the
        level screen shows). On the form-query thread. */
    [[nodiscard]] Tesk::ErrorInfo* ChangeLevel(int grade, int level);

    //==============================================================================
    // Language change, speaking order and tabs

    /** Moves to another pair of learning and native language (English names), with its voice
        checks, and shows the page that follows: the home page, the voices-needed page or the
        voice choice page. A name other than the six course languages is logged and ignored. On
        the form-query thread. */
    void ChangeLanguages(const Tesk::String& learning, const Tesk::String& native);
    /** Keeps the speaking order (0 learning first, 1 native first, 2 alternating), recording a
        change in the usage diary but on the first call of the run. */
    void SetSpeakingOrder(int order);
    /** Goes back to the order before the last SetSpeakingOrder. */
    void RestoreSpeakingOrder();
    int GetSpeakingOrder() const { return speakingOrder.Get(); }
    /** The Help tab disabled, the other three enabled. */
    void DisableHelpTab();
    /** All four tabs disabled. */
    void DisableAllTabs();
    /** The start page's work: the country list, the timer, the current module and the voices;
        ends on the application help (first start after installation), the home page or the
        voice choice page. On the form-query thread. */
    void LoadCourseAndVoices();
    /** Readies the speakers of both languages with an empty, silent utterance. */
    void ApplyVoices();
    /** A click on tab (1-based; app/tabs/TabSelection.cpp): recorded in the usage diary; Help,
        Course and More refused (Speak shown as current) while a continuous or timed play runs;
        otherwise the tab's page (any other number the home page) built on the form-query thread.
        Message thread. */
    void TabSelected(int tab) override;

    //==============================================================================
    // Suspend, resume and resizing (app/suspend/SuspendResume.cpp)

    /** The system suspended us (message thread): the disabled tab and the player's active mode
        are saved, and play stops unless the application was just installed. A second notice
        before a resumption does nothing. */
    void OnSuspended() override;
    /** The end of a suspension (message thread): after continuous play with all tabs disabled
        the home page, after a timed course the course help, built on the form-query thread (a
        message box may come up there); nothing when just installed or a tab was enabled. Does
        nothing without a suspension before it. */
    void OnResumed() override;
    /** After every layout of the main window (message thread): once start-up has succeeded,
        counts the resize and queues OnWindowsResizedTask; never blocks. */
    void WindowResized() override;
    /** The body of the pool task "OnWindowsResized task" (argument unused): 300 ms after its
        resize, the last task of a burst reads the browser's size and keeps its width as the
        browser width; a width of 0 (quitting, no browser) keeps the old one. */
    static void OnWindowsResizedTask(void* unused);
    /** The resizes whose task has not yet run its count down; under the application lock. */
    int GetPendingResizes();
    /** The browser width pages reflow to (pixels), under the application lock. */
    int GetBrowserWidth();
    /** How long a resize waits for the next one before the browser's size is read. */
    static constexpr unsigned resizeSettleMilliseconds = 300;

    //==============================================================================
    // Speech

    /** Appends line to "speechtrace.txt" in the data folder; any thread, one line at a time. The
        trace is kept under speechTraceLimit bytes: a line that would take it past that first has
        the older half go (whole lines; the file replaced in one step), so the newest part stays. */
    static void WriteSpeechTrace(const Tesk::String& line);
    static constexpr std::uint64_t speechTraceLimit = 256 * 1024;

    //==============================================================================
    // Style sheet

    /** Appends the four background declarations of the ".content" rule (contentRule) or of the
        ".form" rule for language's flag colours to out. A language without built-in data throws
        the keyed-map error. */
    void MakeBackgroundStyle(const Tesk::String& language, bool contentRule, Tesk::String& out);
    /** Gives the first style-sheet link of every line of page a version query ("?v=1", or the
        next number), each line then ending in CR LF. Nothing changes when language is empty or
        has no built-in data. */
    void VersionStyleSheetLink(Tesk::String& page, const Tesk::String& language);
    /** Rewrites "styles.css" of the page folder for language's flag colours (each background
        rule: its opening line, four new declarations, one empty line), then versions the
        style-sheet link of the page files but "native.htm", "learning.htm" and the names holding
        "_placeholder" or "course_skeleton". Every file is written as UTF-8 ending in one NUL.
        Errors are logged; a sheet that cannot be read or written leaves every page as it was,
        and a language without built-in data changes nothing. */
    void UpdateStyleSheet(const Tesk::String& language) override;

    //==============================================================================
    // Other pages and boxes the parts' hosts (the glues below) lead to

    /** The More page. */
    void ShowCustomisePage() override;
    /** Writes and shows the language-switch page, one option per offered pair of course
        languages, the current pair selected; it becomes the current page. Without its template
        (logged) no page is shown. */
    void ShowSwitchLanguagesPage();
    /** Shows the problem page of the native language as it stands. */
    void ShowProblemPage();
    /** The catalogue keeper's level choice screen of the current pair. */
    void ShowLevelChoiceScreen() { purchaseManager.ShowLevelChoiceScreen(); }
    /** Moves the help page index by step and shows the help page of mode (0 application help, 1
        topic help, 2 course help). Virtual, as ShowHomePage is: a test counts the pages a change
        ends on. */
    void ShowHelp(int step, int mode) override;
    /** Shows the please-wait page with the caption; a page that cannot be shown is logged. */
    void ShowWait(const Tesk::String& caption);
    /** Replaces the visible English texts of text by their translations into the native
        language; in English nothing changes. */
    void TranslatePage(Tesk::String& text);
    /** The line of the personal-details template after which the country options go. */
    Tesk::String GetCountryMarker() const { return countryListMarker; }

    //==============================================================================
    // Content, speech and the pool, as the parts' hosts ask for them

    /** The content manager's download of the language's user-interface translations. */
    [[nodiscard]] Tesk::ErrorInfo* DownloadTranslations(const Tesk::String& language)
    {
        return contentManager.DownloadTranslations(language);
    }
    /** The message a failed translations download reports, written in language: that the
        program's own content server could not be started when that is why, else the advice to
        check the connection. */
    Tesk::String GetConnectionErrorText(const Tesk::String& language)
    {
        return ownServerFailed.load() ? OwnServerFailureText(language) : ConnectionFailureText(language);
    }
    /** In the native language, that the program's own content server could not be started, when
        it could not: what any request that finds no server then tells the user in place of advice
        about the connection. Empty while the server runs, and with a server named from outside.
        Any thread. */
    Tesk::String GetOwnServerFailureText() override
    {
        return ownServerFailed.load() ? OwnServerFailureText(GetNativeLanguage()) : Tesk::String();
    }
    /** The second flag colour of language as "#RRGGBB"; empty for a language without data. */
    Tesk::String GetSecondFlagColour(const Tesk::String& language);
    PhrasePlayer& GetPlayer() { return phrasePlayer; }
    /** The speaker of a course language; null when it has none. */
    Tesk::TTS* GetSpeaker(const Tesk::String& language) { return voiceManager.GetSpeaker(language); }
    /** Runs task later on the application's pool, never on the calling thread; a task that
        cannot be started is logged and dropped. */
    void RunOnPool(const Tesk::String& taskName, std::function<void()> task) override;

    //==============================================================================
    // Lessons

    /** The side a lesson's animation shows and speaks through. */
    AnimationHost& GetLessonAnimationHost() { return animationHostGlue; }
    /** A lesson's animation has reached the pause frame at frameIndex and waits for the user (on
        the animation's pool thread). Nothing here: a test that needs to see the pause replaces
        it. */
    virtual void PauseReached(std::uint64_t /*frameIndex*/) {}
    /** Once the animation that a quit request stopped has ended (on a pool thread): asks again,
        on the message thread, whether the application may quit, and closes if so. */
    void RetryQuit();
    void HandleOtherMessage(Tesk::AppMessage* message) override;

    //==============================================================================
    // The views of the application that the tests reach a part's host through; the glues
    // themselves are owned below.

    PlayerHost& GetPlayerHost() { return playerHostGlue; }
    ActionHost& GetActionHost() { return actionHostGlue; }
    VoiceHost& GetVoiceHost() { return voiceHostGlue; }
    FirstRunHost& GetFirstRunHost() { return firstRunHostGlue; }

    //==============================================================================
    // Members other parts use

    Tesk::ThreadPool& GetThreadPool() { return threadPool; }
    DovrelNotificationManager& GetNotificationManager() { return notificationManager; }
    DovrelTimerThread& GetTimerThread() { return timerThread; }
    DisplayWait& GetDisplayWait() { return displayWait; }
    VoiceManager& GetVoiceManager() { return voiceManager; }
    PhrasePlayer& GetPhrasePlayer() { return phrasePlayer; }
    ContentManager& GetContentManager() { return contentManager; }
    HelpManager& GetHelpManager() { return helpManager; }
    PurchaseManager& GetPurchaseManager() { return purchaseManager; }
    CourseManager& GetCourseManager() { return courseManager; }
    const Tesk::Map<HardCodedLanguageData, Tesk::String>& GetLanguageData() const { return languageData; }
    bool IsStarted() const { return started; }

    // The arguments of DisableTab.
    static constexpr int allTabs = 0;
    static constexpr int speakTab = 1;
    static constexpr int helpTab = 2;
    static constexpr int courseTab = 3;
    static constexpr int moreTab = 4;

protected:
    /** The resize task's one blocking wait: resizeSettleMilliseconds, ended early once quitting
        begins. Tests replace it to settle a burst without real time. */
    virtual void WaitForResizeToSettle();

private:
    explicit DovrelApp(std::shared_ptr<LocalContentServer> own);
    void SetUpWindowAndTabs();
    /** Keeps language as the learning language (learning) or the native one, and stores it in its
        setting; any name but the six course languages is logged and ignored. */
    void StoreLanguage(bool learning, const Tesk::String& language);

    static constexpr unsigned minimumWidth = 480;
    static constexpr unsigned width = 700;
    static constexpr unsigned maximumWidth = 900;
    static constexpr unsigned minimumHeight = 900;
    static constexpr unsigned height = 950;
    static constexpr unsigned maximumHeight = 1000;

    // The line of the personal-details template that the country options follow.
    const Tesk::String countryListMarker{L"<select name=\"Country\" id=\"countries_selector\" size=\"1\" >"};
    // Each part's view of the application, handed to the part in place of the whole object. They
    // hold nothing but references (this object, and for some the objects that do their work) and
    // come first, so that they outlive every handler, manager and pool task that calls them; each
    // is called on the threads its host interface names.
    FirstRunHostGlue firstRunHostGlue{*this, languageTitle, startUp, personalDetailsPage, contentManager};
    HomeHostGlue homeHostGlue{*this,          phrasePlayer, speakingOrder, purchaseManager,
                              contentManager, homePage,     hintPopup,     courseStart};
    ActionHostGlue actionHostGlue{*this, phrasePlayer, speakingOrder, courseManager, helpManager, hintPopup};
    VoiceHostGlue voiceHostGlue{*this, languageChange};
    CourseFormHostGlue courseFormHostGlue{*this, phrasePlayer, speakingOrder};
    NewLanguageHostGlue newLanguageHostGlue{*this};
    PlayerHostGlue playerHostGlue{*this,    contentManager, courseManager, purchaseManager,
                                  homePage, speakingOrder,  voiceManager};
    CatalogueHostGlue catalogueHostGlue{*this, homePage};
    HelpHostGlue helpHostGlue{*this, homePage};
    CourseHostGlue courseHostGlue{*this, homePage};
    AnimationHostGlue animationHostGlue{*this, voiceManager};
    VoiceLanguagesGlue voiceLanguagesGlue{*this};
    // The parts of the application's own work that, like the glues, hold nothing but references:
    // first for the same reason. The level change and the More pages are themselves the hosts of
    // the level screen's and the More page's handlers.
    CourseStart courseStart{*this,          *this,        timerThread, displayWait,
                            contentManager, voiceManager, helpManager};
    LanguageChange languageChange{*this,          *this,        courseStart,     displayWait,
                                  contentManager, voiceManager, purchaseManager, phrasePlayer};
    LevelChange levelChange{*this,       *this,        purchaseManager, contentManager,
                            helpManager, phrasePlayer, hintPopup};
    TabSelection tabSelection{*this, *this, phrasePlayer, courseManager};
    MorePages morePages{*this,       *this,        contentManager,      purchaseManager,
                        helpManager, voiceManager, personalDetailsPage, languageChange};
    PersonalDetailsPage personalDetailsPage{*this, *this, countryList, countryListMarker};
    // The first-run handlers, first among the handlers; each registers its pair of pages.
    NativeFormHandler nativeFormHandler{firstRunHostGlue, L"learning.htm", L"native.htm"};
    LearningFormHandler learningFormHandler{firstRunHostGlue, L"title.htm", L"learning.htm"};
    TitleFormHandler titleFormHandler{firstRunHostGlue, L"personal.htm", L"title.htm"};
    PersonalFormHandler personalFormHandler{firstRunHostGlue, L"tandc.htm", L"personal.htm"};
    TandCFormHandler tandCFormHandler{firstRunHostGlue, L"home.htm", L"tandc.htm"};
    HomeFormHandler homeFormHandler{homeHostGlue, L"play.htm", L"home.htm"};
    TopicFormHandler topicFormHandler{homeHostGlue, L"topic_placeholder.htm", L"home.htm"};
    ModuleFormHandler moduleFormHandler{homeHostGlue, L"module_placeholder.htm", L"home.htm"};
    StartFormHandler startFormHandler{homeHostGlue, L"home.htm", L"startlearning.htm"};
    ActionFormHandler actionFormHandler{actionHostGlue, L"action_placeholder.htm",
                                        L"anysource_placeholder.htm"};
    VoiceChoiceFormHandler voiceChoiceFormHandler{voiceHostGlue, L"home.htm", L"voices.htm"};
    SwitchFormHandler switchFormHandler{morePages, L"customise_placeholder.htm", L"switch.htm"};
    ProblemFormHandler problemFormHandler{morePages, L"action_placeholder.htm", L"problem.htm"};
    CustomiseFormHandler customiseFormHandler{morePages, L"customisetarget_placeholder.htm",
                                              L"customise.htm"};
    // Bound to the help manager below; the registry is cleared before either goes.
    FaqHandler faqHandler{helpManager, L"faqhandler_placeholder.htm", L"usagefaq.htm"};
    CourseFormHandler courseFormHandler{courseFormHostGlue, L"coursehandler_placeholder.htm", L"course.htm"};
    LevelManagementFormHandler levelManagementFormHandler{levelChange, L"anysource_placeholder.htm",
                                                          L"changelevel.htm"};
    InstallVoicesFormHandler installVoicesFormHandler{voiceHostGlue, L"anysource_placeholder.htm",
                                                      L"voicesneeded.htm"};
    NewLanguageFormHandler newLanguageFormHandler{newLanguageHostGlue, L"anysource_placeholder.htm",
                                                  L"newlanguage.htm"};
    // Before the managers and the pool, so that it outlives every task that plays a phrase.
    PhrasePlayer phrasePlayer;
    Tesk::Map<HardCodedLanguageData, Tesk::String> languageData;
    LanguageTitle languageTitle{languageData}; // reads the table above, nothing else
    DovrelNotificationManager notificationManager;
    std::atomic<bool> started{false};                   // start-up succeeded
    Tesk::Map<Tesk::String, Tesk::String> countryList;  // codes by translated name
    Tesk::Map<Tesk::String, Tesk::String> translations; // user-interface texts, by English text
    ContentManager contentManager;
    HelpManager helpManager{helpHostGlue};
    PurchaseManager purchaseManager;
    CourseManager courseManager{courseHostGlue};
    // Before the pool, so that no pool task still speaks when the speakers go.
    VoiceManager voiceManager{voiceLanguagesGlue};
    Tesk::ThreadPool threadPool{"Velnora Thread Pool", 10, true};
    DovrelTimerThread timerThread{this};
    Tesk::CritSection languageSection{"languageSection"};
    Tesk::String learningLanguage GUARDED_BY(languageSection);
    Tesk::String nativeLanguage GUARDED_BY(languageSection);
    Tesk::String identityEmail GUARDED_BY(languageSection);
    Tesk::String identityDevice GUARDED_BY(languageSection);
    // The parts of the application's own work that keep state, where that state stood: after the
    // pool and the timer, before the please-wait page. Each header says which thread and lock
    // guard it.
    StartUp startUp{{*this, *this, phrasePlayer, threadPool, displayWait, contentManager, voiceManager,
                     personalDetailsPage, countryListMarker, started, languageData}};
    // The application lock: the page metrics (the home page's) and the pending resizes (the
    // resize task's). Never held while waiting for the message thread.
    Tesk::CritSection appSection;
    HomePage homePage{*this, *this, purchaseManager, contentManager, phrasePlayer, translations, appSection};
    SuspendResume suspendResume{*this,       *this,      homePage, phrasePlayer,
                                helpManager, threadPool, started,  appSection};
    SpeakingOrder speakingOrder;
    HintPopup hintPopup{*this, *this, homePage};
    // After the pool: it is destroyed first, once its last wait has ended.
    DisplayWait displayWait;
    // The program's own content server, or null; read with the atomic shared-pointer operations,
    // since the start-up thread may still hold it while the destructor lets it go.
    std::shared_ptr<LocalContentServer> ownServer;
    // Set once the start of the own server has failed: requests then find no server for a reason
    // of ours, not the connection's.
    std::atomic<bool> ownServerFailed{false};
};
