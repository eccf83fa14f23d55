#pragma once

#include "app/DisplayWait.h"
#include "app/HardCodedLanguageData.h"
#include "app/content/ContentManager.h"
#include "app/lessons/AnimationHostGlue.h"
#include "core/containers/Map.h"
#include "core/text/String.h"
#include "core/threads/CritSection.h"
#include "core/threads/ThreadPool.h"
#include "core/time/PortableTime.h"
#include "lessons/actions/ActionFormHandler.h"
#include "lessons/actions/ActionHost.h"
#include "lessons/course/CourseHost.h"
#include "lessons/course/CourseManager.h"
#include "lessons/forms/CourseFormHandler.h"
#include "lessons/forms/CourseFormHost.h"
#include "net/http/HttpClient.h"
#include "net/soap/SoapQueue.h"
#include "pages/catalogue/CatalogueHost.h"
#include "pages/catalogue/PurchaseManager.h"
#include "pages/firstrun/FirstRunFormHandlers.h"
#include "pages/firstrun/FirstRunHost.h"
#include "pages/handlers/FaqHandler.h"
#include "pages/handlers/HomeFormHandlers.h"
#include "pages/handlers/HomeHost.h"
#include "pages/handlers/LevelManagementFormHandler.h"
#include "pages/handlers/LevelManagementHost.h"
#include "pages/handlers/MoreFormHandlers.h"
#include "pages/handlers/MoreHost.h"
#include "pages/handlers/NewLanguageFormHandler.h"
#include "pages/handlers/NewLanguageHost.h"
#include "pages/handlers/VoiceFormHandlers.h"
#include "pages/handlers/VoiceHost.h"
#include "pages/help/HelpHost.h"
#include "pages/help/HelpManager.h"
#include "shell/app/ProxyApp.h"
#include "shell/notifications/NotificationManager.h"
#include "speech/player/PhrasePlayer.h"
#include "speech/player/PlayerHost.h"
#include "speech/voices/VoiceLanguages.h"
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

    Every other part of the program reaches it through GetApp, which answers once the constructor
    has built every member and until the destructor begins. Construction and destruction run on the
    message thread; the slots run on the threads the application interface names. The language table
    is filled on the start-up thread before any reader runs and is read-only afterwards.
