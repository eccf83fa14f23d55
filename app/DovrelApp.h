#pragma once

#include "app/DisplayWait.h"
#include "app/HardCodedLanguageData.h"
#include "app/actions/ActionHostGlue.h"
#include "app/catalogue/CatalogueHostGlue.h"
#include "app/content/ContentManager.h"
#include "app/help/HelpHostGlue.h"
#include "app/hints/HintPopup.h"
#include "app/home/HomeHostGlue.h"
#include "app/home/HomePage.h"
#include "app/language/InterfaceTexts.h"
#include "app/language/LanguageChange.h"
#include "app/language/LanguagePair.h"
#include "app/language/NewLanguageHostGlue.h"
#include "app/language/SpeakingOrder.h"
#include "app/language/StyleSheet.h"
#include "app/lessons/AnimationHostGlue.h"
#include "app/lessons/CourseFormHostGlue.h"
#include "app/lessons/CourseHostGlue.h"
#include "app/level/LevelChange.h"
#include "app/localserver/ConnectionFailure.h"
#include "app/more/MorePages.h"
#include "app/navigation/AppNavigator.h"
#include "app/personal/FirstRunHostGlue.h"
#include "app/personal/Identity.h"
#include "app/personal/LanguageTitle.h"
#include "app/personal/PersonalDetailsPage.h"
#include "app/player/PlayerHostGlue.h"
#include "app/reminders/DovrelNotificationManager.h"
#include "app/startup/CourseStart.h"
#include "app/startup/StartUp.h"
#include "app/suspend/SuspendResume.h"
#include "app/tabs/TabSelection.h"
#include "app/voices/VoiceHostGlue.h"
#include "app/voices/VoiceLanguagesGlue.h"
#include "core/containers/Map.h"
#include "core/text/String.h"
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

