#pragma once

#include "core/containers/VarArray.h"
#include "core/errors/ErrorInfo.h"
#include "core/text/String.h"
#include "core/xml/XML.h"

#include <cstdint>

namespace Tesk
{

class HttpClient;
class ReplyWatcher;

/** One request to the product's server: an XML document that knows its endpoint path and its form
    fields, sends itself through the HTTP client and then holds the reply, parsed, as its own tree.

    Callers make it inside a SafeItem<SimpleSoap>, add the fields in the endpoint's order, hand it
    to the request queue with SendAndWait and, on success, read the reply's children from top. The
    queue's item holds a second handle; the last handle to go deletes the request. Send runs on the
    queue's worker; before and after, the request belongs to its caller's thread.
*/
class SimpleSoap : public XML
{
public:
    /** number and text are kept with the request and used by nobody; callers pass 0 and "0". */
    SimpleSoap(const String& endpointPath, std::uint32_t number, const String& text);
    ~SimpleSoap() override;

    /** Appends copies of both; names may repeat and keep their order. */
    void AddField(const String& name, const String& value);

    /** Sends the fields (and the upload file, when set) and takes in the reply: parsed into this
        document, or, with a reply file path, written there as UTF-8 text instead. */
    [[nodiscard]] virtual ErrorInfo* Send(HttpClient* client);

    /** The reply's elements of this name keep their texts as bytes (XMLTag::textBytes, see
        XML::ParseBytes), for a reader that stores or decodes them as bytes; none by default. */
    void SetByteTextName(const String& name) { byteTextName = name; }
    /** Shows the reply's bytes to watcher while they arrive (on the queue's worker); the watcher
        must outlive the request's sending. None by default, and none for a reply file. */
    void SetReplyWatcher(ReplyWatcher* watcher) { replyWatcher = watcher; }
    void SetUploadFile(const String& path) { uploadFilePath = path; }
    void SetReplyFile(const String& path) { replyFilePath = path; }
    const String& GetEndpointPath() const { return endpointPath; }
    std::uint64_t GetFieldCount() const { return fieldNames.GetCount(); }

private:
    [[maybe_unused]] std::uint32_t number;
    String text;
    VArray<String, String> fieldNames;
    VArray<String, String> fieldValues;
    String endpointPath;
    String uploadFilePath;
    String replyFilePath;
    String byteTextName;
    ReplyWatcher* replyWatcher = nullptr;
};

} // namespace Tesk
