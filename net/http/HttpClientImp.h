#pragma once

#include "net/http/HttpClientImpInterface.h"

#include <Poco/Exception.h>
#include <Poco/Net/Context.h>
#include <Poco/Net/Session.h>
#include <Poco/Timespan.h>

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

namespace Poco::Net
{
class HTMLForm;
class HTTPClientSession;
class HTTPRequest;
class HTTPResponse;
} // namespace Poco::Net

namespace Tesk
{

class ReplyWatcher;

class HttpClientBase;

/** A new error with the exception's display text (its class name, then ": " and its message when
    it has one), decoded from UTF-8. A library time-out gives "Request timed out" instead, the text
    of the client's own cut. */
[[nodiscard]] ErrorInfo* MakeErrorInfo(const Poco::Exception& exception);

/** The transport over Poco Net: one HTTP or HTTPS client session to the owner's host, one POST of a
    multipart form per exchange (chunked, the boundary quoted), the reply read as text or as Base64.

    HTTPS uses a client context of its own: the platform's certificate authorities (SSL_CERT_FILE
    names others) and the owner's extra authority when it names one, strict verification with the host-name
   check also for loopback names, a chain depth of 9, TLS 1.2 or later and no anonymous or unencrypted cipher;
   the owner's client certificate, when it names one, for a server that asks for it.
   Keep-alive stays off, so every request goes out on a fresh connection; each connection offers
   the TLS session of the last one (the latest ticket the server sent), so that the server may
   resume it rather than make a full handshake. Sessions stay with the transport and its one host.

    The process-wide section "HttpClientImp::cancellationSection" guards the cancelled flag, the
    session pointer, the descriptor of the connection in use and the deletion of request and form;
    it is held only for those, never across a blocking send or receive. Cancel only shuts the
    connection down (both directions), which wakes a blocked call on the exchange thread; closing
    stays with that thread and with Disconnect.
*/
class HttpClientImp : public HttpClientImpInterface
{
public:
    explicit HttpClientImp(HttpClient* owner);
    ~HttpClientImp() override;

    [[nodiscard]] static ErrorInfo* GlobalInitialise();
    [[nodiscard]] static ErrorInfo* GlobalTerminate();
    static HttpClientImpInterface* Create(HttpClient* owner);

    [[nodiscard]] ErrorInfo* Connect() override;
    [[nodiscard]] ErrorInfo* Disconnect() override;
    [[nodiscard]] ErrorInfo* SendRequest() override;
    [[nodiscard]] ErrorInfo* WriteRequestBody() override;
    [[nodiscard]] ErrorInfo* ReceiveText(String& reply) override;
    [[nodiscard]] ErrorInfo* ReceiveBytes(std::string& reply, ReplyWatcher* watcher) override;
    [[nodiscard]] ErrorInfo* ReceiveData(std::uint32_t chunkSize, unsigned char*& data,
                                         std::uint64_t& size) override;
    [[nodiscard]] ErrorInfo* Reset() override;
    [[nodiscard]] ErrorInfo* Cancel() override;
    bool IsCancelled() override;

    /** Writes the form while a progress thread reports the bytes written to the owner. */
    void DoCountingWrite(std::ostream& out, std::uint64_t total, int intervalMilliseconds);

    //==============================================================================
    // The rules Connect follows, for its tests

    /** The host name and port of the owner's host text: a leading "http://" or "https://" is
        dropped, a port after a colon is taken, else 443 for HTTPS and 80 for HTTP. */
    [[nodiscard]] static ErrorInfo* ParseTarget(const String& hostText, bool https, std::string& host,
                                                std::uint16_t& port);
    /** The session time-out for a time-out in milliseconds. */
    static Poco::Timespan SessionTimeOut(std::uint32_t milliseconds);
    /** The client context every HTTPS session uses. */
    static Poco::Net::Context::Ptr MakeClientContext();

    //==============================================================================
    // Reading a reply, for its tests and its fuzz target

    /** Reads the body of a reply whose head has been read to its end into body. in is the
        session's reply stream, or for a chunked reply the connection's own bytes after the head
        (a Poco::Net::HTTPInputStream on the session): the library's chunk decoder takes a body cut
        short, or a chunk size it cannot read, for the body's end, so the framing is read here.
        Null on success; "Reply too large" when the reply announces more than limit bytes (nothing
        is read then) or sends more; "Reply cut short" when the body ends before its announced
        length or, chunked, before its last chunk or inside a chunk, which a peer that closes early
        makes look like an end; "Broken reply" for chunk framing that cannot be read. A failing
        stream ends the reading without an error of its own: the caller asks the stream. A watcher,
        when given, is shown each piece of the body as it is read. */
    [[nodiscard]] static ErrorInfo* ReadReplyBody(std::istream& in, const Poco::Net::HTTPResponse& response,
                                                  std::uint64_t limit, std::string& body,
                                                  ReplyWatcher* watcher = nullptr);
    /** The chunked half of ReadReplyBody: in holds the chunks as they were sent. */
    [[nodiscard]] static ErrorInfo* ReadChunkedBody(std::istream& in, std::uint64_t limit, std::string& body,
                                                    ReplyWatcher* watcher = nullptr);

private:
    /** The one receive behind the three: text into reply, bytes into bytes, or decoded data. */
    [[nodiscard]] ErrorInfo* Receive(String* reply, std::string* bytes, unsigned char** data,
                                     std::uint64_t* size, ReplyWatcher* watcher = nullptr);
    [[nodiscard]] ErrorInfo* FailExchange(ErrorInfo* error);
    [[nodiscard]] ErrorInfo* ErrorFromSession(const wchar_t* fallback);
    void SetActiveSocket(int fd);
    /** The HTTP session for the target, offering the kept TLS session. */
    std::unique_ptr<Poco::Net::HTTPClientSession> MakeSession() const;
    /** Before an exchange: a session whose connection is done keeps its TLS session for the next
        and makes way for a fresh one that offers it. */
    [[nodiscard]] ErrorInfo* RenewSession();

    std::uint32_t readChunkSize = 0;
    bool cancelled = false;
    int activeFd = -1; // the connection of the exchange in progress, once it is connected
    std::unique_ptr<Poco::Net::HTTPClientSession> session;
    std::unique_ptr<Poco::Net::HTTPRequest> request;
    std::unique_ptr<Poco::Net::HTMLForm> form;
    Poco::Net::Context::Ptr context;   // made on the first HTTPS connect
    Poco::Net::Session::Ptr resumable; // the TLS session the next connection offers
    std::string targetHost;
    std::uint16_t targetPort = 0;
    bool targetHttps = false;
    std::string userAgent;
    std::string replyBytes; // the text reply's bytes, kept for the next exchange unless large
    std::string requestPath;
    std::string uploadFilePath;
    std::vector<std::string> fieldNames;
    std::vector<std::string> fieldValues;
};

} // namespace Tesk