/** The one concrete application object: made by CreateApplication on the message thread, it owns
    what the application is made of (the notification manager, the thread pool, the timer thread,
    the per-language data) and fills in the slots the frame leaves open.

    A part below the application is never handed this object: it gets the host glue of its own
    interface (FirstRunHostGlue for the first-run handlers, PlayerHostGlue for the phrase player,
    CourseHostGlue for the course controller, ...), a small member that calls the object that does
    the work, or the work class itself where that class is the whole of the part's host
    (LevelChange for the level screen's handler, MorePages for the More page's). The glues hold
    nothing but references and are among its first members, so they go last.

    What the parts share is owned here as the nouns they are, each handed by constructor to the
    parts that use it: the language pair (LanguagePair: the two names under their lock, stored and
    named), the style sheet and the interface texts a new pair refreshes, the identity (Identity:
    e-mail address and device identifier), the navigator (Navigator: the home, help and More pages
    every screen may end on), the connection failure, and the pool as the Tesk::ThreadPool it is.
    Every host glue is handed the frame, the language pair, the navigator and the connection
    failure through AppHostGlue::Parts, the content manager what it and its parts use through
    ContentParts; the tab numbers are TabNumbers'.

    Its own work is divided the same way, one class per caller's concern, each named after its
    file: StartUp and CourseStart, HomePage, SuspendResume, HintPopup, LanguageChange,
    SpeakingOrder, LevelChange, TabSelection, MorePages, PersonalDetailsPage and LanguageTitle.
    It owns one of each, with the state only that work uses, and its members of the same concern
    forward there; a work class is handed the frame (this object as the proxy application) and
    the nouns, managers and members it calls.

    GetApp answers once the constructor has begun its body and until the destructor clears it; only
    the speech trace, a static callback of the speakers, and the tests look the object up so.
    Construction and destruction run on the message thread; the slots run on the threads the
    application interface names. The language table is filled on the start-up thread before any
    reader runs and is read-only afterwards.
*/
class DovrelApp : public Tesk::ProxyApp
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

    /** This object from its constructor's body until its destructor clears it; null otherwise. */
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
    // Start-up and first run

    /** The normal start, once the first run is finished: the stored pair made current, the
        downloads installed and the course files refreshed, the language pack installed, then the
        start page. Errors are logged. On the start-up task or the form-query thread. */
    void StartNormally();
    /** Asks the server for the user's details and fills the personal-details template into page;
        customising marks the More page's use, as opposed to the first run. */
    [[nodiscard]] Tesk::ErrorInfo* MakePersonalDetailsPage(Tesk::String& page, bool customising);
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
    /** Waits until the start-up task has returned; at once when none was queued. The destructor
        waits so, as a test does that calls Initialised itself. Not on the message thread while
        the task still needs it (a message box). */
    void WaitForStartUpTask();
    /** Whether start-up still runs: its thread, or the start-up task it queued. Any thread. */
    bool IsStartingUp() const;
    /** In the language stored as the native one (read without making the store), else English. */
    Tesk::String GetDataFolderInUseText() override;

    //==============================================================================
    // Pages

    /** The translated name of a grade: 1 "Beginners", 2 "Intermediate", any other "Advanced". */
    Tesk::String GetLevelName(int grade);
    /** The characters that fit one line of the browser: the integer part of
        (width - 100) * 0.9 / character width; 27 with the initial metrics. */
    int GetCharsPerLine();
    /** Keeps the browser width and the average character width (pixels). */
    void SetPageMetrics(int browserWidth, double charWidth);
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

    /** Keeps the speaking order (0 learning first, 1 native first, 2 alternating), recording a
        change in the usage diary but on the first call of the run. */
    void SetSpeakingOrder(int order);
    /** Goes back to the order before the last SetSpeakingOrder. */
    void RestoreSpeakingOrder();
    int GetSpeakingOrder() const { return speakingOrder.Get(); }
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
        counts the resize and queues the resize task (SuspendResume::ResizeTask): 300 ms after
        its resize, the last task of a burst reads the browser's size and keeps its width as the
        browser width; a width of 0 (quitting, no browser) keeps the old one. Never blocks. */
    void WindowResized() override;
    /** The resizes whose task has not yet run its count down. */
    int GetPendingResizes();
    /** The browser width pages reflow to (pixels). */
    int GetBrowserWidth();

    //==============================================================================
    // Speech

    /** Appends line to "speechtrace.txt" in the data folder; any thread, one line at a time. The
        trace is kept under speechTraceLimit bytes: a line that would take it past that first has
        the older half go (whole lines; the file replaced in one step), so the newest part stays. */
    static void WriteSpeechTrace(const Tesk::String& line);
    static constexpr std::uint64_t speechTraceLimit = 256 * 1024;

    //==============================================================================
    // Other pages and boxes the parts' hosts (the glues below) lead to

    /** Writes and shows the language-switch page, one option per offered pair of course
        languages, the current pair selected; it becomes the current page. Without its template
        (logged) no page is shown. */
    void ShowSwitchLanguagesPage();
    /** Shows the problem page of the native language as it stands. */
    void ShowProblemPage();

    //==============================================================================
    // Lessons

    /** The side a lesson's animation shows and speaks through. */
    AnimationHost& GetLessonAnimationHost() { return animationHostGlue; }
    /** A lesson's animation has reached the pause frame at frameIndex and waits for the user (on
        the animation's pool thread). Nothing here: a test that needs to see the pause replaces
        it. */
    virtual void PauseReached(std::uint64_t /*frameIndex*/) {}
    void HandleOtherMessage(Tesk::AppMessage* message) override;

    //==============================================================================
    // The views of the application that the tests reach a part's host through; the glues
    // themselves are owned below.

    PlayerHost& GetPlayerHost() { return playerHostGlue; }
    ActionHost& GetActionHost() { return actionHostGlue; }
    VoiceHost& GetVoiceHost() { return voiceHostGlue; }
    FirstRunHost& GetFirstRunHost() { return firstRunHostGlue; }
    HelpHost& GetHelpHost() { return helpHostGlue; }

    //==============================================================================
    // Members other parts use

    Tesk::ThreadPool& GetThreadPool() { return threadPool; }
    DovrelNotificationManager& GetNotificationManager() { return notificationManager; }
    DovrelTimerThread& GetTimerThread() { return timerThread; }
    /** The e-mail address and device identifier every server request sends. */
    Identity& GetIdentity() { return identity; }
    /** The home, help and More pages every screen may end on. */
    Navigator& GetNavigator() { return navigator; }
    /** The translations, the country list and the tab labels in the native language. */
    InterfaceTexts& GetInterfaceTexts() { return interfaceTexts; }
    /** What a request that finds no server tells the user. */
    ConnectionFailure& GetConnectionFailure() { return connectionFailure; }
    /** The native and the learning language. */
    LanguagePair& GetLanguagePair() { return languagePair; }
    /** The pages' style sheet in the learning language's colours. */
    StyleSheet& GetStyleSheet() { return styleSheet; }
    DisplayWait& GetDisplayWait() { return displayWait; }
    VoiceManager& GetVoiceManager() { return voiceManager; }
    PhrasePlayer& GetPhrasePlayer() { return phrasePlayer; }
    ContentManager& GetContentManager() { return contentManager; }
    /** What the content manager is handed; a test makes a manager of its own with it. */
    const ContentParts& GetContentParts() const { return contentParts; }
    HelpManager& GetHelpManager() { return helpManager; }
    PurchaseManager& GetPurchaseManager() { return purchaseManager; }
    CourseManager& GetCourseManager() { return courseManager; }
    const Tesk::Map<HardCodedLanguageData, Tesk::String>& GetLanguageData() const { return languageData; }
    bool IsStarted() const { return started; }

