#pragma once

#include "core/containers/Map.h"
#include "core/text/String.h"
#include "core/threads/CritSection.h"
#include "core/threads/Event.h"
#include "shell/app/LocalSite.h"
#include "shell/app/ProxyAppInterface.h"

namespace Tesk
{

/** The layer of the application object that speaks to the user-interface side: every screen
    request becomes an application message, carried out by HandleMessage on the message thread. It
    also keeps the tab state, names, writes and cleans up the temporary pages, runs the HTML ask
    box and holds the quitting flag.

    Ownership: it owns the user-interface side, made by the constructor with the maker the concrete
    application names (the toolkit's in the program), or handed in ready-made. A global pointer to the one
   instance is set by the constructor and cleared by the destructor.

    Threads and locks:
    - the message lock (unnamed) serialises PostMessage against RequestQuit, so nothing reaches the
      user-interface side once the quitting flag is set;
    - "mapSection" guards the temporary-page counters and is held through a purge, so two threads
      never number or purge one base name at once;
    - "askBoxSection" guards the one ask box: a second AskBox waits until the first has its answer;
    - "pageSection" guards the current local page and the page being shown (the current page is
      the form dispatcher's, under its own lock).
    HandleMessage runs on the message thread and takes only "pageSection". AskBox, MessageBox and
    GetBrowserSize block their caller and must never be called on the message thread; they also
    end when quitting begins. The other operations may be called from any thread.
*/
class ProxyApp : public ProxyAppInterface
{
public:
    /** Makes the user-interface side for an application (the toolkit's is MakeProxyAppImp). */
    using ImpMaker = ProxyAppImpInterface* (*)(ProxyAppInterface* application);

    /** The user-interface side is made by makeImp, with this application, once the interface
        layers exist. */
    ProxyApp(const String& applicationName, const String& folderName, const String& serverHost, bool secure,
             ImpMaker makeImp);
    /** The user-interface side is userInterface, taken over (headless runs). */
    ProxyApp(const String& applicationName, const String& folderName, const String& serverHost, bool secure,
             ProxyAppImpInterface* userInterface);
    ~ProxyApp() override;

    /** The one proxy application, or null. */
    static ProxyApp* GetProxyApp();

    //==============================================================================
    // Slots of the application interface

    void PreInitialise() override;
    void HandleMessage(AppMessage* message) override;
    void ShowCursor(bool wait) override;
    int MessageBox(const String& text) override;
    int AskBox(const String& text, bool okOnly) override;
    void PostMessage(AppMessage* message) override;
    bool CheckPlatform() override;
    bool SkipTemplateCopy(const String& pageFolder) override;
    /** The text of GetDataFolderInUseText in a box of its own; the application quits once it is
        closed. */
    void TellDataFolderInUse() override;

    ProxyAppImpInterface* GetImp() override;
    bool IsFullScreen() override;
    bool GetShortWaits() override;
    void SetShortWaits() override;
    void OnSuspended() override;
    void OnResumed() override;
    void RequestQuit() override;
    void WindowResized() override;
    void HandoverToApp(const String& url) override;
    void GetWindowLimits(int* minWidth, int* maxWidth, int* minHeight, int* maxHeight) override;
    void DisableTab(int tab) override;
    int GetDisabledTab() override;

    virtual int QueryPlatformFlag();
    virtual void PopupDismissed(const String& url, const String& hintKind); // empty
    virtual String GetPageHead(const String& title) = 0;
    virtual String GetPageFoot() = 0;
    /** Appends the events an ask box waits on: the answer event, then the quit event. */
    virtual void AddWaitEvents(SVArray<Event*, Event*>& events);
    virtual void HandleOtherMessage(AppMessage* message); // empty
    /** What a second instance on a data folder in use tells the user; English by default. */
    virtual String GetDataFolderInUseText();

    //==============================================================================
    // Window

