#pragma once

#include <atomic>

#include "core/containers/VarArray.h"
#include "core/errors/ErrorInfo.h"
#include "core/text/String.h"
#include "core/threads/Event.h"
#include "core/threads/Thread.h"
#include "core/threads/ThreadDeleter.h"

#include <cstdint>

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

    Threads: Initialise runs on the message thread, makes the main window through PreInitialise and
    leaves the rest of start-up (DoInitialise, then Initialised with its result) to a self-deleting
    start-up thread, while the message loop already runs. DoInitialise, StartComms and slots 2, 3,
    7, 10, 11, 16, 17, 19, 20 and 21 run on that thread; OnTimer runs on the timer thread; the
    destructor on the message thread. The base takes no lock of its own: its fields are written
    during start-up, before anyone else reads them, and only read afterwards.

    Ownership: the base owns the configuration store, the HTTP client and the request queue (the
    queue goes first at shutdown, then the client); the read accessors hand out pointers that stay
    valid until the destructor. It does not own the timer thread that StartTimer is given.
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
    [[nodiscard]] virtual ErrorInfo* Initialise();              // message thread; null in every case
    virtual bool CanQuit();                                     // message thread; true
    virtual void PreInitialise() = 0;                           // message thread: make the main window
    virtual void Initialised(bool ok) = 0;                      // start-up thread, with DoInitialise's result
    virtual void HandleMessage(AppMessage* message) = 0;        // message thread; never deletes the message
    virtual bool DoInitialise();          // start-up thread: folders, configuration, log
    virtual void ClearTempPages() = 0;    // start-up thread, and at shutdown
    virtual void AfterTempPagesCleared(); // empty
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

    //==============================================================================
    // Communications

    /** Sets up the transport, makes the HTTP client and the request queue and starts the queue.
        Without a client (the application makes none) there are no communications and no queue,
        and the result is null; without a queue the client is kept alone. */
    [[nodiscard]] ErrorInfo* StartComms();
    /** Stops and deletes the queue, deletes the client and tears the transport down; nothing
        happens when there is no client. */
    void StopComms();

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

    // Declared last so that it is destroyed first among the members: every self-deleting thread
    // (the start-up thread among them) has ended before the texts above are released.
    ThreadDeleter threadDeleter;
};

} // namespace Tesk
