// The server's connections: deadlines for slow and silent clients, the share of one address,
// more connections than threads, running out of descriptors, the TLS suites it accepts, and the
// record of requests that only a test keeps.

#include "server/ContentServer.h"
#include "tests/server/ServerTestSupport.h"
#include "tests/support/ErrorText.h"
#include "tests/support/Patience.h"

#include <Poco/Net/SocketAddress.h>
#include <Poco/Net/StreamSocket.h>

#include <openssl/ssl.h>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace ConnectionTestCases
{

using namespace ServerTest;
using Tesk::SafeItem;
using Tesk::SimpleSoap;
using Tesk::Testing::ErrorText;
using Tesk::Testing::Patience;

namespace
{

/** A TLS connection made by hand, for what the application's client never does: send a head a
    byte at a time, or offer only some suites. Verifies nothing. */
class RawConnection
{
public:
    /** tls12Suites, when given, limits the connection to TLS 1.2 with those suites; source, when
        given, is the loopback address it comes from. */
    explicit RawConnection(std::uint16_t port, const char* tls12Suites = nullptr,
                           const char* source = nullptr)
        : context(SSL_CTX_new(TLS_client_method()), SSL_CTX_free)
    {
        if (source != nullptr)
            socket.impl()->bind(Poco::Net::SocketAddress(source, 0));
        socket.connect(Poco::Net::SocketAddress("127.0.0.1", port));
        // A server that never takes the connection from its queue ends the handshake here.
        socket.setReceiveTimeout(Poco::Timespan(0, Patience(std::chrono::seconds(60)).count() * 1000));
        if (tls12Suites != nullptr)
        {
            SSL_CTX_set_max_proto_version(context.get(), TLS1_2_VERSION);
            SSL_CTX_set_cipher_list(context.get(), tls12Suites);
        }
        ssl.reset(SSL_new(context.get()));
        SSL_set_fd(ssl.get(), socket.impl()->sockfd());
        connected = SSL_connect(ssl.get()) == 1;
    }

    bool Send(const std::string& bytes)
    {
        return SSL_write(ssl.get(), bytes.data(), static_cast<int>(bytes.size())) ==
               static_cast<int>(bytes.size());
    }

    enum Outcome
    {
        quiet,  // nothing came within the wait
        closed, // the server ended the connection
        data    // the server sent something
    };
    /** What the server does within milliseconds. */
    Outcome Await(int milliseconds)
    {
        socket.setReceiveTimeout(Poco::Timespan(0, milliseconds * 1000));
        char byte = 0;
        errno = 0;
        const int result = SSL_read(ssl.get(), &byte, 1);
        if (result > 0)
            return data;
        const int error = SSL_get_error(ssl.get(), result);
        if ((error == SSL_ERROR_WANT_READ || error == SSL_ERROR_SYSCALL) &&
            (errno == EAGAIN || errno == EWOULDBLOCK))
            return quiet;
        return closed;
    }

    /** Whether the server ends the connection within the wait (at once: whether it has). */
    bool Ended(std::chrono::milliseconds wait = std::chrono::milliseconds(0))
    {
        return Await(std::max(1, static_cast<int>(wait.count()))) == closed;
    }

    /** What the server sends until it closes, each read given milliseconds. */
    std::string Reply(int milliseconds)
    {
        socket.setReceiveTimeout(Poco::Timespan(0, milliseconds * 1000));
        std::string reply;
        char buffer[4096];
        for (int got; (got = SSL_read(ssl.get(), buffer, sizeof buffer)) > 0;)
            reply.append(buffer, static_cast<std::size_t>(got));
        return reply;
    }

    bool connected = false;

private:
    Poco::Net::StreamSocket socket;
    std::unique_ptr<SSL_CTX, void (*)(SSL_CTX*)> context;
    std::unique_ptr<SSL, void (*)(SSL*)> ssl{nullptr, SSL_free};
};

const char* const partialHead = "POST /php/read_username.php HTTP/1.1\r\nHost: localhost\r\nUser-Agent: V";
/** A whole head that announces a body far longer than what follows it. */
const char* const headOfLongBody =
    "POST /php/problemreport.php HTTP/1.1\r\nContent-Type: multipart/form-data; "
    "boundary=b\r\nContent-Length: 2000000\r\n\r\n";

/** A plain TCP connection to the server that never sends a byte. */
class SilentConnection
{
public:
    explicit SilentConnection(std::uint16_t port, const char* source = "127.0.0.1")
        : fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0))
    {
        sockaddr_in from{};
        from.sin_family = AF_INET;
        ::inet_pton(AF_INET, source, &from.sin_addr);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(port);
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected = fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) == 0 &&
                    ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0;
    }
    ~SilentConnection()
    {
        if (fd >= 0)
            ::close(fd);
    }
    SilentConnection(const SilentConnection&) = delete;
    SilentConnection& operator=(const SilentConnection&) = delete;

    /** Whether the server ends the connection within the wait (at once: whether it has). */
    bool Ended(std::chrono::milliseconds wait = std::chrono::milliseconds(0))
    {
        pollfd ready{fd, POLLIN | POLLRDHUP, 0};
        if (::poll(&ready, 1, static_cast<int>(wait.count())) <= 0)
            return false;
        char byte = 0;
        return ::recv(fd, &byte, 1, MSG_DONTWAIT) <= 0; // 0 after a close, -1 after a reset
    }

    bool connected = false;

