#include "shell/app/ProxyApp.h"

#include "core/files/Directory.h"
#include "core/files/FormatableTextFile.h"
#include "core/files/PlatformServices.h"
#include "core/log/ErrorLog.h"
#include "core/text/HtmlEscape.h"
#include "core/text/Translate.h"
#include "core/util/Path.h"
#include "shell/app/AppMessage.h"
#include "shell/app/ProxyAppImpInterface.h"
#include "shell/app/TempPageName.h"
#include "shell/forms/WebFormHandler.h"
#include "shell/notifications/NotificationManager.h"

#include <atomic>
#include <memory>
#include <typeinfo>

namespace Tesk
{

namespace
{

std::atomic<ProxyApp*> theProxyApp{nullptr};

// Every ask page and its form carry these; the form dispatcher recognises the answers by them.
constexpr const wchar_t* askFormLine =
    L"\t\t\t<form  method=\"get\" action=\"http://askbox_placeholder.htm\" >";
constexpr const wchar_t* askSourceLine =
    L"\t\t\t\t<input type=\"hidden\" name=\"src\" value=\"askbox.htm\" />";

String AnswerButton(const wchar_t* label)
{
    String line(L"\t\t\t\t<input class=\"standardbutton\" type=\"submit\" name=\"Decision\" value=\"");
    line << label << L"\" />";
    return line;
}

} // namespace

//==============================================================================
ProxyApp::ProxyApp(const String& appName, const String& folder, const String& host, bool secureFlag,
                   ImpMaker makeImp)
    : ProxyAppInterface(appName, folder, host, secureFlag), errorColour(L"red")
{
    theProxyApp.store(this);
    imp = makeImp(this);
}

ProxyApp::ProxyApp(const String& appName, const String& folder, const String& host, bool secureFlag,
                   ProxyAppImpInterface* userInterface)
    : ProxyAppInterface(appName, folder, host, secureFlag), errorColour(L"red")
{
    theProxyApp.store(this);
    imp = userInterface;
}

ProxyApp::~ProxyApp()
{
    // First: a submission still running may be posting to the user-interface side.
    WebFormHandler::ClearRegistry();
    delete imp;
    imp = nullptr;
    ProxyApp* self = this;
    theProxyApp.compare_exchange_strong(self, nullptr);
}

ProxyApp* ProxyApp::GetProxyApp()
{
    return theProxyApp.load();
}

//==============================================================================
// Slots that the user-interface side answers

void ProxyApp::PreInitialise()
{
    imp->CreateMainWindow();
}

void ProxyApp::TellDataFolderInUse()
{
    imp->InfoBoxThenQuit(GetDataFolderInUseText());
}

String ProxyApp::GetDataFolderInUseText()
{
    return String(L"This program is already running with the same data, started from another login. "
                  L"Close it there, then start it here again.");
}

bool ProxyApp::CheckPlatform()
{
    return imp->CheckPlatform();
}

bool ProxyApp::SkipTemplateCopy(const String& folder)
{
    return imp->SkipTemplateCopy(folder);
}

ProxyAppImpInterface* ProxyApp::GetImp()
{
    return imp;
}

bool ProxyApp::IsFullScreen()
{
    return imp->IsFullScreen();
}

bool ProxyApp::GetShortWaits()
{
    return imp->shortWaits;
}

void ProxyApp::SetShortWaits()
{
    imp->shortWaits = true;
}

int ProxyApp::QueryPlatformFlag()
{
    return imp->QueryPlatformFlag();
}

void ProxyApp::GetWindowLimits(int* minWidth, int* maxWidth, int* minHeight, int* maxHeight)
{
    imp->GetWindowLimits(minWidth, maxWidth, minHeight, maxHeight);
}

void ProxyApp::SetWindowSize(unsigned width, unsigned height)
{
    imp->SetWindowSize(width, height);
}

void ProxyApp::SetWindowLimits(int minWidth, int maxWidth, int minHeight, int maxHeight)
{
    imp->SetWindowLimits(minWidth, maxWidth, minHeight, maxHeight);
}

void ProxyApp::OnSuspended() {}

void ProxyApp::OnResumed() {}

void ProxyApp::WindowResized() {}

void ProxyApp::PopupDismissed(const String&, const String&) {}

void ProxyApp::HandleOtherMessage(AppMessage*) {}

//==============================================================================
// Posting and quitting

void ProxyApp::PostMessage(AppMessage* message)
{
    CritSectionLock lock(messageLock);
    if (quitting)
    {
        delete message;
        return;
    }
    imp->PostMessage(message);
}

void ProxyApp::RequestQuit()
{
    CritSectionLock lock(messageLock);
    quitting = true;
    quitEvent.Set();
}

bool ProxyApp::IsQuitting()
{
    CritSectionLock lock(messageLock);
    return quitting;
}

void ProxyApp::HandleMessage(AppMessage* message)
{
    // Exact classes only: a subclass of a known message is the application's own business.
    const std::type_info& type = typeid(*message);
    if (type == typeid(QuitAppMessage))
    {
        // Through RequestQuit first, so that later posts are dropped and waiting threads let go.
        RequestQuit();
        imp->Quit();
    }
    else if (type == typeid(DisplayUrlMessage))
    {
        const String& url = static_cast<DisplayUrlMessage*>(message)->url;
        RecordShownPage(url, false);
        imp->DisplayUrl(url);
        OnPageDisplayed();
    }
    else if (type == typeid(DisplayTempPageMessage))
    {
        const String& path = static_cast<DisplayTempPageMessage*>(message)->path;
        RecordShownPage(path, false);
        imp->DisplayTempPage(path);
        OnPageDisplayed();
    }
    else if (type == typeid(DisplayLocalPageMessage))
    {
        const String& page = static_cast<DisplayLocalPageMessage*>(message)->page;
        RecordShownPage(GetPageFolder() + GetPathSeparator() + page, false);
        imp->DisplayLocalPage(page);
        OnPageDisplayed();
    }
    else if (type == typeid(ShowCursorMessage))
        imp->ShowWaitCursor(static_cast<ShowCursorMessage*>(message)->wait);
    else if (type == typeid(RefreshBrowserMessage))
        imp->ReloadBrowser();
    else if (type == typeid(GetBrowserSizeMessage))
    {
        auto* sizeMessage = static_cast<GetBrowserSizeMessage*>(message);
        unsigned width = 0;
        unsigned height = 0;
        imp->GetBrowserSize(&width, &height);
        *sizeMessage->size = static_cast<std::uint32_t>(width) + (static_cast<std::uint32_t>(height) << 16);
        sizeMessage->done->Set();
    }
    else if (type == typeid(DisableTabMessage))
        imp->EnableTabs(static_cast<DisableTabMessage*>(message)->tab);
    else if (type == typeid(NotificationMessage))
    {
        auto* notification = static_cast<NotificationMessage*>(message);
        notification->manager->Show(notification->text);
    }
    else if (type == typeid(HandoverToAppMessage))
    {
        // An address of the product's own site opens the page that ships with the program.
        const String& url = static_cast<HandoverToAppMessage*>(message)->url;
        const String shipped = localSite.FindPage(url);
        imp->OpenInDefaultBrowser(shipped.IsEmpty() ? url : shipped);
    }
    else if (type == typeid(TabButtonsUpdateMessage))
        imp->RefreshTabTexts();
    else if (type == typeid(InfoBoxMessage))
        imp->InfoBox(static_cast<InfoBoxMessage*>(message)->text);
    else if (type == typeid(InfoBoxThenQuitMessage))
        imp->InfoBoxThenQuit(static_cast<InfoBoxThenQuitMessage*>(message)->text);
    else
        HandleOtherMessage(message);
}

//==============================================================================
// Screen requests from any thread

void ProxyApp::ShowCursor(bool wait)
{
    PostMessage(new ShowCursorMessage(wait));
}

void ProxyApp::HandoverToApp(const String& url)
{
    PostMessage(new HandoverToAppMessage(url));
}

void ProxyApp::DisableTab(int tab)
{
    {
        CritSectionLock lock(messageLock);
        disabledTab = tab;
    }
    PostMessage(new DisableTabMessage(tab));
}

int ProxyApp::GetDisabledTab()
{
    CritSectionLock lock(messageLock);
    return disabledTab;
}

void ProxyApp::DisplayTempPage(const String& path)
{
    RecordShownPage(path, true);
    PostMessage(new DisplayTempPageMessage(path));
}

void ProxyApp::DisplayLocalPage(const String& page)
{
    if (!IsBareFileName(page))
    {
        ErrorInfo* error = MakeErrorInfo(String(L"Page name refused:"), page);
        LogError(error);
        return;
    }
    const String path = GetPageFolder() + GetPathSeparator() + page;
    SetCurrentPage(path);
    {
        CritSectionLock lock(pageSection);
        currentLocalPage = page;
    }
    RecordShownPage(path, true);
    PostMessage(new DisplayLocalPageMessage(page));
}

String ProxyApp::GetCurrentPage()
{
    return WebFormHandler::GetCurrentPage();
}

void ProxyApp::SetCurrentPage(const String& path)
{
    WebFormHandler::SetCurrentPage(path);
}

String ProxyApp::GetCurrentLocalPage()
{
    CritSectionLock lock(pageSection);
    return currentLocalPage;
}

void ProxyApp::UpdateTabButtons()
{
    for (std::uint64_t i = 0; i < tabNames.GetCount(); ++i)
        tabNames[i] = Translate(tabNames[i]);
    PostMessage(new TabButtonsUpdateMessage());
}

void ProxyApp::GetBrowserSize(unsigned* width, unsigned* height)
{
    auto answer = std::make_shared<BrowserSizeAnswer>();
    PostMessage(new GetBrowserSizeMessage(answer));

    SVArray<Event*, Event*> events;
    events.Append(&answer->done);
    events.Append(&quitEvent);
    // Once quitting began the message may never be carried out; the answer is then 0 x 0.
    const std::uint32_t packed = WaitForEvents(events, -1) == 0 ? answer->packed : 0;
    *width = packed % 65536;
    *height = packed / 65536;
}

//==============================================================================
// The ask box

int ProxyApp::MessageBox(const String& text)
{
    return AskBox(text, true);
}

void ProxyApp::AddWaitEvents(SVArray<Event*, Event*>& events)
{
    events.Append(&answerEvent);
    events.Append(&quitEvent);
}

int ProxyApp::AskBox(const String& text, bool okOnly)
{
    // One ask box at a time: the answer byte and event serve one question.
    for (;;)
    {
        {
            CritSectionLock lock(askBoxSection);
            if (!askBoxOpen)
            {
                askBoxOpen = true;
                break;
            }
            askBoxFree.Reset();
        }
        SVArray<Event*, Event*> events;
        events.Append(&askBoxFree);
        events.Append(&quitEvent);
        if (WaitForEvents(events, -1) != 0)
            return -1;
    }

    const int rememberedTab = GetDisabledTab();
    DisableTab(0);

    String page = GetPageHead(GetAppName());
    page << L"\t\t\t<div class=\"content\">" << CrLf;
    // Callers pass error texts, some of them from the server: never markup.
    page << L"\t\t\t<p><br />" << EscapeHtml(text) << L"</p>" << CrLf;
    page << L"\t\t\t</div>" << CrLf;
    page << L"\t\t\t<div class=\"form\">" << CrLf;
    page << askFormLine << CrLf;
    page << askSourceLine << CrLf;
    if (okOnly)
        page << AnswerButton(L"OK") << CrLf;
    else
    {
        page << AnswerButton(L"Yes") << CrLf;
        page << L"\t\t\t\t<br /><br />" << CrLf;
        page << AnswerButton(L"No") << CrLf;
    }
    page << L"\t\t\t</form>" << CrLf;
    page << L"\t\t\t</div>" << CrLf;
    page << GetPageFoot();

    // A late answer to an earlier question (a second click) must not answer this one.
    answerEvent.Reset();
    String name;
    String path;
    WriteTempPage(page, L"tmp", name, path);
    DisplayTempPage(path);

    SVArray<Event*, Event*> events;
    AddWaitEvents(events);
    int result = -1;
    if (WaitForEvents(events, -1) == 0)
    {
        DisableTab(rememberedTab);
        answerEvent.Reset();
        result = askAnswer;
    }

    CritSectionLock lock(askBoxSection);
    askBoxOpen = false;
    askBoxFree.Set();
    return result;
}

void ProxyApp::SetAskAnswer(unsigned char answer)
{
    askAnswer = answer;
    answerEvent.Set();
}

void ProxyApp::SignalTryAgain()
{
    tryAgainEvent.Set();
}

void ProxyApp::SignalHomePage()
{
    homePageEvent.Set();
}

//==============================================================================
// Temporary pages

void ProxyApp::WriteTempPage(const String& text, const String& baseName, String& name, String& path)
{
    // A page written again under its name (the opening page, a please-wait page) may be on screen
    // or shown next: it is replaced in one step and synced, so that a full disc or a power cut
    // leaves the old page, not an empty one. A fresh name is a new file, written through the file
    // layer, which puts it in place in one step too but without the syncs: a full disc leaves no
    // page of that name, never an empty one.
    const bool rewrite = !name.IsEmpty();
    if (!rewrite)
        MakeTempPageName(baseName, name, L".htm");
    if (!IsBareFileName(name))
    {
        // Only files of the page folder are written here.
        path.Clear();
        ErrorInfo* error = MakeErrorInfo(String(L"Page name refused:"), name);
        LogError(error);
        return;
    }
    path = GetPageFolder() + GetPathSeparator() + name;
    if (rewrite)
    {
        ErrorInfo* error = ReplaceTextFile(path, text, false);
        TellWriteFailure(GetPageFolder(), error);
        return;
    }

    FormatableTextFile file(path);
    ErrorInfo* error = file.Open(false);
    if (error == nullptr)
    {
        file << text;
        error = file.Flush(false, BaseFile::utf8);
        error = CombineErrors(error, file.Close());
    }
    if (error == nullptr)
        return;
    // Once more, to learn the system's reason in words when it fails as well (a full disc): a page
    // that cannot be written would leave a blank window, so the user is told.
    delete error;
    error = ReplaceTextFile(path, text, false);
    TellWriteFailure(GetPageFolder(), error);
}

void ProxyApp::MakeTempPageName(const String& baseName, String& name, const String& extension)
{
    CritSectionLock lock(mapSection);
    int number = 1;
    if (int* counter = tempPageCounters.FindValue(baseName))
        number = ++*counter;
    else
        tempPageCounters.Add(baseName, number);
    if (number % 90 == 0)
        PurgeTempPages(baseName, extension, 30);
    name << FormatTempPageName(baseName, number, extension);
}

void ProxyApp::PurgeTempPages(const String& baseName, const String& extension, unsigned keep)
{
    const String separator = GetPathSeparator();
    const String pattern = baseName + L"*" + extension;
    DiscDirectory folder(GetPageFolder(), Directory::filesOnly, pattern.CStr());
    if (ErrorInfo* error = folder.Create())
    {
        LogError(error);
        return;
    }

    String entry;
    FileDate date;
    std::uint64_t size = 0;
    ErrorInfo* listError = nullptr;
    if (keep == 0)
    {
        for (bool more = folder.GetFirstEntry(entry, date, size, listError); more;
             more = folder.GetNextEntry(entry, date, size, listError))
        {
            if (IsProtectedPage(GetPageFolder() + separator + entry))
                continue;
            ErrorInfo* error = folder.RemoveFile(entry);
            LogError(error);
        }
        LogError(listError);
        return;
    }

    bool any = false;
    long long lowest = 0;
    long long highest = 0;
    for (bool more = folder.GetFirstEntry(entry, date, size, listError); more;
         more = folder.GetNextEntry(entry, date, size, listError))
    {
        // The pattern matches the extension without regard to case; a name that is not one of
        // ours has no number and takes no part in the range.
        const std::optional<int> number = ParseTempPageNumber(entry, baseName, extension);
        if (!number)
            continue;
        const int value = *number;
        if (!any || value < lowest)
            lowest = value;
        if (!any || value > highest)
            highest = value;
        any = true;
    }
    if (listError != nullptr)
    {
        LogError(listError);
        return;
    }
    if (!any || highest - lowest < static_cast<long long>(keep))
        return;
    for (long long k = lowest; k <= highest - static_cast<long long>(keep); ++k)
    {
        const String path =
            GetPageFolder() + separator + FormatTempPageName(baseName, static_cast<int>(k), extension);
        if (!IsProtectedPage(path))
            DeleteFile(path);
    }
}

void ProxyApp::RecordShownPage(const String& path, bool posted)
{
    CritSectionLock lock(pageSection);
    (posted ? postedPage : shownPage) = path;
}

bool ProxyApp::IsProtectedPage(const String& path)
{
    CritSectionLock lock(pageSection);
    return path == postedPage || path == shownPage;
}

} // namespace Tesk
