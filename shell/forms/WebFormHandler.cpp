#include "shell/forms/WebFormHandler.h"

#include "core/log/ErrorLog.h"
#include "core/text/Translate.h"
#include "core/threads/CountingSemaphore.h"
#include "core/threads/CritSection.h"
#include "core/util/Path.h"
#include "core/util/Url.h"
#include "shell/app/ProxyApp.h"

#include <atomic>

namespace Tesk
{

//==============================================================================
// What every handler shares: the registry, the queue and its worker, the deferral lists.

struct WebFormHandler::Shared
{
    CritSection queueSection{"WebFormHandler :: queryQueueSection"};

    // Guarded by queueSection, so that a handler found for a submission cannot go away before
    // the submission is queued, and its removal can take its queued submissions with it.
    Map<WebFormHandler*, String> registry;  // lower-case key -> handler; not owned
    NonSortableVArray<QueryInfo> queue;     // oldest first
    CountingSemaphore queued{nullptr, 0};   // one count per queued submission
    QueueQueryThread* worker = nullptr;     // self-deleting; null once told to stop
    int liveWorkers = 0;                    // started and not yet out of their last step
    Event noWorker{true};                   // set while liveWorkers is 0

    bool deferring = false;
    VArray<String, String> queueAlways;
    VArray<String, String> queueOnce;
    VArray<String, String> ignore;
    VArray<String, String> flush;
    NonSortableVArray<String> pending;  // held-back addresses, in arrival order

    // The highest temporary-page number let through; older temporary pages are never shown again.
    std::atomic<int> threshold{-1};
    // Whether the browser shows one of our own pages: a remote page must not reach the handlers.
    std::atomic<bool> localPageShown{true};