private:
    int fd;
};

/** The process's open-file limit lowered to the descriptors open now, while it lives. */
class NoDescriptorLeft
{
public:
    NoDescriptorLeft()
    {
        ::getrlimit(RLIMIT_NOFILE, &saved);
        // The lowest free descriptor number: from there on, none can be had.
        const int probe = ::dup(0);
        if (probe < 0)
            return;
        ::close(probe);
        rlimit lowered = saved;
        lowered.rlim_cur = static_cast<rlim_t>(probe);
        ::setrlimit(RLIMIT_NOFILE, &lowered);
    }
    ~NoDescriptorLeft() { Restore(); }
    void Restore() { ::setrlimit(RLIMIT_NOFILE, &saved); }

private:
    rlimit saved{};
};

Tesk::ErrorInfo* ReadName(QueueClient& client, SafeItem<SimpleSoap>& request)
{
    return client.Send(L"php/read_username.php",
                       {{L"Email", L"a@b.example"}, {L"DeviceID", L"d"}, {L"Db", L"live"}}, request);
}

} // namespace

TEST(Connections, AHeadOrABodyStillTricklingAtItsDeadlineEndsTheConnection)
{
    const int longWait = static_cast<int>(Patience(std::chrono::minutes(10)).count());
    const struct
    {
        const char* what;
        std::string first; // sent at once
        std::string trickled;
        void (*shorten)(Tesk::Server::ServerOptions&);
    } cases[] = {
        {"head", "", partialHead,
         [](Tesk::Server::ServerOptions& options) { options.headMilliseconds = 200; }},
        {"body", headOfLongBody, "--b\r\nContent-Disposition: form-data; name=\"Original\"\r\n\r\n",
         [](Tesk::Server::ServerOptions& options) { options.bodyMilliseconds = 200; }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        LocalServer local({}, "server", false, ContentFolder(),
                          [&](Tesk::Server::ServerOptions& options)
                          {
                              options.headMilliseconds = longWait;
                              options.bodyMilliseconds = longWait;
                              options.idleMilliseconds = longWait;
                              c.shorten(options);
                          });
        ASSERT_EQ(local.failure, "");
        RawConnection slow(local.server.GetPort());
        ASSERT_TRUE(slow.connected);
        ASSERT_TRUE(c.first.empty() || slow.Send(c.first));
        // A byte every few milliseconds: no wait for the next byte ever runs out, only the deadline
        // of the whole head or body can end this.
        const auto giveUp = std::chrono::steady_clock::now() + Patience(std::chrono::seconds(60));
        RawConnection::Outcome outcome = RawConnection::quiet;
        for (std::size_t at = 0; outcome == RawConnection::quiet && std::chrono::steady_clock::now() < giveUp;
             ++at)
        {
            if (!slow.Send(std::string(1, c.trickled[at % c.trickled.size()])))
                outcome = RawConnection::closed;
            else
                outcome = slow.Await(20);
        }
        EXPECT_EQ(outcome, RawConnection::closed) << "the server's end of a trickling " << c.what;
    }
}

TEST(Connections, ManyClientsTricklingTheirHeadsDoNotKeepAnotherRequestOut)
{
    LocalServer local({}, "server", false, ContentFolder(),
                      [](Tesk::Server::ServerOptions& options) { options.threads = 2; });
    ASSERT_EQ(local.failure, "");
    std::vector<std::unique_ptr<RawConnection>> slow;
    for (int i = 0; i < 100; ++i)
    {
        slow.push_back(std::make_unique<RawConnection>(local.server.GetPort()));
        ASSERT_TRUE(slow.back()->connected) << i;
        ASSERT_TRUE(slow.back()->Send(partialHead)) << i;
    }
    QueueClient client(local.Host());
    SafeItem<SimpleSoap> request;
    EXPECT_EQ(ErrorText(ReadName(client, request)), "(no error)");
    EXPECT_EQ(Child(request, L"Success"), "0");
}

TEST(Connections, AConnectionThatSendsNothingEndsAtItsFirstByteDeadlineAndOneThatTalksDoesNot)
{
    LocalServer local({}, "server", false, ContentFolder(),
                      [](Tesk::Server::ServerOptions& options)
                      {
                          options.headMilliseconds =
                              static_cast<int>(Patience(std::chrono::minutes(10)).count());
                          options.firstByteMilliseconds = 200;
                      });
    ASSERT_EQ(local.failure, "");
    SilentConnection silent(local.server.GetPort());
    ASSERT_TRUE(silent.connected);
    RawConnection talking(local.server.GetPort()); // its handshake is its first byte
    ASSERT_TRUE(talking.connected);
    EXPECT_TRUE(silent.Ended(Patience(std::chrono::seconds(60)))) << "the silent connection's end";
    ASSERT_TRUE(
        talking.Send(FormPost("/php/read_username.php", {{"Email", "a@b.example"}, {"DeviceID", "d"}})));
    EXPECT_NE(talking.Reply(static_cast<int>(Patience(std::chrono::seconds(60)).count()))
                  .find("<Success>0</Success>"),
              std::string::npos);
}

/** A connection from 127.0.0.1 that has not sent a whole request and goes no further: silent, or
    stopped in its head or in its body. */
class Laggard
{
public:
    enum Kind
    {
        silent,
        inHead,
        inBody
    };

    Laggard(std::uint16_t port, Kind kind)
    {
        if (kind == silent)
        {
            plain = std::make_unique<SilentConnection>(port);
            connected = plain->connected;
            return;
        }
        tls = std::make_unique<RawConnection>(port);
        // The server may end it at any time from its handshake on: what it sent does not matter.
        connected = tls->connected;
        if (connected)
            tls->Send(kind == inHead ? std::string(partialHead) : std::string(headOfLongBody) + "--b\r\n");
    }

    bool Ended(std::chrono::milliseconds wait = std::chrono::milliseconds(0))
    {
        return plain ? plain->Ended(wait) : tls->Ended(wait);
    }

    bool connected = false;

private:
    std::unique_ptr<SilentConnection> plain;
    std::unique_ptr<RawConnection> tls;
};

TEST(Connections, WhileAnAddressHoldsTooManyConnectionsItsOldestLaggingOnesEndAndItsTalkingOnesGetIn)
{
    const int longWait = static_cast<int>(Patience(std::chrono::minutes(10)).count());
    const struct
    {
        const char* what;
        Laggard::Kind kind;
    } cases[] = {
        {"silent", Laggard::silent},
        {"stopped in its head", Laggard::inHead},
        {"stopped in its body", Laggard::inBody},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        LocalServer local({}, "server", false, ContentFolder(),
                          [longWait](Tesk::Server::ServerOptions& options)
                          {
                              options.threads = 1; // one loop ends its connections oldest first
                              options.headMilliseconds = longWait;
                              options.bodyMilliseconds = longWait;
                              options.idleMilliseconds = longWait;
                              options.firstByteMilliseconds = longWait;
                              options.peerConnections = 4;
                              options.crowdedRequestMilliseconds = 100;
                          });
        ASSERT_EQ(local.failure, "");
        const std::uint16_t port = local.server.GetPort();
        std::vector<std::unique_ptr<SilentConnection>> elsewhere;
        for (int i = 0; i < 2; ++i)
            elsewhere.push_back(std::make_unique<SilentConnection>(port, "127.0.0.2"));
        std::vector<std::unique_ptr<Laggard>> lagging;
        for (int i = 0; i < 10; ++i)
        {
            lagging.push_back(std::make_unique<Laggard>(port, c.kind));
            ASSERT_TRUE(lagging.back()->connected) << i;
        }
        const auto wait = Patience(std::chrono::seconds(60));
        for (int i = 0; i < 6; ++i)
            ASSERT_TRUE(lagging[i]->Ended(wait)) << "the end of lagging connection " << i << ", oldest first";
        for (int i = 6; i < 10; ++i)
            EXPECT_FALSE(lagging[i]->Ended()) << i << ": within the number, the newest stay";

        // A client of the same address crowds it again as it talks: the oldest lagging one makes
        // room.
        RawConnection talking(port);
        ASSERT_TRUE(talking.connected);
        EXPECT_TRUE(lagging[6]->Ended(wait));
        for (int i = 7; i < 10; ++i)
            EXPECT_FALSE(lagging[i]->Ended()) << i;
        ASSERT_TRUE(
            talking.Send(FormPost("/php/read_username.php", {{"Email", "a@b.example"}, {"DeviceID", "d"}})));
        EXPECT_NE(talking.Reply(static_cast<int>(wait.count())).find("<Success>0</Success>"),
                  std::string::npos);
        for (const auto& connection : elsewhere)
            EXPECT_TRUE(connection->connected && !connection->Ended()) << "another address's connections";
    }
}

TEST(Connections, BodiesTrickledFromOneAddressIntoEveryPlaceDoNotKeepAnotherRequestOut)
{
    const int longWait = static_cast<int>(Patience(std::chrono::minutes(10)).count());
    LocalServer local({}, "server", false, ContentFolder(),
                      [longWait](Tesk::Server::ServerOptions& options)
                      {
                          options.threads = 2;
                          options.headMilliseconds = longWait;
                          options.bodyMilliseconds = longWait;
                          options.idleMilliseconds = longWait;
                          options.maximumConnections = 16;
                          options.peerConnections = 4;
                          options.crowdedRequestMilliseconds = 100;
                      });
    ASSERT_EQ(local.failure, "");
    const std::uint16_t port = local.server.GetPort();
    // As many as the server holds at once, each past its head and into a body it never ends.
    std::vector<std::unique_ptr<Laggard>> trickling;
    for (int i = 0; i < 16; ++i)
        trickling.push_back(std::make_unique<Laggard>(port, Laggard::inBody));
    const std::string request =
        FormPost("/php/read_username.php", {{"Email", "a@b.example"}, {"DeviceID", "d"}});
    for (const char* source : {"127.0.0.2", "127.0.0.1"})
    {
        RawConnection other(port, nullptr, source);
        ASSERT_TRUE(other.connected) << "the handshake of a request from " << source;
        ASSERT_TRUE(other.Send(request)) << source;
        EXPECT_NE(other.Reply(static_cast<int>(Patience(std::chrono::seconds(60)).count()))
                      .find("<Success>0</Success>"),
                  std::string::npos)
            << source;
    }
    // The trickling address is held to its number: all but its newest few end.
    const auto giveUp = std::chrono::steady_clock::now() + Patience(std::chrono::seconds(60));
    long ended = 0;
    while (ended < 12 && std::chrono::steady_clock::now() < giveUp)
        ended = std::count_if(trickling.begin(), trickling.end(), [](const auto& c) { return c->Ended(); });
    EXPECT_GE(ended, 12) << "the ends of the trickling connections";
}

TEST(Connections, WithNoDescriptorLeftTheServerWaitsForOneInsteadOfTryingAgainAndAgain)
{
    LocalServer local({}, "server", false, ContentFolder(),
                      [](Tesk::Server::ServerOptions& options) { options.threads = 1; });
    ASSERT_EQ(local.failure, "");
    const std::uint16_t port = local.server.GetPort();
    std::vector<std::unique_ptr<SilentConnection>> waiting;
    {
        // Made before the limit, connected under it: the server's side can have no descriptor.
        std::vector<int> sockets;
        for (int i = 0; i < 3; ++i)
            sockets.push_back(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
        NoDescriptorLeft limit;
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(port);
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        for (const int fd : sockets)
            EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to), 0) << std::strerror(errno);
        const auto giveUp = std::chrono::steady_clock::now() + Patience(std::chrono::seconds(60));
        while (local.server.GetStarvedAccepts() == 0 && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ASSERT_GE(local.server.GetStarvedAccepts(), 1u) << "a try without a descriptor";
        // The connections still wait: a server that tried again at every wake-up would try
        // thousands of times in this while; one that waits, a few.
        const auto start = std::chrono::steady_clock::now();
        const std::uint64_t before = local.server.GetStarvedAccepts();
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        const auto waited =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
        EXPECT_LE(local.server.GetStarvedAccepts() - before,
                  2u + static_cast<std::uint64_t>(waited.count() / 20))
            << "tries in " << waited.count() << " ms";
        limit.Restore();
        for (const int fd : sockets)
            ::close(fd);
    }
    // With descriptors again it takes connections again.
    RawConnection talking(port);
    ASSERT_TRUE(talking.connected);
    ASSERT_TRUE(
        talking.Send(FormPost("/php/read_username.php", {{"Email", "a@b.example"}, {"DeviceID", "d"}})));
    EXPECT_NE(talking.Reply(static_cast<int>(Patience(std::chrono::seconds(60)).count()))
                  .find("<Success>0</Success>"),
              std::string::npos);
}

// A child process made while a request is served (a program being started, before its exec
// closes what it inherited) holds a copy of the connection's socket: the server's close of its own
// then leaves the socket open, and what its peer sends after the reply still wakes the event set.
// The connection the server has ended must hear none of it.
TEST(Connections, AConnectionTheServerHasEndedIsHeardNoMoreWhileAChildHoldsItsSocket)
{
    std::atomic<pid_t> child{-1};
    LocalServer local(
        [&child](const Tesk::Server::RequestHead& head)
        {
            pid_t none = -1;
            if (head.uri.find("x.php") != std::string::npos && child.load() == -1)
            {
                const pid_t made = ::fork();
                if (made == 0)
                {
                    // Holds every descriptor until it is killed, or its maker's thread ends.
                    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
                    for (;;)
                        ::pause();
                }
                child.compare_exchange_strong(none, made);
            }
            return Tesk::Server::HookAnswer();
        });
    ASSERT_EQ(local.failure, "");
    struct Ended
    {
        std::atomic<pid_t>& pid;
        ~Ended()
        {
            if (pid.load() > 0)
            {
                ::kill(pid.load(), SIGKILL);
                ::waitpid(pid.load(), nullptr, 0);
            }
        }
    } ended{child};

    {
        RawConnection connection(local.server.GetPort());
        ASSERT_TRUE(connection.connected);
        ASSERT_TRUE(connection.Send(FormPost("/php/x.php", {{"Db", "live"}})));
        EXPECT_NE(connection.Reply(static_cast<int>(Patience(std::chrono::seconds(60)).count())), "");
        ASSERT_GT(child.load(), 0) << "no child was made while the request was served";
        // Bytes and then the end of the connection, into the socket the child still holds.
        connection.Send(std::string(100, 'x'));
    }
    // The server serves on, having passed over whatever the ended connection's socket said.
    RawConnection next(local.server.GetPort());
    ASSERT_TRUE(next.connected);
    ASSERT_TRUE(next.Send(FormPost("/php/read_username.php", {{"Email", "a@b.example"}, {"DeviceID", "d"}})));
    EXPECT_NE(next.Reply(static_cast<int>(Patience(std::chrono::seconds(60)).count())).find("<Success>"),
              std::string::npos);
}

TEST(Connections, EachRequestCarriesItsPeersAddressAndWhatOneAddressStoresLeavesAnotherItsOwn)
{
    LocalServer local({}, "server", false, ContentFolder(),
                      [](Tesk::Server::ServerOptions& options) { options.peerStoreBytes = 2000; });
    ASSERT_EQ(local.failure, "");
    const struct
    {
        const char* source;
        const char* device;
        const char* success;
    } cases[] = {
        {"127.0.0.1", "one", "0"},
        {"127.0.0.1", "two", "10"}, // a new device, the same address
        {"127.0.0.2", "three", "0"},
    };
    for (const auto& c : cases)
    {
        RawConnection connection(local.server.GetPort(), nullptr, c.source);
        ASSERT_TRUE(connection.connected) << c.source;
        ASSERT_TRUE(connection.Send(FormPost("/php/problemreport.php", {{"Email", "a@b.example"},
                                                                        {"DeviceID", c.device},
                                                                        {"Original", std::string(1500, 'o')},
                                                                        {"Correct", "c"}})));
        EXPECT_NE(connection.Reply(static_cast<int>(Patience(std::chrono::seconds(60)).count()))
                      .find(std::string("<Success>") + c.success + "</Success>"),
                  std::string::npos)
            << c.source << " " << c.device;
    }
    const auto requests = local.server.GetRequests();
    ASSERT_EQ(requests.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ(requests[i].peer, cases[i].source);
    EXPECT_EQ(local.server.GetStore().CountReports(), 2);
}

TEST(Connections, TlsOneTwoTakesOnlySuitesWithAnEphemeralKeyExchange)
{
    LocalServer local;
    ASSERT_EQ(local.failure, "");
    const struct
    {
        const char* suites;
        bool accepted;
    } cases[] = {
        {"AES128-GCM-SHA256", false},
        {"AES256-SHA256", false},
        {"AES128-SHA", false},
        {"ECDHE-RSA-AES128-GCM-SHA256", true},
        {"ECDHE-RSA-AES256-GCM-SHA384", true},
        {"ECDHE-RSA-CHACHA20-POLY1305", true},
    };
    for (const auto& c : cases)
    {
        RawConnection connection(local.server.GetPort(), c.suites);
        EXPECT_EQ(connection.connected, c.accepted) << c.suites;
    }
    RawConnection latest(local.server.GetPort());
    EXPECT_TRUE(latest.connected) << "TLS 1.3";
}

TEST(Connections, TheRecordOfRequestsIsKeptOnlyWhenAskedAndThenOnlyTheLatest)
{
    Tesk::Testing::ScratchFolder state;
    auto serve = [](Tesk::Server::ContentServer& server, const std::string& email)
    {
        const std::string body =
            "--b\r\nContent-Disposition: form-data; name=\"Email\"\r\n\r\n" + email + "\r\n--b--\r\n";
        const std::string wire = "POST /php/read_username.php HTTP/1.1\r\nContent-Type: multipart/form-data; "
                                 "boundary=b\r\nContent-Length: " +
                                 std::to_string(body.size()) + "\r\n\r\n" + body;
        Tesk::Server::RequestReader reader;
        reader.Feed(wire.data(), wire.size());
        return server.Serve(reader);
    };
    for (const std::size_t kept : {std::size_t(0), std::size_t(2)})
    {
        SCOPED_TRACE(kept);
        Tesk::Server::ServerOptions options;
        options.contentFolder = ContentFolder();
        options.stateFolder = state.Path("state");
        options.recordedRequests = kept;
        Tesk::Server::ContentServer server;
        ASSERT_EQ(server.Prepare(options), "");
        for (const char* email : {"one", "two", "three"})
            EXPECT_EQ(serve(server, email).bytes.rfind("HTTP/1.1 200 OK\r\n", 0), 0u);
        EXPECT_TRUE(server.WaitForRequests(3, 0));
        const auto requests = server.GetRequests();
        ASSERT_EQ(requests.size(), kept);
        if (kept == 2)
        {
            EXPECT_EQ(requests[0].Field("Email"), "two");
            EXPECT_EQ(requests[1].Field("Email"), "three");
        }
    }
}

TEST(Connections, AResponseIsFramedByItsLengthAndABrokenRequestGetsAWholeFailure)
{
    Tesk::Testing::ScratchFolder state;
    Tesk::Server::ServerOptions options;
    options.contentFolder = ContentFolder();
    options.stateFolder = state.Path("state");
    Tesk::Server::ContentServer server;
    ASSERT_EQ(server.Prepare(options), "");
    const struct
    {
        std::string wire;
        const char* statusLine;
        const char* success;
    } cases[] = {
        {"POST /php/nothing.php HTTP/1.1\r\nContent-Length: 0\r\n\r\n", "HTTP/1.1 404 Not Found", "8"},
        {"POST /php/read_username.php HTTP/1.1\r\nContent-Length: 2\r\n\r\nab", "HTTP/1.1 400 Bad Request",
         "1"},
        {"POST /php/read_username.php HTTP/1.1\nContent-Length: 0\r\n\r\n", "HTTP/1.1 400 Bad Request", "1"},
        {"POST /php/read_username.php HTTP/1.1\r\nContent-Length: 3000000\r\n\r\n",
         "HTTP/1.1 413 Payload Too Large", "6"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.wire);
        Tesk::Server::RequestReader reader;
        reader.Feed(c.wire.data(), c.wire.size());
        const std::string bytes = server.Serve(reader).bytes;
        EXPECT_EQ(bytes.rfind(std::string(c.statusLine) + "\r\n", 0), 0u) << bytes;
        const std::size_t end = bytes.find("\r\n\r\n");
        ASSERT_NE(end, std::string::npos);
        const std::string body = bytes.substr(end + 4);
        EXPECT_NE(bytes.find("\r\nContent-Length: " + std::to_string(body.size()) + "\r\n"),
                  std::string::npos);
        EXPECT_NE(body.find(std::string("<Success>") + c.success + "</Success>"), std::string::npos) << body;
    }
}

} // namespace ConnectionTestCases
