#include "app/DovrelApp.h"

#include "app/ProductSite.h"
#include "app/lessons/RetryQuitMessage.h"
#include "app/localserver/LocalContentServer.h"
#include "core/config/AppConfig.h"
#include "core/config/Settings.h"
#include "core/files/Directory.h"
#include "core/files/LineParsableFile.h"
#include "core/files/PlatformServices.h"
#include "core/log/ErrorLog.h"
#include "core/text/HtmlEscape.h"
#include "core/text/TextTokenizer.h"
#include "core/text/Translate.h"
#include "core/util/Path.h"
#include "core/util/WellKnownFolders.h"
#include "course/model/Module.h"
#include "pages/text/FormatablePage.h"
#include "shell/app/AppEntry.h"
#include "shell/app/AppMessage.h"
#include "shell/forms/CountryList.h"
#include "shell/forms/WebFormHandler.h"
#include "shell/toolkit/JUCEProxyApp.h"
#include "speech/tts/TTS.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <typeinfo>
#include <utility>

#include <cstdlib>

#ifndef VELNORA_SERVER_HOST
#define VELNORA_SERVER_HOST ""
#endif

namespace
{

// The environment names another server (a local one, for a run or a test) without a new build;
// set but empty, it runs without communications. Without either, an installed program runs the
// content server installed beside it (OwnServer).
bool IsServerNamed()
{
    return std::getenv("VELNORA_SERVER_HOST") != nullptr || VELNORA_SERVER_HOST[0] != '\0';
}

// Stands for the program's own server until it has started and its port is known: a named host
// turns communications on, and CreateHttpClient puts the real one in its place.
const wchar_t* const ownServerHost = L"localhost";

/** The content server installed beside the program, when no other server is named; null when
    there is none (a build's own folder holds the program alone). */
std::shared_ptr<LocalContentServer> OwnServer()
{
    if (IsServerNamed())
        return nullptr;
    LocalContentServer::Layout shipped = LocalContentServer::FindShipped(Tesk::GetExecutableFolder());
    if (shipped.program.IsEmpty())
        return nullptr;
    return std::make_shared<LocalContentServer>(std::move(shipped));
}

Tesk::String ServerHost(const std::shared_ptr<LocalContentServer>& own)
{
    if (const char* host = std::getenv("VELNORA_SERVER_HOST"))
        return Tesk::String(host);
    if (own)
        return ownServerHost;
    return Tesk::String(VELNORA_SERVER_HOST);
}

std::atomic<DovrelApp*> theApp{nullptr};

constexpr unsigned int quitStopEndWaitMilliseconds = 1000;

} // namespace

//==============================================================================
DovrelHttpClient::DovrelHttpClient(const Tesk::String& name, const Tesk::String& hostName, bool useHttps)
    : Tesk::HttpClient(name, hostName, useHttps, 30, 15)
{
}

DovrelHttpClient::~DovrelHttpClient() = default;

DovrelSoapQueue::~DovrelSoapQueue() = default;

void DovrelSoapQueue::OnRequestDone(QueueItem*, Tesk::ErrorInfo*) {}

DovrelApp::DovrelTimerThread::DovrelTimerThread(Tesk::BasicApplication* owner) : AppTimerThread(owner, 60000)
{
}

DovrelApp::DovrelTimerThread::~DovrelTimerThread() = default;

//==============================================================================
DovrelApp::DovrelApp() : DovrelApp(OwnServer()) {}

DovrelApp::DovrelApp(std::shared_ptr<LocalContentServer> own)
    : Tesk::ProxyApp(GetApplicationName(), L"VelnoraLanguages", ServerHost(own), true,
                     &Tesk::MakeProxyAppImp),
      notificationManager(*this, L"DovrelIcon.ico", 0), ownServer(std::move(own))
{
    SetUpWindowAndTabs();
}

DovrelApp::DovrelApp(Tesk::ProxyAppImpInterface* userInterface, Tesk::NotifierImp* notifier,
                     std::shared_ptr<LocalContentServer> own)
    : Tesk::ProxyApp(GetApplicationName(), L"VelnoraLanguages", ServerHost(own), true, userInterface),
      notificationManager(*this, notifier), ownServer(std::move(own))
{
    SetUpWindowAndTabs();
}

