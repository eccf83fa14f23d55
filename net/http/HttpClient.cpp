#include "net/http/HttpClient.h"

#include "core/threads/Event.h"
#include "core/threads/Thread.h"
#include "net/http/HttpClientImp.h"

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace Tesk
{

namespace
{

bool WaitForStop(Event* stop, std::uint32_t milliseconds)
{
    SVArray<Event*, Event*> events;
    events.Append(stop);
    return WaitForEvents(events, static_cast<int>(std::min<std::uint32_t>(milliseconds, 0x7fffffff))) == 0;
}

} // namespace

//==============================================================================
HttpClientBase::HttpClientBase(const String& name, const String& hostName, bool useHttps,
                               std::uint32_t firstTimeOutSeconds, std::uint32_t secondTimeOutSeconds)
    : applicationName(name), host(hostName), https(useHttps), firstTimeOut(firstTimeOutSeconds * 1000),
      secondTimeOut(secondTimeOutSeconds * 1000)
{
    fieldNames.growStep = 16;
    fieldValues.growStep = 16;
}

HttpClientBase::~HttpClientBase() = default;

void HttpClientBase::AddField(const String& name, const String& value)
{
    fieldNames.AppendPointer(new String(name));
    fieldValues.AppendPointer(new String(value));
}

void HttpClientBase::SetUploadFile(const String& path, const String& partName)
{
    uploadFilePath = path;
    uploadPartName = partName;
}

void HttpClientBase::ClearFields()
{
    fieldNames.SetCount(0);
    fieldValues.SetCount(0);
    uploadFilePath.Clear();
    uploadPartName.Clear();
}

void HttpClientBase::OnProgress(int) {}

void HttpClientBase::SetExpectedUpload(std::uint64_t size, std::uint32_t duration, std::uint32_t interval)
{
    expectedUploadSize = size;
    expectedUploadDuration = duration;
    progressInterval = interval;
}

//==============================================================================
/** Cuts an exchange off when it outlives the second time-out, through the transport's cancel,
    which wakes a blocked send or receive. One thread serves every exchange of its client: Arm at
    the start of an exchange, Disarm at its end, which returns only once the thread is idle again,
    so a late cut can never reach the next exchange. Starting a thread per exchange would cost more
    than a small request takes. Arm and Disarm come from the exchange thread only. */
class HttpClient::Watchdog : public Thread
{
public:
    explicit Watchdog(HttpClient* owner) : Thread("LocalThread", new Event(true)), client(owner) {}
    ~Watchdog() override { Stop(); }

    /** Starts the thread on first use; false when it cannot run (the session's own time-out
        then bounds the exchange). */
    bool Arm()
    {
        if (!IsRunning())
        {
            ErrorInfo* error = Start();
            const bool started = error == nullptr;
            delete error;
            if (!started)
                return false;
        }
        fired.store(false);
        idle.Reset();
        disarmed.Reset();
        armed.Set();
        return true;
    }

    void Disarm()
    {
        disarmed.Set();
        SVArray<Event*, Event*> events;
        events.Append(&idle);
        events.Append(GetStopEvent());
        WaitForEvents(events, -1);
    }

    bool HasFired() const { return fired.load(); }

protected:
    ErrorInfo* Run(bool& stop) override
    {
        SVArray<Event*, Event*> waitForArm;
        waitForArm.Append(GetStopEvent());
        waitForArm.Append(&armed);
        if (WaitForEvents(waitForArm, -1) != 1)
        {
            idle.Set();
            stop = true;
            return nullptr;
        }
        armed.Reset();
        SVArray<Event*, Event*> waitForEnd;
        waitForEnd.Append(GetStopEvent());
        waitForEnd.Append(&disarmed);
        const std::uint32_t limit = std::min<std::uint32_t>(client->GetSecondTimeOut(), 0x7fffffff);
        if (WaitForEvents(waitForEnd, static_cast<int>(limit)) < 0)
        {
            fired.store(true);
            IgnoreError(client->transport->Cancel()); // the exchange reports the time-out itself
        }
        idle.Set();
        return nullptr;
    }

private:
    HttpClient* client;
    Event armed{true};
    Event disarmed{true};
    Event idle{true};
    std::atomic<bool> fired{false};
};

/** Reports the upload's percentage: it follows the real byte count but never runs ahead of an
    even pace that reaches the whole size after the expected duration, and only ever rises. */
class HttpClient::ProgressThread : public Thread
{
public:
    explicit ProgressThread(HttpClient* owner)
        : Thread("LocalThread 2", new Event(true)), client(owner), expected(owner->GetExpectedUploadSize()),
          interval(owner->GetProgressInterval()),
          steps(owner->GetExpectedUploadDuration() / owner->GetProgressInterval() + 1), step(expected / steps)
    {
    }
    ~ProgressThread() override { Stop(); }

    int GetLast() const { return last.load(); }

protected:
    ErrorInfo* Run(bool& stop) override
    {
        stop = true;
        client->OnProgress(0);
        for (std::uint64_t i = 1;; ++i)
        {
            if (WaitForStop(GetStopEvent(), interval))
                return nullptr;
            std::uint64_t position = 0;
            std::uint64_t total = 0;
            client->GetProgress(position, total);
            const double percent = total == 0 ? 0.0
                                              : static_cast<double>(std::min(position, i * step)) * 100.0 /
                                                    static_cast<double>(total);
            const int whole = static_cast<int>(percent);
            const int p = std::min(whole, 100);
            if (p > last.load())
            {
                last.store(p);
                client->OnProgress(p);
            }
            if (whole >= 100)
                return nullptr;
        }
    }

private:
    HttpClient* client;
    std::uint64_t expected;
    std::uint32_t interval;
    std::uint32_t steps;
    std::uint64_t step;
    std::atomic<int> last{0};
};

//==============================================================================
HttpClient::HttpClient(const String& name, const String& hostName, bool useHttps,
                       std::uint32_t firstTimeOutSeconds, std::uint32_t secondTimeOutSeconds)
    : HttpClientBase(name, hostName, useHttps, firstTimeOutSeconds, secondTimeOutSeconds),
      transport(HttpClientImp::Create(this)), watchdog(std::make_unique<Watchdog>(this)),
      progressSection(nullptr)
{
}

HttpClient::~HttpClient()
{
    watchdog.reset(); // before the transport it cancels
    delete transport;
}

ErrorInfo* HttpClient::GlobalInitialise()
{
    return HttpClientImp::GlobalInitialise();
}

ErrorInfo* HttpClient::GlobalTerminate()
{
    return HttpClientImp::GlobalTerminate();
}

ErrorInfo* HttpClient::Post(const String& path, String& reply)
{
    unsigned char* data = nullptr;
    std::uint64_t size = 0;
    return DoRetrieve(reply, 0, path, data, size);
}

ErrorInfo* HttpClient::PostForBytes(const String& path, std::string& reply, ReplyWatcher* watcher)
{
    reply.clear();
    return Exchange(
        path, [this, &reply, watcher] { return transport->ReceiveBytes(reply, watcher); },
        [&reply] { reply.clear(); });
}

ErrorInfo* HttpClient::Retrieve(std::uint32_t chunkSize, const String& path, unsigned char*& data,
                                std::uint64_t& size)
{
    if (chunkSize == 0)
        return MakeErrorInfo(String(L"Zero chunk size"));
    String unused;
    return DoRetrieve(unused, chunkSize, path, data, size);
}

ErrorInfo* HttpClient::Cancel()
{
    return transport->Cancel();
}

bool HttpClient::IsCancelled()
{
    return transport->IsCancelled();
}

void HttpClient::EndExchanges()
{
    // Set before the cancel: an exchange whose start clears the cancel finds the flag after it.
    exchangesEnded.store(true);
    IgnoreError(transport->Cancel()); // nothing more is sent either way
}

void HttpClient::SetProgress(std::uint64_t position, std::uint64_t total)
{
    CritSectionLock lock(progressSection);
    progressPosition = position;
    progressTotal = total;
}

void HttpClient::GetProgress(std::uint64_t& position, std::uint64_t& total)
{
    CritSectionLock lock(progressSection);
    position = progressPosition;
    total = progressTotal;
}

ErrorInfo* HttpClient::DoRetrieve(String& reply, std::uint32_t chunkSize, const String& path,
                                  unsigned char*& data, std::uint64_t& size)
{
    return Exchange(
        path,
        [&] {
            return chunkSize != 0 ? transport->ReceiveData(chunkSize, data, size)
                                  : transport->ReceiveText(reply);
        },
        [&]
        {
            if (chunkSize == 0)
                return;
            delete[] data;
            data = nullptr;
            size = 0;
        });
}

ErrorInfo* HttpClient::Exchange(const String& path, const std::function<ErrorInfo*()>& receive,
                                const std::function<void()>& discard)
{
    if (exchangesEnded.load())
        return MakeErrorInfo(String(L"Request cancelled"));
    SetRequestPath(basePath + path);
    if (!connected)
    {
        ErrorInfo* error = transport->Connect();
        connected = error == nullptr;
        if (error != nullptr)
            return error;
    }

    const bool watched = watchdog->Arm();

    ErrorHandle error(transport->SendRequest());
    // The request's start cleared any cancel: one that came before it is seen here instead.
    if (error == nullptr && exchangesEnded.load())
        error.reset(MakeErrorInfo(String(L"Request cancelled")));
    if (error == nullptr)
        error.reset(SendPost(GetRequestPath()));
    if (error == nullptr)
        error.reset(receive());

    if (watched)
        watchdog->Disarm();
    error.reset(CombineErrors(error.release(), transport->Reset()));

    // A reply cut off by the watchdog may have ended like a whole one; it is never a success.
    if (watched && watchdog->HasFired())
    {
        error.reset(MakeErrorInfo(String(L"Request timed out")));
        discard();
    }
    if (error == nullptr)
        return nullptr;
    if (connected)
    {
        IgnoreError(transport->Cancel()); // the exchange's own error is the one returned
        IgnoreError(transport->Disconnect());
        connected = false;
    }
    return error.release();
}

ErrorInfo* HttpClient::SendPost(const String&)
{
    // Without an interval there is nothing to pace the reports by, so there are none.
    if (GetExpectedUploadSize() == 0 || GetProgressInterval() == 0)
    {
        ClearExpectedUpload();
        return transport->WriteRequestBody();
    }

    ProgressThread progress(this);
    if (ErrorInfo* startError = progress.Start())
    {
        ClearExpectedUpload();
        return startError;
    }
    ErrorInfo* error = transport->WriteRequestBody();
    // Stopped after the write rather than waited for: the counted bytes need not reach the
    // expected size, and a waiting thread would never end.
    progress.Stop();
    if (error == nullptr && progress.GetLast() < 100)
        OnProgress(100);
    ClearExpectedUpload();
    return error;
}

ErrorInfo* HttpClient::WriteBody(const String& boundary, unsigned char*& data, std::uint64_t& size)
{
    data = nullptr;
    size = 0;
    const std::string b = boundary.ToStdString();
    std::vector<std::string> chunks;
    bool first = true;
    for (std::uint64_t i = 0; i < GetFieldCount(); ++i)
    {
        if (GetFieldValue(i).IsEmpty())
            continue;
        std::string piece = first ? "" : "\r\n";
        first = false;
        piece += "--" + b + "\r\nContent-Disposition: form-data; name=\"" + GetFieldName(i).ToStdString() +
                 "\"\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Transfer-Encoding: 8bit\r\n\r\n" +
                 GetFieldValue(i).ToStdString();
        chunks.push_back(piece);
    }
    ErrorInfo* error = nullptr;
    if (!GetUploadFilePath().IsEmpty())
    {
        const std::string path = GetUploadFilePath().ToStdString();
        const std::string::size_type slash = path.find_last_of('/');
        const std::string fileName = slash == std::string::npos ? path : path.substr(slash + 1);
        chunks.push_back(
            std::string(chunks.empty() ? "" : "\r\n") + "--" + b +
            "\r\nContent-Disposition: form-data; name=\"" + GetUploadPartName().ToStdString() +
            "\"; filename=\"" + fileName +
            "\"\r\nContent-Type: application/base64\r\nContent-Transfer-Encoding: Base64\r\n\r\n");
        std::ifstream in(path, std::ios::binary);
        if (!in)
            error = MakeErrorInfo(String(L"Couldn't open to read, file"), GetUploadFilePath());
        else
            chunks.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    ClearFields();
    if (error != nullptr)
        return error;
    chunks.push_back("\r\n--" + b + "--");
    for (const std::string& chunk : chunks)
        size += chunk.size();
    data = new unsigned char[size == 0 ? 1 : size];
    std::uint64_t at = 0;
    for (const std::string& chunk : chunks)
    {
        std::copy(chunk.begin(), chunk.end(), data + at);
        at += chunk.size();
    }
    return nullptr;
}

} // namespace Tesk
