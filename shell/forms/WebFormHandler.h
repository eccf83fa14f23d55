#pragma once

#include "core/containers/Map.h"
#include "core/containers/VarArray.h"
#include "core/errors/ErrorInfo.h"
#include "core/text/String.h"
#include "core/text/TextTokenizer.h"
#include "core/threads/Event.h"
#include "core/threads/Thread.h"
#include "shell/forms/FormFields.h"
#include "shell/forms/FormPages.h"

#include <functional>
#include <optional>

namespace Tesk
{

/** The base of every form handler, and the form dispatcher that serves them.

    Every screen is a local page whose forms and links navigate to placeholder addresses:
    "http://" + target page + "/?" + fields, where the field "src" names the page the form belongs
    to (the source) and "Decision" the pressed button. Nothing is ever fetched from them. A handler
    registers its (target, source) pair through the constructor; the navigation check CheckUrl,
    which the application asks before every navigation, queues each submission of a registered
    pair for the one worker thread and refuses the navigation. The worker runs the handler's field
    checks, its Validate and its Handle, one submission at a time in click order; a refused
    submission comes back as the same form, filled with what the user typed and marked with the
    messages. The handler shows its next page itself, through the page helpers.

    The field parsing and the refilled forms (FormFields) and the page loading and showing
    (FormPages) are classes of their own, this class's bases: they hold no handler state, and
    every handler and the dispatcher call them by name. Text from outside (typed values,
    messages, error texts) is HTML-escaped where it enters a page; every field name and value is
    URL-decoded exactly once, when the query is parsed.

    Ownership: the registry does not own what it points at. Handlers belong to the application
    object and live as long as it does; a handler's checks are its own members (see FormFields).

    Threads and locks:
    - "WebFormHandler :: queryQueueSection" (re-entrant) guards the registry, the query queue, the
      worker's semaphore and pointer, and the deferral lists, so that a handler found for a
      submission cannot go before the submission is queued; it is never held while a handler runs
      or a thread waits. Handlers register while the application object is built and go while it
      is destroyed, before the first and after the last navigation;
    - "WebFormHandler :: currentPageSection" guards the current page (see FormPages).
    CheckUrl runs on the message thread; DispatchUrl also on whichever thread ends a deferral;
    Validate and Handle on the worker thread; the page helpers on any thread.
*/
class WebFormHandler : public FormFields, public FormPages
{
public:
    //==============================================================================
    // The queue

    /** One queued item: either a submission, the handler (not owned) and the address as the
        dispatch left it, without its "http://" (its fields, still URL-encoded, follow the first
        "?"), or a task (handler null) that QueueTask put there. */
    struct QueryInfo
    {
        WebFormHandler* handler = nullptr;
        String query;
        std::function<void()> task;
    };

    /** The worker thread: takes the queued submissions one at a time. Self-deleting; owns its stop
        event. Made and started by the first registration, told to stop by the last removal. */
    class QueueQueryThread : public Thread
    {
    public:
        QueueQueryThread();
        ~QueueQueryThread() override;

    protected:
        [[nodiscard]] ErrorInfo* Run(bool& stop) override;
    };

    //==============================================================================
    // Handlers

    /** Registers the handler for the pair (see Register). */
    WebFormHandler(const String& target, const String& source);
    /** Removes the handler's keys and any of its submissions still queued, so that none reaches a
        freed handler; the last removal stops the worker. A handler is not destroyed while the worker
        runs it: handlers live as long as the application, which removes them after the last
        navigation. */
    virtual ~WebFormHandler();

    WebFormHandler(const WebFormHandler&) = delete;
    WebFormHandler& operator=(const WebFormHandler&) = delete;

    /** Cross-field validation, with every parsed field: adds field -> message for each field it
        refuses. The default refuses nothing. Worker thread. */
    virtual void Validate(const FieldMap& fields, FieldMap& messages);
    /** Carries out the form's action with the accepted fields and shows the next page; returns null,
        or an error whose text ("field:" + text to place it at a field) is shown on the form again.
        The caller deletes the error. Worker thread. */
    [[nodiscard]] virtual ErrorInfo* Handle(const FieldMap& fields) = 0;

    /** Registers key lower-case(target + "*" + source) for this handler, unless some handler holds
        it already (then nothing happens). The first key of an empty registry starts the worker. */
    void Register(const String& target, const String& source);

