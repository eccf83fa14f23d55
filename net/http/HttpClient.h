#pragma once

#include "core/containers/VarArray.h"
#include "core/errors/ErrorInfo.h"
#include "core/text/String.h"
#include "core/threads/CritSection.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace Tesk
{

class HttpClientImpInterface;
class ReplyWatcher;

/** The settings of the link to the product's server and of the request being prepared: the name
    sent as the user agent, the host (optionally with a port or a scheme prefix), whether HTTPS is
    used, the two time-outs, the request path, the form fields in order and an optional upload file.

    The transport reads these from its owner for every exchange. Field operations are for the one
    thread that runs the exchanges (the request queue's worker); nothing here is locked.
*/
class HttpClientBase
{
public:
    /** The time-outs are given in seconds and kept in milliseconds; the first must not be 0. */
    HttpClientBase(const String& applicationName, const String& host, bool https,
                   std::uint32_t firstTimeOutSeconds, std::uint32_t secondTimeOutSeconds);
    virtual ~HttpClientBase();

    HttpClientBase(const HttpClientBase&) = delete;
    HttpClientBase& operator=(const HttpClientBase&) = delete;

    //==============================================================================
    // The request in preparation

    /** Appends copies of both; equal names are all kept, in order. */
    void AddField(const String& name, const String& value);
    /** The file that goes with the request as its file part; the transport names the part
        "userfile" whatever partName says. */
    void SetUploadFile(const String& path, const String& partName);
    /** Empties the fields, the upload file path and the upload part name. */
    virtual void ClearFields();

    /** Upload progress in percent, 0 to 100, on the progress thread; the default does nothing. */
    virtual void OnProgress(int percent);
    /** Bytes written so far of total, from the transport's counting thread. */
    virtual void SetProgress(std::uint64_t position, std::uint64_t total) = 0;
    /** Builds a whole multipart body in memory with boundary; data is new[] (caller frees). */
    [[nodiscard]] virtual ErrorInfo* WriteBody(const String& boundary, unsigned char*& data,
                                               std::uint64_t& size) = 0;

    /** Progress is reported only while size is not 0 and interval is not 0; duration is the
        expected time the upload takes, which paces the reported percentage. */
    void SetExpectedUpload(std::uint64_t size, std::uint32_t durationMilliseconds,
                           std::uint32_t intervalMilliseconds);

    //==============================================================================
    // What the transport reads

    const String& GetApplicationName() const { return applicationName; }
    const String& GetHost() const { return host; }
    bool IsHttps() const { return https; }
    std::uint32_t GetFirstTimeOut() const { return firstTimeOut; }   // milliseconds
    std::uint32_t GetSecondTimeOut() const { return secondTimeOut; } // milliseconds
    const String& GetRequestPath() const { return requestPath; }
    std::uint64_t GetFieldCount() const { return fieldNames.GetCount(); }
    const String& GetFieldName(std::uint64_t index) const { return fieldNames[index]; }
    const String& GetFieldValue(std::uint64_t index) const { return fieldValues[index]; }
    const String& GetUploadFilePath() const { return uploadFilePath; }
    const String& GetUploadPartName() const { return uploadPartName; }
    /** A certificate authority (a PEM file) that this client trusts for its server beside the
        platform's; empty for the platform's alone. Verification stays as strict as ever: only a
        certificate for the host's name, signed by one of them, is accepted. The transport reads it
        when it makes its TLS context, at the first HTTPS connect: set it before that. */
    const String& GetExtraAuthority() const { return extraAuthority; }
    void SetExtraAuthority(const String& pemFile) { extraAuthority = pemFile; }
    /** The certificate (a PEM file) and its private key (another) with which this client shows
        its server who it is, when the server asks; both empty for none. Read with the authority,
        at the first HTTPS connect. */
    const String& GetClientCertificate() const { return clientCertificate; }
    const String& GetClientKey() const { return clientKey; }
    void SetClientCertificate(const String& pemFile, const String& keyFile)
    {
        clientCertificate = pemFile;
        clientKey = keyFile;
    }
    std::uint64_t GetExpectedUploadSize() const { return expectedUploadSize; }
    std::uint32_t GetExpectedUploadDuration() const { return expectedUploadDuration; }
    std::uint32_t GetProgressInterval() const { return progressInterval; }

    /** The largest reply body an exchange takes, in bytes: a reply that announces more, or sends
        more, is refused ("Reply too large") before it can fill the memory. Well above the largest
        course package by default. */
    std::uint64_t GetReplyLimit() const { return replyLimit; }
    void SetReplyLimit(std::uint64_t bytes) { replyLimit = bytes; }
    static constexpr std::uint64_t defaultReplyLimit = std::uint64_t(64) << 20;

protected:
    void SetRequestPath(const String& path) { requestPath = path; }
    void ClearExpectedUpload() { expectedUploadSize = 0; }

private:
    std::uint64_t replyLimit = defaultReplyLimit;
    std::uint64_t expectedUploadSize = 0;
    std::uint32_t expectedUploadDuration = 0;
    std::uint32_t progressInterval = 0;
    String requestPath;
    String applicationName;
    String host;
    bool https;
    std::uint32_t firstTimeOut;
    std::uint32_t secondTimeOut; // the session's time-out and the watchdog's limit
    String uploadFilePath;
    String uploadPartName;
    String extraAuthority;
    String clientCertificate;
    String clientKey;
    VArray<String, String> fieldNames;
    VArray<String, String> fieldValues;
};

/** The server client that the rest of the system sees: runs one exchange at a time through its
    transport (connect when needed, send, receive) and cuts an exchange off when it takes longer
    than the second time-out, counted from the start of the request to the end of the reply.

    The application base makes one client at start-up through the application's CreateHttpClient,
    hands it to the request queue and deletes it at shutdown after the queue has stopped; the
    queue's worker is then its only user, so exchanges never overlap. Post, PostForBytes, Retrieve and
    the field operations belong to that one thread. Cancel and IsCancelled may be called from any thread.
    One watchdog thread serves all exchanges, and with an expected upload size a progress thread; the
    progress lock guards only the two progress values and is never held while another is taken.
*/
class HttpClient : public HttpClientBase
{
public:
    HttpClient(const String& applicationName, const String& host, bool https,
               std::uint32_t firstTimeOutSeconds, std::uint32_t secondTimeOutSeconds);
    ~HttpClient() override;

    /** Process-wide set-up of the transport, once, before any client exists: TLS library start
        and the certificate handler that rejects what fails verification, and a write to a reset
        connection made an error rather than a signal. Null on success. */
    [[nodiscard]] static ErrorInfo* GlobalInitialise();
    /** Process-wide tear-down, after the last client has been deleted; null on success. */
    [[nodiscard]] static ErrorInfo* GlobalTerminate();

    /** One exchange posting the fields to path; the reply is read as text and appended to reply,
        each line followed by CR LF. A cut by the watchdog gives "Request timed out". */
    [[nodiscard]] virtual ErrorInfo* Post(const String& path, String& reply);
    /** Post for a reader that takes the reply's bytes as they come: the body, unchanged (no line
        ends added, nothing decoded), in place of what reply held; empty after a failure. A
        watcher, when given, is shown the body while it arrives (on this thread). */
    [[nodiscard]] virtual ErrorInfo* PostForBytes(const String& path, std::string& reply,
                                                  ReplyWatcher* watcher = nullptr);
    /** One exchange whose reply body is Base64 text; the decoded bytes come back in a new[] array
        that the caller frees. chunkSize must not be 0. */
    [[nodiscard]] virtual ErrorInfo* Retrieve(std::uint32_t chunkSize, const String& path,
                                              unsigned char*& data, std::uint64_t& size);
    /** Cancels the exchange in progress (any thread): a blocked send or receive returns at once and
        the exchange fails with "Request cancelled". Always null. */
    [[nodiscard]] virtual ErrorInfo* Cancel();
    virtual bool IsCancelled();
    /** Cancels the exchange in progress, as Cancel does, and every later one before it begins:
        for an application that is ending. Any thread; for good. */
    void EndExchanges();

    void SetProgress(std::uint64_t position, std::uint64_t total) override;
    void GetProgress(std::uint64_t& position, std::uint64_t& total);
    [[nodiscard]] ErrorInfo* WriteBody(const String& boundary, unsigned char*& data,
                                       std::uint64_t& size) override;

    /** Put in front of every request path; empty by default. */
    void SetBasePath(const String& path) { basePath = path; }
    /** The database the requests name in their "Db" field; the application sets "live". */
    void SetDatabaseName(const String& name) { databaseName = name; }
    const String& GetDatabaseName() const { return databaseName; }
    bool IsConnected() const { return connected; }

protected:
    /** The exchange behind Post (chunkSize 0) and Retrieve. */
    [[nodiscard]] ErrorInfo* DoRetrieve(String& reply, std::uint32_t chunkSize, const String& path,
                                        unsigned char*& data, std::uint64_t& size);
    /** One exchange: connect when needed, send the request and its body, then receive (one of
        the transport's receives); discard lets go of what receive made when the watchdog cut the
        exchange off. */
    [[nodiscard]] ErrorInfo* Exchange(const String& path, const std::function<ErrorInfo*()>& receive,
                                      const std::function<void()>& discard);
    /** Writes the request body, with the progress thread while an upload is expected. */
    [[nodiscard]] ErrorInfo* SendPost(const String& requestPath);

private:
    class Watchdog;
    class ProgressThread;

    HttpClientImpInterface* transport;  // owned
    std::unique_ptr<Watchdog> watchdog; // one thread for every exchange, started on the first
    std::atomic<bool> exchangesEnded{false};
    String basePath;
    String databaseName;
    bool connected = false;
    std::uint64_t progressPosition = 0;
    std::uint64_t progressTotal = 0;
    CritSection progressSection;
};

} // namespace Tesk