void DovrelApp::SetUpWindowAndTabs()
{
    theApp.store(this);
    purchaseManager.SetHost(&catalogueHostGlue);
    phrasePlayer.SetHost(&playerHostGlue);
    // The product's site ships in Resources/Web: every address of it the program names opens there.
    SetLocalSite(Tesk::LocalSite(ProductSite::address,
                                 Tesk::NormalisePath(Tesk::GetResourcesFolder(GetAppName())) + L"/Web"));

    interfaceTexts.SetTabNames();

    if (!IsFullScreen())
    {
        SetWindowSize(width, height);
        SetWindowLimits(static_cast<int>(minimumWidth), static_cast<int>(maximumWidth),
                        static_cast<int>(minimumHeight), static_cast<int>(maximumHeight));
    }
    SetErrorColour(L"white");
}

DovrelApp::~DovrelApp()
{
    // Start-up first: its thread and its task call this object's slots and read its members, so
    // both must have ended before anything else goes. The steps not yet begun are left out, and
    // whatever a step waits for is let go: an ask box or a browser-size question (the quit), the
    // please-wait page, and a request in flight or queued (refused and cut off at once rather than
    // served).
    StopStartUp();
    RequestQuit();
    displayWait.Close();
    AbandonComms();
    // Every request is refused from here on, so the program's own server can go now; the start-up
    // thread may be waiting for it to say where it listens, and that wait ends with it.
    if (const std::shared_ptr<LocalContentServer> own = std::atomic_exchange(&ownServer, {}))
        own->Stop();
    EndStartUp();
    WaitForStartUpTask();
    // A please-wait page the task put up while it was being let go.
    displayWait.Close();

    // No utterance may be handed over once the speakers and the pool go.
    Tesk::TTS::Stop();
    // A forced end (the session ending, a test's quit) comes here with continuous play running,
    // which the window's close refuses: the chain's pauses end at the stop and it ends at its next
    // step instead of handing on to the pool.
    phrasePlayer.RequestStop();
    DovrelApp* self = this;
    theApp.compare_exchange_strong(self, nullptr);
    // A hint popup's wait ends first: the form worker it holds is waited for next.
    hintPopup.EndWait();
    // No submission may still run when the handlers and the rest of the application go.
    Tesk::WebFormHandler::ClearRegistry();
    // A lesson animation is stopped and waited for while the pool and the speakers it uses are
    // still there.
    courseManager.ReplaceAnimation(nullptr);
    StopTimer();
    displayWait.Close();
    StopComms();
    // No pool task may outlive the members it reads (the play chain asks for the languages): the
    // pool's own wait comes only after they have gone.
    if (!threadPool.WaitUntilIdle(Tesk::ThreadPool::destructorWaitMilliseconds))
    {
        Tesk::ErrorInfo* error =
            Tesk::MakeErrorInfo(Tesk::String(L"A pool task still runs as the application ends"));
        Tesk::LogError(error);
    }
    ClearTempPages();
    // The page builders must not read the country list once it is gone.
    LoadCountries(nullptr);
}

DovrelApp* DovrelApp::GetApp()
{
    return theApp.load();
}

//==============================================================================
bool DovrelApp::CanQuit()
{
    // A start that has not finished is given up: the end stops it and waits for it (the
    // destructor), whatever it waits for.
    if (IsStartingUp())
        return true;
    // Asked before the pool, which CloseIfIdle leaves closed: a refusal here keeps it open.
    if (contentManager.IsBusy())
        return false;
    // A lesson parked at a pause would hold the pool for good: it is stopped off this thread,
    // and the quit is asked again once it has ended (RetryQuit).
    if (courseManager.StopAnimationForQuit())
        return false;
    if (!threadPool.CloseIfIdle())
        return false;
    if (phrasePlayer.RequestStopIfIdle())
        return true;
    // The application runs on: its pool must take tasks again.
    threadPool.Reopen();
    return false;
}

void DovrelApp::HandleOtherMessage(Tesk::AppMessage* message)
{
    if (typeid(*message) != typeid(RetryQuitMessage))
        return;
    // The stop task posted this as its last act; it is idle a moment later.
    Tesk::WaitUntilSet(courseManager.GetQuitStopEnded(), quitStopEndWaitMilliseconds);
    // The same check as the window's close button; the message loop then ends the usual way.
    if (CanQuit())
        PostMessage(new Tesk::QuitAppMessage());
}

void DovrelApp::ClearTempPages()
{
    PurgeTempPages(L"homescreen", L".htm", 0);
    PurgeTempPages(L"opening", L".htm", 0);
    PurgeTempPages(L"progress", L".htm", 0);
    PurgeTempPages(L"tmp", L".htm", 0);
    PurgeTempPages(L"http", L".dat", 0);
    PurgeTempPages(L"tabchange", L".htm", 0);
    PurgeTempPages(L"Animate", L".htm", 0);
    // The please-wait page's own pages go at start and exit like the others.
    PurgeTempPages(L"displaywait", L".htm", 0);
}

