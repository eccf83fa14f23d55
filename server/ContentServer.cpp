/*
 * Answers HTTP requests from a loaded content library and a state store, and keeps a bounded
 * record of what arrived. Start stops a running listener, prepares the shared parts and gives the
 * listener this object to call back. HeadArrived asks the hook for an answer; Serve then acts on
 * it, sending a scripted reply or passing the request to HandleRequest. The record, its limit and
 * its count are shared between threads under one mutex, and a condition variable wakes those
 * waiting for arrivals.
 */
#include "server/ContentServer.h"

#include "server/ReplyWriter.h"

#include <iostream>

namespace Tesk::Server
{

namespace
{

// The record is for tests: besides its count, its bodies together stay below this.
constexpr std::size_t recordedBodyBytes = 64 * 1024 * 1024;

const char* ReasonPhrase(int status)
{
    switch (status)
    {
    case 200:
        return "OK";
    case 400:
        return "Bad Request";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 413:
        return "Payload Too Large";
    case 500:
        return "Internal Server Error";
    // A status without a phrase of its own still gets a full status line: 503 gives "HTTP/1.1 503
    // Status".
    default:
        return "Status";
    }
}

/** The status line and headers of a reply of length bytes; the connection closes after it. */
std::string ResponseHead(int status, std::size_t length)
{
    std::string head = "HTTP/1.1 " + std::to_string(status) + " " + ReasonPhrase(status) + "\r\n";
    head += "Content-Type: text/xml; charset=utf-8\r\n";
    head += "Content-Length: " + std::to_string(length) + "\r\n";
    head += "Connection: close\r\n\r\n";
    return head;
}

ServerResponse Whole(int status, const std::string& body)
{
    ServerResponse response;
    response.bytes.reserve(body.size() + 128);
    response.bytes = ResponseHead(status, body.size());
    response.bytes += body;
    return response;
}

} // namespace

ContentServer::ContentServer() = default;

ContentServer::~ContentServer()
{
    // The listener was given a reference to this object, so it is stopped before any member is
    // destroyed.
    Stop();
}

// Ends at the first step that fails and returns its text; an empty result means that library,
// store, gate and peers are ready for Serve.
std::string ContentServer::Prepare(const ServerOptions& options)
{
    auto log = options.log ? options.log : [](const std::string& line) {
        std::cerr << "velnora-content-server: " << line << "\n";
    };
    if (std::string failure = library.Load(options.contentFolder, log); !failure.empty())
        return failure;
    if (std::string failure = store.Open(options.stateFolder, options.store); !failure.empty())
        return failure;
    gate = std::make_unique<ReportGate>(options.reports, options.clock);
    peers = std::make_unique<PeerAllowances>(
        PeerAllowances::Limits{static_cast<double>(options.peerNewIdentities),
                               static_cast<double>(options.peerStoreBytes), 10000},
        options.clock);
    std::lock_guard<std::mutex> lock(mutex);
    recordLimit = options.recordedRequests;
    requests.clear();
    arrived = 0;
    return {};
}

std::string ContentServer::Start(const ServerOptions& options)
{
    // Prepare replaces the gate and peers that Serve passes on as bare pointers, so the old
    // listener has to stop first.
    Stop();
    if (std::string failure = Prepare(options); !failure.empty())
        return failure;
    ListenerOptions connections;
    connections.certificateFile = options.certificateFile;
    connections.keyFile = options.keyFile;
    connections.clientAuthorityFile = options.clientAuthorityFile;
    connections.anonymousOnly = options.anonymousOnly;
    connections.port = options.port;
    connections.threads = options.threads;
    connections.headMilliseconds = options.headMilliseconds;
    connections.bodyMilliseconds = options.bodyMilliseconds;
    connections.firstByteMilliseconds = options.firstByteMilliseconds;
    connections.peerConnections = options.peerConnections;
    connections.crowdedRequestMilliseconds = options.crowdedRequestMilliseconds;
    connections.idleMilliseconds = options.idleMilliseconds;
    connections.maximumConnections = options.maximumConnections;
    return listener.Start(connections, *this);
}

void ContentServer::Stop()
{
    listener.Stop();
}

// Counts the request even when the limit is 0, so WaitForRequests works without a record.
void ContentServer::Record(const ServerRequest& request)
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        ++arrived;
        if (recordLimit > 0)
        {
            requests.push_back(request);
            std::size_t bytes = 0;
            for (const ServerRequest& kept : requests)
                bytes += kept.body.size();
            // The oldest go first, but the size bound never removes the last one: after bodies of
            // 40 and 30 MiB only the 30 remains, while a single one of 70 stays.
            while (requests.size() > recordLimit || (requests.size() > 1 && bytes > recordedBodyBytes))
            {
                bytes -= requests.front().body.size();
                requests.pop_front();
            }
        }
    }
    changed.notify_all();
}

