#include "shell/forms/WebFormHandler.h"

#include "core/files/BaseFile.h"
#include "core/files/Directory.h"
#include "core/files/LineParsableFile.h"
#include "core/log/ErrorLog.h"
#include "core/text/HtmlEscape.h"
#include "core/text/Translate.h"
#include "core/threads/CountingSemaphore.h"
#include "core/threads/CritSection.h"
#include "core/util/Path.h"
#include "core/util/Url.h"
#include "shell/app/ProxyApp.h"
#include "shell/app/TempPageName.h"
#include "shell/forms/CountryList.h"

#include <atomic>
#include <initializer_list>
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

    String source = *sourceField;
    String hintKind;
    const int popup = source.Find(popupPage);
    if (popup >= 0)
    {
        hintKind = source.Mid(static_cast<unsigned long>(popup) + String(popupPage).Length());
        source = popupPage;
    }
    String key = (TargetOf(url) + L"*" + source).ToLower();
    if (BeginsWith(key, L"local_"))
        key = key.Mid(6);

    // A remote page in the browser could send our own placeholder addresses: nothing it sends
    // reaches a handler or a special case, and nothing is logged, until one of our pages is shown
    // again.
    if (!state.localPageShown)
        return RouteOf(Kind::refuse, number);

    const String* decision = fields.FindValue(L"Decision");
    if (key == actionKey && decision != nullptr && *decision == L"Try Again")
        return RouteOf(Kind::tryAgain, number);
    if (key == actionKey && decision != nullptr && *decision == L"Home Page")
        return RouteOf(Kind::homePage, number);
    if (key == askBoxKey)
    {
        Route route = RouteOf(Kind::askAnswer, number);
        route.answer = decision != nullptr && *decision != L"No";
        return route;
    }
    if (key.Find(popupPage) >= 0)
    {
        Route route = RouteOf(Kind::popup, number);
        const int star = key.Find(L"*");
        route.target = star >= 0 ? key.Left(static_cast<unsigned long>(star)) : key;
        route.hintKind = hintKind;
        return route;
    }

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
        String value = ampersand >= 0
                           ? address.Mid(valueStart, static_cast<unsigned long>(ampersand) - valueStart)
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

//==============================================================================
// Field checks, and the form shown again with what the user typed and why it was refused.
// Controls are recognised by fixed attribute texts on single lines of the page, not by parsing
// HTML: every generated page and template writes one control per line.

namespace
{

/** The text between the first occurrence of attribute (which ends in its opening quote, as in
    value=") on the line and the next quote; false, with text untouched, when either is missing. */
bool QuotedAttribute(const String& line, const wchar_t* attribute, String& text)
{
    const int at = line.Find(attribute);
    if (at < 0)
        return false;
    const unsigned long start = static_cast<unsigned long>(at) + String(attribute).Length();
    const int quote = line.Find(L"\"", start);
    if (quote < 0)
        return false;
    text = line.Mid(start, static_cast<unsigned long>(quote) - start);
    return true;
}

const wchar_t* const valueAttribute = L"value=\"";
const wchar_t* const optionStart = L"<option value=\"";
const wchar_t* const selectedOptionStart = L"<option selected value=\"";

/** The field a line's control belongs to: the text between the first name=" and the next quote. */
bool FieldNameOf(const String& line, String& name)
{
    return QuotedAttribute(line, L"name=\"", name);
}

/** The position of the first of the attributes on the line, or -1. */
int FindFirstOf(const String& line, std::initializer_list<const wchar_t*> attributes)
{
    for (const wchar_t* attribute : attributes)
    {
        const int at = line.Find(attribute);
        if (at >= 0)
            return at;
    }
    return -1;
}

/** Puts an (escaped) value into a text-like input: a new value attribute goes before the type
    attribute at typeAt, an existing one has its text replaced. False when the existing value's
    closing quote is not on the line: the line is then left as it is. */
bool PutInputValue(String& line, int typeAt, const String& escaped)
{
    const int valueAt = line.Find(valueAttribute);
    if (valueAt < 0)
    {
        const unsigned long at = static_cast<unsigned long>(typeAt);
        String changed = line.Left(at);
        changed << L" " << valueAttribute << escaped << L"\" " << line.Mid(at);
        line = changed;
        return true;
    }
    const unsigned long start = static_cast<unsigned long>(valueAt) + 7;
    const int quote = line.Find(L"\"", start);
    if (quote < 0)
        return false;
    line = line.Left(start) + escaped + line.Mid(static_cast<unsigned long>(quote));
    return true;
}

/** Replaces a text area's text when its opening and closing tags stand on the line. */
bool PutTextAreaText(String& line, const String& escaped)
{
    const int open = line.Find(L"<textarea");
    if (open < 0)
        return false;
    const int close = line.Find(L">", static_cast<unsigned long>(open));
    if (close < 0)
        return false;
    const int end = line.Find(L"</textarea>", static_cast<unsigned long>(close) + 1);
    if (end < 0)
        return false;
    line = line.Left(static_cast<unsigned long>(close) + 1) + escaped +
           line.Mid(static_cast<unsigned long>(end));
    return true;
}

/** The text between the first value=" of the line and the next quote; false without one. */
bool OwnValueOf(const String& line, String& value)
{
    return QuotedAttribute(line, valueAttribute, value);
}

String ErrorColour()
{
    ProxyApp* app = ProxyApp::GetProxyApp();
    return app != nullptr ? app->GetErrorColour() : String(L"red");
}

/** The mark of a refused field: the message in the error colour. */
String MessageMark(const String& message)
{
    String mark(L"<font color=\"");
    mark << ErrorColour() << L"\">" << EscapeHtml(message) << L" </font ><br /><br />";
    return mark;
}

} // namespace

