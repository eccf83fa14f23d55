#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace Tesk::Server
{

class ContentLibrary;
class PeerAllowances;
class ReportGate;
class StateStore;

/** A file part of a multipart body. */
struct FilePart
{
    std::string name;
    std::string fileName;
    std::string contentType;
    std::string content;
};

/** One request as it arrived: the request line, the headers in order, the body after transfer
    decoding, and the form read from it (empty when it did not parse). */
struct ServerRequest
{
    std::string method;
    std::string uri;
    std::string version;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    bool bodyTooLarge = false;
    std::vector<std::pair<std::string, std::string>> fields;
    std::vector<FilePart> files;
    std::string formError; // why the body did not parse as a form; empty when it did
    std::string peer;      // the client's address ("127.0.0.1"); empty for a request not from a socket

    /** The first header of that name (case-insensitive), or empty. */
    std::string Header(const std::string& name) const;
    /** The first field of that name, or empty. */
    std::string Field(const std::string& name) const;
    bool HasField(const std::string& name) const;
};

/** A reply: the HTTP status and the body (a reply document, or empty). */
struct ServerReply
{
    int status = 200;
    std::string body;
};

/** The largest body the server reads; a longer one is refused unread. Requests carry a few
    short fields, and an upload is a small report; the limit keeps a client from filling memory. */
constexpr std::size_t maximumBodySize = 2 * 1024 * 1024;

/** The failure codes of the "Success" child. */
enum FailureCode
{
    badForm = 1,     // the body is not a multipart form, or a field is missing
    badLanguage = 2, // a language that is not one of the six
    notFound = 3,    // no translations for the language
    // 4 is no longer given: every text is carried, escaped
    storeFailed = 5,     // the state store failed
    tooLarge = 6,        // the body is over the limit
    badMethod = 7,       // not a POST
    unknownEndpoint = 8, // no such endpoint (HTTP 404)
    badField = 9,        // a field refused as given: the reply's "Field" names it, "Problem" says why
    // More than the server takes: a device's reports or an address's new identities or stores
    // over their rate for now, or the store holding all it keeps of the kind. The server is busy,
    // not out of reach.
    tooMany = 10
};

/** The "Problem" of a refused field. */
constexpr const char* fieldTooLong = "TooLong";
constexpr const char* fieldNotText = "NotText"; // not UTF-8, or holds a NUL

/** The longest personal detail, in characters: a name, a country code, an age group. */
constexpr std::size_t maximumDetailLength = 100;
/** The longest identity (e-mail address, device identifier), in bytes. */
constexpr std::size_t maximumIdentitySize = 320;
/** The longest text of a problem report (the sentence and its correction), in bytes. */
constexpr std::size_t maximumReportTextSize = 4096;

/** Whether text is UTF-8 (shortest forms, no surrogates) without a NUL. */
bool IsStorableText(const std::string& text);

/** Reads request.body as a multipart form (boundary quoted or plain) into fields and files, or
    sets formError. */
void ParseForm(ServerRequest& request);

/** Answers a parsed request for one of the six endpoints below "/php/". Uses nothing of the
    connection, so a test or a fuzz target can feed it requests without sockets. Problem reports
    pass gate when there is one, each under the one who reports (its device, or without one its
    e-mail address); what is to be stored (reports and details) takes its size (StateStore::RowSize),
    and an identity the store does not hold yet, from the allowance of the request's peer in peers,
    when there are those. Any thread. */
ServerReply HandleRequest(const ServerRequest& request, const ContentLibrary& library, StateStore& store,
                          ReportGate* gate = nullptr, PeerAllowances* peers = nullptr);

} // namespace Tesk::Server
