#include "shell/app/BasicApplication.h"

#include "core/config/AppConfig.h"
#include "core/files/Directory.h"
#include "core/files/FormatableTextFile.h"
#include "core/files/LineParsableFile.h"
#include "core/files/PlatformServices.h"
#include "core/log/ErrorLog.h"
#include "core/text/Translate.h"
#include "core/time/PortableTime.h"
#include "core/util/MillisecondCounter.h"
#include "core/util/Path.h"
#include "core/util/WellKnownFolders.h"
#include "net/http/HttpClient.h"
#include "net/soap/SoapQueue.h"
#include "shell/app/AppMessage.h"
#include "shell/linux/PrivateFolder.h"

#include <atomic>

namespace Tesk
{

namespace
{

std::atomic<BasicApplication*> theApplication{nullptr};

// Makes folder with every missing level; its error, or null.
ErrorInfo* CreateFolder(const String& folder)
{
    DiscDirectory directory(folder, Directory::filesOnly, L"*.*");
    return directory.Create();
}

bool IsAsciiLetterOrDigit(wchar_t c)
{
    return (c >= L'0' && c <= L'9') || (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z');
}

} // namespace

//==============================================================================
/** The start-up thread: runs DoInitialise and hands its result to Initialised, once, unless
    start-up was stopped meanwhile; the application base owns it and waits for its end. */
class BasicApplication::StartUpThread : public Thread
{
public:
    explicit StartUpThread(BasicApplication* owner)
        : Thread("LocalThread", new Event(true)), application(owner)
    {
    }

protected:
    ErrorInfo* Run(bool& stop) override
    {
        stop = true;
        const bool ok = application->DoInitialise();
        // A stopped start-up has nobody to report to: the application is going.
        if (application->StartUpGoesOn("initialised"))
            application->Initialised(ok);
        return nullptr;
    }

private:
    BasicApplication* application;
};

//==============================================================================
BasicApplication::BasicApplication(const String& appName, const String& folder, const String& host,
                                   bool secureFlag)
    : pageFolderName(L"Local Web"), applicationName(appName), folderName(folder), serverHost(host),
      secure(secureFlag)
{
    theApplication.store(this);
    PortableTime::InitialiseDaylightSaving();
}

BasicApplication::~BasicApplication()
{
    // Normally done already by the concrete application, whose slots start-up calls.
    EndStartUp();
    PortableTime::ReleaseDaylightSaving();
    StopComms();
    delete config;
    config = nullptr;
    BasicApplication* self = this;
    theApplication.compare_exchange_strong(self, nullptr);
    // The thread deleter, the last member, now waits for every self-deleting thread.
}

BasicApplication* BasicApplication::GetInstance()
{
    return theApplication.load();
}

//==============================================================================
void BasicApplication::OnInitialising(const String&) {}

void BasicApplication::OnInitialisationDone() {}

ErrorInfo* BasicApplication::Initialise()
{
    // Before anything reads or writes the data folder: another instance may be using it, one
    // that the single-instance check of this login cannot see (another login on a shared home
    // folder). A lock that cannot be had for another reason stops nothing.
    const String folder = GetPreferencesFolder(applicationName);
    // The data folder is the user's alone (personal details, the own server's keys): whatever is
    // made in it from here on, and what an older version made there with the usual rights.
    PrivateFolder::RestrictNewFiles();
    bool inUse = false;
    ErrorInfo* error = CreateFolder(folder);
    if (error == nullptr)
    {
        LogReturnedError(PrivateFolder::Restrict(folder));
        error = dataFolderLock.Take(folder, inUse);
    }
    LogError(error);
    if (inUse)
    {
        TellDataFolderInUse();
        return nullptr;
    }

    PreInitialise();

    startUpThread = std::make_unique<StartUpThread>(this);
    if (ErrorInfo* startError = startUpThread->Start())
    {
        LogError(startError);
        startUpThread.reset();
    }
    return nullptr;
}

void BasicApplication::TellDataFolderInUse() {}

bool BasicApplication::StartUpGoesOn(const char* step)
{
    if (startUpWatcher)
        startUpWatcher(step);
    return !startUpStopped.load();
}

void BasicApplication::StopStartUp()
{
    startUpStopped.store(true);
}

void BasicApplication::EndStartUp()
{
    StopStartUp();
    if (startUpThread != nullptr)
        startUpThread->WaitForEnd();
}

bool BasicApplication::IsStartUpThreadRunning() const
{
    return startUpThread != nullptr && startUpThread->IsRunning();
}

bool BasicApplication::CanQuit()
{
    return true;
}

bool BasicApplication::DoInitialise()
{
    if (!StartUpGoesOn("data folder"))
        return false;
    const String separator = GetPathSeparator();
    dataFolder = GetPreferencesFolder(applicationName);
    config = new AppConfig(folderName, applicationName, dataFolder);

    // Until the log has its folder, a failure cannot be written anywhere: the box alone says it.
    const String logFolder = dataFolder + separator + L"ErrLogs";
    if (ErrorInfo* error = CreateFolder(logFolder))
    {
        TellStartUpWriteFailure(logFolder, error);
        return false;
    }
    SetLogFolder(logFolder);
    if (!StartUpGoesOn("folders"))
        return false;

    snapshotsFolder = dataFolder + separator + L"Snapshots";
    pageFolder = dataFolder + separator + L"Local Web";
    const String folders[] = {snapshotsFolder, pageFolder, dataFolder + separator + L"Downloads",
                              dataFolder + separator + pageFolderName};
    for (const String& folder : folders)
        if (ErrorInfo* error = CreateFolder(folder))
        {
            TellStartUpWriteFailure(folder, error);
            return false;
        }

    if (!StartMillisecondCounter())
    {
        ErrorInfo* error = MakeErrorInfo(String(L"Can't start millisecs counter"));
        LogError(error);
    }

    if (ErrorInfo* error = config->CheckFolder())
    {
        TellStartUpWriteFailure(dataFolder + separator + folderName, error);
        return false;
    }

    if (!StartUpGoesOn("platform") || CheckPlatform())
        return false;

    if (!StartUpGoesOn("temporary pages"))
        return false;
    ClearTempPages();
    AfterTempPagesCleared();

    if (!StartUpGoesOn("communications"))
        return false;
    if (!serverHost.IsEmpty())
        if (ErrorInfo* error = StartComms())
        {
            LogError(error);
            return false;
        }

    if (!StartUpGoesOn("page templates"))
        return false;
    OnInitialising(String(applicationName));
    CopyPageTemplates();
    OnInitialisationDone();
    return true;
}

void BasicApplication::AfterTempPagesCleared() {}

bool BasicApplication::OnTimer()
{
    return true;
}

SoapQueue* BasicApplication::CreateSoapQueue()
{
    return nullptr;
}

HttpClient* BasicApplication::CreateHttpClient(const String&, const String&, bool)
{
    return nullptr;
}

namespace
{

/** Copies every file of source into target, each replacing its older copy in one step; each
    failure is told (TellWriteFailure) and the copy goes on with the next file. The copies are not
    synced: a first start would otherwise wait for the disc twice per template before its first
    page, and a copy that a power cut spoilt differs from its source and is made again next time. */
void CopyTemplateFiles(BasicApplication& application, const String& source, const String& target)
{
    const String separator = GetPathSeparator();
    DiscDirectory templates(source, Directory::filesOnly, L"*.*");
    if (ErrorInfo* error = templates.Exists())
    {
        LogError(error);
        return;
    }

    String name;
    FileDate date;
    std::uint64_t size = 0;
    ErrorInfo* listError = nullptr;
    for (bool more = templates.GetFirstEntry(name, date, size, listError); more;
         more = templates.GetNextEntry(name, date, size, listError))
    {
        const String copy = target + separator + name;
        if (ErrorInfo* reason = RefreshFileCopy(source + separator + name, copy))
        {
            ErrorInfo* error = MakeErrorInfo(String(L"Copy failed for"), copy);
            error = CombineErrors(error, reason);
            application.TellWriteFailure(target, error);
        }
        // Shipped files may be read-only; the next start must be able to replace the copies.
        if (SetFileAttributesNormal(copy) == 0)
        {
            ErrorInfo* error = MakeErrorInfo(String(L"Couldn't set file attributes normal for"), copy);
            LogError(error);
        }
    }
    LogError(listError);
}

} // namespace

void BasicApplication::CopyPageTemplates()
{
    if (SkipTemplateCopy(pageFolder))
        return;

    const String separator = GetPathSeparator();
    String source = NormalisePath(GetResourcesFolder(applicationName));
    const String templatesName = GetLocalWebFolderName();
    if (!templatesName.IsEmpty())
        source += separator + templatesName;
    if (source == pageFolder)
        return;

    DiscDirectory check(source, Directory::filesOnly, L"*.*");
    if (ErrorInfo* error = check.Exists())
    {
        LogError(error);
        return;
    }
    CopyTemplateFiles(*this, source, pageFolder);

    // The texts of a native language other than English (its FAQs) ship in a folder named
    // after the language, one level down; the pages look for them there in the page folder.
    DiscDirectory folders(source, Directory::foldersOnly, L"*");
    String name;
    FileDate date;
    std::uint64_t size = 0;
    ErrorInfo* listError = nullptr;
    for (bool more = folders.GetFirstEntry(name, date, size, listError); more;
         more = folders.GetNextEntry(name, date, size, listError))
    {
        if (name == L"." || name == L"..")
            continue;
        const String target = pageFolder + separator + name;
        DiscDirectory made(target, Directory::foldersOnly, L"*");
        if (ErrorInfo* error = made.CreateFolder(target))
        {
            LogError(error);
            continue;
        }
        CopyTemplateFiles(*this, source + separator + name, target);
    }
    LogError(listError);
}

namespace
{

/** The box's text for a failure to write in folder: the folder, the system's reason and what to do. */
String WriteFailureText(const String& folder, const ErrorInfo& error)
{
    String text = Translate(L"Velnora cannot write its files in this folder:");
    text << L" " << folder << CrLf << CrLf << error.GetMessage() << CrLf << CrLf
         << Translate(L"Please make room on the disc or check the folder's permissions, then start "
                      L"Velnora again.");
    return text;
}

} // namespace

void BasicApplication::TellWriteFailure(const String& folder, ErrorInfo*& error)
{
    if (error == nullptr)
        return;
    if (!writeFailureTold.exchange(true))
        PostMessage(new InfoBoxMessage(WriteFailureText(folder, *error)));
    LogError(error);
}

void BasicApplication::TellStartUpWriteFailure(const String& folder, ErrorInfo*& error)
{
    if (error == nullptr)
        return;
    writeFailureTold.store(true);
    endingAfterBox.store(true);
    PostMessage(new InfoBoxThenQuitMessage(WriteFailureText(folder, *error)));
    LogError(error);
}

//==============================================================================
ErrorInfo* BasicApplication::StartComms()
{
    CritSectionLock lock(commsSection);
    if (commsAbandoned)
        return MakeErrorInfo(String(L"Communications abandoned before they started"));
    if (ErrorInfo* error = HttpClient::GlobalInitialise())
        return error;

    httpClient = CreateHttpClient(applicationName, serverHost, secure);
    if (httpClient == nullptr)
    {
        // No client means no communications: a queue would have nothing to send with.
        IgnoreError(HttpClient::GlobalTerminate());
        return nullptr;
    }

    requestQueue = CreateSoapQueue();
    if (requestQueue == nullptr)
        return nullptr;
    return requestQueue->Start(httpClient);
}

void BasicApplication::AbandonComms()
{
    CritSectionLock lock(commsSection);
    commsAbandoned = true;
    if (requestQueue != nullptr)
        requestQueue->Abandon();
}

void BasicApplication::StopComms()
{
    CritSectionLock lock(commsSection);
    if (httpClient == nullptr)
        return;
    if (requestQueue != nullptr)
    {
        if (requestQueue->IsRunning())
            IgnoreError(requestQueue->Stop()); // ending: nobody is left to tell
        delete requestQueue;
    }
    requestQueue = nullptr;
    delete httpClient;
    httpClient = nullptr;
    IgnoreError(HttpClient::GlobalTerminate());
}

//==============================================================================
String BasicApplication::GetListFilePath(const String& name) const
{
    String safeName;
    for (unsigned long i = 0; i < name.Length(); ++i)
        safeName << (IsAsciiLetterOrDigit(name[i]) ? name[i] : L'x');
    return dataFolder + GetPathSeparator() + safeName + L".cfg";
}

ErrorInfo* BasicApplication::ReadListFile(const String& name, VArray<String, String>& lines)
{
    LineParsableFile file(GetListFilePath(name));
    if (ErrorInfo* error = file.Open())
    {
        delete error;
        return nullptr;
    }
    // An empty list is written as an empty file, which the whole-file read reports as cut short.
    std::uint64_t size = 0;
    ErrorInfo* error = file.GetSize(size);
    if (error == nullptr && size > 0)
    {
        String line;
        while (file.GetNextLine(line, error) != 0)
            lines.AppendPointer(new String(line));
    }
    LogError(error);
    IgnoreError(file.Close()); // the lines are read
    return nullptr;
}

ErrorInfo* BasicApplication::WriteListFile(const String& name, VArray<String, String> lines)
{
    FormatableTextFile file(GetListFilePath(name));
    if (ErrorInfo* error = file.Open(false))
        return error;
    for (std::uint64_t i = 0; i < lines.GetCount(); ++i)
        file << lines[i] << CrLf;
    ErrorInfo* flushError = file.Flush(true, BaseFile::utf8);
    return CombineErrors(flushError, file.Close());
}

//==============================================================================
void BasicApplication::StartTimer(AppTimerThread* timerThread)
{
    timer = timerThread;
    if (ErrorInfo* error = timer->Start())
        LogError(error);
}

void BasicApplication::StopTimer()
{
    if (timer != nullptr && timer->IsRunning())
        timer->Stop();
}

//==============================================================================
BasicApplication::AppTimerThread::AppTimerThread(BasicApplication* owner, std::uint32_t periodMilliseconds)
    : Thread("TimerThread", new Event(true)), application(owner), period(periodMilliseconds)
{
}

BasicApplication::AppTimerThread::~AppTimerThread()
{
    Stop();
}

int BasicApplication::AppTimerThread::WaitForTick(SVArray<Event*, Event*>& events, int timeOutMilliseconds)
{
    return WaitForEvents(events, timeOutMilliseconds);
}

ErrorInfo* BasicApplication::AppTimerThread::Run(bool& stop)
{
    // One call of Run is the timer's whole life: it returns only to end the thread.
    stop = true;
    SVArray<Event*, Event*> events;
    events.Append(GetStopEvent());
    events.Append(&restartEvent);
    events.Append(&tickNowEvent);
    if (GetStopEvent()->IsSet())
        return nullptr;

    const int periodTimeOut = static_cast<int>(period);
    int timeOut = firstTickMilliseconds;
    for (;;)
    {
        switch (WaitForTick(events, timeOut))
        {
        case -1:
            if (!application->OnTimer())
                return nullptr;
            break;
        case 1:
            restartEvent.Reset();
            break;
        case 2:
            tickNowEvent.Reset();
            if (!application->OnTimer())
                return nullptr;
            break;
        default: // the stop event
            return nullptr;
        }
        timeOut = periodTimeOut;
        if (GetStopEvent()->IsSet())
            return nullptr;
    }
}

} // namespace Tesk
