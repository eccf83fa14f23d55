#include "server/linux/TlsListener.h"

#include "server/linux/SessionTickets.h"

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sched.h>
#include <signal.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <list>

namespace Tesk::Server
{

namespace
{

using Clock = std::chrono::steady_clock;

// TLS 1.2 suites with forward secrecy only; TLS 1.3 has nothing else.
const char* const certificateSuites = "ECDHE+AESGCM:ECDHE+CHACHA20:ECDHE+AES:!aNULL:!eNULL:!MD5:!PSK:!SHA1";
const char* const anonymousSuites = "aNULL:@SECLEVEL=0";

std::string OpenSslFailure(const std::string& what)
{
    std::string text = what;
    if (const unsigned long code = ERR_get_error(); code != 0)
    {
        char buffer[256];
        ERR_error_string_n(code, buffer, sizeof buffer);
        text += ": ";
        text += buffer;
    }
    ERR_clear_error();
    return text;
}

int ProcessorsAvailable()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        return std::max(1, CPU_COUNT(&set));
    return 1;
}

/** Requires a certificate of the client, signed by the authority in file. */
bool VerifyClients(SSL_CTX* context, const std::string& file)
{
    STACK_OF(X509_NAME)* names = SSL_load_client_CA_file(file.c_str());
    if (names == nullptr || SSL_CTX_load_verify_locations(context, file.c_str(), nullptr) != 1)
    {
        sk_X509_NAME_pop_free(names, X509_NAME_free);
        return false;
    }
    SSL_CTX_set_client_CA_list(context, names);
    SSL_CTX_set_verify(context, SSL_VERIFY_PEER | SSL_VERIFY_FAIL_IF_NO_PEER_CERT, nullptr);
    return true;
}

SSL_CTX* MakeContext(const ListenerOptions& options, SessionTickets& tickets, std::string& failure)
{
    SSL_CTX* context = SSL_CTX_new(TLS_server_method());
    if (context == nullptr)
    {
        failure = OpenSslFailure("cannot make a TLS context");
        return nullptr;
    }
    SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION);
    if (options.anonymousOnly)
        SSL_CTX_set_max_proto_version(context, TLS1_2_VERSION);
    SSL_CTX_set_options(context,
                        SSL_OP_NO_RENEGOTIATION | SSL_OP_NO_COMPRESSION | SSL_OP_CIPHER_SERVER_PREFERENCE);
    // Sessions are resumed from tickets alone, which the client keeps: no cache on this side, so
    // the memory does not grow with the clients. One ticket a connection: a client resumes each
    // session once, on its next connection.
    SSL_CTX_set_session_cache_mode(context, SSL_SESS_CACHE_OFF);
    SSL_CTX_set_num_tickets(context, 1);
    // A session is resumed only in the context that made it; without this a client that is
    // verified cannot resume at all.
    static const unsigned char sessionContext[] = "velnora-content-server";
    SSL_CTX_set_session_id_context(context, sessionContext, sizeof sessionContext - 1);
    SSL_CTX_set_mode(context, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER |
                                  SSL_MODE_RELEASE_BUFFERS);
    // Whole socket reads rather than a record header and then its body.
    SSL_CTX_set_read_ahead(context, 1);
    const bool ready =
        options.anonymousOnly
            ? SSL_CTX_set_cipher_list(context, anonymousSuites) == 1
            : SSL_CTX_set_cipher_list(context, certificateSuites) == 1 &&
                  SSL_CTX_use_certificate_chain_file(context, options.certificateFile.c_str()) == 1 &&
                  SSL_CTX_use_PrivateKey_file(context, options.keyFile.c_str(), SSL_FILETYPE_PEM) == 1 &&
                  SSL_CTX_check_private_key(context) == 1;
    if (!ready)
    {
        failure =
            OpenSslFailure(options.anonymousOnly ? "cannot set up anonymous TLS"
                                                 : "cannot use the certificate " + options.certificateFile +
                                                       " with the key " + options.keyFile);
        SSL_CTX_free(context);
        return nullptr;
    }
    if (!options.clientAuthorityFile.empty() && !VerifyClients(context, options.clientAuthorityFile))
    {
        failure = OpenSslFailure("cannot use the client authority " + options.clientAuthorityFile);
        SSL_CTX_free(context);
        return nullptr;
    }
    if (failure = tickets.Attach(context); !failure.empty())
    {
        failure = OpenSslFailure(failure);
        SSL_CTX_free(context);
        return nullptr;
    }
    return context;
}