bool DovrelApp::OnTimer()
{
    notificationManager.Check();
    return true;
}

Tesk::SoapQueue* DovrelApp::CreateSoapQueue()
{
    return new DovrelSoapQueue();
}

Tesk::HttpClient* DovrelApp::CreateHttpClient(const Tesk::String& name, const Tesk::String& hostName,
                                              bool useHttps)
{
    Tesk::String host = hostName;
    Tesk::String authority;
    Tesk::String clientCertificate;
    Tesk::String clientKey;
    if (const std::shared_ptr<LocalContentServer> own = std::atomic_load(&ownServer))
    {
        // Its certificates are made in the data folder, which exists from here on. A folder of
        // its own that cannot be made there is a write failure, told as the others are.
        if (Tesk::ErrorInfo* error = LocalContentServer::MakeFolder(GetDataFolder()))
        {
            TellWriteFailure(LocalContentServer::GetFolder(GetDataFolder()), error);
            connectionFailure.MarkOwnServerFailed();
            return nullptr;
        }
        if (Tesk::ErrorInfo* error = own->Start(GetDataFolder()))
        {
            // No server, no link: every request then finds none, and says why.
            Tesk::LogError(error);
            connectionFailure.MarkOwnServerFailed();
            return nullptr;
        }
        host = own->GetHost();
        authority = own->GetAuthority();
        clientCertificate = own->GetClientCertificate();
        clientKey = own->GetClientKey();
    }
    auto* client = new DovrelHttpClient(name, host, useHttps);
    client->SetDatabaseName(L"live");
    // The own server's authority is trusted by this client alone, beside the platform's; and the
    // own server serves this client alone, which shows it the certificate made with the server's.
    client->SetExtraAuthority(authority);
    client->SetClientCertificate(clientCertificate, clientKey);
    return client;
}

//==============================================================================
bool DovrelApp::CheckNavigation(const Tesk::String& url)
{
    // The window never loads the product's site: an address of it opens the shipped page in the
    // default browser, and the window keeps its page.
    if (GetLocalSite().IsOnSite(url))
    {
        HandoverToApp(url);
        return false;
    }
    return Tesk::WebFormHandler::CheckUrl(url);
}

namespace
{

/** The newest part of the trace at path, at most keep bytes of whole lines, followed by record;
    empty when the trace cannot be read. */
std::string TrimmedTrace(const std::string& path, std::uint64_t size, std::uint64_t keep,
                         const std::string& record)
{
    std::ifstream trace(path, std::ios::binary);
    if (size > keep)
        trace.seekg(static_cast<std::streamoff>(size - keep));
    std::string kept((std::istreambuf_iterator<char>(trace)), std::istreambuf_iterator<char>());
    if (!trace.eof() && trace.fail())
        return std::string();
    // The cut falls inside a line, most likely: the kept part starts after it.
    if (size > keep)
    {
        const size_t lineEnd = kept.find("\r\n");
        kept.erase(0, lineEnd == std::string::npos ? kept.size() : lineEnd + 2);
    }
    return kept + record;
}

} // namespace

void DovrelApp::WriteSpeechTrace(const Tesk::String& line)
{
    static std::mutex traceLock;
    DovrelApp* app = GetApp();
    if (app == nullptr)
        return;
    const Tesk::String path = app->GetDataFolder() + L"/speechtrace.txt";
    const std::string nativePath = path.ToStdString();
    std::string record = line.ToStdString() + "\r\n";
    const std::uint64_t keep = speechTraceLimit / 2;
    if (record.size() > keep)
        record.erase(0, record.size() - keep); // one line longer than all that is kept: its end
    std::lock_guard<std::mutex> lock(traceLock);
    std::error_code missing;
    const std::uint64_t size = std::filesystem::file_size(nativePath, missing);
    if (!missing && size + record.size() > speechTraceLimit)
    {
        const std::string trimmed = TrimmedTrace(nativePath, size, keep - record.size(), record);
        // Nobody reads the trace: a failure to trim it is no one's to hear of, and the next line
        // tries again.
        if (!trimmed.empty())
            Tesk::IgnoreError(Tesk::ReplaceFile(path, trimmed.data(), trimmed.size()));
        return;
    }
    std::ofstream trace(nativePath, std::ios::binary | std::ios::app);
    trace << record;
}