//==============================================================================
// Checks

WebFormHandler::ParamCheck::ParamCheck(WebFormHandler* owner, const String& fieldName) : field(fieldName)
{
    // One check per field: a later check of the same field takes the place of the earlier one.
    if (ParamCheck** present = owner->checks.FindValue(field))
        *present = this;
    else
        owner->checks.Add(field, this);
}

WebFormHandler::ParamCheck::~ParamCheck() = default;

WebFormHandler::EmptyCheck::EmptyCheck(WebFormHandler* owner, const wchar_t* fieldName)
    : ParamCheck(owner, String(fieldName))
{
}

void WebFormHandler::EmptyCheck::Check(String& value, FieldMap& accepted, FailedMap& failed)
{
    value.Trim();
    if (!value.IsEmpty())
    {
        accepted.Add(field, value);
        return;
    }
    BadParamInfo refused;
    refused.field = field;
    refused.message = Translate(L"Box cannot be empty. Please enter information.");
    failed.Add(field, refused);
}

void WebFormHandler::RunParamChecks(WebFormHandler* handler, const FieldMap& fields, FieldMap& accepted,
                                    FailedMap& failed)
{
    for (std::uint64_t i = 0; i < fields.GetCount(); ++i)
    {
        const String& name = fields.GetKey(i);
        ParamCheck* const* check = handler->checks.FindValue(name);
        if (check == nullptr)
        {
            accepted.Add(name, fields.GetValue(i));
            continue;
        }
        String value = fields.GetValue(i);
        (*check)->Check(value, accepted, failed);
    }
}

//==============================================================================
// Lines of a form

