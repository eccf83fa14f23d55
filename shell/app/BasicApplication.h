#pragma once

#include "core/containers/VarArray.h"
#include "core/errors/ErrorInfo.h"
#include "core/text/String.h"
#include "core/threads/CritSection.h"
#include "core/threads/Event.h"
#include "core/threads/Thread.h"
#include "core/threads/ThreadDeleter.h"
#include "shell/linux/FolderLock.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

namespace Tesk
{

class AppConfig;
class AppMessage;
class HttpClient;
class SoapQueue;

/** The root of the application object: its names and folders, the configuration store, the server
    client and its request queue, the deleter of self-deleting threads, the start-up sequence and
    the periodic timer.

    Exactly one exists; the constructor publishes it (GetInstance). Everything that differs between
    applications is a virtual slot; the slot order (the destructor first, then OnInitialising to
    SkipTemplateCopy) is fixed and continues in ProxyAppInterface.

    Threads: Initialise runs on the message thread, takes the data folder's lock, makes the main
    window through PreInitialise and leaves the rest of start-up (DoInitialise, then Initialised
    with its result) to the start-up thread, while the message loop already runs. DoInitialise,
    StartComms and slots 2, 3, 7, 10, 11, 16, 17, 19, 20 and 21 run on that thread; OnTimer runs on
    the timer thread; the destructor on the message thread. The base's one lock guards the making
    of the client and the queue against AbandonComms; its other fields are written during
    start-up, before anyone else reads them, and only read afterwards.

    Ownership: the base owns the configuration store, the HTTP client and the request queue (the
    queue goes first at shutdown, then the client), the start-up thread and the data folder's lock
    (let go last); the read accessors hand out pointers that stay valid until the destructor. It
    does not own the timer thread that StartTimer is given.

    Ending: start-up calls the application's slots, so it must be over before any part of the
    concrete application goes. The concrete application's destructor therefore begins with
    StopStartUp, lets go whatever start-up may be waiting for (an ask box, a request, a page), and
    then calls EndStartUp, which waits for the start-up thread; the steps start-up had not begun are
    left out. The base's destructor calls EndStartUp too, for an application that did not.
*/
class BasicApplication
{
public:
    /** The periodic timer: calls OnTimer 30000 ms after its start and then every period, until it
        is stopped or OnTimer answers false. Not self-deleting: its maker owns it and stops it
        (StopTimer) before deleting it. */
    class AppTimerThread : public Thread
    {
    public:
        AppTimerThread(BasicApplication* application, std::uint32_t periodMilliseconds);
        ~AppTimerThread() override;

        /** The delay before the first tick, whatever the period. */
        static constexpr int firstTickMilliseconds = 30000;

        /** Starts the next wait afresh with the period, without a tick. */
        void Restart() { restartEvent.Set(); }
        /** Ticks at once; the next tick follows a period later. */
        void TickNow() { tickNowEvent.Set(); }

        std::uint32_t GetPeriod() const { return period; }

    protected:
        [[nodiscard]] ErrorInfo* Run(bool& stop) override;

        /** The timer's one blocking wait; tests replace it to run the timer without real time. */
        virtual int WaitForTick(SVArray<Event*, Event*>& events, int timeOutMilliseconds);

    private:
        BasicApplication* application;
        std::uint32_t period;
        Event restartEvent{true};
        Event tickNowEvent{true};
    };

    BasicApplication(const String& applicationName, const String& folderName, const String& serverHost,
                     bool secure);
    /** Releases the daylight-saving table, shuts communications down if they still run, deletes the
        configuration store and waits for every self-deleting thread to end. */
    virtual ~BasicApplication();

    BasicApplication(const BasicApplication&) = delete;
    BasicApplication& operator=(const BasicApplication&) = delete;

    /** The one application object, or null before it is made and after it is gone. */
    static BasicApplication* GetInstance();

    //==============================================================================
    // Slots, in their fixed order

    virtual void OnInitialising(const String& applicationName); // start-up thread; empty
    virtual void OnInitialisationDone();                        // start-up thread; empty
    /** Message thread; null in every case. When another instance holds the data folder (another
        login's, on a shared home folder), TellDataFolderInUse is all it does: no window, no
        start-up. */
    [[nodiscard]] virtual ErrorInfo* Initialise();
    virtual bool CanQuit();                              // message thread; true
    virtual void PreInitialise() = 0;                    // message thread: make the main window
    virtual void Initialised(bool ok) = 0;               // start-up thread, with DoInitialise's result
    virtual void HandleMessage(AppMessage* message) = 0; // message thread; never deletes the message
    virtual bool DoInitialise();                         // start-up thread: folders, configuration, log
    virtual void ClearTempPages() = 0;                   // start-up thread, and at shutdown
    virtual void AfterTempPagesCleared();                // empty
    virtual void ShowCursor(bool wait) = 0;
    virtual int MessageBox(const String& text) = 0;          // worker threads only
    virtual int AskBox(const String& text, bool okOnly) = 0; // worker threads only
    virtual bool OnTimer();                                  // timer thread; false ends the timer; true
    virtual SoapQueue* CreateSoapQueue();                    // null: no request queue
    virtual HttpClient* CreateHttpClient(const String& applicationName, const String& host,
                                         bool secure); // null: no communications
    virtual void PostMessage(AppMessage* message) = 0; // any thread; takes over the message
    virtual bool CheckPlatform() = 0;                  // true stops start-up
    virtual void CopyPageTemplates();                  // start-up thread
    virtual bool SkipTemplateCopy(const String& pageFolder) = 0;