*/
class DovrelApp : public Tesk::ProxyApp,
                  public VoiceLanguages,
                  public CourseHost,
                  public FirstRunHost,
                  public CatalogueHost,
                  public HomeHost,
                  public PlayerHost,
                  public ActionHost,
                  public HelpHost,
                  public MoreHost,
                  public VoiceHost,
                  public NewLanguageHost,
                  public LevelManagementHost,
                  public CourseFormHost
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
    void StartNormally() override;
    /** Asks the server for the user's details and fills the personal-details template into page;
        customising marks the More page's use, as opposed to the first run. */
    [[nodiscard]] Tesk::ErrorInfo* MakePersonalDetailsPage(Tesk::String& page, bool customising) override;
    /** The country code the personal details offer first to a speaker of language: the
        language's main country ("DE" for German, "GB" for English); "US" for any other name. */
    static Tesk::String GetMainCountry(const Tesk::String& language);
    /** Builds the personal-details page, writes it as a temporary page and shows it; the server's
        error, if any, and then no page is shown. */
    [[nodiscard]] Tesk::ErrorInfo* ShowPersonalDetailsPage(bool customising) override;
    /** The English name of the language a button label names ("Learn French", "Spanisch lernen");
        empty when it names none. */
    Tesk::String GetLanguageFromTitle(const Tesk::String& title) override;
    /** Keeps the gender, stores it ("UserDetails"/"Gender") and hands it to the course model. */
    void SetGender(const Tesk::String& gender) override;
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
    // (section "UserDetails", read at start-up); empty when none is stored. Any thread.

    Tesk::String GetEmail() override;
    Tesk::String GetDeviceID() override;

    /** The product's web site, as the foot of the pages names it. */
    static Tesk::String GetWebSiteAddress();
    /** The site's address as a link to its home page, for the foot of a page: a click opens the
        shipped page in the default browser (CheckNavigation). */
    static Tesk::String GetWebSiteLink();
    Tesk::String GetProductWebSite() override { return GetWebSiteAddress(); }

    //==============================================================================
    // Native language

    /** The English name of the user's native language; empty until it is known. Any thread. */
    Tesk::String GetNativeLanguage() override;
    /** Keeps the language and stores it ("Application"/"Native"); any name but the six course
        languages is logged and ignored. */
    void SetNativeLanguage(const Tesk::String& language) override;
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
    /** Refills the country list with translated names. */
    void LoadCountryLists();
    /** The country codes by translated country name. */
    const Tesk::Map<Tesk::String, Tesk::String>& GetCountryList() const { return countryList; }
    /** Sets the four tab labels, untranslated: the buttons translate them when refreshed. */
    void SetTabNames();
    using Tesk::ProxyAppInterface::SetTabNames;
    /** Sets four blank tab labels: the first run's pages before its translations arrive. */
    void ClearTabNames();

    //==============================================================================
    // Pages

    /** Builds the home page of the current pair, module and topic selection, translated into the
        native language, and shows it (or the play page again when help was asked for during
        play). Never throws: a pair or module the catalogue lacks gives the page without module
        options and topic boxes, and a logged error. Any thread but the message thread's waits. */
    void ShowHomePage() override;
    /** The translated name of a grade: 1 "Beginners", 2 "Intermediate", any other "Advanced". */
    Tesk::String GetLevelName(int grade) override;
    /** The learning language named in the native language, and the native language named in
        itself; cached until the languages change. Any thread. */
    Tesk::String GetLocalLearningLanguage();
    Tesk::String GetLocalNativeLanguage();
    /** Empties the cached local language names (the languages changed). */
    void ClearLocalNames();
    /** The characters that fit one line of the browser: the integer part of
        (width - 100) * 0.9 / character width; 27 with the initial metrics. */
    int GetCharsPerLine() override;
    /** Keeps the browser width and the average character width (pixels), under the application
        lock. */
    void SetPageMetrics(int browserWidth, double charWidth) override;
    /** Has the phrase player rebuild and show its play page. */
    void ShowPlayPage() override;
    /** Shows the prepared "Did you know" hint when 15 minutes have passed since the last popup,
        returning once it is dismissed or quitting begins. On the form-query thread. */
    void ShowHintPopup() override;
    /** Makes the first module of the level the current pair's module (the smallest installed
        one, else the catalogue's first), loads it and shows the home page. A grade or level out
        of range, or one without a module, is logged and keeps the module. A module that cannot
        be loaded is logged too and keeps the one before; the user is told (the result, which the
        level screen shows). On the form-query thread. */
    [[nodiscard]] Tesk::ErrorInfo* ChangeLevel(int grade, int level) override;

    //==============================================================================
    // Language change, speaking order and tabs

    /** Moves to another pair of learning and native language (English names), with its voice
        checks, and shows the page that follows: the home page, the voices-needed page or the
        voice choice page. A name other than the six course languages is logged and ignored. On
        the form-query thread. */
    void ChangeLanguages(const Tesk::String& learning, const Tesk::String& native) override;
    /** The level choice screen of the pair of learning and the native language, after a move to
        that pair as ChangeLanguages makes it when it is not the current one; when the move shows a
        page of its own instead (voices to install or to choose, or a refused language), that page
        stays. On the form-query thread. */
    void ShowLevelChoiceFor(const Tesk::String& learning) override;
    /** Keeps the speaking order (0 learning first, 1 native first, 2 alternating), recording a
        change in the usage diary but on the first call of the run. */
    void SetSpeakingOrder(int order) override;
    /** Goes back to the order before the last SetSpeakingOrder. */
    void RestoreSpeakingOrder() override;
    int GetSpeakingOrder() const { return speakingOrder.load(); }
    /** The Help tab disabled, the other three enabled. */
    void DisableHelpTab() override;
    /** All four tabs disabled. */
    void DisableAllTabs() override;
    /** The start page's work: the country list, the timer, the current module and the voices;
        ends on the application help (first start after installation), the home page or the
        voice choice page. On the form-query thread. */
    void LoadCourseAndVoices() override;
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

    /** Appends line to "speechtrace.txt" in the data folder; any thread, one line at a time. */
    static void WriteSpeechTrace(const Tesk::String& line);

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
    // The first-run handlers' view of the application (FirstRunHost): the translations download,
    // the country marker, the please-wait page and the voice check.

    [[nodiscard]] Tesk::ErrorInfo* DownloadTranslations(const Tesk::String& language) override;
    Tesk::String GetConnectionErrorText(const Tesk::String& language) override;
    Tesk::String GetCountryMarker() override { return countryListMarker; }
    void ShowWait(const Tesk::String& caption) override;
    void CloseWait() override;
    void EndWait() override;
    bool CheckVoicesInstalled(const Tesk::String& learning, const Tesk::String& native,
                              Tesk::String* page) override;
    bool IsPairWithoutCourse(const Tesk::String& learning, const Tesk::String& native) override;

    //==============================================================================
    // The course controller's view of the application (CourseHost): the configuration, the
    // content manager's modules, the catalogue and the help pages.

    Tesk::AppConfig* GetCourseConfig() override { return GetConfig(); }
    [[nodiscard]] Tesk::ErrorInfo* EnsureModuleSelected(const Tesk::String& key) override;
    void LoadModule(int number, Tesk::Module*& learningModule, Tesk::Module*& nativeModule) override;
    Tesk::SafeItem<Tesk::CatalogueCombo> GetCombo(const Tesk::String& pairKey) override;
    void LoadTopicsHelp(Tesk::Module* module, int mode) override;
    void ShowHelp(int step, int mode) override;
    // And for the lesson controls (app/lessons/CourseHostGlue.cpp); the home page and the pool
    // are the ones of the other hosts.
    Tesk::String MakeLessonHelpHtml() override;
    Tesk::String GetLessonPageTail() override;
    /** The application's pool, for the lesson animation and the quit's stop task. */
    Tesk::ThreadPool* GetAnimationPool() override;
    AnimationHost& GetLessonAnimationHost() override { return animationHostGlue; }
    /** A lesson's animation has reached the pause frame at frameIndex and waits for the user (on
        the animation's pool thread). Nothing here: a test that needs to see the pause replaces
        it. */
    virtual void PauseReached(std::uint64_t /*frameIndex*/) {}
    void RetryQuit() override;
    void HandleOtherMessage(Tesk::AppMessage* message) override;

    //==============================================================================
    // The catalogue keeper's and the home handlers' view of the application (CatalogueHost,
    // HomeHost): the rest of what they need.

    Tesk::String GetSecondFlagColour(const Tesk::String& language) override;
    PhrasePlayer& GetPlayer() override { return phrasePlayer; }
    void PlayNextPhrase() override;
    bool IsModuleVersionSupported(int module) override;
    bool ListsModule(int module) override;
    void ShowLevelChoiceScreen() override;
    /** The content manager's course-file refresh of the current pair. */
    [[nodiscard]] Tesk::ErrorInfo* RefreshCourseFiles() override;
    int GetCurrentModuleNumber() override;
    void ChangeModule(int module) override;
    void SetTopicSelected(int topicIndex) override;
    bool GetBrowserSize(int& width, int& height) override;
    using Tesk::ProxyApp::GetBrowserSize;
    int ShowMessage(const Tesk::String& text) override;
    void StartHints() override;

    //==============================================================================
    // The phrase player's view of the application (PlayerHost) for its play pages; the
    // current module, the native language and its language names are the ones above.

    bool IsBadAccentPractice(bool course) override;
    Tesk::SVArray<int, int> GetSelectedTopicPositions() override;
    Tesk::NonSortableVArray<Tesk::String, Tesk::String> GetModuleTopicTitles(int module) override;
    bool GetCourseTopic(int& module, int& position) override;
    Tesk::String GetModuleNativeTitle(int module) override;
    void TranslatePage(Tesk::String& text) override;
    // And for its play chain; the languages, the speaking order, the pool and the home page are
    // the ones above and below.
    Tesk::TTS* GetSpeaker(const Tesk::String& language) override;
    void GetPracticeModules(Tesk::Module*& learning, Tesk::Module*& native) override;
    void GetCourseTopics(Tesk::Topic*& learning, Tesk::Topic*& native) override;
    int AskUser(const Tesk::String& text, bool okOnly) override;

    //==============================================================================
    // The action handler's view of the application (ActionHost): the help, FAQ and More pages,
    // and the usage diary (the play chain's too).

    void ShowHelpFromStart(int step, int mode) override;
    void ShowFaqIndex() override;
    void ShowFaqPage(int step) override;
    void ShowCustomisePage() override;
    void RecordUsage(const Tesk::String& kind, const Tesk::String& value) override;

    //==============================================================================
    // The help manager's view of the application (HelpHost): the guided course's place; the
    // languages, the tabs, the message box, the More page, the catalogue and the grade names are
    // the ones above.

    bool HasPreviousLesson() override;
    bool HasNextLesson() override;
    int GetSelectedCourseModule() override;
    int GetSelectedCourseTopic() override;
    void SetSelectedCourseTopic(int topic) override;
    void RunOnPool(const Tesk::String& taskName, std::function<void()> task) override;

    //==============================================================================
    // The More page's handlers' view of the application (MoreHost): the pages they lead to; the
    // languages, the e-mail address, the usage diary, the message box, the help, FAQ and
    // personal-details pages and the language change are the ones above.

    /** The keys of the content manager's language pairs, in key order. */
    Tesk::VArray<Tesk::String, Tesk::String> GetLanguagePairKeys() override;
    void ShowVoiceChoicePage(const Tesk::String& language, const Tesk::String& alternate, int purpose,
                             bool reload) override;
    /** Writes and shows the language-switch page, one option per offered pair of course
        languages, the current pair selected; it becomes the current page. Without its template
        (logged) no page is shown. */
    void ShowSwitchLanguagesPage() override;
    /** Shows the problem page of the native language as it stands. */
    void ShowProblemPage() override;
    /** The catalogue keeper's new-language screen. */
    [[nodiscard]] Tesk::ErrorInfo* ShowNewLanguageScreen() override;
    /** Whether the new-language screen last shown offered language (NewLanguageHost). */
    bool IsLanguageOnOffer(const Tesk::String& language) override;

    //==============================================================================
    // Members other parts use

    Tesk::ThreadPool& GetThreadPool() { return threadPool; }
    DovrelNotificationManager& GetNotificationManager() { return notificationManager; }
    DovrelTimerThread& GetTimerThread() { return timerThread; }
    DisplayWait& GetDisplayWait() { return displayWait; }
    VoiceManager& GetVoiceManager() override { return voiceManager; }
    PhrasePlayer& GetPhrasePlayer() { return phrasePlayer; }
    ContentManager& GetContentManager() { return contentManager; }
    HelpManager& GetHelpManager() { return helpManager; }
    PurchaseManager& GetPurchaseManager() { return purchaseManager; }
    CourseManager& GetCourseManager() override { return courseManager; }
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
    /** The move to another pair behind ChangeLanguages, without the home page that follows it:
        true when the pair is the current one now (or was already), false when another page was
        shown in its place or the names were refused. */
    bool ChangeToPair(const Tesk::String& learning, const Tesk::String& native);
    /** Keeps language in member (under languageSection) and stores it as "Application"/key; any
        name but the six course languages is logged and ignored. */
    void StoreLanguage(Tesk::String& member, const wchar_t* key, const Tesk::String& language);
    void ReadIdentity();
    // Start-up (on the start-up thread, then the start-up task)
    void StoreDeviceID();
    int ReadStartStage();
    void RunStartUpTask();
    void ShowOpeningPage(const Tesk::String& page);
    void CheckVoicesThenShowTerms(int stage);
    void ShowFirstRunPersonalPage();
    /** Makes sure the current pair has a selected module ("ModuleSelected_" + learning + native),
        loads it as the current module and refills the topic help from it; the error when no
        module could be selected or loaded. */
    [[nodiscard]] Tesk::ErrorInfo* LoadSelectedModule();

    static constexpr unsigned minimumWidth = 480;
    static constexpr unsigned width = 700;
    static constexpr unsigned maximumWidth = 900;
    static constexpr unsigned minimumHeight = 900;
    static constexpr unsigned height = 950;
    static constexpr unsigned maximumHeight = 1000;

    // The line of the personal-details template that the country options follow.
    const Tesk::String countryListMarker{L"<select name=\"Country\" id=\"countries_selector\" size=\"1\" >"};
    // The first-run handlers, first among the handlers; each registers its pair of pages.
    NativeFormHandler nativeFormHandler{*this, L"learning.htm", L"native.htm"};
    LearningFormHandler learningFormHandler{*this, L"title.htm", L"learning.htm"};
    TitleFormHandler titleFormHandler{*this, L"personal.htm", L"title.htm"};
    PersonalFormHandler personalFormHandler{*this, L"tandc.htm", L"personal.htm"};
    TandCFormHandler tandCFormHandler{*this, L"home.htm", L"tandc.htm"};
    HomeFormHandler homeFormHandler{*this, L"play.htm", L"home.htm"};
    TopicFormHandler topicFormHandler{*this, L"topic_placeholder.htm", L"home.htm"};
    ModuleFormHandler moduleFormHandler{*this, L"module_placeholder.htm", L"home.htm"};
    StartFormHandler startFormHandler{*this, L"home.htm", L"startlearning.htm"};
    ActionFormHandler actionFormHandler{*this, L"action_placeholder.htm", L"anysource_placeholder.htm"};
    VoiceChoiceFormHandler voiceChoiceFormHandler{*this, L"home.htm", L"voices.htm"};
    SwitchFormHandler switchFormHandler{*this, L"customise_placeholder.htm", L"switch.htm"};
    ProblemFormHandler problemFormHandler{*this, L"action_placeholder.htm", L"problem.htm"};
    CustomiseFormHandler customiseFormHandler{*this, L"customisetarget_placeholder.htm", L"customise.htm"};
    // Bound to the help manager below; the registry is cleared before either goes.
    FaqHandler faqHandler{helpManager, L"faqhandler_placeholder.htm", L"usagefaq.htm"};
    CourseFormHandler courseFormHandler{*this, L"coursehandler_placeholder.htm", L"course.htm"};
    LevelManagementFormHandler levelManagementFormHandler{*this, L"anysource_placeholder.htm",
                                                          L"changelevel.htm"};
    InstallVoicesFormHandler installVoicesFormHandler{*this, L"anysource_placeholder.htm",
                                                      L"voicesneeded.htm"};
    NewLanguageFormHandler newLanguageFormHandler{*this, L"anysource_placeholder.htm", L"newlanguage.htm"};
    // Before the managers and the pool, so that it outlives every task that plays a phrase.
    PhrasePlayer phrasePlayer;
    Tesk::Map<HardCodedLanguageData, Tesk::String> languageData;
    DovrelNotificationManager notificationManager;
    std::atomic<bool> started{false};                   // start-up succeeded
    Tesk::Map<Tesk::String, Tesk::String> countryList;  // codes by translated name
    Tesk::Map<Tesk::String, Tesk::String> translations; // user-interface texts, by English text
    ContentManager contentManager;
    HelpManager helpManager{*this};
    PurchaseManager purchaseManager;
    // The lesson animations' side of the application; before the course controller and the pool,
    // so that it outlives every animation and its task.
    AnimationHostGlue animationHostGlue{*this};
    CourseManager courseManager{*this};
    // Before the pool, so that no pool task still speaks when the speakers go.
    VoiceManager voiceManager{*this};
    Tesk::ThreadPool threadPool{"Velnora Thread Pool", 10, true};
    DovrelTimerThread timerThread{this};
    Tesk::CritSection languageSection{"languageSection"};
    Tesk::String learningLanguage;
    Tesk::String identityEmail;  // under languageSection
    Tesk::String identityDevice; // under languageSection
    Tesk::String gender;         // under languageSection
    std::atomic<bool> startUpQueued{false};
    Tesk::Event startUpDone{true}; // set once the start-up task has returned
    Tesk::String nativeLanguage;   // under languageSection
    // The application lock: the page metrics and the pending resizes. Never held while waiting
    // for the message thread.
    Tesk::CritSection appSection;
    int browserWidth = 400;  // pixels, under appSection
    double charWidth = 10.0; // pixels, under appSection
    int pendingResizes = 0;  // queued resize tasks not yet counted down, under appSection
    // What a suspension saved for the resumption; message thread only.
    bool suspended = false;
    int savedDisabledTab = 0;
    int savedPlayerMode = 0;
    // Written on the form-query thread and the thread that plays phrases.
    std::atomic<int> speakingOrder{0};
    std::atomic<int> previousSpeakingOrder{0};
    // The local language names, filled on first use and emptied by a language change.
    Tesk::CritSection localNameSection{"localNameSection"};
    Tesk::String localLearningName; // under localNameSection
    Tesk::String localNativeName;   // under localNameSection
    // The hint popup: when the last one ended (form-query thread only), and its dismissal.
    Tesk::PortableTime lastHintTime;
    bool lastHintTimeSet = false;
    Tesk::Event popupEvent{true};
    // After the pool: it is destroyed first, once its last wait has ended.
    DisplayWait displayWait;
    // The program's own content server, or null; read with the atomic shared-pointer operations,
    // since the start-up thread may still hold it while the destructor lets it go.
    std::shared_ptr<LocalContentServer> ownServer;
};