    Shared() { noWorker.Set(); }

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

bool WebFormHandler::LetLoad(const String& address)
{
    Shared& state = State();
    if (BeginsWith(address, L"file:"))
        state.localPageShown = true;
    else
    {
        const String lower = address.Left(8).ToLower();
        if (BeginsWith(lower, L"http://") || BeginsWith(lower, L"https://"))
            state.localPageShown = false;
    }
    return true;
}

bool WebFormHandler::DispatchUrl(const String& address)
{
    Shared& state = State();

    // A temporary page older than the newest one let through is never shown again.
    const String name = GetFileName(address);
    const int tmp = name.ReverseFind(L"tmp");
    if (tmp >= 0)
    {
        const unsigned long digits = static_cast<unsigned long>(tmp) + 3;
        const int htm = name.Find(L".htm", digits);
        if (htm >= 0)
        {
            int number = 0;
            name.Mid(digits, static_cast<unsigned long>(htm) - digits).ConvertTo(number);
            int highest = state.threshold.load();
            do
            {
                if (number < highest)
                    return false;
            } while (number != highest && !state.threshold.compare_exchange_weak(highest, number));
        }
    }

    // A page file is classified like a placeholder address whose target is its name; without a
    // "src" field it loads.
    const bool pageFile = BeginsWith(address, L"file:");
    String url = pageFile ? String(L"http://") + name : address;

    // The classification looks at a decoded copy; the fields stay encoded until they are parsed,
    // so that each is decoded exactly once.
    if (URLDecode(url).Find(L"about:blank") >= 0)
        return true;
    const int local = url.Find(L"local_");
    if (local >= 0)
        url = url.Mid(static_cast<unsigned long>(local) + 6);
    const String decoded = URLDecode(url);
    if (BeginsWith(decoded, L"https://") || BeginsWith(decoded, L"http://www."))
        return LetLoad(address);
    if (BeginsWith(url, L"http://"))
        url = url.Mid(7);

    FieldMap fields;
    ParseQuery(url, fields);
    const String* sourceField = fields.FindValue(L"src");
    if (sourceField == nullptr)
        return LetLoad(address);

    // The target: the address up to the "?", without one final "/", and of that the last path part.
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
    target = URLDecode(target);

    String source = *sourceField;
    String hintKind;
    const int popup = source.Find(popupPage);
    if (popup >= 0)
    {
        hintKind = source.Mid(static_cast<unsigned long>(popup) + String(popupPage).Length());
        source = popupPage;
    }

    String key = (target + L"*" + source).ToLower();
    if (BeginsWith(key, L"local_"))
        key = key.Mid(6);

    // A remote page in the browser could send our own placeholder addresses: nothing it sends
    // reaches a handler or a special case until one of our pages is shown again.
    if (!state.localPageShown)
        return false;

    ProxyApp* app = ProxyApp::GetProxyApp();
    if (key == actionKey)
    {
        const String* decision = fields.FindValue(L"Decision");
        if (decision != nullptr && *decision == L"Try Again")
        {
            if (app != nullptr)
                app->SignalTryAgain();
            return false;
        }
        if (decision != nullptr && *decision == L"Home Page")
        {
            if (app != nullptr)
                app->SignalHomePage();
            return false;
        }
    }
    else if (key == askBoxKey)
    {
        const String* decision = fields.FindValue(L"Decision");
        const bool answer = decision != nullptr && *decision != L"No";
        if (app != nullptr)
        {
            String page = app->GetPageHead(app->GetAppName());
            page << L"\t\t\t<div class=\"content\">" << CrLf;
            page << L"\t\t\t<p>" << Translate(L"Please wait") << L" . . .</p>" << CrLf;
            page << L"\t\t\t</div>" << CrLf;
            page << L"\t\t\t<div class=\"form\">" << CrLf;
            page << L"\t\t\t<p><br /><br /><br /><br /></p>" << CrLf;
            page << L"\t\t\t</div>" << CrLf;
            page << app->GetPageFoot();
            String pageName;
            String path;
            app->WriteTempPage(page, L"tmp", pageName, path);
            app->DisplayTempPage(path);
            app->SetAskAnswer(answer ? 1 : 0);
        }
        return false;
    }
    else if (key.Find(popupPage) >= 0)
    {
        if (app != nullptr)
        {
            const int star = key.Find(L"*");
            app->PopupDismissed(star >= 0 ? key.Left(static_cast<unsigned long>(star)) : key, hintKind);
        }
        return false;
    }

    CritSectionLock lock(state.queueSection);
    WebFormHandler** handler = state.registry.FindValue(key);
    if (handler == nullptr)
    {
        lock.Unlock();
        return LetLoad(address);
    }
    QueryInfo info;
    info.handler = *handler;
    info.query = url;
    state.queue.Add(info);
    state.queued.Set();
    return false;
}

void WebFormHandler::ParseQuery(const String& address, FieldMap& fields)
{
    const int question = address.Find(L"?");
    if (question < 0)
        return;
    unsigned long start = static_cast<unsigned long>(question) + 1;
    for (;;)
    {
        const int equals = address.Find(L"=", start);
        if (equals < 0)
            return;
        const unsigned long valueStart = static_cast<unsigned long>(equals) + 1;
        const int ampersand = address.Find(L"&", valueStart);
        String name = address.Mid(start, static_cast<unsigned long>(equals) - start);
        String value = ampersand >= 0 ? address.Mid(valueStart, static_cast<unsigned long>(ampersand) - valueStart)
                                      : address.Mid(valueStart);
        URLDecodeInPlace(name);
        name.Trim();
        URLDecodeInPlace(value);
        value.Trim();
        if (String* present = fields.FindValue(name))
            *present << L"/" << value;
        else
            fields.Add(name, value);
        if (ampersand < 0)
            return;
        start = static_cast<unsigned long>(ampersand) + 1;
    }
}

//==============================================================================
// Deferral

void WebFormHandler::SetDeferralLists(const VArray<String, String>& queueAlways,
                                      const VArray<String, String>& queueOnce, const VArray<String, String>& ignore,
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
    Shared& state = State();
    CritSectionLock lock(state.queueSection);
    state.deferring = false;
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

WebFormHandler::QueueQueryThread::QueueQueryThread() : Thread("WebFormHandler :: QueueQueryThread", new Event(true))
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
            return true;  // taken away by its handler's removal
        info = state.queue[0];
        state.queue.RemoveAt(0);
        state.queued.Reset();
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
