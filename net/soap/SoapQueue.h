#pragma once

#include "core/containers/Refcounted.h"
#include "core/containers/VarArray.h"
#include "core/errors/ErrorInfo.h"
#include "core/threads/CountingSemaphore.h"
#include "core/threads/CritSection.h"
#include "core/threads/Event.h"
#include "core/threads/Thread.h"
#include "core/xml/XML.h"
#include "net/soap/SimpleSoap.h"

#include <functional>
#include <memory>

namespace Tesk
{

class HttpClient;

/** The status every reply carries, checked once the reply has parsed: no top tag gives "Badly
    formed xml"; the first child "Success" is required ("Missing error status tag in xml") and 1 or
    more is the failure "Soap error: " with a blank and the value; a child "ErrorPrefix" makes the
    request fail with its text, in front of a status error after one blank. Null is success. */
[[nodiscard]] ErrorInfo* CheckReplyStatus(const XMLTag* top);

/** The application's one queue of server requests: a worker thread that sends them one at a time,
    in the order they arrive, through the HTTP client, and checks each reply's status before it
    wakes the caller.

    The application base makes the queue through the application's CreateSoapQueue, starts it once
    on the start-up thread with its client, and stops and deletes it at shutdown before it deletes
    the client. The queue does not own the client. Callers block in SendAndWait on their own
    threads; the worker is the only thread that sends.

    The process-wide section "SoapQueue :: queueSection" guards the item list and the stopped flag;
    it is held only to append or take an item, never while a request is sent or a waiter waits.
*/
class SoapQueue
{
public:
    /** A queued request with its waiter. */
    struct QueueItem
    {
        SafeItem<SimpleSoap> request;
        Event* done = nullptr;      // owned by the waiter; null for an item that nobody waits for
        ErrorInfo* error = nullptr; // the result, null until the worker has finished the item
    };

    SoapQueue();
    /** Stops a worker that still runs. */
    virtual ~SoapQueue();

    SoapQueue(const SoapQueue&) = delete;
    SoapQueue& operator=(const SoapQueue&) = delete;

    /** Keeps client for sending and starts the worker; the worker's start error, or
        "Couldn't create semaphore for Soap queue" when the waiting count is unusable. */
    [[nodiscard]] ErrorInfo* Start(HttpClient* client);

    /** Refuses new requests, stops the worker and waits for it to end (it serves what is queued
        first), then wakes anything still queued with "Request queue stopped"; always null. */
    [[nodiscard]] ErrorInfo* Stop();
    /** For an end that cannot wait for the server: refuses new requests, wakes everything queued
        with "Request queue stopped" and has the client cut off the exchange in progress and refuse
        every later one (HttpClient::EndExchanges), so that its waiter is woken at once too. The
        worker runs on until Stop. Any thread. */
    void Abandon();

    bool IsRunning() const;
    /** The number of requests waiting behind the one being sent. */
    std::uint64_t GetQueuedCount() const;

    HttpClient* GetClient() const { return client; }

    /** Queues the request and blocks until the worker has finished it; its error, or null with the
        parsed reply in the request. A queue that is not running fails at once with
        "Request queue stopped". */
    [[nodiscard]] ErrorInfo* SendAndWait(SafeItem<SimpleSoap>& request);
    /** The same, with meanwhile run on the calling thread once the request is queued, before the
        wait (not when the queue fails it at once): what the caller has to do anyway before the
        reply comes does not hold the request back. */
    [[nodiscard]] ErrorInfo* SendAndWait(SafeItem<SimpleSoap>& request,
                                         const std::function<void()>& meanwhile);

    /** One step of the worker: waits for a queued item or the stop; true means stop. */
    bool ProcessNext();

protected:
    /** A finished item that nobody waits for; the default deletes the error. */
    virtual void OnRequestDone(QueueItem* item, ErrorInfo* error);

private:
    class QueueThread;

    /** Takes every queued item off the list and wakes it with "Request queue stopped". */
    void FailQueued();

    /** "SoapQueue :: queueSection", process-wide. */
    static CritSection& QueueSection();

    SVArray<QueueItem*, QueueItem*> items GUARDED_BY(QueueSection()); // first in, first out
    CountingSemaphore waitingCount{"SoapQueue :: waitingCount", 0};   // one unit per queued item
    Event stopEvent{true};                                            // lent to the worker
    HttpClient* client = nullptr;                                     // not owned
    bool stopped GUARDED_BY(QueueSection()) = true;
    std::unique_ptr<QueueThread> worker;
};

} // namespace Tesk
