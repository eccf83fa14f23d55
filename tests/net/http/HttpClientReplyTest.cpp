/*
 * Sends requests to servers on loopback and checks what the client hands back as text, as a raw
 * buffer and as a byte string. Two tests use a local server whose hook supplies the body. The
 * others use a small socket server that answers each connection with fixed raw bytes, so that
 * lengths and chunk framing can be wrong on purpose. The expected errors are compared word for
 * word, and a refused reply must leave the caller's string empty. A watcher that collects what it
 * is shown checks that large bodies are passed on while they arrive.
 */
#include "net/http/HttpClient.h"
#include "net/http/ReplyWatcher.h"

#include "tests/server/ServerTestSupport.h"
#include "tests/support/ErrorText.h"

#include <gtest/gtest.h>

#include <Poco/Net/ServerSocket.h>
#include <Poco/Net/SocketAddress.h>
#include <Poco/Net/StreamSocket.h>

#include <atomic>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace HttpClientReplyTestCases
{

using Tesk::Server::HookAnswer;
using Tesk::Testing::ErrorText;

namespace
{

/** The body the server's hook answers with next, set by the test between requests. */
struct NextBody
{
    std::mutex lock;
    std::string body;
};

} // namespace

TEST(HttpClientReply, EveryLineOfATextReplyEndsInCrLfAndNothingOfAnEarlierReplyRemains)
{
    // The hook keeps its own share of this slot, so the slot stays alive for as long as the server
    // may still call the hook.
    auto next = std::make_shared<NextBody>();
    ServerTest::LocalServer local(
        [next](const Tesk::Server::RequestHead&)
        {
            HookAnswer answer;
            answer.kind = HookAnswer::canned;
            std::lock_guard<std::mutex> hold(next->lock);
            answer.body = next->body;
            return answer;
        });
    ASSERT_EQ(local.failure, "");
    // Declared before the client so that it is destroyed after it.
    ServerTest::ClientLibrary library;
    Tesk::HttpClient client(L"Velnora", local.Host(), true, 30, 15);

    const std::string longLine(1 << 20, 'L');
    // A lone "\n" becomes "\r\n", and a last line without an end is given one, so "a" and "a\n"
    // yield the same reply. The NUL row passes its length, 6, because the literal alone would stop
    // at the NUL; its text is cut after "b" and gets no final line end.
    const struct
    {
        std::string body;
        std::string reply;
    } cases[] = {
        {"", ""},
        {"a", "a\r\n"},
        {"a\n", "a\r\n"},
        {"\n\n", "\r\n\r\n"},
        {"x\n\ny", "x\r\n\r\ny\r\n"},
        {"Zo\xc3\xab\nend\n", "Zo\xc3\xab\r\nend\r\n"},
        {longLine + "\nz", longLine + "\r\nz\r\n"},
        {"b", "b\r\n"},                          // shorter than the reply before it
        {std::string("a\nb\0c\n", 6), "a\r\nb"}, // the text ends at a NUL
    };
    // One client serves all rows, so their order matters: "b" comes straight after the reply of
    // more than a megabyte and would show whatever was left of it.
    for (const auto& c : cases)
    {
        {
            // The lock must be gone before the request is sent. The hook takes the same mutex, so
            // holding it across Post would leave client and server waiting for each other.
            std::lock_guard<std::mutex> hold(next->lock);
            next->body = c.body;
        }
        Tesk::String reply;
        ASSERT_EQ(ErrorText(client.Post(L"php/x.php", reply)), "(no error)") << c.reply.substr(0, 16);
        EXPECT_EQ(reply.ToStdString(), c.reply) << c.reply.substr(0, 16);

        // As bytes the body comes as it was sent, whatever the reply before it held.
        std::string bytes = "left from before";
        ASSERT_EQ(ErrorText(client.PostForBytes(L"php/x.php", bytes)), "(no error)") << "as bytes";
        // Compared inside EXPECT_TRUE so that a failure prints at most 16 characters instead of a
        // megabyte.
        EXPECT_TRUE(bytes == c.body) << c.body.substr(0, 16);
    }
}

//==============================================================================
// Replies that are too large or cut short

namespace
{

/** A plain HTTP server on loopback that reads each request whole and answers it with the same
    raw bytes, then ends the connection cleanly: what a broken or hostile server may send. */
class RawServer
{
public:
    // Port 0 lets the system pick a free port. The socket listens before the thread starts, so a
    // client can connect as soon as the constructor returns.
    explicit RawServer(std::string bytes) : reply(std::move(bytes))
    {
        listener.bind(Poco::Net::SocketAddress("127.0.0.1", 0));
        listener.listen();
        serving = std::thread([this] { Serve(); });
    }

    // The thread uses the other members, so it is joined before they are destroyed. An idle server
    // notices the flag within one 50 ms poll; one that is serving a connection finishes that
    // first.
    ~RawServer()
    {
        stopping = true;
        serving.join();
    }

    Tesk::String Host() const
    {
        // Asks the listener for its address because the real port is known only after binding.
        return Tesk::String(("127.0.0.1:" + std::to_string(listener.address().port())).c_str());
    }

private:
    void Serve()
    {
        while (!stopping)
        {
            // A short poll only so that the destructor is noticed; no verdict depends on it.
            if (!listener.poll(Poco::Timespan(0, 50000), Poco::Net::Socket::SELECT_READ))
                continue;
            // An exception ends this one connection; the loop then waits for the next, which the
            // tests need because they send several requests to one server.
            try
            {
                Poco::Net::StreamSocket peer = listener.acceptConnection();
                // Bounds the wait for a silent client, which would otherwise keep the destructor's
                // join waiting too.
                peer.setReceiveTimeout(Poco::Timespan(30, 0));
                // Gathered whole because the closing chunk may be split between two reads and
                // would then be found in neither buffer.
                std::string request;
                char buffer[4096];
                // The client's multipart form comes in chunks: its last chunk ends the request.
                while (request.find("\r\n0\r\n\r\n") == std::string::npos)
                {
                    const int got = peer.receiveBytes(buffer, sizeof buffer);
                    if (got <= 0)
                        break;
                    request.append(buffer, static_cast<size_t>(got));
                }
                // sendBytes may take less than it is offered: if 400 of 1000 bytes go out, the
                // next call starts at byte 400 with 600 left.
                for (size_t sent = 0; sent < reply.size();)
                    sent += static_cast<size_t>(
                        peer.sendBytes(reply.data() + sent, static_cast<int>(reply.size() - sent)));
                // Marks the end of the stream, which is the only end that a reply without a length
                // or chunks has.
                peer.shutdownSend();
                peer.close();
            }
            catch (const Poco::Exception&)
            {
                // The client may go first, as it does for a reply it refuses.
            }
        }
    }

    std::string reply;
    Poco::Net::ServerSocket listener;
    // Atomic because the destructor writes it while the serving thread reads it.
    std::atomic<bool> stopping{false};
    std::thread serving;
};

// Writes body as HTTP chunks of at most piece bytes, each after its size in hexadecimal. 1004
// bytes in pieces of 300 give the sizes 12c, 12c, 12c and 68, then the closing 0. An empty body
// gives the closing chunk alone; piece must not be 0, or the loop would not advance.
std::string Chunked(const std::string& body, size_t piece)
{
    std::string text;
    for (size_t at = 0; at < body.size(); at += piece)
    {
        const std::string part = body.substr(at, piece);
        char size[16];
        std::snprintf(size, sizeof size, "%zx\r\n", part.size());
        text += size + part + "\r\n";
    }
    return text + "0\r\n\r\n";
}

} // namespace

TEST(HttpClientReply, AReplyOverTheLimitOrShorterThanItsLengthIsRefused)
{
    const std::string ok = "HTTP/1.1 200 OK\r\n";
    const std::string chunked = "Transfer-Encoding: chunked\r\n\r\n";
    const std::string thousand(1000, 'k');
    // The numbers in the rows: 12c and 2BC are 300 and 700, together exactly the limit of 1000. A
    // complete chunk of 300 takes 5 + 300 + 2 bytes, so keeping three of them drops the closing
    // chunk. The size 1000 is hexadecimal for 4096. Sixteen f's still fit in 64 bits and fail on
    // the limit, while a 1 with sixteen zeros is 2^64 and no longer fits.
    const struct
    {
        const char* what;
        std::string raw;
        // Counts body bytes without the chunk framing: the row with extensions and a trailer sends
        // more than 1000 bytes on the wire and is still accepted.
        std::uint64_t limit;
        const char* error;
    } cases[] = {
        {"announces ten gigabytes", ok + "Content-Length: 10000000000\r\n\r\nabc",
         Tesk::HttpClient::defaultReplyLimit,
         "Reply too large: 10000000000 bytes announced, at most 67108864 taken"},
        {"sends more than the limit in chunks",
         ok + "Transfer-Encoding: chunked\r\n\r\n" + Chunked(thousand + "more", 300), 1000,
         "Reply too large: more than 1000 bytes"},
        {"sends more than the limit to the end of the stream", "HTTP/1.0 200 OK\r\n\r\n" + thousand + "more",
         1000, "Reply too large: more than 1000 bytes"},
        {"ends before its length",
         ok + "Content-Length: 100\r\nConnection: close\r\n\r\n" + std::string(40, 's'), 1000,
         "Reply cut short: 40 of 100 bytes"},
        {"is exactly as long as the limit", ok + "Content-Length: 1000\r\n\r\n" + thousand, 1000,
         "(no error)"},
        {"comes in chunks with extensions and a trailer",
         ok + chunked + "12c;note=x\r\n" + thousand.substr(0, 300) + "\r\n2BC\r\n" + thousand.substr(300) +
             "\r\n0\r\nExpires: never\r\n\r\n",
         1000, "(no error)"},
        {"ends its chunks without the last one",
         ok + chunked + Chunked(thousand.substr(0, 900), 300).substr(0, 3 * (5 + 300 + 2)), 1000,
         "Reply cut short: the chunked body ended without its last chunk after 900 bytes"},
        {"ends inside a chunk", ok + chunked + "1000\r\n" + std::string(10, 'c'), 10000,
         "Reply cut short: a chunk of 4096 bytes ended after 10 of them"},
        {"announces a chunk of 2^64 - 1 bytes", ok + chunked + "ffffffffffffffff\r\n", 1000,
         "Reply too large: a chunk of 18446744073709551615 bytes announced, at most 1000 taken"},
        {"announces a chunk size past 64 bits", ok + chunked + "10000000000000000\r\nabc", 1000,
         "Reply too large: a chunk size of more than 64 bits announced"},
        {"sends a chunk size that is no number", ok + chunked + "zz\r\nabc\r\n0\r\n\r\n", 1000,
         "Broken reply: a chunk size that is no hexadecimal number"},
        {"sends a chunk longer than its size", ok + chunked + "2\r\nabc\r\n0\r\n\r\n", 1000,
         "Broken reply: a chunk longer than its size"},
    };
    ServerTest::ClientLibrary library;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        RawServer server(c.raw);
        Tesk::HttpClient client(L"Velnora", server.Host(), false, 30, 15);
        client.SetReplyLimit(c.limit);
        Tesk::String reply;
        EXPECT_EQ(ErrorText(client.Post(L"php/x.php", reply)), c.error);
        if (std::string(c.error) == "(no error)")
        {
            // The text form is 1002 characters long under a limit of 1000, so the line end added
            // to the text does not count towards the limit.
            EXPECT_EQ(reply.ToStdString(), thousand + "\r\n");
        }

        // Starts as null so that the delete[] below does nothing if a refused reply leaves it
        // untouched.
        unsigned char* data = nullptr;
        std::uint64_t size = 0;
        EXPECT_EQ(ErrorText(client.Retrieve(4096, L"php/x.php", data, size)), c.error) << "as data";
        delete[] data;

        std::string bytes = "left from before";
        EXPECT_EQ(ErrorText(client.PostForBytes(L"php/x.php", bytes)), c.error) << "as bytes";
        // A refused reply leaves neither the old content nor the part that did arrive.
        EXPECT_EQ(bytes, std::string(c.error) == "(no error)" ? thousand : "") << "as bytes";
    }
}

