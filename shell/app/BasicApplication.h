#pragma once

#include "core/text/String.h"

namespace Tesk
{

class AppConfig;
class AppMessage;
class ErrorInfo;
class HttpClient;
class SoapQueue;

/** The root of the application object: its names and folders, the configuration store, the server
    client and its request queue, and the start-up sequence.

    Exactly one exists. Everything that differs between applications is a virtual slot; the slot
    order (the destructor first, then OnInitialising to SkipTemplateCopy) is fixed and continues in
    ProxyAppInterface. Initialise runs on the message thread, makes the main window through
    PreInitialise and leaves the rest of start-up (DoInitialise, then Initialised with its result) to
    a start-up thread, while the message loop already runs. OnTimer runs on the timer thread.

    The application owns the configuration store, the HTTP client and the request queue; the read
    accessors hand out pointers that stay valid for the application's life.
*/
class BasicApplication
{
public:
    BasicApplication(const String& applicationName, const String& folderName, const String& serverHost,
                     bool secure);
    virtual ~BasicApplication();

    BasicApplication(const BasicApplication&) = delete;
    BasicApplication& operator=(const BasicApplication&) = delete;

    //==============================================================================
    // Slots, in their fixed order

    virtual void OnInitialising(const String& applicationName);  // start-up thread; empty
    virtual void OnInitialisationDone();                         // start-up thread; empty
    virtual ErrorInfo* Initialise();                             // message thread; null in every case
    virtual bool CanQuit();                                      // message thread; true
    virtual void PreInitialise() = 0;                            // message thread: make the main window
    virtual void Initialised(bool ok) = 0;                       // start-up thread, with DoInitialise's result
    virtual void HandleMessage(AppMessage* message) = 0;         // message thread; never deletes the message
    virtual bool DoInitialise();                                 // start-up thread: folders, configuration, log
    virtual void ClearTempPages() = 0;
    virtual void AfterTempPagesCleared();  // empty
    virtual void ShowCursor(bool wait) = 0;
    virtual int MessageBox(const String& text) = 0;
    virtual int AskBox(const String& text, bool okOnly) = 0;
    virtual bool OnTimer();  // timer thread, at each tick; false ends the timer; true
    virtual SoapQueue* CreateSoapQueue();  // null: no communications
    virtual HttpClient* CreateHttpClient(const String& applicationName, const String& host, bool secure);  // null
    virtual void PostMessage(AppMessage* message) = 0;  // any thread; takes over the message
    virtual bool CheckPlatform() = 0;                   // true stops start-up
    virtual void CopyPageTemplates();                   // start-up thread
    virtual bool SkipTemplateCopy(const String& pageFolder) = 0;

    //==============================================================================
    // Read accessors

    const String& GetAppName() const { return applicationName; }
    const String& GetDataFolder() const { return dataFolder; }
    const String& GetPageFolder() const { return pageFolder; }  // where every shown page lives
    AppConfig* GetConfig() const { return config; }
    SoapQueue* GetSoapQueue() const { return requestQueue; }
    HttpClient* GetHttpClient() const { return httpClient; }

private:
    String pageFolderName;
    SoapQueue* requestQueue = nullptr;
    String applicationName;
    String folderName;
    String dataFolder;
    String snapshotsFolder;
    String pageFolder;
    String serverHost;
    bool secure;
    AppConfig* config = nullptr;
    HttpClient* httpClient = nullptr;
};

} // namespace Tesk