std::vector<ServerRequest> ContentServer::GetRequests()
{
    std::lock_guard<std::mutex> lock(mutex);
    return {requests.begin(), requests.end()};
}

// Counts arrivals since Prepare, not the requests still kept, so trimming the record cannot lower
// it; false means the time ran out first.
bool ContentServer::WaitForRequests(std::size_t count, int milliseconds)
{
    std::unique_lock<std::mutex> lock(mutex);
    return changed.wait_for(lock, std::chrono::milliseconds(milliseconds),
                            [this, count] { return arrived >= count; });
}

HookAnswer ContentServer::HeadArrived(const ServerRequest& head)
{
    const HookAnswer answer = hook ? hook(RequestHead{head.method, head.uri}) : HookAnswer();
    // A reset is recorded here from its head; the other answers are recorded in Serve, once the
    // request is complete.
    if (answer.kind == HookAnswer::reset)
        Record(head);
    return answer;
}

ServerResponse ContentServer::RequestArrived(RequestReader& reader, const HookAnswer& answer)
{
    return Serve(reader, answer);
}

ServerResponse ContentServer::Serve(RequestReader& reader, const HookAnswer& answer)
{
    // An incomplete request gets status 400 before it is parsed or recorded, whatever the hook
    // answered.
    if (reader.GetState() != RequestReader::complete)
        return Whole(400, StatusReply(badForm, reader.GetState() == RequestReader::failed
                                                   ? reader.GetFailure()
                                                   : "the request is not whole"));
    ServerRequest& request = reader.GetRequest();
    if (!request.bodyTooLarge)
        ParseForm(request);
    // Recording before the answer is chosen lets a test that waits on the count see a request that
    // will be stalled.
    Record(request);

    switch (answer.kind)
    {
    case HookAnswer::canned:
        return Whole(answer.status, answer.body);
    case HookAnswer::stall:
    {
        ServerResponse response;
        response.ending = ServerResponse::stall;
        return response;
    }
    case HookAnswer::trickle:
    {
        ServerResponse response;
        // The head announces the full length at once, while the body travels separately in
        // trickled.
        response.bytes = ResponseHead(200, answer.body.size());
        response.ending = ServerResponse::trickle;
        response.trickled = answer.body;
        response.intervalMilliseconds = answer.intervalMilliseconds;
        return response;
    }
    case HookAnswer::cutOff:
    {
        // With a 50-byte body the head announces 150 bytes.
        ServerResponse response;
        // Closed cleanly as if all had been sent: the shortfall shows only against the length.
        response.bytes = ResponseHead(200, answer.body.size() + 100) + answer.body;
        return response;
    }
    case HookAnswer::proceed:
    case HookAnswer::reset:
        break;
    }

    const ServerReply reply = HandleRequest(request, library, store, gate.get(), peers.get());
    return Whole(reply.status, reply.body);
}

} // namespace Tesk::Server
