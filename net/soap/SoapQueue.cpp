/*
 * Passes requests from calling threads to one worker and hands the results back. SendAndWait
 * appends an item and raises a count; the worker wakes on it, takes the front item, sends it,
 * checks the parsed reply's status and sets the item's event, after which the waiter reads the
 * error and deletes the item. The process-wide section guards the list and the stopped flag.
 * Requests are refused until Start succeeds, and again after Stop or Abandon.
 */
#include "net/soap/SoapQueue.h"

#include "core/log/ErrorLog.h"
#include "core/threads/CritSection.h"
#include "net/http/HttpClient.h"

namespace Tesk
{

namespace
{

const wchar_t* const stoppedText = L"Request queue stopped";

} // namespace

// Made on first use and never destroyed, so that a queue destroyed during exit still finds it.
CritSection& SoapQueue::QueueSection()
{
    static CritSection* const section = new CritSection("SoapQueue :: queueSection");
    return *section;
}

// A status of 0 or below passes, but an ErrorPrefix turns even that into a failure: Success 0 with
// the prefix "Expired" gives the error "Expired".
ErrorInfo* CheckReplyStatus(const XMLTag* top)
{
    if (top == nullptr || top->name.IsEmpty())
        return MakeErrorInfo(String(L"Badly formed xml"));
    ErrorInfo* error = nullptr;
    if (const XMLTag* success = top->FindChild(L"Success", nullptr))
    {
        int status = 0;
        success->text.ConvertTo(status);
        if (status >= 1)
            error = MakeErrorInfo(String(L"Soap error: "), status);
    }
    else
        error = MakeErrorInfo(String(L"Missing error status tag in xml"));

    if (const XMLTag* prefix = top->FindChild(L"ErrorPrefix", nullptr))
    {
        ErrorInfo* prefixed =
            error != nullptr ? MakeErrorInfo(prefix->text, error->GetMessage()) : MakeErrorInfo(prefix->text);
        delete error;
        error = prefixed;
    }
    return error;
}

class SoapQueue::QueueThread : public Thread
{
public:
    QueueThread(SoapQueue* owner, Event* stop) : Thread("SoapQueue :: QueueThread", stop, true), queue(owner)
    {
    }

protected:
    ErrorInfo* Run(bool& stop) override
    {
        stop = queue->ProcessNext();
        return nullptr;
    }

private:
    SoapQueue* queue;
};

// The worker borrows stopEvent, which is declared ahead of it and so is built before it and
// destroyed after it.
SoapQueue::SoapQueue() : worker(std::make_unique<QueueThread>(this, &stopEvent))
{
    items.growStep = 5;
}

SoapQueue::~SoapQueue()
{
    // Any derived part is already gone here, so leftover items without a waiter reach this class's
    // OnRequestDone, not an override.
    IgnoreError(Stop()); // nobody is left to tell
}

ErrorInfo* SoapQueue::Start(HttpClient* httpClient)
{
    if (!waitingCount.IsValid())
        return MakeErrorInfo(String(L"Couldn't create semaphore for Soap queue"));
    // Set before the worker starts, since the worker reads client without a lock.
    client = httpClient;
    ErrorInfo* error = worker->Start();
    if (error == nullptr)
    {
        CritSectionLock lock(QueueSection());
        // Cleared only after a successful start; otherwise a request could be queued with no
        // worker to wake its caller.
        stopped = false;
    }
    return error;
}

std::uint64_t SoapQueue::GetQueuedCount() const
{
    CritSectionLock lock(QueueSection());
    return items.GetCount();
}

ErrorInfo* SoapQueue::Stop()
{
    {
        CritSectionLock lock(QueueSection());
        // Raised first, so no item can slip in after FailQueued has emptied the list and leave its
        // caller blocked.
        stopped = true;
    }
    worker->Stop();

    // Nothing can be queued any more; whatever the worker left is woken with the stop.
    FailQueued();
    return nullptr;
}

void SoapQueue::Abandon()
{
    {
        CritSectionLock lock(QueueSection());
        stopped = true;
    }
    // The list is emptied before the exchange is cut off, so the worker, once freed, finds no old
    // item to send next.
    FailQueued();
    if (client != nullptr)
        client->EndExchanges();
}

void SoapQueue::FailQueued()
{
    SVArray<QueueItem*, QueueItem*> left;
    {
        CritSectionLock lock(QueueSection());
        left = items;
        items.SetCount(0);
        // Brings the count down to match the emptied list.
        while (waitingCount.GetCount() > 0)
            waitingCount.Reset();
    }
    for (std::uint64_t i = 0; i < left.GetCount(); ++i)
    {
        QueueItem* item = left[i];
        ErrorInfo* error = MakeErrorInfo(String(stoppedText));
        if (item->done != nullptr)
        {
            item->error = error;
            // The error is stored first, because once the event is set the waiter may delete the
            // item.
            item->done->Set();
        }
        else
        {
            OnRequestDone(item, error);
            delete item;
        }
    }
}

bool SoapQueue::IsRunning() const
{
    return worker->IsRunning();
}

ErrorInfo* SoapQueue::SendAndWait(SafeItem<SimpleSoap>& request)
{
    return SendAndWait(request, [] {});
}

ErrorInfo* SoapQueue::SendAndWait(SafeItem<SimpleSoap>& request, const std::function<void()>& meanwhile)
{
    Event done(true);
    auto* item = new QueueItem{request, &done, nullptr};
    {
        CritSectionLock lock(QueueSection());
        if (stopped)
        {
            lock.Unlock();
            delete item;
            return MakeErrorInfo(String(stoppedText));
        }
        items.Append(item);
        // Raised under the same lock as the append, so the worker cannot take the item before it
        // is counted.
        waitingCount.Set();
    }

    SVArray<Event*, Event*> events;
    events.Append(&done);
    try
    {
        meanwhile();
    }
    catch (...)
    {
        // The worker still sets the event on this stack and fills the item.
        WaitForEvents(events, -1);
        delete item->error;
        delete item;
        throw;
    }
    WaitForEvents(events, -1);

    ErrorInfo* error = item->error;
    delete item;
    return error;
}

bool SoapQueue::ProcessNext()
{
    // The count comes first, so that whatever is queued is served before a stop is noticed.
    SVArray<Event*, Event*> events;
    events.Append(&waitingCount);
    events.Append(&stopEvent);
    const int which = WaitForEvents(events, -1);
    if (which == 1)
        return true;
    if (which != 0)
    {
        ErrorInfo* error = MakeErrorInfo(String(L"General error waiting on SoapQueue event"));
        LogError(error);
        return false;
    }

    QueueItem* item = nullptr;
    {
        CritSectionLock lock(QueueSection());
        if (items.GetCount() > 0)
        {
            item = items[0];
            items.RemoveAt(0);
        }
        waitingCount.Reset();
    }
    // FailQueued may have emptied the list between the wake-up and the lock.
    if (item == nullptr)
        return false;

    SimpleSoap* soap = item->request.Get();
    ErrorInfo* error = soap != nullptr ? soap->Send(client) : MakeErrorInfo(String(L"Badly formed xml"));
    if (error == nullptr)
        error = CheckReplyStatus(soap->top);

    if (item->done != nullptr)
    {
        item->error = error;
        item->done->Set(); // the waiter takes over item and error
    }
    else
    {
        OnRequestDone(item, error);
        delete item;
    }
    return false;
}

void SoapQueue::OnRequestDone(QueueItem*, ErrorInfo* error)
{
    delete error;
}

} // namespace Tesk
