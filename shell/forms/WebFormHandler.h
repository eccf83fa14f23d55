#pragma once

#include "core/containers/Map.h"
#include "core/containers/VarArray.h"
#include "core/errors/ErrorInfo.h"
#include "core/text/String.h"
#include "core/text/TextTokenizer.h"
#include "core/threads/Event.h"
#include "core/threads/Thread.h"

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
    messages. The handler shows its next page itself, through the page helpers below.

    Text from outside (typed values, messages, error texts) is HTML-escaped where it enters a page;
    every field name and value is URL-decoded exactly once, when the query is parsed.

    Ownership: the registry and the checks map do not own what they point at. Handlers belong to
    the application object and live as long as it does; a handler's checks are its own members.

    Threads and locks:
    - "WebFormHandler :: queryQueueSection" (re-entrant) guards the registry, the query queue, the
      worker's semaphore and pointer, and the deferral lists, so that a handler found for a
      submission cannot go before the submission is queued; it is never held while a handler runs
      or a thread waits. Handlers register while the application object is built and go while it
      is destroyed, before the first and after the last navigation;
    - "WebFormHandler :: currentPageSection" guards the current page.
    CheckUrl runs on the message thread; DispatchUrl also on whichever thread ends a deferral;
    Validate and Handle on the worker thread; the page helpers on any thread.
*/
class WebFormHandler
{
public:
    //==============================================================================
    // Field checks

    struct BadParamInfo;
    using FailedMap = Map<BadParamInfo, String>; // field name -> why it was refused

    /** A submission's fields, or a page's messages: field name -> value (or message). */
    class FieldMap : public Map<String, String>
    {
    public:
        /** The value of field, or fallback when the form did not send it. */
        String ValueOr(const String& field, const String& fallback = String()) const
        {
            const String* value = FindValue(field);
            return value != nullptr ? *value : fallback;
        }
    };

    /** The check of one form field. Made with its owner handler, it enters itself into the owner's
        checks under the field name; the owner does not delete it (checks are the handler's own
        members) and a handler has at most one check per field. */
    class ParamCheck
    {
    public:
        ParamCheck(WebFormHandler* owner, const String& fieldName);
        virtual ~ParamCheck();
        ParamCheck(const ParamCheck&) = delete;
        ParamCheck& operator=(const ParamCheck&) = delete;

        /** Adds the field either to accepted (field -> value) or to failed, never to both. */
        virtual void Check(String& value, FieldMap& accepted, FailedMap& failed) = 0;

        const String& GetField() const { return field; }

    protected:
        String field;
    };

    /** Refuses a value that is empty after trimming; accepts the trimmed value otherwise. */
    class EmptyCheck : public ParamCheck
    {
    public:
        EmptyCheck(WebFormHandler* owner, const wchar_t* fieldName);
        void Check(String& value, FieldMap& accepted, FailedMap& failed) override;
    };

    /** A refused field: its name, the (translated) message shown next to it and the value that its
        control shows again. */
    struct BadParamInfo
    {
        String field;
        String message;
        String value;
    };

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
    /** Splits the query after the first "?" into fields, each name and value URL-decoded once and
        trimmed; a repeated name gets "/" and the new value appended. */
    static void ParseQuery(const String& address, FieldMap& fields);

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

    //==============================================================================
    // Field checks and refilled forms

    /** Fields without a check, and fields whose check passes, go to accepted; the others to failed. */
    static void RunParamChecks(WebFormHandler* handler, const FieldMap& fields, FieldMap& accepted,
                               FailedMap& failed);
    /** Puts the value of the line's field back into its control (text, password, hidden and time
        inputs, check boxes, radio buttons, selects and text areas); true when it wrote one. For a
        select, the option lines are taken from lines and the line becomes the whole select, ending
        in CR LF. Values are HTML-escaped; a select's option is matched on the raw value. */
    static bool RefillForm(const FieldMap& values, String& line, TextTokenizer& lines);
    /** Marks a refused text, password or text-area control with its message and value; true when
        it took the line. */
    static bool InsertFieldError(const FailedMap& failed, String& line);
    /** Puts the validation message of the line's field next to a text, time, select or radio
        control; a radio group's message goes to its first button only (it is taken off messages). */
    static void InsertValidationMessage(FieldMap& messages, String& line);
    /** The whole file as UTF-8 text; a failure to open, size or read it is logged and gives an
        empty text. */
    static String ReadPageFile(const String& path);

    /** Shows the current form again, filled with accepted, with the failed fields' and the
        validation messages at their controls. The current page stays the clean form. */
    static void ShowFailedFieldsPage(const FieldMap& accepted, const FailedMap& failed, FieldMap& messages);
    /** Shows the current form again, filled with accepted, with the handler's error text in a
        "webformerror" block after the line of the field that its "field:" prefix names, or after
        the line with "</form>". Takes over and deletes error. */
    static void ShowHandlerErrorPage(const FieldMap& accepted, ErrorInfo* error);

    //==============================================================================
    // Page helpers (no handler state; any thread)

    /** The page file a refused form is read back from, and the one ShowPleaseWaitForm shows again. */
    static void SetCurrentPage(const String& path);
    static String GetCurrentPage();

    /** The page of the page folder named page (a bare file name), filled by FillTemplate. */
    static String LoadPage(const String& page, const FieldMap& values, const String& countryMarker);
    /** The page of the page folder named page; empty (and logged) when it cannot be read or the
        name is not a bare file name. */
    static String ReadLocalPage(const String& page);
    /** With a country marker, the country options go after the first line holding it, unless an
        option line follows it already (a page filled before); then every line is refilled from
        values. Each line ends in CR LF. */
    static String FillTemplate(const String& text, const FieldMap& values, const String& countryMarker);
    /** Writes text as the next temporary page of baseName, makes it current when asked, has it
        displayed and returns its path. */
    static String ShowPage(const String& baseName, const String& text, bool setCurrent);
    /** ShowPage(baseName, LoadPage(page, values, countryMarker), true). */
    static String ShowFormPage(const String& baseName, const String& page, const FieldMap& values,
                               const String& countryMarker);
    /** Shows the current form again with the submitted values, the pressed button replaced by the
        please-wait text and the other buttons disabled; the clean filled form becomes current. */
    static void ShowPleaseWaitForm(const FieldMap& values, const String& pressedValue,
                                   const String& countryMarker);
    /** Shows a page that only asks the user to wait, between the application's page head and
        foot: what the browser shows from an ask box's answer until its asker's next page. The
        current page stays as it was. */
    static void ShowPleaseWaitPage();
    /** Copies the page file at path without the marks of a filled form into a temporary page and
        sets path to it; path stays unchanged when the file cannot be read. */
    static void ClearFormMarks(String& path);

    const FieldMap& GetParams() const { return params; }

protected:
    Map<ParamCheck*, String> checks; // field name -> its check; not owned
    FieldMap params;                 // the accepted fields of the submission being handled
    VArray<String, String> keys;     // the registry keys this handler holds

private:
    friend class ParamCheck;
    struct Shared;
    static Shared& State();
    static void StartWorker();
    static void StopWorker();
    static bool FollowRoute(const Route& route, const String& address);
    static bool Enqueue(const Route& route);
};

} // namespace Tesk
