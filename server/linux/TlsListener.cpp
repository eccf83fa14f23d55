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
        : listener(owner), options(settings), handler(connectionHandler)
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
        // Each loop waits on the one listening socket; EPOLLEXCLUSIVE wakes one of them per
        // connection instead of all.
        epoll_event event{};
        event.events = EPOLLIN | EPOLLEXCLUSIVE;
        event.data.ptr = &listener.listenSocket;
        epoll_event stop{};
        stop.events = EPOLLIN;
        stop.data.ptr = &listener.stopEvent;
        if (::epoll_ctl(poller, EPOLL_CTL_ADD, listener.listenSocket, &event) != 0 ||
            ::epoll_ctl(poller, EPOLL_CTL_ADD, listener.stopEvent, &stop) != 0)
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
                    Accept();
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
            handshake,
            reading,
            writing,
            trickling,
            stalled
        };
        int fd = -1;
        SSL* ssl = nullptr;
        Phase phase = handshake;
        RequestReader reader;
        HookAnswer answer;
        ServerResponse response;
        std::size_t sent = 0;
        Clock::time_point deadline;
        Clock::time_point nextByte;
        std::list<Connection>::iterator self;
    };

    int WaitMilliseconds() const
    {
        if (connections.empty())
            return -1;
        Clock::time_point next = Clock::time_point::max();
        for (const Connection& connection : connections)
        {
            if (connection.phase == Connection::stalled)
                continue;
            next = std::min(next, connection.phase == Connection::trickling
                                      ? std::min(connection.deadline, connection.nextByte)
                                      : connection.deadline);
        }
        if (next == Clock::time_point::max())
            return -1;
        const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(next - Clock::now()).count();
        return static_cast<int>(std::clamp<long long>(wait + 1, 0, 60000));
    }

    /** Takes a few of the waiting connections: the rest wake another loop, so that the handshakes,
        the costly part of a request, spread over the threads. */
    void Accept()
    {
        for (int accepted = 0; accepted < 2; ++accepted)
        {
            const int fd = ::accept4(listener.listenSocket, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (fd < 0)
                return;
            if (listener.connections.fetch_add(1) >= options.maximumConnections)
            {
                listener.connections.fetch_sub(1);
                ::close(fd);
                continue;
            }
            const int yes = 1;
            ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
            SSL* ssl = SSL_new(static_cast<SSL_CTX*>(listener.context));
            if (ssl == nullptr || SSL_set_fd(ssl, fd) != 1)
            {
                SSL_free(ssl);
                ::close(fd);
                listener.connections.fetch_sub(1);
                ERR_clear_error();
                continue;
            }
            SSL_set_accept_state(ssl);
            connections.emplace_back();
            Connection& connection = connections.back();
            connection.self = std::prev(connections.end());
            connection.fd = fd;
            connection.ssl = ssl;
            connection.deadline = Clock::now() + std::chrono::milliseconds(options.headMilliseconds);
            epoll_event event{};
            event.events = EPOLLIN | EPOLLOUT | EPOLLRDHUP | EPOLLET;
            event.data.ptr = &connection;
            if (::epoll_ctl(poller, EPOLL_CTL_ADD, fd, &event) != 0)
            {
                Drop(connection, false);
                continue;
            }
            Advance(connection);
        }
    }

    /** Ends a connection: with a reset, or after a TLS close when it was answered. */
    void Drop(Connection& connection, bool reset)
    {
        if (reset)
        {
            const linger abrupt{1, 0};
            ::setsockopt(connection.fd, SOL_SOCKET, SO_LINGER, &abrupt, sizeof abrupt);
        }
        SSL_free(connection.ssl);
        ::close(connection.fd); // leaves the event set with it
        ERR_clear_error();
        listener.connections.fetch_sub(1);
        connections.erase(connection.self);
    }

    void Expire()
    {
        const Clock::time_point now = Clock::now();
        for (auto it = connections.begin(); it != connections.end();)
        {
            Connection& connection = *it++;
            if (connection.phase == Connection::stalled)
                continue;
            if (now >= connection.deadline)
                Drop(connection, false);
            else if (connection.phase == Connection::trickling && now >= connection.nextByte)
                Advance(connection);
        }
    }

    void Refresh(Connection& connection)
    {
        connection.deadline = Clock::now() + std::chrono::milliseconds(options.idleMilliseconds);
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
        for (;;)
        {
            switch (connection.phase)
            {
            case Connection::handshake:
            {
                const int result = SSL_do_handshake(connection.ssl);
                if (result != 1)
                {
                    if (!Waits(connection.ssl, result))
                        Drop(connection, false);
                    return;
                }
                if (!Admitted(connection.ssl))
                {
                    Drop(connection, false);
                    return;
                }
                connection.phase = Connection::reading;
                break;
            }
            case Connection::reading:
                if (!Read(connection))
                    return;
                break;
            case Connection::writing:
            {
                const std::string& bytes = connection.response.bytes;
                while (connection.sent < bytes.size())
                {
                    const int chunk =
                        static_cast<int>(std::min<std::size_t>(bytes.size() - connection.sent, 1 << 20));
                    const int result = SSL_write(connection.ssl, bytes.data() + connection.sent, chunk);
                    if (result <= 0)
                    {
                        if (!Waits(connection.ssl, result))
                            Drop(connection, false);
                        return;
                    }
                    connection.sent += static_cast<std::size_t>(result);
                    Refresh(connection);
                }
                if (!Written(connection))
                    return;
                break;
            }
            case Connection::trickling:
            {
                const std::string& bytes = connection.response.trickled;
                if (connection.sent >= bytes.size())
                {
                    Finish(connection);
                    return;
                }
                if (Clock::now() < connection.nextByte)
                    return;
                const int result = SSL_write(connection.ssl, bytes.data() + connection.sent, 1);
                if (result <= 0)
                {
                    if (!Waits(connection.ssl, result))
                        Drop(connection, false);
                    return;
                }
                ++connection.sent;
                Refresh(connection);
                connection.nextByte =
                    Clock::now() + std::chrono::milliseconds(connection.response.intervalMilliseconds);
                break;
            }
            case Connection::stalled:
                return;
            }
        }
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
    int poller = -1;
    std::list<Connection> connections;
};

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
