#pragma once

#include "server/ContentLibrary.h"
#include "server/PeerAllowances.h"
#include "server/ReportGate.h"
#include "server/RequestHandling.h"
#include "server/RequestReader.h"
#include "server/ServerResponse.h"
#include "server/StateStore.h"
#include "server/linux/TlsListener.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace Tesk::Server
{

/** The head of a request, all the hook sees before the body is read. */
struct RequestHead
{
    std::string method;
    std::string uri;
};

using RequestHook = std::function<HookAnswer(const RequestHead&)>;

/** The settings of a server. */
struct ServerOptions
{
    std::string contentFolder;
    std::string stateFolder;
    std::string certificateFile; // PEM
    std::string keyFile;         // PEM
    /** PEM; when set, only clients with a certificate from this authority are served (the
        installed program's own server, which serves its own user alone). */
    std::string clientAuthorityFile;
    std::uint16_t port = 0; // 0: a free one
    /** For tests of the client: a server that offers only anonymous key exchange, without a
        certificate, which no verifying client may accept. */
    bool anonymousOnly = false;
    /** How many of the latest requests GetRequests keeps, for tests. 0, as in production, keeps
        none: the server's memory then does not grow with what it serves. */
    std::size_t recordedRequests = 0;
    /** Threads serving connections; 0: one for each processor the process may run on. */
    int threads = 0;
    /** From a connection's start to the end of its request head, and from there to the end of its
        body. */
    int headMilliseconds = 10000;
    int bodyMilliseconds = 20000;
    /** From a connection's start to its first byte; the connections one peer address may hold
        open, and the time each has for its whole request while a peer holds more (see
        ListenerOptions). */
    int firstByteMilliseconds = 2000;
    int peerConnections = 64;
    int crowdedRequestMilliseconds = 1000;
    /** The longest wait for the next byte of a body, or for a client to take the reply. */
    int idleMilliseconds = 15000;
    /** Connections open at once, from all peers. */
    int maximumConnections = 1024;
    /** Problem reports one device may send in a burst, and how often it earns one more. */
    ReportGate::Limits reports;
    /** What one peer address may add to the store in a minute, at once or spread (see
        PeerAllowances): identities new to the store (enough for a school's devices behind one
        front to start at once, and to each write its details and reports), and bytes, reports and
        details together, counted as the store counts them against its ceilings
        (StateStore::RowSize): room for a burst of the largest reports the server takes. */
    std::size_t peerNewIdentities = 600;
    std::size_t peerStoreBytes = 4 * 1024 * 1024;
    /** The ceilings of what the store keeps. */
    StateStore::Limits store;
    /** The clock of the report and store limits; the steady clock unless a test sets its own. */
    std::function<std::chrono::steady_clock::time_point()> clock;
    /** Where the server's notes go (a course folder passed over, say); standard error if empty. */
    std::function<void(const std::string&)> log;
};

/** The project's content server: HTTPS on 127.0.0.1 only, answering the six endpoints from a
    content folder and keeping personal details and problem reports in SQLite in a state folder.

    The connections are the listener's (TlsListener: TLS 1.2 or later, a deadline for each request
    head and each body, a share of the connections for each address, many connections on a few
    threads); bodies over maximumBodySize are refused. The content is read once at Start and only
    read afterwards, the store, the report gate and the allowances of the addresses serialise
    themselves, and the record of requests (kept only when the options ask for it) has its own
    lock. Start, Stop and the set-up calls belong to the one thread that owns the server.
*/
class ContentServer : private ConnectionHandler
{
public:
    ContentServer();
    ~ContentServer() override;

    ContentServer(const ContentServer&) = delete;
    ContentServer& operator=(const ContentServer&) = delete;

    /** Loads the content and opens the store, without listening; a failure text, empty on
        success. Serve works from then on. */
    std::string Prepare(const ServerOptions& options);
    /** Prepares and starts listening; a failure text, empty on success. */
    std::string Start(const ServerOptions& options);
    /** Stops listening, ends the connections in progress (a stalling hook included) and waits for
        the request threads. */
    void Stop();

    /** The port listened on, once started. */
    std::uint16_t GetPort() const { return listener.GetPort(); }
    /** Handshakes since Start that resumed a session, for tests. */
    std::uint64_t GetResumedHandshakes() const { return listener.GetResumedHandshakes(); }

    /** Installs the test hook; before Start. */
    void SetHook(RequestHook requestHook) { hook = std::move(requestHook); }

    /** The latest requests that arrived (as many as the options keep), in order, as far as they
        were read. */
    std::vector<ServerRequest> GetRequests();
    /** Waits at most milliseconds until count requests have arrived since Start; whether they
        have. Counts every request, kept or not. */
    bool WaitForRequests(std::size_t count, int milliseconds);

    /** The response to one request as the reader got it off the wire, whole or failed, as a
        connection sends it; answer is what the hook said of its head. Any thread. */
    ServerResponse Serve(RequestReader& reader, const HookAnswer& answer = HookAnswer());

    StateStore& GetStore() { return store; }
    /** How often a connection could not be taken for want of a descriptor, since Start. */
    std::uint64_t GetStarvedAccepts() const { return listener.GetStarvedAccepts(); }

private:
    HookAnswer HeadArrived(const ServerRequest& head) override;
    ServerResponse RequestArrived(RequestReader& reader, const HookAnswer& answer) override;

    void Record(const ServerRequest& request);

    ContentLibrary library;
    StateStore store;
    std::unique_ptr<ReportGate> gate;
    std::unique_ptr<PeerAllowances> peers; // what each address may still store
    RequestHook hook;
    TlsListener listener;
    std::size_t recordLimit = 0;

    std::mutex mutex; // the record and the count
    std::condition_variable changed;
    std::deque<ServerRequest> requests;
    std::size_t arrived = 0;
};

} // namespace Tesk::Server