    /** Kept by the user-interface side for the main window; set by the application's constructor. */
    void SetWindowSize(unsigned width, unsigned height);
    /** In this order: minimum width, maximum width, minimum height, maximum height. */
    void SetWindowLimits(int minWidth, int maxWidth, int minHeight, int maxHeight);
    /** Asks the message thread for the browser's size and waits for the answer; 0 x 0 when
        quitting began first. Worker threads only. */
    void GetBrowserSize(unsigned* width, unsigned* height);

    //==============================================================================
    // Pages

    /** Shows the page file at path (a temporary page). */
    void DisplayTempPage(const String& path);
    /** Shows page, a file name in the page folder, and makes it the current page; a name that is
        not a bare file name is logged and shows nothing. */
    void DisplayLocalPage(const String& page);
    /** The page file last made current: the one a form is read back from (kept by the form
        dispatcher, WebFormHandler::SetCurrentPage). */
    String GetCurrentPage();
    void SetCurrentPage(const String& path);
    /** The file name last given to DisplayLocalPage. */
    String GetCurrentLocalPage();

    /** Translates every tab name and has the buttons show the new labels. */
    void UpdateTabButtons();

    /** Writes text as a page of the page folder, replacing the file; without a name, a new one is
        made from baseName. Write errors are logged; name and path are set in either case, but a
        name that is not a bare file name is refused (logged, nothing written, path empty). */
    void WriteTempPage(const String& text, const String& baseName, String& name, String& path);
    /** Appends baseName, the next number of that base name (1 first in every run) and extension
        to name. Before every 90th page the older pages of the base name are thinned to 30. */
    void MakeTempPageName(const String& baseName, String& name, const String& extension);
    /** Deletes the pages baseName + number + extension of the page folder but the newest keep
        numbers; with keep 0, every file matching baseName + "*" + extension. The page being shown
        (or posted to be shown) is never deleted. Errors are logged. */
    void PurgeTempPages(const String& baseName, const String& extension, unsigned keep);

    //==============================================================================
    // Answers from the pages

    /** The ask page's answer (1 yes or OK, 0 no): stored, then the waiting ask box is woken. */
    void SetAskAnswer(unsigned char answer);
    void SignalTryAgain();
    void SignalHomePage();

    const String& GetErrorColour() const { return errorColour; }
    void SetErrorColour(const String& colour) { errorColour = colour; }

    /** The product's site as shipped with the program (LocalSite.h): a handover of one of its
        addresses opens the shipped page in the default browser. Set once, while the application
        is made, before any page is shown; read on the message thread. */
    void SetLocalSite(const LocalSite& site) { localSite = site; }
    const LocalSite& GetLocalSite() const { return localSite; }

    bool IsQuitting();
    Event& GetQuitEvent() { return quitEvent; }
    Event& GetTryAgainEvent() { return tryAgainEvent; }
    Event& GetHomePageEvent() { return homePageEvent; }

private:
    void RecordShownPage(const String& path, bool posted);
    bool IsProtectedPage(const String& path);

    ProxyAppImpInterface* imp = nullptr; // owned
    Map<int, String> tempPageCounters;   // next number per base name; this run only
    CritSection mapSection{"mapSection"};
    String errorColour;
    LocalSite localSite;
    unsigned char askAnswer = 0;
    Event answerEvent{true};
    String currentLocalPage;
    Event tryAgainEvent{true};
    Event homePageEvent{true};
    Event quitEvent{true}; // set once, never reset
    bool quitting = false;
    int disabledTab = 0;
    CritSection messageLock;

    // One ask box at a time: a second asker waits for the free event (or the quit event).
    CritSection askBoxSection{"askBoxSection"};
    bool askBoxOpen = false;
    Event askBoxFree{true};

    CritSection pageSection{"pageSection"};
    String postedPage; // full path of the last page posted for display
    String shownPage;  // full path of the last page handed to the browser
};

} // namespace Tesk
