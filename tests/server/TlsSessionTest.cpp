// TLS sessions on the server's connections: resumption from tickets, the rotation of the ticket
// keys, and the client certificate that a server with a client authority requires, also of a
// session that is resumed.

#include "server/ContentServer.h"
#include "server/linux/SessionTickets.h"
#include "tests/server/ServerTestSupport.h"
#include "tests/support/ErrorText.h"
#include "tests/support/Patience.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/ssl.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

namespace TlsSessionTestCases
{

using namespace ServerTest;
using Tesk::SafeItem;
using Tesk::SimpleSoap;
using Tesk::Testing::ErrorText;

namespace
{

using Context = std::unique_ptr<SSL_CTX, void (*)(SSL_CTX*)>;
using Connection = std::unique_ptr<SSL, void (*)(SSL*)>;
using SessionHandle = std::unique_ptr<SSL_SESSION, void (*)(SSL_SESSION*)>;

/** A client context that verifies the server against the test authority; with certificate, it
    shows the test certificate of that name; maximum caps the protocol. */
Context ClientContext(const char* certificate = nullptr, int maximum = 0)
{
    Context context(SSL_CTX_new(TLS_client_method()), SSL_CTX_free);
    const std::string certs = Certificates();
    SSL_CTX_load_verify_locations(context.get(), (certs + "/ca.pem").c_str(), nullptr);
    // With this, SSL_connect fails when the server's chain does not lead to the authority loaded
    // above; a client context by default would carry on.
    SSL_CTX_set_verify(context.get(), SSL_VERIFY_PEER, nullptr);
    // Zero leaves the library's own maximum. The cap sets no minimum: with TLS 1.3 as the cap an
    // older version could still be agreed.
    if (maximum != 0)
        SSL_CTX_set_max_proto_version(context.get(), maximum);
    if (certificate != nullptr)
    {
        // EXPECT rather than ASSERT, because an ASSERT returns without a value and so does not
        // compile in a function that returns a Context.
        EXPECT_EQ(SSL_CTX_use_certificate_file(context.get(), (certs + "/" + certificate + ".pem").c_str(),
                                               SSL_FILETYPE_PEM),
                  1);
        EXPECT_EQ(SSL_CTX_use_PrivateKey_file(context.get(), (certs + "/" + certificate + ".key").c_str(),
                                              SSL_FILETYPE_PEM),
                  1);
    }
    return context;
}

const std::string readNameBody =
    "--b\r\nContent-Disposition: form-data; name=\"Db\"\r\n\r\nlive\r\n--b--\r\n";
// Must stay below readNameBody, whose size it reads: globals of one file are initialised in the
// order of their definition. "Connection: close" asks the server to close after the reply, which
// is what ends the read loop in Request.
const std::string readName = "POST /php/read_username.php HTTP/1.1\r\nHost: localhost\r\nContent-Type: "
                             "multipart/form-data; boundary=b\r\nContent-Length: " +
                             std::to_string(readNameBody.size()) + "\r\nConnection: close\r\n\r\n" +
                             readNameBody;

/** What one request to the server on port gave. */
struct Exchange
{
    bool handshake = false; // the client's side of it was done
    bool resumed = false;
    std::string reply; // all the server sent, up to its close
    SessionHandle session{nullptr, SSL_SESSION_free};
};

/** One read of the user's name on a connection of its own, offering offered when given. */
Exchange Request(std::uint16_t port, SSL_CTX* context, SSL_SESSION* offered = nullptr)
{
    Exchange exchange;
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Whole seconds, rounded down. A result of 0 would mean no time limit to SO_RCVTIMEO, so the
    // patience has to be at least 1000.
    const long seconds = Tesk::Testing::Patience().count() / 1000;
    const timeval timeout{seconds, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The exchange returned here is untouched: no handshake, an empty reply and a null session,
    // which Served counts as not served.
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
    {
        ::close(fd);
        return exchange;
    }
    Connection ssl(SSL_new(context), SSL_free);
    SSL_set_fd(ssl.get(), fd);
    // This sends the name to the server in the handshake; the next line has the client check the
    // certificate against it. Neither does the other's work.
    SSL_set_tlsext_host_name(ssl.get(), "localhost");
    SSL_set1_host(ssl.get(), "localhost");
    if (offered != nullptr)
        SSL_set_session(ssl.get(), offered);
    // In TLS 1.3 the client finishes before the server has judged its certificate, so a client
    // about to be refused can still get 1 here. The refusal then shows as an empty reply, which is
    // why the tests look at Served and not at this flag.
    exchange.handshake = SSL_connect(ssl.get()) == 1;
    if (exchange.handshake)
    {
        exchange.resumed = SSL_session_reused(ssl.get()) == 1;
        SSL_write(ssl.get(), readName.data(), static_cast<int>(readName.size()));
        char buffer[4096];
        // Ends on 0 or a negative result, so a close, an error and the receive timeout all stop
        // it, and what came before is kept.
        for (int got = 0; (got = SSL_read(ssl.get(), buffer, sizeof buffer)) > 0;)
            exchange.reply.append(buffer, static_cast<std::size_t>(got));
        // Taken after the reads, because TLS 1.3 sends tickets after the handshake and SSL_read is
        // what processes them. The call adds a reference, which the handle releases.
        exchange.session.reset(SSL_get1_session(ssl.get()));
        // A client that ends without its own close leaves a session that is not resumed.
        SSL_shutdown(ssl.get());
    }
    // OpenSSL's error queue belongs to the thread, so errors left by a refused connection could be
    // taken for those of the next one. The SSL object goes before its descriptor, which SSL_set_fd
    // leaves to the caller to close.
    ERR_clear_error();
    ssl.reset();
    ::close(fd);
    return exchange;
}

bool Served(const Exchange& exchange)
{
    // A search from position 0 backwards can match only at the start, so this is a prefix test.
    // The status alone is not enough: the reply must also report Success 0.
    return exchange.reply.rfind("HTTP/1.1 200 OK\r\n", 0) == 0 &&
           exchange.reply.find("<Success>0</Success>") != std::string::npos;
}

// Passed to LocalServer as its adjust function, so it runs after the default options are set and
// before the server starts.
void RequireClients(Tesk::Server::ServerOptions& options)
{
    options.clientAuthorityFile = Certificates() + "/ca.pem";
}

// Sends the same request as readName, but through the program's own client and queue. The reply is
// not handed back; callers judge by the error alone.
Tesk::ErrorInfo* ReadName(QueueClient& client)
{
    SafeItem<SimpleSoap> request;
    return client.Send(L"php/read_username.php",
                       {{L"Email", L"a@b.example"}, {L"DeviceID", L"d"}, {L"Db", L"live"}}, request);
}

} // namespace

//==============================================================================
TEST(TlsSessions, AClientThatComesBackResumesItsSessionFromATicket)
{
    LocalServer local;
    ASSERT_EQ(local.failure, "");
    // Both versions are tried because the ticket reaches the client at different points: within
    // the handshake in TLS 1.2, after it in TLS 1.3.
    for (const int maximum : {TLS1_2_VERSION, TLS1_3_VERSION})
    {
        SCOPED_TRACE(maximum == TLS1_2_VERSION ? "TLS 1.2" : "TLS 1.3");
        const Context context = ClientContext(nullptr, maximum);
        const Exchange first = Request(local.server.GetPort(), context.get());
        ASSERT_TRUE(Served(first)) << first.reply;
        EXPECT_FALSE(first.resumed);
        ASSERT_NE(first.session, nullptr);
        const Exchange again = Request(local.server.GetPort(), context.get(), first.session.get());
        EXPECT_TRUE(again.resumed);
        EXPECT_TRUE(Served(again)) << again.reply;
    }
    // One resumption for each of the two versions; the first connection of each round is a full
    // handshake and does not count.
    EXPECT_EQ(local.server.GetResumedHandshakes(), 2u);
}

TEST(TlsSessions, TheProgramsClientOffersEachConnectionTheSessionOfTheLast)
{
    LocalServer local;
    ASSERT_EQ(local.failure, "");
    QueueClient client(local.Host());
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(ErrorText(ReadName(client)), "(no error)") << i;
    // Three requests give two resumptions, as the first has no earlier session to offer. The sum
    // holds only while each request opens a new connection.
    EXPECT_EQ(local.server.GetResumedHandshakes(), 2u);
}

// A ticket is sealed at time 0 and offered again later. With a period of 3600 seconds, 5400 falls
// in the second period, where the sealing key is the previous one and still accepted; 9000 falls
// in the third, where that key is gone and a full handshake must follow.
TEST(TlsSessions, TicketKeysRotateSoThatATicketIsTakenForTwoPeriodsAtMost)
{
    const std::string certs = Certificates();
    ASSERT_FALSE(certs.empty());
    constexpr std::chrono::seconds period(3600);
    const struct
    {
        const char* what;
        std::chrono::seconds later;
        bool resumed;
    } cases[] = {
        {"at once", std::chrono::seconds(0), true},
        {"sealed with the key before the current one", period + period / 2, true},
        {"sealed with a key gone", 2 * period + period / 2, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A clock set by hand: the lambda reads this variable by reference, so adding to it moves
        // the time of the tickets without waiting. It is declared before them because they must
        // not outlive it.
        Tesk::Server::SessionTickets::Clock::time_point now{};
        Tesk::Server::SessionTickets tickets(period, [&] { return now; });
        Context server(SSL_CTX_new(TLS_server_method()), SSL_CTX_free);
        ASSERT_EQ(SSL_CTX_use_certificate_chain_file(server.get(), (certs + "/server.pem").c_str()), 1);
        ASSERT_EQ(
            SSL_CTX_use_PrivateKey_file(server.get(), (certs + "/server.key").c_str(), SSL_FILETYPE_PEM), 1);
        // With the server's session cache off, a resumption can come only from a ticket.
        SSL_CTX_set_session_cache_mode(server.get(), SSL_SESS_CACHE_OFF);
        ASSERT_EQ(tickets.Attach(server.get()), "");
        const Context client = ClientContext();

        // The two ends over a pair of memory pipes, on this thread; true when both are done.
        auto handshake = [&](SSL_SESSION* offered, SessionHandle& kept)
        {
            Connection clientEnd(SSL_new(client.get()), SSL_free);
            Connection serverEnd(SSL_new(server.get()), SSL_free);
            BIO* clientPipe = nullptr;
            BIO* serverPipe = nullptr;
            BIO_new_bio_pair(&clientPipe, 0, &serverPipe, 0);
            // Each SSL object takes ownership of its pipe and frees it, so the pipes need no
            // clean-up here.
            SSL_set_bio(clientEnd.get(), clientPipe, clientPipe);
            SSL_set_bio(serverEnd.get(), serverPipe, serverPipe);
            SSL_set_connect_state(clientEnd.get());
            SSL_set_accept_state(serverEnd.get());
            if (offered != nullptr)
                SSL_set_session(clientEnd.get(), offered);
            bool done = false;
            for (int round = 0; round < 20 && !done; ++round)
            {
                const bool clientDone = SSL_do_handshake(clientEnd.get()) == 1;
                // Each call goes as far as the bytes at hand allow, so the two ends take turns.
                // The server's call stands first in the condition on purpose: after a false
                // clientDone it would be skipped, and the client would wait for an answer that
                // never comes. Twenty rounds bound a handshake that cannot finish.
                done = SSL_do_handshake(serverEnd.get()) == 1 && clientDone;
            }
            // The ticket comes after the handshake: the client takes it with the first byte.
            char byte = 'x';
            done =
                done && SSL_write(serverEnd.get(), &byte, 1) == 1 && SSL_read(clientEnd.get(), &byte, 1) == 1;
            kept.reset(SSL_get1_session(clientEnd.get()));
            SSL_shutdown(clientEnd.get());
            ERR_clear_error();
            // True only for a finished and resumed handshake. A full one gives false but still
            // fills kept, which the first call below relies on.
            return done && SSL_session_reused(clientEnd.get()) == 1;
        };
        SessionHandle first(nullptr, SSL_SESSION_free);
        EXPECT_FALSE(handshake(nullptr, first));
        ASSERT_NE(first, nullptr);
        // Moved between the two handshakes, so the ticket is sealed at the old time and opened at
        // the new one.
        now += c.later;
        SessionHandle second(nullptr, SSL_SESSION_free);
        EXPECT_EQ(handshake(first.get(), second), c.resumed);
    }
}

//==============================================================================
TEST(ClientCertificates, OnlyAClientWithACertificateOfTheAuthorityIsServed)
{
    LocalServer local({}, "server", false, ContentFolder(), RequireClients);
    ASSERT_EQ(local.failure, "");
    const struct
    {
        const char* certificate;
        bool served;
    } cases[] = {
        {nullptr, false},
        {"untrusted-client", false},
        {"server", false}, // the authority's, but not made for a client
        {"client", true},
    };
    for (const int maximum : {TLS1_2_VERSION, TLS1_3_VERSION})
        for (const auto& c : cases)
        {
            SCOPED_TRACE(std::string(c.certificate == nullptr ? "none" : c.certificate) +
                         (maximum == TLS1_2_VERSION ? ", TLS 1.2" : ", TLS 1.3"));
            const Context context = ClientContext(c.certificate, maximum);
            const Exchange exchange = Request(local.server.GetPort(), context.get());
            EXPECT_EQ(Served(exchange), c.served) << exchange.reply;
            if (!c.served)
            {
                // Checked apart from Served, which would also be false for an error page.
                EXPECT_EQ(exchange.reply, "") << "nothing at all is sent to a client refused";
            }
        }

    // The program's client, as it is set up for its own server.
    QueueClient without(local.Host());
    EXPECT_NE(ErrorText(ReadName(without)), "(no error)");
    QueueClient with(local.Host());
    const std::string certs = Certificates();
    // Set before the first request, so that the first connection already shows the certificate.
    with.client.SetClientCertificate(Tesk::String((certs + "/client.pem").c_str()),
                                     Tesk::String((certs + "/client.key").c_str()));
    EXPECT_EQ(ErrorText(ReadName(with)), "(no error)");
    EXPECT_EQ(ErrorText(ReadName(with)), "(no error)");
    // The connections in the loop offer no session, so a resumption here comes from the program's
    // client, whose second request can resume the session of its first.
    EXPECT_GE(local.server.GetResumedHandshakes(), 1u);
}

TEST(ClientCertificates, OnlyASessionMadeWithTheVerifiedCertificateIsResumed)
{
    LocalServer guarded({}, "server", false, ContentFolder(), RequireClients);
    ASSERT_EQ(guarded.failure, "");
    LocalServer open;
    ASSERT_EQ(open.failure, "");
    for (const int maximum : {TLS1_2_VERSION, TLS1_3_VERSION})
    {
        SCOPED_TRACE(maximum == TLS1_2_VERSION ? "TLS 1.2" : "TLS 1.3");
        const Context verified = ClientContext("client", maximum);
        const Context bare = ClientContext(nullptr, maximum);

        // The session of a verified client resumes, also from a client without the certificate:
        // the session holds it, and the server takes what the full handshake found.
        const Exchange first = Request(guarded.server.GetPort(), verified.get());
        ASSERT_TRUE(Served(first)) << first.reply;
        // The bare context shows no certificate, so a full handshake would be refused; being
        // served proves that the resumed session vouches for the client.
        const Exchange resumed = Request(guarded.server.GetPort(), bare.get(), first.session.get());
        EXPECT_TRUE(resumed.resumed);
        EXPECT_TRUE(Served(resumed)) << resumed.reply;

        // A session that no verified client made, from a server that asks for none, is not
        // resumed, and then the certificate is missing.
        const Exchange elsewhere = Request(open.server.GetPort(), bare.get());
        ASSERT_TRUE(Served(elsewhere)) << elsewhere.reply;
        const Exchange smuggled = Request(guarded.server.GetPort(), bare.get(), elsewhere.session.get());
        EXPECT_FALSE(smuggled.resumed);
        // Both are checked: the server must fall back to a full handshake, and that must then fail
        // for want of a certificate.
        EXPECT_FALSE(Served(smuggled)) << smuggled.reply;
    }
}

} // namespace TlsSessionTestCases
