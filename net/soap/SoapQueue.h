#pragma once

#include "core/errors/ErrorInfo.h"
#include "core/threads/CountingSemaphore.h"
#include "core/threads/Event.h"
#include "core/threads/Thread.h"

#include <memory>

namespace Tesk
{

class HttpClient;

/** The application's one queue of server requests: a worker thread that sends them one at a
    time, in the order they arrive, through the HTTP client.

    The application base makes the queue through the application's CreateSoapQueue, starts it once
    on the start-up thread with its client, and stops and deletes it at shutdown before it deletes
    the client. The queue does not own the client. The requests themselves, and the worker's
    sending, arrive with the server client; until then the worker only waits for work or its stop.

    Start, Stop and IsRunning are called by the application base (start-up thread, message thread
    at shutdown). The process-wide section "SoapQueue :: queueSection" guards the queued items.
*/
class SoapQueue
{
public:
    /** A queued request with its waiter; defined with the requests. */
    struct QueueItem;

    SoapQueue();
    /** Stops a worker that still runs. */
    virtual ~SoapQueue();

    SoapQueue(const SoapQueue&) = delete;
    SoapQueue& operator=(const SoapQueue&) = delete;

    /** Keeps client for sending and starts the worker; the worker's start error, or
        "Couldn't create semaphore for Soap queue" when the waiting count is unusable. */
    [[nodiscard]] ErrorInfo* Start(HttpClient* client);

    /** Stops the worker and waits for it to end (it serves what is queued first), then releases
        anything still queued; always null. */
    [[nodiscard]] ErrorInfo* Stop();

    bool IsRunning() const;

    HttpClient* GetClient() const { return client; }

    /** One step of the worker: waits for a queued item or the stop; true means stop. */
    bool ProcessNext();

protected:
    /** A finished item that nobody waits for; the default deletes the error. */
    virtual void OnRequestDone(QueueItem* item, ErrorInfo* error);

private:
    class QueueThread;

    CountingSemaphore waitingCount{"SoapQueue :: waitingCount", 0};  // one unit per queued item
    Event stopEvent{true};                                           // lent to the worker
    HttpClient* client = nullptr;                                    // not owned
    std::unique_ptr<QueueThread> worker;
};

} // namespace Tesk