    /** Empties the registry, stops the worker and waits (at most about 10 seconds) until no worker
        is inside a submission any more; queued submissions are dropped. The application calls it
        as its destruction begins, before its handlers go. Never from a handler. */
    static void ClearRegistry();
    /** The handler registered under key (already lower case), or null. */
    static WebFormHandler* FindHandler(const String& key);

    /** Queues task for the worker, behind the submissions queued before it, so that work begun
        outside a form (a tab click on the message thread) runs on the same thread as the
        handlers: it never holds up the window and never runs beside a handler. An ErrorInfo* it
        throws is caught and logged. False (the task dropped) while no worker runs, that is before
        the first registration or after ClearRegistry; a task still queued when the registry is
        cleared is dropped too, never run. Any thread. */
    static bool QueueTask(std::function<void()> task);

    //==============================================================================
    // Navigation

    /** Where a navigation goes: what ClassifyUrl reads from an address and the dispatcher's
        state, before anything is done about it. */
    struct Route
    {
        enum class Kind
        {
            load,      // the browser loads the address
            refuse,    // the navigation is cancelled, and nothing else happens
            unserved,  // a placeholder address that no handler can take: refused and logged
            tryAgain,  // the application's try-again event is set; refused
            homePage,  // the application's home-page event is set; refused
            askAnswer, // a please-wait page, then the answer to the waiting ask box; refused
            popup,     // the application hears that a popup page was dismissed; refused
            queue      // a submission for the handler registered under key; refused
        };
        /** What the browser shows once the address has loaded. */
        enum class Shows
        {
            unchanged,
            localPage, // a page file: placeholder addresses reach the handlers again
            remotePage // a page from outside: nothing it sends may reach a handler
        };

        Kind kind = Kind::refuse;
        Shows shows = Shows::unchanged;  // load, and a queue route that loads without a handler
        std::optional<int> pageNumber;   // a temporary page's number: the threshold rises to it
        String key;                      // queue: the registry key
        String query;                    // queue: the address as the worker parses it
        bool loadWithoutHandler = false; // queue: a page file loads when no handler holds the key
        bool answer = false;             // askAnswer: yes (or OK) rather than no
        String target;                   // popup: the lower-cased target page
        String hintKind;                 // popup: the source's text after "mypopup.htm"
    };

    /** What ClassifyUrl needs of the dispatcher's state. */
    struct NavigationState
    {
        int threshold = -1;         // the highest temporary-page number let through
        bool localPageShown = true; // whether the browser shows one of our own pages
    };

    /** The navigation check: true lets the browser load address, false cancels the navigation.
        While deferral is on, an address on one of the deferral lists is held back, dropped or
        flushed instead. Message thread. */
    static bool CheckUrl(const String& address);
    /** Classifies the address with the dispatcher's state and follows the route: loads it,
        refuses it, serves a built-in special case, or queues it for its handler (and refuses it). */
    static bool DispatchUrl(const String& address);
    /** The route of address in state; no side effect, no handler or worker needed. A placeholder
        address (an "http://" address whose host is a page name, "x_placeholder.htm") never loads:
        one without "src", and one whose key no handler holds, is refused and logged. Once a
        remote page has loaded, every placeholder address is refused in silence until one of our
        own pages is shown again. A temporary page older than the threshold is refused. */
    static Route ClassifyUrl(const String& address, const NavigationState& state);

    /** Turns deferral on with these lists of addresses (compared whole and exactly). The pending
        list is kept. Any thread. */
    static void SetDeferralLists(const VArray<String, String>& queueAlways,
                                 const VArray<String, String>& queueOnce,
                                 const VArray<String, String>& ignore, const VArray<String, String>& flush);
    /** Turns deferral off and dispatches the pending addresses in arrival order; their answers are
        dropped. Each is taken off the list under the queue lock and dispatched outside it. */
    static void EndDeferral();
    /** EndDeferral in two steps, for a caller that must change its own state between them: the
        first turns deferral off (the pending list is kept), the second dispatches what is pending. */
    static void StopDeferring();
    static void DispatchDeferred();
    static bool IsDeferring();

    /** One step of the worker: waits for the stop event or a queued submission and runs it. False
        once the stop event is set (it wins over queued submissions). */
    static bool ProcessQuery(Event* stopEvent);

    const FieldMap& GetParams() const { return params; }

protected:
    FieldMap params;             // the accepted fields of the submission being handled
    VArray<String, String> keys; // the registry keys this handler holds

private:
    struct Shared;
    static Shared& State();
    static void StartWorker();
    static void StopWorker();
    static bool FollowRoute(const Route& route, const String& address);
    static bool Enqueue(const Route& route);
};

} // namespace Tesk