int ListenOnLoopback(std::uint16_t wanted, std::uint16_t& port, std::string& failure)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
    {
        failure = std::string("cannot make a socket: ") + std::strerror(errno);
        return -1;
    }
    const int yes = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(wanted);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 1024) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
    {
        failure = "cannot listen on 127.0.0.1:" + std::to_string(wanted) + ": " + std::strerror(errno);
        ::close(fd);
        return -1;
    }
    port = ntohs(address.sin_port);
    return fd;
}

} // namespace

/** One thread's share of the connections, and the state of each. */
class TlsListener::Loop
{
public:
    Loop(TlsListener& owner, const ListenerOptions& settings, ConnectionHandler& connectionHandler)
        : listener(owner), options(settings), handler(connectionHandler),
          firstByte(std::chrono::milliseconds(settings.firstByteMilliseconds)),
          crowdedRequest(std::chrono::milliseconds(settings.crowdedRequestMilliseconds))
    {
    }

    ~Loop()
    {
        if (poller >= 0)
            ::close(poller);
    }

    std::string Prepare()
    {
        poller = ::epoll_create1(EPOLL_CLOEXEC);
        if (poller < 0)
            return std::string("cannot make an event set: ") + std::strerror(errno);
        epoll_event stop{};
        stop.events = EPOLLIN;
        stop.data.ptr = &listener.stopEvent;
        if (!Listen() || ::epoll_ctl(poller, EPOLL_CTL_ADD, listener.stopEvent, &stop) != 0)
            return std::string("cannot watch the listening socket: ") + std::strerror(errno);
        return {};
    }

    void Run()
    {
        epoll_event events[64];
        bool stopping = false;
        while (!stopping)
        {
            const int count = ::epoll_wait(poller, events, 64, WaitMilliseconds());
            for (int i = 0; i < count; ++i)
            {
                if (events[i].data.ptr == &listener.stopEvent)
                    stopping = true;
                else if (events[i].data.ptr == &listener.listenSocket)
                {
                    if (listening) // not a wake-up from before a pause in this same batch
                        Accept();
                }
                else
                    Advance(*static_cast<Connection*>(events[i].data.ptr));
            }
            Expire();
        }
        while (!connections.empty())
            Drop(connections.front(), connections.front().phase == Connection::stalled);
    }

private:
    struct Connection
    {
        enum Phase
        {
            silent, // nothing has come yet; no TLS state is made for it until something does
            handshake,
            reading,
            writing,
            trickling,
            stalled
        };
        int fd = -1;
        SSL* ssl = nullptr;
        Phase phase = silent;
        std::uint32_t peer = 0;
        RequestReader reader;
        HookAnswer answer;
        ServerResponse response;
        std::size_t sent = 0;
        Clock::time_point opened;
        Clock::time_point deadline;
        Clock::time_point bodyEnd = Clock::time_point::max(); // once the head is whole
        Clock::time_point nextByte;                           // trickling: the next byte's time
        Clock::time_point nextLook; // until the request is whole: the next look at its peer's crowd
        std::list<Connection>::iterator self;

        /** Not yet answered: the request is still to come whole. */
        bool Awaited() const { return phase == silent || phase == handshake || phase == reading; }
    };

    int WaitMilliseconds() const
    {
        Clock::time_point next = listening ? Clock::time_point::max() : resumeAt;
        for (const Connection& connection : connections)
        {
            if (connection.phase == Connection::stalled)
                continue;
            next = std::min(next, connection.deadline);
            if (connection.phase == Connection::trickling)
                next = std::min(next, connection.nextByte);
            else if (connection.Awaited())
                next = std::min(next, connection.nextLook);
        }
        if (next == Clock::time_point::max())
            return -1;
        const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(next - Clock::now()).count();
        return static_cast<int>(std::clamp<long long>(wait + 1, 0, 60000));
    }

    /** The time rounded up to the next step of a coarse grid: the looks at connections still
        awaiting their request, which need no precision, then come many to a wake-up. */
    static Clock::time_point Coarse(Clock::time_point time)
    {
        const Clock::duration step = std::chrono::milliseconds(50);
        const Clock::duration since = time.time_since_epoch();
        return Clock::time_point(since + (step - since % step) % step);
    }