//==============================================================================
Tesk::String DovrelApp::GetPageHead(const Tesk::String& title)
{
    using Tesk::CrLf;
    // The title is text, whoever passes it: it must show as it is, never act as markup.
    const Tesk::String shown = Tesk::EscapeHtml(title);
    Tesk::String head;
    head << L"<!DOCTYPE html>" << CrLf;
    head << L"<html lang=\"en\">" << CrLf;
    head << L"<head>" << CrLf;
    head << L"<meta http-equiv=\"Content-Type\" content=\"text/html; charset=UTF-8\" />" << CrLf;
    head << L"<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\" />" << CrLf;
    head << L"<title>" << shown << L"</title>" << CrLf;
    head << L"<link rel=\"stylesheet\" type=\"text/css\" href=\"styles.css\" media=\"all\" />" << CrLf;
    head << L"</head>" << CrLf;
    head << L"\t<body oncontextmenu=\"return false;\">" << CrLf;
    head << L"\t\t\t<div id=\"small-subtitle-box\">" << CrLf;
    head << L"\t\t\t\t<p id=\"subtitle-text\"><br />" << shown << L"</p>" << CrLf;
    head << L"\t\t\t</div>" << CrLf;
    return head;
}

Tesk::String DovrelApp::GetPageFoot()
{
    using Tesk::CrLf;
    Tesk::String foot;
    foot << L"\t\t<div id=\"footer\">" << Tesk::Translate(L"Info and help at: ") << ProductSite::address
         << L"</div>" << CrLf;
    foot << L"\t</body>" << CrLf;
    foot << L"</html>" << CrLf;
    return foot;
}

//==============================================================================
// The members whose work has a class of its own, named after its file: they forward there.

void DovrelApp::Initialised(bool ok)
{
    startUp.Initialised(ok);
}

void DovrelApp::WaitForStartUpTask()
{
    startUp.WaitForTask();
}

bool DovrelApp::IsStartingUp() const
{
    return startUp.IsStartingUp();
}

void DovrelApp::StartNormally()
{
    startUp.StartNormally();
}

Tesk::String DovrelApp::GetDataFolderInUseText()
{
    return startUp.GetDataFolderInUseText();
}

Tesk::String DovrelApp::GetGender()
{
    return startUp.GetGender();
}

void DovrelApp::SetGender(const Tesk::String& value)
{
    startUp.SetGender(value);
}

Tesk::String DovrelApp::GetLevelName(int grade)
{
    return homePage.GetLevelName(grade);
}

int DovrelApp::GetCharsPerLine()
{
    return homePage.GetCharsPerLine();
}

void DovrelApp::SetPageMetrics(int newBrowserWidth, double newCharWidth)
{
    homePage.SetPageMetrics(newBrowserWidth, newCharWidth);
}

int DovrelApp::GetBrowserWidth()
{
    return homePage.GetBrowserWidth();
}

void DovrelApp::OnSuspended()
{
    suspendResume.OnSuspended();
}

void DovrelApp::OnResumed()
{
    suspendResume.OnResumed();
}

void DovrelApp::WindowResized()
{
    suspendResume.WindowResized();
}

void DovrelApp::WaitForResizeToSettle()
{
    suspendResume.WaitForResizeToSettle();
}

int DovrelApp::GetPendingResizes()
{
    return suspendResume.GetPendingResizes();
}

void DovrelApp::ShowHintPopup()
{
    hintPopup.Show();
}

void DovrelApp::PopupDismissed(const Tesk::String& target, const Tesk::String& hintKind)
{
    hintPopup.Dismissed(target, hintKind);
}

void DovrelApp::SetSpeakingOrder(int order)
{
    speakingOrder.Set(order);
}

void DovrelApp::RestoreSpeakingOrder()
{
    speakingOrder.Restore();
}

Tesk::ErrorInfo* DovrelApp::ChangeLevel(int grade, int level)
{
    return levelChange.ChangeLevel(grade, level);
}

void DovrelApp::TabSelected(int tab)
{
    tabSelection.TabSelected(tab);
}

void DovrelApp::ShowSwitchLanguagesPage()
{
    morePages.ShowSwitchLanguagesPage();
}

void DovrelApp::ShowProblemPage()
{
    morePages.ShowProblemPage();
}

Tesk::ErrorInfo* DovrelApp::MakePersonalDetailsPage(Tesk::String& page, bool customising)
{
    return personalDetailsPage.Make(page, customising);
}

Tesk::ErrorInfo* DovrelApp::ShowPersonalDetailsPage(bool customising)
{
    return personalDetailsPage.Show(customising);
}

Tesk::String DovrelApp::GetLanguageFromTitle(const Tesk::String& title)
{
    return languageTitle.GetLanguageFromTitle(title);
}