protected:
    /** The resize task's one blocking wait (SuspendResume::WaitForResizeToSettle), which the
        resize task is handed. Tests replace it to settle a burst without real time. */
    virtual void WaitForResizeToSettle();

private:
    explicit DovrelApp(std::shared_ptr<LocalContentServer> own);
    void SetUpWindowAndTabs();

    static constexpr unsigned minimumWidth = 480;
    static constexpr unsigned width = 700;
    static constexpr unsigned maximumWidth = 900;
    static constexpr unsigned minimumHeight = 900;
    static constexpr unsigned height = 950;
    static constexpr unsigned maximumHeight = 1000;

    // The line of the personal-details template that the country options follow.
    const Tesk::String countryListMarker{L"<select name=\"Country\" id=\"countries_selector\" size=\"1\" >"};
    // What every host is handed (the frame, the language pair, the navigator and the connection
    // failure); it binds references only, to members that come after it.
    const AppHostGlue::Parts hostParts{*this, languagePair, navigator, connectionFailure};
    // What the content manager and its parts are handed, in the same way.
    const ContentParts contentParts{*this,       languagePair,      styleSheet,  interfaceTexts,
                                    identity,    connectionFailure, navigator,   displayWait,
                                    helpManager, purchaseManager,   phrasePlayer};
    // Each part's view of the application, handed to the part in place of the whole object. They
    // hold nothing but references (the parts above, and the objects that do their work) and come
    // first, so that they outlive every handler, manager and pool task that calls them; each is
    // called on the threads its host interface names.
    FirstRunHostGlue firstRunHostGlue{hostParts,      languageTitle,  startUp,    personalDetailsPage,
                                      contentManager, identity,       styleSheet, displayWait,
                                      voiceManager,   purchaseManager};
    HomeHostGlue homeHostGlue{hostParts, phrasePlayer, speakingOrder, purchaseManager, contentManager,
                              homePage,  hintPopup,    courseStart,   threadPool,      displayWait};
    ActionHostGlue actionHostGlue{hostParts,     phrasePlayer, speakingOrder,
                                  courseManager, helpManager,  hintPopup};
    VoiceHostGlue voiceHostGlue{hostParts, languageChange, voiceManager};
    CourseFormHostGlue courseFormHostGlue{hostParts, phrasePlayer, speakingOrder, courseManager,
                                          purchaseManager};
    NewLanguageHostGlue newLanguageHostGlue{hostParts, purchaseManager, voiceManager};
    PlayerHostGlue playerHostGlue{hostParts,     contentManager, courseManager, purchaseManager, homePage,
                                  speakingOrder, voiceManager,   threadPool,    interfaceTexts};
    CatalogueHostGlue catalogueHostGlue{hostParts,  homePage,    identity,
                                        styleSheet, displayWait, contentManager};
    HelpHostGlue helpHostGlue{hostParts, homePage, threadPool, courseManager, purchaseManager};
    AnimationHostGlue animationHostGlue{hostParts, voiceManager, threadPool, courseManager,
                                        [this](std::uint64_t frame) { PauseReached(frame); }};
    CourseHostGlue courseHostGlue{hostParts,   homePage,       threadPool,
                                  styleSheet,  contentManager, purchaseManager,
                                  helpManager, phrasePlayer,   animationHostGlue};
    VoiceLanguagesGlue voiceLanguagesGlue{hostParts};
    // The parts of the application's own work that, like the glues, hold nothing but references:
    // first for the same reason. The level change and the More pages are themselves the hosts of
    // the level screen's and the More page's handlers.
    AppNavigator navigator{homePage, helpManager, morePages};
    CourseStart courseStart{*this,       interfaceTexts, languagePair, navigator,  timerThread,
                            displayWait, contentManager, voiceManager, helpManager};
    LanguageChange languageChange{*this,       languagePair,   navigator,    styleSheet,      courseStart,
                                  displayWait, contentManager, voiceManager, purchaseManager, phrasePlayer};
    LevelChange levelChange{hostParts, purchaseManager, contentManager, helpManager, phrasePlayer, hintPopup};
    TabSelection tabSelection{*this, navigator, phrasePlayer, courseManager};
    MorePages morePages{hostParts,   identity,     contentManager,      purchaseManager,
                        helpManager, voiceManager, personalDetailsPage, languageChange};
    PersonalDetailsPage personalDetailsPage{*this, interfaceTexts, languagePair, identity, countryListMarker};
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
    // These read the table above; before the pool, which no task outlives.
    LanguageTitle languageTitle{languageData};
    LanguagePair languagePair{*this, languageData};
    StyleSheet styleSheet{*this, languageData};
    ConnectionFailure connectionFailure{languagePair};
    DovrelNotificationManager notificationManager;
    std::atomic<bool> started{false}; // start-up succeeded
    InterfaceTexts interfaceTexts{*this, languagePair};
    ContentManager contentManager{contentParts};
    HelpManager helpManager{helpHostGlue};
    PurchaseManager purchaseManager;
    CourseManager courseManager{courseHostGlue};
    // Before the pool, so that no pool task still speaks when the speakers go.
    VoiceManager voiceManager{voiceLanguagesGlue};
    Tesk::ThreadPool threadPool{"Velnora Thread Pool", 10, true};
    DovrelTimerThread timerThread{this};
    Identity identity;
    // The parts of the application's own work that keep state, where that state stood: after the
    // pool and the timer, before the please-wait page. Each header says which thread and lock
    // guard it.
    StartUp startUp{{*this, interfaceTexts, languagePair, styleSheet, identity, phrasePlayer, threadPool,
                     displayWait, contentManager, voiceManager, personalDetailsPage, started, languageData,
                     &DovrelApp::WriteSpeechTrace}};
    HomePage homePage{*this,          languagePair, purchaseManager,
                      contentManager, phrasePlayer, interfaceTexts.GetTranslations()};
    SuspendResume suspendResume{*this,       navigator,  homePage, phrasePlayer,
                                helpManager, threadPool, started,  [this] { WaitForResizeToSettle(); }};
    SpeakingOrder speakingOrder;
    HintPopup hintPopup{*this, languagePair, homePage, threadPool};
    // After the pool: it is destroyed first, once its last wait has ended.
    DisplayWait displayWait{*this, threadPool, languagePair, styleSheet};
    // The program's own content server, or null; read with the atomic shared-pointer operations,
    // since the start-up thread may still hold it while the destructor lets it go.
    std::shared_ptr<LocalContentServer> ownServer;
};
