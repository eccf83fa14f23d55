#pragma once

#include "server/RequestReader.h"
#include "server/ServerResponse.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace Tesk::Server
{

class SessionTickets;

/** What a listener asks of its owner for each connection. Called on the listener's threads, any
    number at once. */
class ConnectionHandler
{
public:
    virtual ~ConnectionHandler() = default;
    /** The request line and headers are read; a reset answer ends the connection at once. */
    virtual HookAnswer HeadArrived(const ServerRequest& head) = 0;
    /** The request is read whole, or failed (the reader says which): what to send. */
    virtual ServerResponse RequestArrived(RequestReader& reader, const HookAnswer& answer) = 0;
};

/** The settings of a listener. */
struct ListenerOptions
{
    std::string certificateFile; // PEM
    std::string keyFile;         // PEM
    bool anonymousOnly = false;  // anonymous key exchange only, no certificate
    /** PEM; when set, only a client that shows a certificate signed by this authority is served,
        and one that does not is refused at the handshake. */
    std::string clientAuthorityFile;
    std::uint16_t port = 0; // 0: a free one
    /** Threads serving connections; 0: one for each processor the process may run on. */
    int threads = 0;
    /** From the connection to the last byte of the request head: a client that trickles its head
        is dropped then, however steadily it sends. */
    int headMilliseconds = 10000;
    /** From the last byte of the head to the last byte of the body: a client that trickles its
        body is dropped then, however steadily it sends. The program's bodies are a few kilobytes,
        and the largest taken (maximumBodySize) comes in well under this at any rate a real link has. */
    int bodyMilliseconds = 20000;
    /** From the connection to its first byte: a client sends its handshake at once, so a
        connection silent this long is dropped. */
    int firstByteMilliseconds = 2000;
    /** Connections of one peer address open at once, counted from the connection to its end. While
        a peer holds more, those of its connections that have been open crowdedRequestMilliseconds
        without a whole request (silent ones, and ones that trickle their head or their body) are
        dropped, oldest first, until it is back within the number. Its younger connections and
        those being answered are left alone, so a client of the same address that sends its request
        at once still gets in, and one peer cannot hold the places of every other. */
    int peerConnections = 64;
    int crowdedRequestMilliseconds = 1000;
    /** The longest wait for the next byte of a body, or for a reader to take the reply. */
    int idleMilliseconds = 15000;
    /** Connections open at once; at this many, or when the process has no descriptor left, the
        listener takes no more from the queue until one ends (or after a pause, for descriptors
        freed elsewhere). */
    int maximumConnections = 1024;
};

/** HTTPS on 127.0.0.1: accepts connections, does the TLS handshake, reads each request whole and
    writes its response, all without blocking, on a few threads that each watch many connections
    (epoll). So a connection costs a thread only while its request is answered, and clients that
    send slowly or not at all cannot keep others out; each request still has its own connection
    (no keep-alive), but a client that comes back may resume its session with a ticket
    (SessionTickets) instead of a full handshake. Nothing is kept per session on the server.

    TLS 1.2 or later, and in TLS 1.2 only suites with an ephemeral elliptic-curve key exchange.
    With a client authority, a resumed session is served only when the full handshake that made
    it verified the client's certificate: the session carries that certificate and its result.

    Each request carries the address of its peer.

    Start and Stop belong to the one thread that owns the listener; the handler is called on the
    listener's threads and must outlive Stop.
*/
class TlsListener
{
public:
    TlsListener();
    ~TlsListener();

    TlsListener(const TlsListener&) = delete;
    TlsListener& operator=(const TlsListener&) = delete;

    /** Listens and starts the threads; a failure text, empty on success. */
    std::string Start(const ListenerOptions& options, ConnectionHandler& handler);
    /** Ends every connection (a stalled one with a reset) and joins the threads. */
    void Stop();

    std::uint16_t GetPort() const { return port; }
    /** Handshakes since Start that resumed a session rather than making a new one. */
    std::uint64_t GetResumedHandshakes() const { return resumed.load(); }

    /** How often a connection could not be taken for want of a descriptor, since Start; for
        tests and diagnosis. */
    std::uint64_t GetStarvedAccepts() const { return starvedAccepts.load(); }

private:
    class Loop;

    /** The count of a peer's open connections: one more, one fewer, and whether it is over
        peerConnections. Any loop; peersMutex. */
    void Enter(std::uint32_t peer);
    void Leave(std::uint32_t peer);
    bool Crowded(std::uint32_t peer);

    std::uint16_t port = 0;
    int listenSocket = -1;
    int stopEvent = -1;
    void* context = nullptr; // SSL_CTX
    bool verifiesClients = false;
    std::unique_ptr<SessionTickets> tickets; // outlives the context
    std::atomic<int> connections{0};
    std::atomic<std::uint64_t> resumed{0};
    std::vector<std::unique_ptr<Loop>> loops;
    std::vector<std::thread> threads;

    std::atomic<std::uint64_t> starvedAccepts{0};
    int peerConnections = 0;
    std::mutex peersMutex;
    std::unordered_map<std::uint32_t, int> openConnections; // by IPv4 address; only peers with some
};

} // namespace Tesk::Server
