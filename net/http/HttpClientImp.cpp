#include "net/http/HttpClientImp.h"

#include "core/text/Base64.h"
#include "core/threads/CritSection.h"
#include "core/threads/Event.h"
#include "core/threads/Thread.h"
#include "net/http/HttpClient.h"
#include "net/http/ReplyWatcher.h"
#include "net/linux/SocketControl.h"

#include <Poco/CountingStream.h>
#include <Poco/Crypto/EVPPKey.h>
#include <Poco/Crypto/X509Certificate.h>
#include <Poco/Net/FilePartSource.h>
#include <Poco/Net/HTMLForm.h>
#include <Poco/Net/HTTPClientSession.h>
#include <Poco/Net/HTTPRequest.h>
#include <Poco/Net/HTTPResponse.h>
#include <Poco/Net/HTTPSClientSession.h>
#include <Poco/Net/HTTPStream.h>
#include <Poco/Net/NetException.h>
#include <Poco/Net/RejectCertificateHandler.h>
#include <Poco/Net/SSLManager.h>
#include <Poco/Net/SecureStreamSocket.h>
#include <Poco/StreamCopier.h>
#include <Poco/URI.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdint>
#include <cstring>
#include <istream>
#include <ostream>
#include <string>

namespace Tesk
{

namespace
{

// Made on first use and never destroyed, so that a transport destroyed during exit still finds it.
CritSection& CancellationSection()
{
    static CritSection* const section = new CritSection("HttpClientImp::cancellationSection");
    return *section;
}

// The list the library offers by default admits anonymous key exchanges; these are refused too.
const char* const clientCiphers = "ALL:!ADH:!aNULL:!eNULL:!LOW:!EXP:!MD5:@STRENGTH";

String FromUTF8(const std::string& text)
{
    return String::FromUTF8(text.data(), text.size());
}

ErrorInfo* Failure(const wchar_t* text)
{
    return MakeErrorInfo(String(text));
}

/** Hands the owner the bytes written so far while the form is being written. */
class CountingThread : public Thread
{
public:
    CountingThread(HttpClient* owningClient, Poco::CountingOutputStream& counted, std::uint32_t totalBytes,
                   std::uint32_t interval)
        : Thread("LocalThread", new Event(true)), client(owningClient), stream(counted), total(totalBytes),
          intervalMilliseconds(interval)
    {
    }
    ~CountingThread() override { Stop(); }

protected:
    ErrorInfo* Run(bool& stop) override
    {
        SVArray<Event*, Event*> events;
        events.Append(GetStopEvent());
        stop = WaitForEvents(events, static_cast<int>(intervalMilliseconds)) == 0;
        const std::uint64_t written = static_cast<std::uint64_t>(stream.chars());
        client->SetProgress(written, total);
        if (written >= total)
            stop = true;
        return nullptr;
    }

private:
    HttpClient* client;
    Poco::CountingOutputStream& stream;
    std::uint32_t total;
    std::uint32_t intervalMilliseconds;
};

// A kept reply buffer larger than this is let go after its exchange rather than held.
constexpr std::size_t keptBufferBytes = 16u << 20;

/** Makes every LF of text CR LF and ends a last line that has none with CR LF, in place: each
    line of the text followed by CR LF. */
void EndLinesInCrLf(std::string& text)
{
    if (text.empty())
        return;
    const std::size_t size = text.size();
    const std::size_t feeds = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
    const bool open = text.back() != '\n';
    text.resize(size + feeds + (open ? 2 : 0));
    std::size_t to = text.size();
    if (open)
    {
        text[--to] = '\n';
        text[--to] = '\r';
    }
    // From the back, each line moved once to its place and a CR put before its LF.
    for (std::size_t from = size; from > 0 && to > from;)
    {
        const std::size_t feed = text.rfind('\n', from - 1);
        const std::size_t start = feed == std::string::npos ? 0 : feed + 1;
        const std::size_t length = from - start;
        to -= length;
        std::memmove(&text[to], &text[start], length);
        if (feed == std::string::npos)
            break;
        text[--to] = '\n';
        text[--to] = '\r';
        from = feed;
    }
}

String Decimal(std::uint64_t value)
{
    return String(std::to_string(value).c_str());
}

String Decimal(std::int64_t value)
{
    return String(std::to_string(value).c_str());
}

void ReleaseLargeBuffer(std::string& buffer)
{
    if (buffer.capacity() > keptBufferBytes)
        std::string().swap(buffer);
    else
        buffer.clear();
}

} // namespace

ErrorInfo* MakeErrorInfo(const Poco::Exception& exception)
{
    if (dynamic_cast<const Poco::TimeoutException*>(&exception) != nullptr)
        return Failure(L"Request timed out");
    return MakeErrorInfo(FromUTF8(exception.displayText()));
}

//==============================================================================
HttpClientImp::HttpClientImp(HttpClient* owningClient) : HttpClientImpInterface(owningClient) {}

HttpClientImp::~HttpClientImp()
{
    IgnoreError(Disconnect()); // the connection is dropped either way
}

ErrorInfo* HttpClientImp::GlobalInitialise()
{
    IgnoreBrokenPipe();
    try
    {
        Poco::Net::initializeSSL();
        // Without this the library would, on the first failed verification, make its default
        // handler from configuration, which asks on the console; a rejection is the only answer.
        Poco::Net::SSLManager::InvalidCertificateHandlerPtr reject(
            new Poco::Net::RejectCertificateHandler(false));
        Poco::Net::SSLManager::instance().initializeClient(nullptr, reject, MakeClientContext());
    }
    catch (const Poco::Exception& exception)
    {
        return MakeErrorInfo(exception);
    }
    return nullptr;
}

ErrorInfo* HttpClientImp::GlobalTerminate()
{
    Poco::Net::uninitializeSSL();
    return nullptr;
}

HttpClientImpInterface* HttpClientImp::Create(HttpClient* owningClient)
{
    return new HttpClientImp(owningClient);
}

Poco::Net::Context::Ptr HttpClientImp::MakeClientContext()
{
    Poco::Net::Context::Params params;
    params.verificationMode = Poco::Net::Context::VERIFY_STRICT; // the host name is checked for loopback too
    params.verificationDepth = 9;
    params.loadDefaultCAs = true;
    params.cipherList = clientCiphers;
    Poco::Net::Context::Ptr made(new Poco::Net::Context(Poco::Net::Context::TLS_CLIENT_USE, params));
    made->requireMinimumProtocol(Poco::Net::Context::PROTO_TLSV1_2);
    // Sessions are offered again (RenewSession keeps them); the library's own store of them would
    // only grow.
    made->enableSessionCache(true);
    SSL_CTX_set_session_cache_mode(made->sslContext(),
                                   SSL_SESS_CACHE_CLIENT | SSL_SESS_CACHE_NO_INTERNAL_STORE);
    return made;
}

ErrorInfo* HttpClientImp::ParseTarget(const String& hostText, bool https, std::string& host,
                                      std::uint16_t& port)
{
    String rest = hostText;
    if (rest.Find(String(L"http://")) == 0)
        rest = rest.Mid(7);
    else if (rest.Find(String(L"https://")) == 0)
        rest = rest.Mid(8);
    try
    {
        const Poco::URI uri(std::string(https ? "https://" : "http://") + rest.ToStdString());
        host = uri.getHost();
        port = uri.getPort();
    }
    catch (const Poco::Exception& exception)
    {
        return MakeErrorInfo(exception);
    }
    if (host.empty())
        return MakeErrorInfo(String(L"No server host in"), hostText);
    return nullptr;
}

Poco::Timespan HttpClientImp::SessionTimeOut(std::uint32_t milliseconds)
{
    return Poco::Timespan(static_cast<long>(milliseconds / 1000),
                          static_cast<long>(milliseconds % 1000) * 1000);
}

ErrorInfo* HttpClientImp::Connect()
{
    HttpClient& settings = *GetOwner();
    if (settings.GetFirstTimeOut() == 0 || settings.GetSecondTimeOut() == 0)
        return Failure(L"Zero (infinite) connection timeouts not allowed");

    std::string host;
    std::uint16_t port = 0;
    if (ErrorInfo* error = ParseTarget(settings.GetHost(), settings.IsHttps(), host, port))
        return error;

    try
    {
        if (settings.IsHttps() && context.isNull())
        {
            // Kept only once it is whole: an authority or a client certificate that cannot be
            // read fails this connect and is tried again by the next.
            Poco::Net::Context::Ptr fresh = MakeClientContext();
            const String& authority = settings.GetExtraAuthority();
            if (!authority.IsEmpty())
                fresh->addCertificateAuthority(Poco::Crypto::X509Certificate(authority.ToStdString()));
            if (!settings.GetClientCertificate().IsEmpty())
            {
                fresh->useCertificate(
                    Poco::Crypto::X509Certificate(settings.GetClientCertificate().ToStdString()));
                fresh->usePrivateKey(Poco::Crypto::EVPPKey("", settings.GetClientKey().ToStdString()));
            }
            context = fresh;
        }
        targetHost = host;
        targetPort = port;
        targetHttps = settings.IsHttps();
        std::unique_ptr<Poco::Net::HTTPClientSession> made = MakeSession();
        CritSectionLock lock(CancellationSection());
        session = std::move(made);
    }
    catch (const Poco::Exception& exception)
    {
        return MakeErrorInfo(exception);
    }
    catch (...)
    {
        return Failure(L"Unknown exception");
    }
    return nullptr;
}

std::unique_ptr<Poco::Net::HTTPClientSession> HttpClientImp::MakeSession() const
{
    std::unique_ptr<Poco::Net::HTTPClientSession> made;
    if (targetHttps)
        made = std::make_unique<Poco::Net::HTTPSClientSession>(targetHost, targetPort, context, resumable);
    else
        made = std::make_unique<Poco::Net::HTTPClientSession>(targetHost, targetPort);
    made->setTimeout(SessionTimeOut(GetOwner()->GetSecondTimeOut()));
    return made;
}

ErrorInfo* HttpClientImp::RenewSession()
{
    // The library would open the next connection itself, but would offer the session as it stood
    // right after the handshake, which in TLS 1.3 holds no ticket yet.
    if (!targetHttps || session == nullptr || !session->socket().impl()->initialized())
        return nullptr;
    try
    {
        Poco::Net::SecureStreamSocket finished(session->socket());
        Poco::Net::Session::Ptr latest = finished.currentSession();
        if (!latest.isNull() && SSL_SESSION_is_resumable(latest->sslSession()) == 1)
            resumable = latest;
        std::unique_ptr<Poco::Net::HTTPClientSession> made = MakeSession();
        std::unique_ptr<Poco::Net::HTTPClientSession> doomed;
        {
            CritSectionLock lock(CancellationSection());
            doomed = std::move(session);
            session = std::move(made);
        }
        doomed.reset();
    }
    catch (const Poco::Exception& exception)
    {
        return MakeErrorInfo(exception);
    }
    return nullptr;
}

ErrorInfo* HttpClientImp::Disconnect()
{
    std::unique_ptr<Poco::Net::HTTPClientSession> doomed;
    {
        CritSectionLock lock(CancellationSection());
        activeFd = -1;
        doomed = std::move(session);
    }
    try
    {
        doomed.reset();
    }
    catch (...)
    {
    }
    return nullptr;
}

ErrorInfo* HttpClientImp::SendRequest()
{
    IgnoreError(Reset()); // what is left of the last exchange
    if (ErrorInfo* error = RenewSession())
        return error;
    HttpClient& settings = *GetOwner();
    userAgent = settings.GetApplicationName().ToStdString();
    requestPath = settings.GetRequestPath().ToStdString();
    if (requestPath.empty() || requestPath[0] != '/')
        requestPath.insert(0, "/");
    uploadFilePath = settings.GetUploadFilePath().ToStdString();
    for (std::uint64_t i = 0; i < settings.GetFieldCount(); ++i)
    {
        fieldNames.push_back(settings.GetFieldName(i).ToStdString());
        fieldValues.push_back(settings.GetFieldValue(i).ToStdString());
    }
    if (IsCancelled())
        return Failure(L"Request cancelled");

    try
    {
        auto madeRequest = std::make_unique<Poco::Net::HTTPRequest>(
            Poco::Net::HTTPRequest::HTTP_POST, requestPath, Poco::Net::HTTPMessage::HTTP_1_1);
        madeRequest->set("User-Agent", userAgent);
        auto madeForm = std::make_unique<Poco::Net::HTMLForm>(Poco::Net::HTMLForm::ENCODING_MULTIPART);
        for (std::size_t i = 0; i < fieldNames.size(); ++i)
            madeForm->add(fieldNames[i], fieldValues[i]);
        if (!uploadFilePath.empty())
            madeForm->addPart("userfile",
                              new Poco::Net::FilePartSource(uploadFilePath, "application/base64"));
        madeForm->prepareSubmit(*madeRequest);
        // The library writes a plain boundary; the quoted form is the one every reader takes.
        madeRequest->setContentType("multipart/form-data; boundary=\"" + madeForm->boundary() + "\"");
        CritSectionLock lock(CancellationSection());
        request = std::move(madeRequest);
        form = std::move(madeForm);
    }
    catch (const Poco::Exception& exception)
    {
        return MakeErrorInfo(exception);
    }
    catch (...)
    {
        return Failure(L"Unknown exception");
    }
    return nullptr;
}

void HttpClientImp::SetActiveSocket(int fd)
{
    CritSectionLock lock(CancellationSection());
    activeFd = fd;
    // A cancel that came while the connection was being made finds its socket here.
    if (cancelled)
        ShutDownSocket(activeFd);
}

ErrorInfo* HttpClientImp::WriteRequestBody()
{
    if (IsCancelled())
        return Failure(L"Request cancelled");
    if (session == nullptr || request == nullptr)
        return Failure(L"Error sending http request");
    try
    {
        std::ostream& out = session->sendRequest(*request);
        SetActiveSocket(session->socket().impl()->sockfd());
        if (form != nullptr)
        {
            HttpClient& settings = *GetOwner();
            if (settings.GetExpectedUploadSize() != 0 && settings.GetProgressInterval() != 0)
            {
                std::streamsize length = -1;
                try
                {
                    length = form->calculateContentLength();
                }
                catch (const Poco::Exception&)
                {
                }
                const std::uint64_t total =
                    length > 0 ? static_cast<std::uint64_t>(length) : settings.GetExpectedUploadSize();
                DoCountingWrite(out, total, static_cast<int>(settings.GetProgressInterval()));
            }
            else
                form->write(out);
        }
        out.flush();
        if (IsCancelled())
            return FailExchange(Failure(L"Request cancelled"));
        if (!out.good())
            return FailExchange(ErrorFromSession(L"Error sending http request"));
    }
    catch (const Poco::Exception& exception)
    {
        return FailExchange(IsCancelled() ? Failure(L"Request cancelled") : MakeErrorInfo(exception));
    }
    catch (...)
    {
        return FailExchange(Failure(L"Unknown exception"));
    }
    return nullptr;
}

void HttpClientImp::DoCountingWrite(std::ostream& out, std::uint64_t total, int intervalMilliseconds)
{
    Poco::CountingOutputStream counted(out);
    if (intervalMilliseconds <= 0)
    {
        form->write(counted);
        return;
    }
    CountingThread counter(GetOwner(), counted, static_cast<std::uint32_t>(total),
                           static_cast<std::uint32_t>(intervalMilliseconds));
    const bool counting = [&counter]
    {
        ErrorInfo* error = counter.Start();
        delete error;
        return error == nullptr;
    }();
    form->write(counted);
    counted.flush();
    if (counting)
        counter.Stop();
    GetOwner()->SetProgress(static_cast<std::uint64_t>(counted.chars()), total);
}

ErrorInfo* HttpClientImp::ReceiveText(String& reply)
{
    return Receive(&reply, nullptr, nullptr, nullptr);
}

ErrorInfo* HttpClientImp::ReceiveBytes(std::string& reply, ReplyWatcher* watcher)
{
    reply.clear();
    return Receive(nullptr, &reply, nullptr, nullptr, watcher);
}

ErrorInfo* HttpClientImp::ReceiveData(std::uint32_t chunkSize, unsigned char*& data, std::uint64_t& size)
{
    readChunkSize = chunkSize == 0 ? 1 : chunkSize;
    return Receive(nullptr, nullptr, &data, &size);
}

ErrorInfo* HttpClientImp::Receive(String* reply, std::string* bytes, unsigned char** data,
                                  std::uint64_t* size, ReplyWatcher* watcher)
{
    if (IsCancelled())
        return Failure(L"Request cancelled");
    if (session == nullptr)
        return Failure(L"Error getting http reply");
    try
    {
        Poco::Net::HTTPResponse response;
        std::istream& libraryBody = session->receiveResponse(response);
        if (!libraryBody.good())
            return FailExchange(IsCancelled() ? Failure(L"Request cancelled")
                                              : ErrorFromSession(L"Error getting http reply"));
        // A chunked body is read from the connection's own bytes, so that its framing is checked.
        std::unique_ptr<Poco::Net::HTTPInputStream> raw;
        if (response.getChunkedTransferEncoding())
            raw = std::make_unique<Poco::Net::HTTPInputStream>(*session);
        std::istream& in = raw != nullptr ? *raw : libraryBody;
        // The status is not examined: a failure reply says so in its own body.
        // A text or byte reply is read whole into buffer; a failure empties it (lets it go when
        // large) and ends the exchange.
        const auto readWhole = [&](std::string& buffer) -> ErrorInfo*
        {
            ErrorHandle bodyError(ReadReplyBody(in, response, GetOwner()->GetReplyLimit(), buffer, watcher));
            if (!IsCancelled() && !in.bad() && bodyError == nullptr)
                return nullptr;
            ReleaseLargeBuffer(buffer);
            if (IsCancelled() || bodyError == nullptr)
                bodyError.reset(IsCancelled() ? Failure(L"Request cancelled")
                                              : ErrorFromSession(L"Error getting http reply"));
            return FailExchange(bodyError.release());
        };
        // Bytes go straight to the caller's buffer, which its reader takes as they are.
        if (bytes != nullptr)
            return readWhole(*bytes);
        if (reply != nullptr)
        {
            // Read whole into one buffer kept from exchange to exchange, the line ends made CR LF
            // in place, then decoded once: a reply may hold a line of megabytes, and fresh memory
            // for each copy of it costs more than the copy.
            if (ErrorInfo* error = readWhole(replyBytes))
                return error;
            EndLinesInCrLf(replyBytes);
            const String text = String::FromUTF8(replyBytes.data(), replyBytes.size());
            ReleaseLargeBuffer(replyBytes);
            if (reply->IsEmpty())
                *reply = text;
            else
                *reply += text;
            return nullptr;
        }

        std::string body;
        ErrorHandle bodyError(ReadReplyBody(in, response, GetOwner()->GetReplyLimit(), body));
        if (IsCancelled())
            return FailExchange(Failure(L"Request cancelled"));
        if (in.bad() && bodyError == nullptr)
            return FailExchange(Failure(L"Problem reading Base64 data"));
        if (bodyError != nullptr)
            return FailExchange(bodyError.release());
        if (body.find("404 Not Found") != std::string::npos)
            return FailExchange(Failure(L"Base64 data file not found"));
        const int length = Base64DecodedLength(body.c_str());
        auto* decoded = new unsigned char[length > 0 ? static_cast<std::size_t>(length) : 1];
        const int written =
            Base64Decode(body.c_str(), decoded, static_cast<std::size_t>(length > 0 ? length : 0));
        *data = decoded;
        *size = static_cast<std::uint64_t>(written);
    }
    catch (const Poco::Exception& exception)
    {
        return FailExchange(IsCancelled() ? Failure(L"Request cancelled") : MakeErrorInfo(exception));
    }
    catch (...)
    {
        return FailExchange(Failure(L"Unknown exception"));
    }
    return nullptr;
}

namespace
{

/** Reads one line of a chunked body's framing (without its CR LF) into line. False at the end of
    the stream before a line end, or for a line longer than any framing line has reason to be. */
bool ReadFramingLine(std::istream& in, std::string& line, bool& tooLong)
{
    constexpr std::size_t longest = 4096;
    line.clear();
    tooLong = false;
    for (;;)
    {
        const int c = in.get();
        if (c == std::char_traits<char>::eof())
            return false;
        if (c == '\n')
        {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            return true;
        }
        if (line.size() == longest)
        {
            tooLong = true;
            return false;
        }
        line.push_back(static_cast<char>(c));
    }
}

ErrorInfo* CutShort(const wchar_t* what, std::size_t read)
{
    String text(L"Reply cut short: ");
    text << what << L" after " << Decimal(static_cast<std::uint64_t>(read)) << L" bytes";
    return MakeErrorInfo(text);
}

// A chunk size line: the size in hexadecimal, then perhaps extensions after a ";", which mean
// nothing here. False for a line that starts with no hexadecimal digit or has more after it;
// overflow is set for a size that does not fit in 64 bits.
bool ParseChunkSize(const std::string& line, std::uint64_t& size, bool& overflow)
{
    std::size_t digits = 0;
    size = 0;
    overflow = false;
    while (digits < line.size() && std::isxdigit(static_cast<unsigned char>(line[digits])))
    {
        const char c = line[digits++];
        const unsigned value =
            std::isdigit(static_cast<unsigned char>(c))
                ? static_cast<unsigned>(c - '0')
                : static_cast<unsigned>(std::tolower(static_cast<unsigned char>(c)) - 'a' + 10);
        overflow = overflow || size > (UINT64_MAX >> 4);
        size = (size << 4) | value;
    }
    std::size_t after = digits;
    while (after < line.size() && (line[after] == ' ' || line[after] == '\t'))
        ++after;
    return digits != 0 && (after == line.size() || line[after] == ';');
}

} // namespace

ErrorInfo* HttpClientImp::ReadChunkedBody(std::istream& in, std::uint64_t limit, std::string& body,
                                          ReplyWatcher* watcher)
{
    body.clear();
    if (watcher != nullptr)
        watcher->Begin();
    std::string line;
    bool tooLong = false;
    for (;;)
    {
        if (!ReadFramingLine(in, line, tooLong))
        {
            if (in.bad())
                return nullptr;
            return tooLong ? MakeErrorInfo(String(L"Broken reply: a chunk size line without its end"))
                           : CutShort(L"the chunked body ended without its last chunk", body.size());
        }
        std::uint64_t size = 0;
        bool overflow = false;
        if (!ParseChunkSize(line, size, overflow))
            return MakeErrorInfo(String(L"Broken reply: a chunk size that is no hexadecimal number"));
        if (overflow || size > limit - body.size())
        {
            String text(L"Reply too large: ");
            if (overflow)
                text << L"a chunk size of more than 64 bits announced";
            else if (size > limit)
                text << L"a chunk of " << Decimal(size) << L" bytes announced, at most " << Decimal(limit)
                     << L" taken";
            else
                text << L"more than " << Decimal(limit) << L" bytes";
            body.clear();
            return MakeErrorInfo(text);
        }
        if (size == 0)
        {
            // The last chunk: trailer lines to an empty one. A connection closed among them has
            // still delivered the whole body.
            while (ReadFramingLine(in, line, tooLong) && !line.empty())
            {
            }
            return nullptr;
        }
        const std::size_t at = body.size();
        body.resize(at + static_cast<std::size_t>(size));
        // In pieces, so that a watcher sees a large chunk while it arrives.
        std::size_t got = 0;
        while (got < size)
        {
            const auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>(size - got, 64 * 1024));
            in.read(&body[at + got], static_cast<std::streamsize>(wanted));
            const auto read = static_cast<std::size_t>(in.gcount());
            if (watcher != nullptr && read > 0)
                watcher->Take(body.data() + at + got, read);
            got += read;
            if (read < wanted)
                break;
        }
        if (got < size)
        {
            body.resize(at + got);
            if (in.bad())
                return nullptr;
            String text(L"Reply cut short: a chunk of ");
            text << Decimal(size) << L" bytes ended after " << Decimal(static_cast<std::uint64_t>(got))
                 << L" of them";
            body.clear();
            return MakeErrorInfo(text);
        }
        if (!ReadFramingLine(in, line, tooLong) || !line.empty())
        {
            if (in.bad())
                return nullptr;
            body.clear();
            return line.empty() && !tooLong
                       ? CutShort(L"the chunked body ended without its last chunk", at + got)
                       : MakeErrorInfo(String(L"Broken reply: a chunk longer than its size"));
        }
    }
}

