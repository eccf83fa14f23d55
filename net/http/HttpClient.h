#pragma once

#include "core/errors/ErrorInfo.h"
#include "core/text/String.h"

#include <cstdint>

namespace Tesk
{

/** The settings of the link to the product's server: the name sent as the user agent, the host
    (optionally with a port or a scheme prefix), whether HTTPS is used, and the two time-outs.

    The application base makes one client at start-up through the application's CreateHttpClient,
    hands it to the request queue and deletes it at shutdown after the queue has stopped; while the
    application runs the queue's worker is its only user. Exchanges, fields and progress arrive
    with the transport; this is the part that the application frame relies on.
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

    const String& GetApplicationName() const { return applicationName; }
    const String& GetHost() const { return host; }
    bool IsHttps() const { return https; }
    std::uint32_t GetFirstTimeOut() const { return firstTimeOut; }    // milliseconds
    std::uint32_t GetSecondTimeOut() const { return secondTimeOut; }  // milliseconds

private:
    String applicationName;
    String host;
    bool https;
    std::uint32_t firstTimeOut;
    std::uint32_t secondTimeOut;  // the session's time-out and the watchdog's limit
};

/** The server client that the rest of the system sees. */
class HttpClient : public HttpClientBase
{
public:
    HttpClient(const String& applicationName, const String& host, bool https,
               std::uint32_t firstTimeOutSeconds, std::uint32_t secondTimeOutSeconds);
    ~HttpClient() override;

    /** Process-wide set-up of the HTTP transport, once, before any client exists; null on
        success. The desktop transport needs none. */
    [[nodiscard]] static ErrorInfo* GlobalInitialise();

    /** Process-wide tear-down, after the last client has been deleted; null on success. The
        caller deletes a returned error. */
    [[nodiscard]] static ErrorInfo* GlobalTerminate();

    /** The database the requests name in their "Db" field; the application sets "live". */
    void SetDatabaseName(const String& name) { databaseName = name; }
    const String& GetDatabaseName() const { return databaseName; }

private:
    String databaseName;
};

} // namespace Tesk