bool WebFormHandler::RefillForm(const FieldMap& values, String& line, TextTokenizer& lines)
{
    String name;
    if (!FieldNameOf(line, name))
        return false;
    const String* raw = values.FindValue(name);
    if (raw == nullptr)
        return false;
    // The values were decoded once, when the query was parsed; here they only become safe HTML.
    const String escaped = EscapeHtml(*raw);

    const int typeAt =
        FindFirstOf(line, {L"type=\"text\"", L"type=\"password\"", L"type=\"hidden\"", L"type=\"time\""});
    if (typeAt >= 0)
        return PutInputValue(line, typeAt, escaped);

    const int checkboxAt = line.Find(L"type=\"checkbox\"");
    if (checkboxAt >= 0)
    {
        if (*raw == L"n")
            return false;
        line = line.Left(static_cast<unsigned long>(checkboxAt)) + L" CHECKED " +
               line.Mid(static_cast<unsigned long>(checkboxAt));
        return true;
    }

    const int radioAt = line.Find(L"type=\"radio\"");
    if (radioAt >= 0)
    {
        String own;
        if (!OwnValueOf(line, own) || own != *raw)
            return false;
        line = line.Left(static_cast<unsigned long>(radioAt)) + L" CHECKED " +
               line.Mid(static_cast<unsigned long>(radioAt));
        return true;
    }

    if (line.Find(L"select name=\"") >= 0)
    {
        // The options follow on the next lines; the one whose value is the submitted text is marked.
        const String option = String(optionStart) + *raw + L"\"";
        const unsigned long optionLength = String(optionStart).Length();
        String text = line;
        text << CrLf;
        String next;
        while (lines.GetNextToken(next))
        {
            const int at = next.Find(option);
            if (at >= 0)
                next = next.Left(static_cast<unsigned long>(at)) + selectedOptionStart +
                       next.Mid(static_cast<unsigned long>(at) + optionLength);
            text << next << CrLf;
            if (next.Find(L"</select>") >= 0)
                break;
        }
        line = text;
        return true;
    }

    if (line.Find(L"<textarea") >= 0)
        return PutTextAreaText(line, escaped);
    return false;
}

bool WebFormHandler::InsertFieldError(const FailedMap& failed, String& line)
{
    String name;
    if (!FieldNameOf(line, name))
        return false;
    const BadParamInfo* refused = failed.FindValue(name);
    if (refused == nullptr)
        return false;

    const int typeAt = FindFirstOf(line, {L"type=\"text\"", L"type=\"password\""});
    if (typeAt >= 0)
    {
        PutInputValue(line, typeAt, EscapeHtml(refused->value));
        line << CrLf << MessageMark(refused->message);
        return true;
    }
    if (line.Find(L"<textarea") >= 0)
    {
        PutTextAreaText(line, EscapeHtml(refused->value));
        line << CrLf << L"<p>" << MessageMark(refused->message) << L"</p>";
        return true;
    }
    return false;
}

void WebFormHandler::InsertValidationMessage(FieldMap& messages, String& line)
{
    String name;
    if (!FieldNameOf(line, name))
        return;
    const int index = messages.Find(name);
    if (index < 0)
        return;
    const String mark = MessageMark(messages.GetValue(static_cast<std::uint64_t>(index)));

    if (FindFirstOf(line, {L"type=\"text\"", L"type=\"time\""}) >= 0)
        line = line + L"<br />" + mark;
    else if (line.Find(L"<select") >= 0)
        line = mark + line;
    else if (line.Find(L"radio") >= 0)
    {
        line = mark + L"<br />" + line;
        // The group's first button carries the message; the others stay as they are.
        messages.RemoveAt(static_cast<std::uint64_t>(index));
    }
}

String WebFormHandler::ReadPageFile(const String& path)
{
    ReadableFile file(path);
    if (ErrorInfo* error = file.Open())
    {
        LogError(error);
        return String();
    }
    std::uint64_t size = 0;
    if (ErrorInfo* error = file.GetSize(size))
    {
        LogError(error);
        return String();
    }
    if (size == 0)
        return String();
    String text;
    if (ErrorInfo* error = file.ReadText(text))
    {
        LogError(error);
        return String();
    }
    return text;
}

//==============================================================================
// The refused form

void WebFormHandler::ShowFailedFieldsPage(const FieldMap& accepted, const FailedMap& failed,
                                          FieldMap& messages)
{
    const String page = ReadPageFile(GetCurrentPage());
    TextTokenizer lines(page);
    lines.lineMode = true;
    String result;
    String line;
    while (lines.GetNextToken(line))
    {
        if (failed.GetCount() == 0 || !InsertFieldError(failed, line))
        {
            RefillForm(accepted, line, lines);
            if (messages.GetCount() > 0)
                InsertValidationMessage(messages, line);
        }
        result << line << CrLf;
    }
    // Not made current: a second refusal starts again from the clean form.
    ShowPage(L"tmp", result, false);
}