ErrorInfo* HttpClientImp::ReadReplyBody(std::istream& in, const Poco::Net::HTTPResponse& response,
                                        std::uint64_t limit, std::string& body, ReplyWatcher* watcher)
{
    if (response.getChunkedTransferEncoding())
        return ReadChunkedBody(in, limit, body, watcher);
    body.clear();
    if (watcher != nullptr)
        watcher->Begin();
    const std::int64_t announced = response.hasContentLength() ? response.getContentLength64() : -1;
    if (announced >= 0 && static_cast<std::uint64_t>(announced) > limit)
    {
        String text(L"Reply too large: ");
        text << Decimal(announced) << L" bytes announced, at most " << Decimal(limit) << L" taken";
        return MakeErrorInfo(text);
    }
    // The announced length comes from the peer: a guide for the first allocation, never more.
    // Room for a CR before every 32nd byte besides, so that the line ends rarely move the text.
    if (announced > 0)
    {
        const auto length = static_cast<std::size_t>(std::min<std::int64_t>(announced, keptBufferBytes));
        body.reserve(length + length / 32 + 2);
    }
    // One byte past the limit is enough to know that the reply is over it.
    const std::uint64_t wanted = limit + 1;
    constexpr std::size_t piece = 64 * 1024;
    for (;;)
    {
        const std::size_t at = body.size();
        const std::size_t room = static_cast<std::size_t>(std::min<std::uint64_t>(piece, wanted - at));
        if (room == 0)
            break;
        body.resize(at + room);
        in.read(&body[at], static_cast<std::streamsize>(room));
        body.resize(at + static_cast<std::size_t>(in.gcount()));
        if (watcher != nullptr && body.size() > at)
            watcher->Take(body.data() + at, body.size() - at);
        if (!in)
            break;
    }
    if (body.size() > limit)
    {
        body.clear();
        String text(L"Reply too large: more than ");
        text << Decimal(limit) << L" bytes";
        return MakeErrorInfo(text);
    }
    if (!in.bad() && announced >= 0 && body.size() < static_cast<std::uint64_t>(announced))
    {
        String text(L"Reply cut short: ");
        text << Decimal(body.size()) << L" of " << Decimal(announced) << L" bytes";
        return MakeErrorInfo(text);
    }
    return nullptr;
}