    /** Watches the listening socket again; whether it does. Each loop waits on the one listening
        socket; EPOLLEXCLUSIVE wakes one of them per connection instead of all. */
    bool Listen()
    {
        epoll_event event{};
        event.events = EPOLLIN | EPOLLEXCLUSIVE;
        event.data.ptr = &listener.listenSocket;
        listening = ::epoll_ctl(poller, EPOLL_CTL_ADD, listener.listenSocket, &event) == 0;
        return listening;
    }

    /** Stops watching the listening socket for a while: the connections waiting there would wake
        the loop again at once, however often it found that it could not take them. One of this
        loop's connections ending ends the pause; a descriptor or a place freed elsewhere is seen
        when it runs out. */
    void Pause()
    {
        if (listening)
            ::epoll_ctl(poller, EPOLL_CTL_DEL, listener.listenSocket, nullptr);
        listening = false;
        resumeAt = Clock::now() + std::chrono::milliseconds(100);
    }

    void Resume()
    {
        if (!listening && !Listen())
            resumeAt = Clock::now() + std::chrono::milliseconds(100);
    }

    /** Takes a few of the waiting connections: the rest wake another loop, so that the handshakes,
        the costly part of a request, spread over the threads. */
    void Accept()
    {
        for (int accepted = 0; accepted < 2; ++accepted)
        {
            // A place is taken before the connection, so that the loops together never hold more.
            if (listener.connections.fetch_add(1) >= options.maximumConnections)
            {
                listener.connections.fetch_sub(1);
                Pause();
                return;
            }
            sockaddr_in address{};
            socklen_t length = sizeof address;
            const int fd = ::accept4(listener.listenSocket, reinterpret_cast<sockaddr*>(&address), &length,
                                     SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (fd < 0)
            {
                const int error = errno;
                listener.connections.fetch_sub(1);
                if (error == EMFILE || error == ENFILE || error == ENOBUFS || error == ENOMEM)
                {
                    ++listener.starvedAccepts;
                    Pause();
                }
                return;
            }
            connections.emplace_back();
            Connection& connection = connections.back();
            connection.self = std::prev(connections.end());
            connection.fd = fd;
            connection.peer = address.sin_addr.s_addr;
            listener.Enter(connection.peer); // until Drop
            char text[INET_ADDRSTRLEN] = "";
            ::inet_ntop(AF_INET, &address.sin_addr, text, sizeof text);
            connection.reader.GetRequest().peer = text;
            connection.opened = Clock::now();
            connection.deadline = connection.opened + std::chrono::milliseconds(options.headMilliseconds);
            connection.nextLook = NextLook(connection, connection.opened);
            // A client's first bytes have mostly come by now, and it goes straight on; until then
            // a connection is watched for nothing else, and costs no more calls than these.
            const int first = FirstByte(fd);
            if (first > 0 ? !Heard(connection, EPOLL_CTL_ADD)
                          : first == 0 || !Watch(connection, EPOLL_CTL_ADD, EPOLLIN))
                Drop(connection, false);
            else if (first > 0)
                Advance(connection);
        }
    }

    /** 1 when a byte waits on the socket, -1 when none has come yet, 0 when the peer closed or the
        socket failed. */
    static int FirstByte(int fd)
    {
        char byte = 0;
        const ssize_t peeked = ::recv(fd, &byte, 1, MSG_PEEK);
        if (peeked > 0)
            return 1;
        return peeked < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) ? -1 : 0;
    }