    /** Another instance holds the data folder: tells the user, and the application ends once they
        have read it. Message thread, from Initialise; the default does nothing. */
    virtual void TellDataFolderInUse();

    //==============================================================================
    // Ending start-up

    /** Whether start-up goes on past step: false once StopStartUp has been called. Each step of
        start-up asks before it begins (the start-up thread and the tasks start-up runs); a test's
        step watcher sees the step first, and may hold start-up there. */
    bool StartUpGoesOn(const char* step);
    /** Any thread: start-up leaves out every step it has not begun. Does not wait. */
    void StopStartUp();
    /** Message thread: StopStartUp, then waits until the start-up thread has ended. What start-up
        may be waiting for must have been let go first. */
    void EndStartUp();
    bool IsStartUpStopped() const { return startUpStopped.load(); }
    /** Whether the start-up thread still runs. */
    bool IsStartUpThreadRunning() const;
    /** For tests: called with the name of each start-up step before StartUpGoesOn answers, on the
        thread of the step. Set before Initialise. */
    void SetStartUpWatcher(std::function<void(const char* step)> watcher)
    {
        startUpWatcher = std::move(watcher);
    }

    //==============================================================================
    // Communications

    /** Sets up the transport, makes the HTTP client and the request queue and starts the queue.
        Without a client (the application makes none) there are no communications and no queue,
        and the result is null; without a queue the client is kept alone. */
    [[nodiscard]] ErrorInfo* StartComms();
    /** Stops and deletes the queue, deletes the client and tears the transport down; nothing
        happens when there is no client. */
    void StopComms();
    /** For an end that cannot wait for the server (any thread): every request queued or in
        flight fails at once and no later one is sent (SoapQueue::Abandon); communications that
        have not started yet never start. StopComms still follows. */
    void AbandonComms();

    //==============================================================================
    // List files: small line lists kept in the data folder

    /** The file of a list: data folder, "/", name with every character other than an ASCII letter
        or digit made 'x', ".cfg". So "a-b" and "a.b" are the same list. */
    String GetListFilePath(const String& name) const;
    /** Appends the list's lines, in order, to lines. A list that cannot be opened, and an empty
        file (what WriteListFile makes of an empty list), read as empty; a read error ends the
        reading and is logged. Returns null. */
    [[nodiscard]] ErrorInfo* ReadListFile(const String& name, VArray<String, String>& lines);
    /** Replaces the list with lines, each followed by CR LF, in UTF-8 without a mark and with one
        NUL byte at the end; the file layer's error, or null. */
    [[nodiscard]] ErrorInfo* WriteListFile(const String& name, VArray<String, String> lines);

    //==============================================================================
    // Write failures

    /** Logs error, a failure to write in folder, and the first time in a run tells the user in
        the system's message box (the folder and the system's reason), which needs no page: a
        disc that takes no more files cannot show one. Any thread. */
    void TellWriteFailure(const String& folder, ErrorInfo*& error);
    /** The same for a folder that start-up cannot go on without (the log's, the pages', ...):
        logged where the log can take it, and told in a box after which the program ends, so that
        the user reads it before the window goes (IsEndingAfterBox). Start-up thread. */
    void TellStartUpWriteFailure(const String& folder, ErrorInfo*& error);
    /** Whether start-up failed with a write failure that a box tells: the program then ends when
        the user closes it, not at once. */
    bool IsEndingAfterBox() const { return endingAfterBox.load(); }

    //==============================================================================
    // Timer

    /** Remembers timer and starts it; a start error is logged. */
    void StartTimer(AppTimerThread* timer);
    /** Stops the remembered timer and waits for it, when it runs. */
    void StopTimer();

    //==============================================================================
    // Read accessors

    const String& GetAppName() const { return applicationName; }
    const String& GetFolderName() const { return folderName; }
    const String& GetServerHost() const { return serverHost; }
    const String& GetDataFolder() const { return dataFolder; }
    const String& GetSnapshotsFolder() const { return snapshotsFolder; }
    const String& GetPageFolder() const { return pageFolder; } // where every shown page lives
    AppConfig* GetConfig() const { return config; }
    SoapQueue* GetSoapQueue() const { return requestQueue; }
    HttpClient* GetHttpClient() const { return httpClient; }

private:
    class StartUpThread;

    // First, so that it goes last: the folder is let go only once nothing of this instance
    // writes to it any more.
    FolderLock dataFolderLock;
    AppTimerThread* timer = nullptr; // not owned
    String pageFolderName;
    SoapQueue* requestQueue = nullptr; // owned
    String applicationName;
    String folderName;
    String dataFolder;
    String snapshotsFolder;
    String pageFolder;
    String serverHost; // empty: the application runs without communications
    bool secure;
    AppConfig* config = nullptr;      // owned
    HttpClient* httpClient = nullptr; // owned
    std::atomic<bool> writeFailureTold{false};
    std::atomic<bool> endingAfterBox{false};
    std::atomic<bool> startUpStopped{false};
    // Guards the making of the client and queue against AbandonComms on another thread.
    CritSection commsSection{"BasicApplication::commsSection"};
    bool commsAbandoned GUARDED_BY(commsSection) = false;
    std::function<void(const char* step)> startUpWatcher;

    // Declared last but one so that they are destroyed first among the members: the start-up
    // thread and every self-deleting thread have ended before the texts above are released.
    ThreadDeleter threadDeleter;
    std::unique_ptr<StartUpThread> startUpThread;
};

} // namespace Tesk