namespace
{

/** What a reply watcher was shown. */
struct ShownBody : Tesk::ReplyWatcher
{
    // Starts the collected body afresh but keeps counting in begun, so a body that was begun twice
    // would show.
    void Begin() override
    {
        ++begun;
        body.clear();
        pieces = 0;
    }
    // Appends by count and not up to a NUL, since the bodies shown here contain NULs.
    void Take(const char* bytes, std::size_t count) override
    {
        body.append(bytes, count);
        ++pieces;
    }
    int begun = 0;
    std::string body;
    int pieces = 0;
};

} // namespace

// A body that comes in many pieces, in chunks of every size and across the reads of the
// connection, arrives as bytes exactly as it was sent; a watcher is shown the same bytes while
// they arrive, a large body in more than one piece even when it is one chunk or has a length.
TEST(HttpClientReply, ABodyInPiecesComesAsBytesAsItWasSent)
{
    // Base64 characters, line ends, NULs and a lead byte without its continuation, in no order.
    static const char characters[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/\n\r\0\xc3";
    std::string body;
    // The set has 68 characters without the literal's own terminator. A step of 7919 moves 31
    // places on, giving A, f, +, Z and so on; 7919 and 68 share no factor, so 68 steps in a row
    // visit each character once.
    for (size_t i = 0; i < 300000; ++i)
        body += characters[(i * 7919) % (sizeof characters - 1)];
    ServerTest::ClientLibrary library;
    // 4093 does not divide the body: 73 full chunks and one of 1211 bytes. 300000 sends the whole
    // body as a single chunk.
    for (const size_t piece : {size_t(1), size_t(4093), size_t(65536), size_t(300000)})
    {
        SCOPED_TRACE(piece);
        // A chunk of one byte takes six bytes on the wire, so this round keeps to the first 5000
        // bytes.
        const std::string whole = piece == 1 ? body.substr(0, 5000) : body;
        const std::string chunked =
            "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" + Chunked(whole, piece);
        const std::string withLength =
            "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(whole.size()) + "\r\n\r\n" + whole;
        for (const std::string& reply : {chunked, withLength})
        {
            SCOPED_TRACE(&reply == &chunked ? "chunked" : "with a length");
            RawServer server(reply);
            Tesk::HttpClient client(L"Velnora", server.Host(), false, 30, 15);
            std::string bytes;
            ASSERT_EQ(ErrorText(client.PostForBytes(L"php/x.php", bytes)), "(no error)");
            EXPECT_TRUE(bytes == whole) << bytes.size() << " of " << whole.size() << " bytes";
            ShownBody shown;
            ASSERT_EQ(ErrorText(client.PostForBytes(L"php/x.php", bytes, &shown)), "(no error)");
            EXPECT_EQ(shown.begun, 1);
            EXPECT_TRUE(shown.body == whole) << shown.body.size() << " of " << whole.size() << " bytes shown";
            // A body of 5000 bytes may well arrive in one piece, so more than one is demanded of
            // the large bodies only.
            if (whole.size() > 65536)
            {
                EXPECT_GT(shown.pieces, 1);
            }
        }
    }
}

TEST(HttpClientReply, ABodyCutShortByACleanSecureCloseIsNoReply)
{
    ServerTest::LocalServer local(
        [](const Tesk::Server::RequestHead&)
        {
            HookAnswer answer;
            answer.kind = HookAnswer::cutOff; // announces 100 bytes more than it sends
            // These are 60 bytes, and the announced length is 100 more, hence "60 of 160". The
            // part that arrives is complete XML reporting success, so the length alone shows that
            // something is missing.
            answer.body = "<?xml version=\"1.0\"?>\n<Reply>\n<Success>0</Success>\n</Reply>\n";
            return answer;
        });
    ASSERT_EQ(local.failure, "");
    ServerTest::ClientLibrary library;
    Tesk::HttpClient client(L"Velnora", local.Host(), true, 30, 15);
    Tesk::String reply;
    EXPECT_EQ(ErrorText(client.Post(L"php/x.php", reply)), "Reply cut short: 60 of 160 bytes");
    EXPECT_EQ(reply.ToStdString(), "");
}

} // namespace HttpClientReplyTestCases