    /** The connection has spoken: it gets its TLS state and is watched for writing too (operation
        says how the event set takes it); whether it could be. */
    bool Heard(Connection& connection, int operation)
    {
        SSL* ssl = SSL_new(static_cast<SSL_CTX*>(listener.context));
        if (ssl == nullptr || SSL_set_fd(ssl, connection.fd) != 1 ||
            !Watch(connection, operation, EPOLLIN | EPOLLOUT))
        {
            SSL_free(ssl);
            return false;
        }
        const int yes = 1;
        ::setsockopt(connection.fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
        SSL_set_accept_state(ssl);
        connection.ssl = ssl;
        connection.phase = Connection::handshake;
        return true;
    }

    bool Watch(Connection& connection, int operation, std::uint32_t events)
    {
        epoll_event event{};
        event.events = events | EPOLLRDHUP | EPOLLET;
        event.data.ptr = &connection;
        return ::epoll_ctl(poller, operation, connection.fd, &event) == 0;
    }

    /** Ends a connection: with a reset (a connection that never spoke too: that costs the least),
        or after a TLS close when it was answered. */
    void Drop(Connection& connection, bool reset)
    {
        if (reset)
        {
            const linger abrupt{1, 0};
            ::setsockopt(connection.fd, SOL_SOCKET, SO_LINGER, &abrupt, sizeof abrupt);
        }
        SSL_free(connection.ssl);
        // Out of the event set before the close: a child process made meanwhile (a program being
        // started, before its exec) may hold a copy of the socket, which keeps it in the set after
        // this close, reporting it to a connection that no longer is.
        ::epoll_ctl(poller, EPOLL_CTL_DEL, connection.fd, nullptr);
        ::close(connection.fd);
        ERR_clear_error();
        listener.Leave(connection.peer);
        listener.connections.fetch_sub(1);
        connections.erase(connection.self);
        Resume();
    }

    void Expire()
    {
        const Clock::time_point now = Clock::now();
        if (!listening && now >= resumeAt)
            Resume();
        for (auto it = connections.begin(); it != connections.end();)
        {
            Connection& connection = *it++;
            if (connection.phase == Connection::stalled)
                continue;
            if (now >= connection.deadline)
                Drop(connection, false);
            else if (connection.phase == Connection::silent && now >= connection.opened + firstByte)
                Drop(connection, true);
            else if (connection.Awaited() && now >= connection.nextLook)
            {
                connection.nextLook = NextLook(connection, now);
                if (listener.Crowded(connection.peer))
                    it = DropLaggingOfCrowded(connection.peer, now, it);
            }
            else if (connection.phase == Connection::trickling && now >= connection.nextByte)
                Advance(connection);
        }
    }

    /** When to look next whether the peer of a connection still awaiting its request is crowded:
        a crowded request time on, and for a silent one no later than its first-byte deadline. */
    Clock::time_point NextLook(const Connection& connection, Clock::time_point now) const
    {
        const Clock::time_point look = now + crowdedRequest;
        return Coarse(connection.phase == Connection::silent ? std::min(look, connection.opened + firstByte)
                                                             : look);
    }

    /** Drops the oldest of this loop's connections from a crowded peer that have had their crowded
        request time without a whole request, until the peer is within its number; the place to go
        on from, which may have moved past dropped connections. */
    std::list<Connection>::iterator DropLaggingOfCrowded(std::uint32_t peer, Clock::time_point now,
                                                         std::list<Connection>::iterator next)
    {
        bool crowded = true;
        for (auto it = connections.begin(); it != connections.end() && crowded;)
        {
            Connection& connection = *it++;
            if (!connection.Awaited() || connection.peer != peer || now < connection.opened + crowdedRequest)
                continue;
            if (next == connection.self)
                next = it;
            Drop(connection, true);
            crowded = listener.Crowded(peer);
        }
        return next;
    }

    /** The wait for the next byte begins again; a body's never runs past the body's own deadline. */
    void Refresh(Connection& connection)
    {
        connection.deadline = Clock::now() + std::chrono::milliseconds(options.idleMilliseconds);
        if (connection.phase == Connection::reading)
            connection.deadline = std::min(connection.deadline, connection.bodyEnd);
    }

    /** Whether an operation that did not complete only waits for the socket. */
    static bool Waits(SSL* ssl, int result)
    {
        const int error = SSL_get_error(ssl, result);
        return error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE;
    }

    /** Whether a connection whose handshake is done may be served. A resumed session is not
        verified again: what the full handshake that made it found is in the session, and a
        session without a verified client is refused here, as the full handshake would have. */
    bool Admitted(SSL* ssl)
    {
        if (SSL_session_reused(ssl) == 1)
            listener.resumed.fetch_add(1, std::memory_order_relaxed);
        return !listener.verifiesClients ||
               (SSL_get0_peer_certificate(ssl) != nullptr && SSL_get_verify_result(ssl) == X509_V_OK);
    }

    /** Runs a connection as far as its socket lets it. */
    void Advance(Connection& connection)
    {
        while (Step(connection))
        {
        }
    }

    /** Takes the step of the connection's phase; true when it goes on to another, false when it
        waits for its socket or its time, or has ended. */
    bool Step(Connection& connection)
    {
        switch (connection.phase)
        {
        case Connection::silent:
            return HearFirstByte(connection);
        case Connection::handshake:
            return ShakeHands(connection);
        case Connection::reading:
            return Read(connection);
        case Connection::writing:
            return WriteResponse(connection);
        case Connection::trickling:
            return TrickleByte(connection);
        case Connection::stalled:
            return false;
        }
        return false;
    }

    /** A silent connection's first byte: once it has come, the connection gets its TLS state. */
    bool HearFirstByte(Connection& connection)
    {
        const int first = FirstByte(connection.fd);
        if (first < 0)
            return false;
        if (first == 0 || !Heard(connection, EPOLL_CTL_MOD))
        {
            Drop(connection, false); // closed before a byte, or no TLS state to be had
            return false;
        }
        return true;
    }

    /** The TLS handshake; once it is done, an admitted connection goes on to read its request. */
    bool ShakeHands(Connection& connection)
    {
        const int result = SSL_do_handshake(connection.ssl);
        if (result != 1)
        {
            if (!Waits(connection.ssl, result))
                Drop(connection, false);
            return false;
        }
        if (!Admitted(connection.ssl))
        {
            Drop(connection, false);
            return false;
        }
        connection.phase = Connection::reading;
        return true;
    }

    /** Writes what the socket takes of the response's bytes; once all are out, the response's
        ending decides what follows. A large reply goes out a quarter of a megabyte at a time with
        the core given up between the pieces: a client on this machine is woken onto the core that
        sends to it, and would otherwise wait there until the whole reply had been written. */
    bool WriteResponse(Connection& connection)
    {
        const std::string& bytes = connection.response.bytes;
        while (connection.sent < bytes.size())
        {
            const int chunk =
                static_cast<int>(std::min<std::size_t>(bytes.size() - connection.sent, 1 << 18));
            const int result = SSL_write(connection.ssl, bytes.data() + connection.sent, chunk);
            if (result <= 0)
            {
                if (!Waits(connection.ssl, result))
                    Drop(connection, false);
                return false;
            }
            connection.sent += static_cast<std::size_t>(result);
            Refresh(connection);
            sched_yield();
        }
        return Written(connection);
    }

    /** Writes the next byte of a trickled response when its time has come, and finishes the
        connection after the last. */
    bool TrickleByte(Connection& connection)
    {
        const std::string& bytes = connection.response.trickled;
        if (connection.sent >= bytes.size())
        {
            Finish(connection);
            return false;
        }
        if (Clock::now() < connection.nextByte)
            return false;
        const int result = SSL_write(connection.ssl, bytes.data() + connection.sent, 1);
        if (result <= 0)
        {
            if (!Waits(connection.ssl, result))
                Drop(connection, false);
            return false;
        }
        ++connection.sent;
        Refresh(connection);
        connection.nextByte =
            Clock::now() + std::chrono::milliseconds(connection.response.intervalMilliseconds);
        return true;
    }

    /** Reads what has come; true when the connection goes on to write. */
    bool Read(Connection& connection)
    {
        char buffer[16384];
        for (;;)
        {
            const int result = SSL_read(connection.ssl, buffer, sizeof buffer);
            if (result <= 0)
            {
                // A client that closes before its request is whole gets nothing.
                if (!Waits(connection.ssl, result))
                    Drop(connection, false);
                return false;
            }
            const bool hadHead = connection.reader.HasHead();
            connection.reader.Feed(buffer, static_cast<std::size_t>(result));
            if (!hadHead && connection.reader.HasHead())
            {
                connection.bodyEnd = Clock::now() + std::chrono::milliseconds(options.bodyMilliseconds);
                connection.answer = handler.HeadArrived(connection.reader.GetRequest());
                if (connection.answer.kind == HookAnswer::reset)
                {
                    Drop(connection, true);
                    return false;
                }
                Refresh(connection);
            }
            else if (connection.reader.HasHead())
                Refresh(connection);
            const RequestReader::State state = connection.reader.GetState();
            if (state == RequestReader::complete || state == RequestReader::failed)
            {
                connection.response = handler.RequestArrived(connection.reader, connection.answer);
                connection.reader = RequestReader(); // the request's memory goes at once
                connection.phase = Connection::writing;
                connection.sent = 0;
                Refresh(connection);
                return true;
            }
        }
    }

    /** The response's first bytes are out: true when the connection goes on. */
    bool Written(Connection& connection)
    {
        switch (connection.response.ending)
        {
        case ServerResponse::close:
            Finish(connection);
            return false;
        case ServerResponse::stall:
            connection.phase = Connection::stalled;
            return false;
        case ServerResponse::trickle:
            connection.phase = Connection::trickling;
            connection.sent = 0;
            connection.nextByte = Clock::now();
            return true;
        }
        return false;
    }

    /** The TLS close, then the socket's end. The peer's close is not awaited: it has its reply. */
    void Finish(Connection& connection)
    {
        SSL_shutdown(connection.ssl);
        Drop(connection, false);
    }

    TlsListener& listener;
    const ListenerOptions options;
    ConnectionHandler& handler;
    const Clock::duration firstByte;
    const Clock::duration crowdedRequest;
    int poller = -1;
    bool listening = false;
    Clock::time_point resumeAt;
    std::list<Connection> connections;
};

void TlsListener::Enter(std::uint32_t peer)
{
    std::lock_guard<std::mutex> lock(peersMutex);
    ++openConnections[peer];
}

void TlsListener::Leave(std::uint32_t peer)
{
    std::lock_guard<std::mutex> lock(peersMutex);
    const auto found = openConnections.find(peer);
    if (found != openConnections.end() && --found->second <= 0)
        openConnections.erase(found);
}

bool TlsListener::Crowded(std::uint32_t peer)
{
    std::lock_guard<std::mutex> lock(peersMutex);
    const auto found = openConnections.find(peer);
    return found != openConnections.end() && found->second > peerConnections;
}

TlsListener::TlsListener() = default;

TlsListener::~TlsListener()
{
    Stop();
}

std::string TlsListener::Start(const ListenerOptions& options, ConnectionHandler& handler)
{
    Stop();
    // A peer that goes away while its reply is written must not end the process: OpenSSL writes to
    // the socket itself, without MSG_NOSIGNAL.
    struct sigaction current
    {
    };
    if (::sigaction(SIGPIPE, nullptr, &current) == 0 && current.sa_handler == SIG_DFL)
        ::signal(SIGPIPE, SIG_IGN);

    starvedAccepts = 0;
    peerConnections = options.peerConnections;
    std::string failure;
    resumed.store(0);
    tickets = std::make_unique<SessionTickets>();
    SSL_CTX* made = MakeContext(options, *tickets, failure);
    if (made == nullptr)
    {
        tickets.reset();
        return failure;
    }
    context = made;
    verifiesClients = !options.clientAuthorityFile.empty();
    listenSocket = ListenOnLoopback(options.port, port, failure);
    stopEvent = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (listenSocket < 0 || stopEvent < 0)
    {
        if (failure.empty())
            failure = std::string("cannot make an event: ") + std::strerror(errno);
        Stop();
        return failure;
    }
    const int count = options.threads > 0 ? options.threads : ProcessorsAvailable();
    for (int i = 0; i < count; ++i)
    {
        loops.push_back(std::make_unique<Loop>(*this, options, handler));
        if (failure = loops.back()->Prepare(); !failure.empty())
        {
            Stop();
            return failure;
        }
    }
    for (auto& loop : loops)
        threads.emplace_back([&loop] { loop->Run(); });
    return {};
}

void TlsListener::Stop()
{
    if (stopEvent >= 0)
    {
        const std::uint64_t one = 1;
        // Never read: every loop sees it set.
        [[maybe_unused]] const ssize_t written = ::write(stopEvent, &one, sizeof one);
    }
    for (std::thread& thread : threads)
        thread.join();
    threads.clear();
    loops.clear();
    if (listenSocket >= 0)
        ::close(listenSocket);
    if (stopEvent >= 0)
        ::close(stopEvent);
    listenSocket = -1;
    stopEvent = -1;
    SSL_CTX_free(static_cast<SSL_CTX*>(context));
    context = nullptr;
    tickets.reset();
}

} // namespace Tesk::Server
