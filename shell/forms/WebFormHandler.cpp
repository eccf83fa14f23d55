#include "shell/forms/WebFormHandler.h"

#include "core/log/ErrorLog.h"
#include "core/text/Translate.h"
#include "core/threads/CountingSemaphore.h"
#include "core/threads/CritSection.h"
#include "core/util/Path.h"
#include "core/util/Url.h"
#include "shell/app/ProxyApp.h"
#include "shell/app/TempPageName.h"

#include <atomic>
#include <utility>

namespace Tesk
{

//==============================================================================
// What every handler shares: the registry, the queue and its worker, the deferral lists.

struct WebFormHandler::Shared
{
    CritSection queueSection{"WebFormHandler :: queryQueueSection"};

    // Guarded by queueSection, so that a handler found for a submission cannot go away before
    // the submission is queued, and its removal can take its queued submissions with it.
    Map<WebFormHandler*, String> registry; // lower-case key -> handler; not owned
    NonSortableVArray<QueryInfo> queue;    // oldest first
    CountingSemaphore queued{nullptr, 0};  // one count per queued submission
    QueueQueryThread* worker = nullptr;    // self-deleting; null once told to stop
    int liveWorkers = 0;                   // started and not yet out of their last step
    Event noWorker{true};                  // set while liveWorkers is 0

    bool deferring = false;
    VArray<String, String> queueAlways;
    VArray<String, String> queueOnce;
    VArray<String, String> ignore;
    VArray<String, String> flush;
    NonSortableVArray<String> pending; // held-back addresses, in arrival order

    // The highest temporary-page number let through; older temporary pages are never shown again.
    std::atomic<int> threshold{-1};
    // Whether the browser shows one of our own pages: a remote page must not reach the handlers.
    std::atomic<bool> localPageShown{true};

    Shared() { noWorker.Set(); }

    // False, and the threshold unchanged, when a newer temporary page was let through.
    bool RaiseThreshold(int number)
    {
        int highest = threshold.load();
        do
        {
            if (number < highest)
                return false;
        } while (number != highest && !threshold.compare_exchange_weak(highest, number));
        return true;
    }

    void Shown(Route::Shows shows)
    {
        if (shows != Route::Shows::unchanged)
            localPageShown = shows == Route::Shows::localPage;
    }