void WebFormHandler::ShowHandlerErrorPage(const FieldMap& accepted, ErrorInfo* error)
{
    const String page = ReadPageFile(GetCurrentPage());
    const String text = error->GetMessage();
    delete error;

    // "field:" + message places the message at that field; without such a field on the page, or
    // without a prefix, the whole text goes below the form.
    String marker(L"</form>");
    String message = text;
    const int colon = text.Find(L":");
    if (colon >= 0)
    {
        const String fieldMarker = String(L"name=\"") + text.Left(static_cast<unsigned long>(colon));
        if (page.Find(fieldMarker) >= 0)
        {
            marker = fieldMarker;
            message = text.Mid(static_cast<unsigned long>(colon) + 1);
        }
    }
    String block(L"<br /><div id=\"webformerror\"><p style=\"color:");
    block << ErrorColour() << L";\">" << EscapeHtml(message) << L"</p></div>";

    TextTokenizer lines(page);
    lines.lineMode = true;
    String result;
    String line;
    bool shown = false;
    while (lines.GetNextToken(line))
    {
        if (line.Find(marker) < 0)
        {
            RefillForm(accepted, line, lines);
            result << line << CrLf;
            continue;
        }
        result << line << CrLf << block << CrLf;
        shown = true;
    }
    if (!shown)
        result << block << CrLf;
    ShowPage(L"tmp", result, false);
}

//==============================================================================
// The page operations that handlers and page builders call: filled templates, temporary pages,
// the current page, the please-wait form and the please-wait page.

namespace
{

struct CurrentPage
{
    CritSection section{"WebFormHandler :: currentPageSection"};
    String path;
};

CurrentPage& Current()
{
    static CurrentPage current;
    return current;
}

void RemoveFirst(String& line, int at, unsigned long length)
{
    const unsigned long start = static_cast<unsigned long>(at);
    line = line.Left(start) + line.Mid(start + length);
}

String ButtonValue(const String& line)
{
    String value;
    QuotedAttribute(line, L"value=\"", value);
    return value;
}

} // namespace

void WebFormHandler::SetCurrentPage(const String& path)
{
    CurrentPage& current = Current();
    CritSectionLock lock(current.section);
    current.path = path;
}

String WebFormHandler::GetCurrentPage()
{
    CurrentPage& current = Current();
    CritSectionLock lock(current.section);
    return current.path;
}

//==============================================================================
// Templates

String WebFormHandler::ReadLocalPage(const String& page)
{
    ProxyApp* app = ProxyApp::GetProxyApp();
    if (!IsBareFileName(page))
    {
        ErrorInfo* error = MakeErrorInfo(String(L"Page name refused:"), page);
        LogError(error);
        return String();
    }
    if (app == nullptr)
        return String();
    return ReadPageFile(app->GetPageFolder() + GetPathSeparator() + page);
}

String WebFormHandler::LoadPage(const String& page, const FieldMap& values, const String& countryMarker)
{
    return FillTemplate(ReadLocalPage(page), values, countryMarker);
}

String WebFormHandler::FillTemplate(const String& text, const FieldMap& values, const String& countryMarker)
{
    String source = text;
    if (!countryMarker.IsEmpty())
    {
        TextTokenizer lines(text);
        lines.lineMode = true;
        String copy;
        String line;
        bool inserted = false;
        while (lines.GetNextToken(line))
        {
            copy << line << CrLf;
            if (inserted || line.Find(countryMarker) < 0)
                continue;
            inserted = true;
            // A page filled before (shown again while it waits, or refused) has its options
            // already: a second list would follow the first.
            String next;
            const bool hasNext = lines.GetNextToken(next);
            if (!hasNext || next.Find(L"<option") < 0)
                copy << GetCountryOptions();
            if (hasNext)
                copy << next << CrLf;
        }
        source = copy;
    }

    TextTokenizer lines(source);
    lines.lineMode = true;
    String result;
    String line;
    while (lines.GetNextToken(line))
    {
        RefillForm(values, line, lines);
        result << line << CrLf;
    }
    return result;
}

//==============================================================================
// Showing pages

String WebFormHandler::ShowPage(const String& baseName, const String& text, bool setCurrent)
{
    ProxyApp* app = ProxyApp::GetProxyApp();
    if (app == nullptr)
        return String();
    String name;
    String path;
    app->WriteTempPage(text, baseName, name, path);
    if (setCurrent)
        SetCurrentPage(path);
    app->DisplayTempPage(path);
    return path;
}

