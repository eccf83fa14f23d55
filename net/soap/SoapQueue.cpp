#include "net/soap/SoapQueue.h"

#include "core/log/ErrorLog.h"
#include "core/threads/CritSection.h"

namespace Tesk
{

namespace
{

// Made on first use and never destroyed, so that a queue destroyed during exit still finds it.
CritSection& QueueSection()
{
    static CritSection* const section = new CritSection("SoapQueue :: queueSection");
    return *section;
}

} // namespace

class SoapQueue::QueueThread : public Thread
{
public:
    QueueThread(SoapQueue* owner, Event* stop) : Thread("SoapQueue :: QueueThread", stop, true), queue(owner) {}

protected:
    ErrorInfo* Run(bool& stop) override
    {
        stop = queue->ProcessNext();
        return nullptr;
    }

private:
    SoapQueue* queue;
};

SoapQueue::SoapQueue() : worker(std::make_unique<QueueThread>(this, &stopEvent)) {}

SoapQueue::~SoapQueue()
{
    if (worker->IsRunning())
        delete Stop();
}

ErrorInfo* SoapQueue::Start(HttpClient* httpClient)
{
    if (!waitingCount.IsValid())
        return MakeErrorInfo(String(L"Couldn't create semaphore for Soap queue"));
    client = httpClient;
    return worker->Start();
}

ErrorInfo* SoapQueue::Stop()
{
    worker->Stop();
    return nullptr;
}

bool SoapQueue::IsRunning() const
{
    return worker->IsRunning();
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
    CritSectionLock lock(QueueSection());
    waitingCount.Reset();
    return false;
}

void SoapQueue::OnRequestDone(QueueItem*, ErrorInfo* error)
{
    delete error;
}

} // namespace Tesk