    // With queueSection held.
    void DropQueued(const WebFormHandler* handler)
    {
        for (std::uint64_t i = queue.GetCount(); i-- > 0;)
        {
            if (handler == nullptr || queue[i].handler == handler)
            {
                queue.RemoveAt(i);
                queued.Reset();
            }
        }
    }
};

WebFormHandler::Shared& WebFormHandler::State()
{
    static Shared shared;
    return shared;
}

namespace
{

bool BeginsWith(const String& text, const wchar_t* prefix)
{
    const String start(prefix);
    return text.Left(start.Length()) == start;
}

void LogText(const wchar_t* text)
{
    ErrorInfo* error = MakeErrorInfo(String(text));
    LogError(error);
}

const wchar_t* const actionKey = L"action_placeholder.htm*anysource_placeholder.htm";
const wchar_t* const askBoxKey = L"askbox_placeholder.htm*askbox.htm";
const wchar_t* const popupPage = L"mypopup.htm";

// How long the application's end waits for the worker to leave the submission it is running.
constexpr int workerEndWait = 10000;

} // namespace

//==============================================================================
// Registration

WebFormHandler::WebFormHandler(const String& target, const String& source)
{
    Register(target, source);
}

WebFormHandler::~WebFormHandler()
{
    Shared& state = State();
    CritSectionLock lock(state.queueSection);
    for (std::uint64_t i = 0; i < keys.GetCount(); ++i)
    {
        const int index = state.registry.Find(keys[i]);
        if (index >= 0 && state.registry.GetValue(static_cast<std::uint64_t>(index)) == this)
            state.registry.RemoveAt(static_cast<std::uint64_t>(index));
    }
    state.DropQueued(this);

    if (state.registry.GetCount() == 0 && keys.GetCount() > 0)
        StopWorker();
}

void WebFormHandler::Register(const String& target, const String& source)
{
    Shared& state = State();
    const String key = (target + L"*" + source).ToLower();
    CritSectionLock lock(state.queueSection);
    if (state.registry.Find(key) >= 0)
        return;
    state.registry.Add(key, this);
    keys.Add(key);
    if (state.registry.GetCount() == 1)
        StartWorker();
}

void WebFormHandler::ClearRegistry()
{
    Shared& state = State();
    {
        CritSectionLock lock(state.queueSection);
        state.registry.RemoveAll();
        StopWorker();
    }
    // The application goes next: no worker may still be inside a handler or a page operation.
    SVArray<Event*, Event*> events;
    events.Append(&state.noWorker);
    if (WaitForEvents(events, workerEndWait) != 0)
        LogText(L"The form worker did not end in time");
}

bool WebFormHandler::QueueTask(std::function<void()> task)
{
    if (!task)
        return false;
    Shared& state = State();
    CritSectionLock lock(state.queueSection);
    if (state.worker == nullptr)
        return false;
    QueryInfo info;
    info.task = std::move(task);
    state.queue.Add(std::move(info));
    state.queued.Set();
    return true;
}

WebFormHandler* WebFormHandler::FindHandler(const String& key)
{
    Shared& state = State();
    CritSectionLock lock(state.queueSection);
    WebFormHandler** handler = state.registry.FindValue(key);
    return handler != nullptr ? *handler : nullptr;
}

void WebFormHandler::StartWorker()
{
    Shared& state = State();
    CritSectionLock lock(state.queueSection);
    auto* worker = new QueueQueryThread();
    worker->SetSelfDeleting();
    if (ErrorInfo* error = worker->Start())
    {
        // A thread that never started still belongs to its maker.
        delete worker;
        LogError(error);
        return;
    }
    state.worker = worker;
    ++state.liveWorkers;
    state.noWorker.Reset();
}

void WebFormHandler::StopWorker()
{
    Shared& state = State();
    CritSectionLock lock(state.queueSection);
    // Nobody serves what is still queued, and its handlers may be gone before a new worker starts.
    state.DropQueued(nullptr);
    QueueQueryThread* worker = state.worker;
    state.worker = nullptr;
    if (worker != nullptr)
        worker->SignalStop();
}

//==============================================================================
// The navigation check

bool WebFormHandler::CheckUrl(const String& address)
{
    Shared& state = State();
    CritSectionLock lock(state.queueSection);
    if (state.deferring)
    {
        if (state.flush.Find(address) >= 0)
        {
            // Only the flush address goes; deferral ends with it.
            state.pending.RemoveAll();
            state.pending.Add(address);
            state.deferring = false;
            lock.Unlock();
            EndDeferral();
            return false;
        }
        if (state.queueAlways.Find(address) >= 0)
        {
            state.pending.Add(address);
            return false;
        }
        if (state.queueOnce.Find(address) >= 0)
        {
            for (std::uint64_t i = 0; i < state.pending.GetCount(); ++i)
                if (state.pending[i] == address)
                    return false;
            state.pending.Add(address);
            return false;
        }
        if (state.ignore.Find(address) >= 0)
            return false;
    }
    lock.Unlock();
    return DispatchUrl(address);
}

namespace
{

WebFormHandler::Route::Shows ShownAfterLoading(const String& address)
{
    using Shows = WebFormHandler::Route::Shows;
    if (BeginsWith(address, L"file:"))
        return Shows::localPage;
    const String lower = address.Left(8).ToLower();
    if (BeginsWith(lower, L"http://") || BeginsWith(lower, L"https://"))
        return Shows::remotePage;
    return Shows::unchanged;
}

// A placeholder names one of our pages as its host: "http://x_placeholder.htm/?…". No such host
// exists, so handing one to the browser only shows its error page, and marks the page as remote.
bool IsPlaceholder(const String& address)
{
    const String start = address.Left(11).ToLower();
    if (!BeginsWith(start, L"http://") || BeginsWith(start, L"http://www."))
        return false;
    String host = address.Mid(7);
    for (unsigned long i = 0; i < host.Length(); ++i)
    {
        if (host[i] == L'/' || host[i] == L'?' || host[i] == L'#')
        {
            host.Truncate(i);
            break;
        }
    }
    host = host.ToLower();
    return host.Right(4) == String(L".htm") || host.Right(5) == String(L".html");
}

// The registry key's target: the address up to the "?", without one final "/", and of that the
// last path part.
String TargetOf(const String& url)
{
    const int question = url.Find(L"?");
    String target = question >= 0 ? url.Left(static_cast<unsigned long>(question)) : url;
    target.Trim();
    if (target.Length() > 0 && target[target.Length() - 1] == L'/')
        target.Truncate(target.Length() - 1);
    for (unsigned long i = target.Length(); i-- > 1;)
    {
        if (target[i] == L'/' || target[i] == L'\\')
        {
            target = target.Mid(i + 1);
            break;
        }
    }
    return URLDecode(target);
}

WebFormHandler::Route RouteOf(WebFormHandler::Route::Kind kind, const std::optional<int>& pageNumber)
{
    WebFormHandler::Route route;
    route.kind = kind;
    route.pageNumber = pageNumber;
    return route;
}

// The registry key of a submission to url from the page named by its "src" field: lower-case
// target * source. A popup page's source is the popup page itself; hintKind receives what
// followed its name.
String KeyOf(const String& url, const String& sourceField, String& hintKind)
{
    String source = sourceField;
    const int popup = source.Find(popupPage);
    if (popup >= 0)
    {
        hintKind = source.Mid(static_cast<unsigned long>(popup) + String(popupPage).Length());
        source = popupPage;
    }
    String key = (TargetOf(url) + L"*" + source).ToLower();
    if (BeginsWith(key, L"local_"))
        key = key.Mid(6);
    return key;
}

// The built-in special cases among the keys: the action page's Try Again and Home Page, the ask
// box's answer and a dismissed popup; none for a key that goes to its handler.
std::optional<WebFormHandler::Route> SpecialRoute(const String& key, const String* decision,
                                                  const String& hintKind, const std::optional<int>& number)
{
    using Kind = WebFormHandler::Route::Kind;
    if (key == actionKey && decision != nullptr && *decision == L"Try Again")
        return RouteOf(Kind::tryAgain, number);
    if (key == actionKey && decision != nullptr && *decision == L"Home Page")
        return RouteOf(Kind::homePage, number);
    if (key == askBoxKey)
    {
        WebFormHandler::Route route = RouteOf(Kind::askAnswer, number);
        route.answer = decision != nullptr && *decision != L"No";
        return route;
    }
    if (key.Find(popupPage) >= 0)
    {
        WebFormHandler::Route route = RouteOf(Kind::popup, number);
        const int star = key.Find(L"*");
        route.target = star >= 0 ? key.Left(static_cast<unsigned long>(star)) : key;
        route.hintKind = hintKind;
        return route;
    }
    return std::nullopt;
}

} // namespace

WebFormHandler::Route WebFormHandler::ClassifyUrl(const String& address, const NavigationState& state)
{
    using Kind = Route::Kind;

    // A temporary page older than the newest one let through is never shown again.
    const String name = GetFileName(address);
    const std::optional<int> number = ParseTempPageNumber(name, L"tmp", L".htm");
    if (number && *number < state.threshold)
        return Route();

    Route loaded = RouteOf(Kind::load, number);
    loaded.shows = ShownAfterLoading(address);

    // A page file is classified like a placeholder address whose target is its name; without a
    // "src" field it loads.
    const bool pageFile = BeginsWith(address, L"file:");
    const bool placeholder = !pageFile && IsPlaceholder(address);
    String url = pageFile ? String(L"http://") + name : address;

    // The classification looks at a decoded copy; the fields stay encoded until they are parsed,
    // so that each is decoded exactly once.
    if (URLDecode(url).Find(L"about:blank") >= 0)
        return RouteOf(Kind::load, number);
    const int local = url.Find(L"local_");
    if (local >= 0)
        url = url.Mid(static_cast<unsigned long>(local) + 6);
    const String decoded = URLDecode(url);
    if (BeginsWith(decoded, L"https://") || BeginsWith(decoded, L"http://www."))
        return loaded;
    if (BeginsWith(url, L"http://"))
        url = url.Mid(7);

    FieldMap fields;
    ParseQuery(url, fields);
    const String* sourceField = fields.FindValue(L"src");
    if (sourceField == nullptr)
    {
        if (!placeholder)
            return loaded;
        // Refused in silence from a remote page, as below.
        return RouteOf(state.localPageShown ? Kind::unserved : Kind::refuse, number);
    }

    String hintKind;
    const String key = KeyOf(url, *sourceField, hintKind);

    // A remote page in the browser could send our own placeholder addresses: nothing it sends
    // reaches a handler or a special case, and nothing is logged, until one of our pages is shown
    // again.
    if (!state.localPageShown)
        return RouteOf(Kind::refuse, number);

    if (std::optional<Route> special = SpecialRoute(key, fields.FindValue(L"Decision"), hintKind, number))
        return *special;

    Route route = RouteOf(Kind::queue, number);
    route.key = key;
    route.query = url;
    if (!placeholder)
    {
        route.loadWithoutHandler = true;
        route.shows = loaded.shows;
    }
    return route;
}

bool WebFormHandler::DispatchUrl(const String& address)
{
    Shared& state = State();
    NavigationState now;
    now.threshold = state.threshold.load();
    now.localPageShown = state.localPageShown.load();
    return FollowRoute(ClassifyUrl(address, now), address);
}

bool WebFormHandler::FollowRoute(const Route& route, const String& address)
{
    using Kind = Route::Kind;
    Shared& state = State();
    // Another thread may have let a newer temporary page through since the state was read.
    if (route.pageNumber && !state.RaiseThreshold(*route.pageNumber))
        return false;

    ProxyApp* app = ProxyApp::GetProxyApp();
    switch (route.kind)
    {
    case Kind::load:
        state.Shown(route.shows);
        return true;
    case Kind::refuse:
        return false;
    case Kind::unserved:
        break;
    case Kind::tryAgain:
        if (app != nullptr)
            app->SignalTryAgain();
        return false;
    case Kind::homePage:
        if (app != nullptr)
            app->SignalHomePage();
        return false;
    case Kind::askAnswer:
        if (app != nullptr)
        {
            ShowPleaseWaitPage();
            app->SetAskAnswer(route.answer ? 1 : 0);
        }
        return false;
    case Kind::popup:
        if (app != nullptr)
            app->PopupDismissed(route.target, route.hintKind);
        return false;
    case Kind::queue:
        if (Enqueue(route))
            return false;
        if (route.loadWithoutHandler)
        {
            state.Shown(route.shows);
            return true;
        }
        break;
    }

    // The fields may hold what the user typed: only the address up to its query is logged.
    const int question = address.Find(L"?");
    ErrorInfo* error =
        MakeErrorInfo(String(L"No form handler takes the address"),
                      question >= 0 ? address.Left(static_cast<unsigned long>(question)) : address);
    LogError(error);
    return false;
}

bool WebFormHandler::Enqueue(const Route& route)
{
    Shared& state = State();
    CritSectionLock lock(state.queueSection);
    WebFormHandler** handler = state.registry.FindValue(route.key);
    if (handler == nullptr)
        return false;
    QueryInfo info;
    info.handler = *handler;
    info.query = route.query;
    state.queue.Add(info);
    state.queued.Set();
    return true;
}

//==============================================================================
// Deferral

void WebFormHandler::SetDeferralLists(const VArray<String, String>& queueAlways,
                                      const VArray<String, String>& queueOnce,
                                      const VArray<String, String>& ignore,
                                      const VArray<String, String>& flush)
{
    Shared& state = State();
    CritSectionLock lock(state.queueSection);
    // Added one by one, so each list is in sorted order for the searches.
    const VArray<String, String>* sources[] = {&queueAlways, &queueOnce, &ignore, &flush};
    VArray<String, String>* lists[] = {&state.queueAlways, &state.queueOnce, &state.ignore, &state.flush};
    for (int l = 0; l < 4; ++l)
    {
        lists[l]->RemoveAll();
        for (std::uint64_t i = 0; i < sources[l]->GetCount(); ++i)
            lists[l]->Add((*sources[l])[i]);
    }
    state.deferring = true;
}

void WebFormHandler::EndDeferral()
{
    StopDeferring();
    DispatchDeferred();
}

void WebFormHandler::StopDeferring()
{
    Shared& state = State();
    CritSectionLock lock(state.queueSection);
    state.deferring = false;
}

void WebFormHandler::DispatchDeferred()
{
    Shared& state = State();
    CritSectionLock lock(state.queueSection);
    while (state.pending.GetCount() > 0)
    {
        const String address = state.pending[0];
        state.pending.RemoveAt(0);
        lock.Unlock();
        DispatchUrl(address);
        lock.Lock();
    }
}

bool WebFormHandler::IsDeferring()
{
    Shared& state = State();
    CritSectionLock lock(state.queueSection);
    return state.deferring;
}

//==============================================================================
// The worker

WebFormHandler::QueueQueryThread::QueueQueryThread()
    : Thread("WebFormHandler :: QueueQueryThread", new Event(true))
{
}

WebFormHandler::QueueQueryThread::~QueueQueryThread() = default;

ErrorInfo* WebFormHandler::QueueQueryThread::Run(bool& stop)
{
    stop = false;
    try
    {
        while (ProcessQuery(GetStopEvent()))
        {
        }
        stop = true;
        Shared& state = State();
        CritSectionLock lock(state.queueSection);
        if (--state.liveWorkers == 0)
            state.noWorker.Set();
    }
    catch (ErrorInfo* thrown)
    {
        delete thrown;
        LogText(L"Unknown exception in QueueQueryThread :: OnSignalled");
    }
    catch (...)
    {
        LogText(L"Unknown exception in QueueQueryThread :: OnSignalled");
    }
    // With stop still false the thread calls Run again and goes on with the next submission.
    return nullptr;
}

bool WebFormHandler::ProcessQuery(Event* stopEvent)
{
    Shared& state = State();
    SVArray<Event*, Event*> events;
    events.Append(stopEvent);
    events.Append(&state.queued);
    if (WaitForEvents(events, -1) == 0)
        return false;

    QueryInfo info;
    {
        CritSectionLock lock(state.queueSection);
        if (state.queue.GetCount() == 0)
            return true; // taken away by its handler's removal
        info = state.queue[0];
        state.queue.RemoveAt(0);
        state.queued.Reset();
    }

    if (info.task)
    {
        // A task's own error, kept apart from the worker's catch-all so that its text is logged.
        try
        {
            info.task();
        }
        catch (ErrorInfo* thrown)
        {
            LogError(thrown);
        }
        return true;
    }

    WebFormHandler* handler = info.handler;
    FieldMap fields;
    ParseQuery(info.query, fields);
    FieldMap accepted;
    FieldMap messages;
    FailedMap failed;
    RunParamChecks(handler, fields, accepted, failed);
    handler->params = accepted;
    if (failed.GetCount() == 0)
        handler->Validate(fields, messages);
    if (failed.GetCount() == 0 && messages.GetCount() == 0)
    {
        if (ErrorInfo* error = handler->Handle(accepted))
            ShowHandlerErrorPage(accepted, error);
    }
    else
        ShowFailedFieldsPage(accepted, failed, messages);
    return true;
}

void WebFormHandler::Validate(const FieldMap&, FieldMap&) {}

} // namespace Tesk