ErrorInfo* HttpClientImp::ErrorFromSession(const wchar_t* fallback)
{
    if (session != nullptr && session->networkException() != nullptr)
        return MakeErrorInfo(*session->networkException());
    return Failure(fallback);
}

ErrorInfo* HttpClientImp::FailExchange(ErrorInfo* error)
{
    // Closed here, on the exchange thread: no other thread ever closes the connection.
    {
        CritSectionLock lock(CancellationSection());
        activeFd = -1;
    }
    try
    {
        if (session != nullptr)
            session->reset();
    }
    catch (...)
    {
    }
    return error;
}

ErrorInfo* HttpClientImp::Reset()
{
    std::unique_ptr<Poco::Net::HTTPRequest> doomedRequest;
    std::unique_ptr<Poco::Net::HTMLForm> doomedForm;
    {
        CritSectionLock lock(CancellationSection());
        cancelled = false;
        // The library closes the finished connection when the next request starts; no cancel
        // may reach its descriptor after that.
        activeFd = -1;
        doomedRequest = std::move(request);
        doomedForm = std::move(form);
    }
    fieldNames.clear();
    fieldValues.clear();
    return nullptr;
}

ErrorInfo* HttpClientImp::Cancel()
{
    CritSectionLock lock(CancellationSection());
    cancelled = true;
    ShutDownSocket(activeFd);
    return nullptr;
}

bool HttpClientImp::IsCancelled()
{
    CritSectionLock lock(CancellationSection());
    return cancelled;
}

} // namespace Tesk
