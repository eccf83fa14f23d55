#pragma once

#include "core/errors/ErrorInfo.h"
#include "core/text/String.h"

#include <cstdint>
#include <string>

namespace Tesk
{

class HttpClient;
class ReplyWatcher;

/** The transport behind an HttpClient: one exchange at a time (connect, build the request, write
    its body, read the reply) plus a cancel that any thread may call.

    The transport keeps no settings of its own; it reads them from its owner every time. Every
    operation that can fail returns a new ErrorInfo owned by the caller, null on success; no
    exception leaves it. The owner calls Connect only while not connected, then per exchange
    SendRequest, WriteRequestBody, one of the receives and Reset; after a failed exchange Cancel and
    Disconnect. Cancel and IsCancelled may come from any thread at any moment.
*/
class HttpClientImpInterface
{
public:
    explicit HttpClientImpInterface(HttpClient* owningClient) : owner(owningClient) {}
    virtual ~HttpClientImpInterface() = default;

    HttpClientImpInterface(const HttpClientImpInterface&) = delete;
    HttpClientImpInterface& operator=(const HttpClientImpInterface&) = delete;

    [[nodiscard]] virtual ErrorInfo* Connect() = 0;
    [[nodiscard]] virtual ErrorInfo* Disconnect() = 0;
    [[nodiscard]] virtual ErrorInfo* SendRequest() = 0;
    [[nodiscard]] virtual ErrorInfo* WriteRequestBody() = 0;
    /** Appends the reply, line by line, each line followed by CR LF. */
    [[nodiscard]] virtual ErrorInfo* ReceiveText(String& reply) = 0;
    /** Puts the reply's body in reply as it came, bytes unchanged, in place of what reply held;
        empty after a failure. A watcher, when given, is shown the body as it arrives. */
    [[nodiscard]] virtual ErrorInfo* ReceiveBytes(std::string& reply, ReplyWatcher* watcher) = 0;
    /** Reads the reply as Base64 text and hands over the decoded bytes (new[]; the caller frees). */
    [[nodiscard]] virtual ErrorInfo* ReceiveData(std::uint32_t chunkSize, unsigned char*& data,
                                                 std::uint64_t& size) = 0;
    [[nodiscard]] virtual ErrorInfo* Reset() = 0;
    [[nodiscard]] virtual ErrorInfo* Cancel() = 0;
    virtual bool IsCancelled() = 0;

    HttpClient* GetOwner() const { return owner; }

private:
    HttpClient* owner;
};

} // namespace Tesk