String WebFormHandler::ShowFormPage(const String& baseName, const String& page, const FieldMap& values,
                                    const String& countryMarker)
{
    return ShowPage(baseName, LoadPage(page, values, countryMarker), true);
}

void WebFormHandler::ClearFormMarks(String& path)
{
    LineParsableFile file(path);
    if (ErrorInfo* error = file.Open())
    {
        LogError(error);
        return;
    }
    String result;
    String line;
    ErrorInfo* error = nullptr;
    while (file.GetNextLine(line, error) > 0)
    {
        // One mark per line, the first that applies.
        int at = line.Find(L"disabled=\"disabled\"");
        if (at >= 0)
            RemoveFirst(line, at, 19);
        else if ((at = line.Find(L" selected")) >= 0)
            RemoveFirst(line, at, 9);
        else if ((at = line.Find(L"CHECKED")) >= 0)
            RemoveFirst(line, at, 7);
        else if (line.Find(L"<div id=\"webformerror\">") >= 0 && line.Find(L"value=\"") < 0)
            continue;
        result << line << CrLf;
    }
    if (error != nullptr)
    {
        // Half a page is no clean copy: the page stays as it was.
        delete error;
        return;
    }
    ProxyApp* app = ProxyApp::GetProxyApp();
    if (app == nullptr)
        return;
    String name;
    String cleanPath;
    app->WriteTempPage(result, L"tmp", name, cleanPath);
    path = cleanPath;
}

void WebFormHandler::ShowPleaseWaitForm(const FieldMap& values, const String& pressedValue,
                                        const String& countryMarker)
{
    ProxyApp* app = ProxyApp::GetProxyApp();
    if (app == nullptr)
        return;
    String path = GetCurrentPage();
    ClearFormMarks(path);
    const String text = LoadPage(GetFileName(path), values, countryMarker);

    const String waiting = Translate(L"Please wait") + L" . . .";
    const String escapedPressed = EscapeHtml(pressedValue);
    TextTokenizer lines(text);
    lines.lineMode = true;
    String waitPage;
    String line;
    bool replaced = false;
    while (lines.GetNextToken(line))
    {
        const int submitAt = line.Find(L"type=\"submit\"");
        const int buttonAt = submitAt >= 0 ? -1 : line.Find(L"type=\"button\"");
        if (submitAt >= 0 || buttonAt >= 0)
        {
            const String value = ButtonValue(line);
            const bool pressed = pressedValue.IsEmpty() || value == pressedValue || value == escapedPressed;
            if (!replaced && pressed)
            {
                line = waiting;
                replaced = true;
            }
            else if (pressedValue.IsEmpty())
                line = L"<p></p>";
            else if (submitAt >= 0)
            {
                const unsigned long after = static_cast<unsigned long>(submitAt) + 13;
                line = line.Left(after) + L"\tdisabled=\"disabled\" " + line.Mid(after);
            }
            else
            {
                const unsigned long after = static_cast<unsigned long>(buttonAt) + 13;
                line = line.Left(after) + L" disabled " + line.Mid(after);
            }
        }
        waitPage << line << CrLf;
    }

    // The clean, filled form is what a refused submission is read back from.
    String name;
    String cleanPath;
    app->WriteTempPage(text, L"tmp", name, cleanPath);
    SetCurrentPage(cleanPath);
    ShowPage(L"tmp", waitPage, false);
}

void WebFormHandler::ShowPleaseWaitPage()
{
    ProxyApp* app = ProxyApp::GetProxyApp();
    if (app == nullptr)
        return;
    String page = app->GetPageHead(app->GetAppName());
    page << L"\t\t\t<div class=\"content\">" << CrLf;
    page << L"\t\t\t<p>" << Translate(L"Please wait") << L" . . .</p>" << CrLf;
    page << L"\t\t\t</div>" << CrLf;
    page << L"\t\t\t<div class=\"form\">" << CrLf;
    page << L"\t\t\t<p><br /><br /><br /><br /></p>" << CrLf;
    page << L"\t\t\t</div>" << CrLf;
    page << app->GetPageFoot();
    ShowPage(L"tmp", page, false);
}

} // namespace Tesk
