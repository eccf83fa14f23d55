// The client against the content server: what goes on the wire, what comes back, TLS, time-outs,
// cancellation, and the program run as a child.

#include "tests/server/ServerTestSupport.h"
#include "tests/support/ErrorText.h"
#include "tests/support/Patience.h"

#include <Poco/Pipe.h>
#include <Poco/PipeStream.h>
#include <Poco/Process.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

namespace WireTestCases
{

using namespace ServerTest;
using Tesk::SafeItem;
using Tesk::SimpleSoap;
using Tesk::String;
using Tesk::Server::HookAnswer;
using Tesk::Testing::ErrorText;

namespace
{

// A reply the client counts as success: the XML declaration comes first and the Success tag holds
// 0. The bad replies tested further down break one of these points, such as a Success of 3 or a
// missing declaration.
const char* const goodReply = "<?xml version=\"1.0\"?>\n<Reply>\n\t<Success>0</Success>\n</Reply>\n";

/** Answers every request for endpoint x.php with answer; the rest as usual. */
Tesk::Server::RequestHook HookFor(const HookAnswer& answer)
{
    // The lambda holds its own copy of answer, because callers pass temporaries such as
    // Canned(...) that are gone by the time the server asks. The search finds x.php anywhere in
    // the URI, so /php/x.php matches, while /php/read_username.php goes to the usual handler.
    return [answer](const Tesk::Server::RequestHead& head)
    { return head.uri.find("x.php") != std::string::npos ? answer : HookAnswer(); };
}

HookAnswer Canned(const std::string& body, int status = 200)
{
    HookAnswer answer;
    answer.kind = HookAnswer::canned;
    answer.status = status;
    answer.body = body;
    return answer;
}

// Uses the steady clock, so that an adjustment of the system time during a test cannot distort the
// measured span.
double SecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Sends a request that HookFor leaves alone, so the server's usual handler answers it. Tests use
// it to show that a client still works after a failed exchange.
Tesk::ErrorInfo* ReadName(QueueClient& client, SafeItem<SimpleSoap>& request)
{
    return client.Send(L"php/read_username.php",
                       {{L"Email", L"a@b.example"}, {L"DeviceID", L"d"}, {L"Db", L"live"}}, request);
}

} // namespace

TEST(Wire, APostArrivesAsAChunkedMultipartFormWithAQuotedBoundary)
{
    LocalServer local;
    ASSERT_EQ(local.failure, "");
    QueueClient client(local.Host());
    SafeItem<SimpleSoap> request;
    ASSERT_EQ(ErrorText(client.Send(L"php/read_username.php",
                                    {{L"Email", L"\u00e9@x.example"}, {L"DeviceID", L""}, {L"Db", L"live"}},
                                    request)),
              "(no error)");

    const auto arrived = local.server.GetRequests();
    ASSERT_EQ(arrived.size(), 1u);
    const Tesk::Server::ServerRequest& wire = arrived[0];
    EXPECT_EQ(wire.method, "POST");
    EXPECT_EQ(wire.uri, "/php/read_username.php");
    EXPECT_EQ(wire.version, "HTTP/1.1");
    EXPECT_EQ(wire.Header("User-Agent"), "Velnora");
    EXPECT_EQ(wire.Header("Transfer-Encoding"), "chunked");
    // A chunked body carries its own framing, and HTTP/1.1 does not allow a Content-Length beside
    // it; the empty text stands for no length given.
    EXPECT_EQ(wire.Header("Content-Length"), "");
    EXPECT_EQ(wire.Header("Connection"), "Close");
    const std::string type = wire.Header("Content-Type");
    // rfind with position 0 can match only at the very start, so it returns 0 for a text that
    // begins with the prefix and npos otherwise.
    ASSERT_EQ(type.rfind("multipart/form-data; boundary=\"", 0), 0u) << type;
    EXPECT_EQ(type.back(), '"');
    ASSERT_EQ(wire.formError, "");
    ASSERT_EQ(wire.fields.size(), 3u);
    // The one wide character U+00E9 has to arrive as its two UTF-8 bytes, C3 A9.
    EXPECT_EQ(wire.fields[0], (std::pair<std::string, std::string>{"Email", "\xc3\xa9@x.example"}));
    // An empty value still makes a part of its own; dropping it would leave two fields instead of
    // three.
    EXPECT_EQ(wire.fields[1], (std::pair<std::string, std::string>{"DeviceID", ""}));
    EXPECT_EQ(wire.fields[2], (std::pair<std::string, std::string>{"Db", "live"}));
    // Text parts carry only their disposition.
    EXPECT_NE(wire.body.find("Content-Disposition: form-data; name=\"DeviceID\"\r\n\r\n\r\n"),
              std::string::npos);
    // Searches the whole body, which works only because this form has no file: a file part does
    // carry a content type, as the upload test shows.
    EXPECT_EQ(wire.body.find("Content-Type"), std::string::npos);
}

TEST(Wire, RequestPathsAlwaysStartWithOneSlash)
{
    LocalServer local(HookFor(Canned(goodReply)));
    ASSERT_EQ(local.failure, "");
    ClientLibrary library;
    Tesk::HttpClient client(L"Velnora", local.Host(), true, 30, 15);
    const std::pair<const wchar_t*, const char*> cases[] = {
        {L"php/x.php", "/php/x.php"}, {L"/php/x.php", "/php/x.php"}, {L"", "/"}};
    for (const auto& [path, expected] : cases)
    {
        String reply;
        // The caller owns the returned error, if there is one. It is deleted unread because the
        // path "" is not matched by the hook and its outcome does not matter here, only the URI
        // that was sent.
        delete client.Post(path, reply);
        // One server takes the requests of the whole loop and its list grows, so the newest entry
        // belongs to the current case.
        const auto arrived = local.server.GetRequests();
        ASSERT_FALSE(arrived.empty());
        EXPECT_EQ(arrived.back().uri, expected);
    }
}

TEST(Wire, AnUploadGoesAsTheUserfilePartWithItsBytes)
{
    LocalServer local(HookFor(Canned(goodReply)));
    ASSERT_EQ(local.failure, "");
    // The explicit length of 8 keeps the zero byte and the x after it, which a plain C string
    // would lose. The unnamed stream closes at the end of the statement, so the bytes are on disk
    // before the client opens the file.
    std::ofstream(local.state.Path("report.dat"), std::ios::binary) << std::string("QUJD\r\n\0x", 8);
    QueueClient client(local.Host());
    // The request is built by hand here because the file has to be attached before the request
    // enters the queue.
    SafeItem<SimpleSoap> request(new SimpleSoap(L"php/x.php", 0, L"0"));
    request->AddField(L"Db", L"live");
    request->SetUploadFile(local.state.Text("report.dat"));
    ASSERT_EQ(ErrorText(client.queue.SendAndWait(request)), "(no error)");
    const auto arrived = local.server.GetRequests();
    ASSERT_EQ(arrived.size(), 1u);
    ASSERT_EQ(arrived[0].files.size(), 1u);
    const Tesk::Server::FilePart& part = arrived[0].files[0];
    EXPECT_EQ(part.name, "userfile");
    EXPECT_EQ(part.fileName, "report.dat");
    EXPECT_EQ(part.contentType, "application/base64");
    // The bytes must come through unchanged, line break and zero byte included: the client labels
    // the part as base64 but does no encoding of its own.
    EXPECT_EQ(part.content, std::string("QUJD\r\n\0x", 8));
}

TEST(Wire, ATextReplyKeepsItsCarriageReturnsAndEndsEachLineInCrLf)
{
    LocalServer local(HookFor(Canned("a\r\nb")));
    ASSERT_EQ(local.failure, "");
    ClientLibrary library;
    Tesk::HttpClient client(L"Velnora", local.Host(), true, 30, 15);
    String reply(L"kept:");
    ASSERT_EQ(ErrorText(client.Post(L"php/x.php", reply)), "(no error)");
    // Post appends to what reply already holds. The body is split at each line feed into "a\r" and
    // "b", and each line then gets "\r\n", which gives "a\r\r\n" and "b\r\n"; the last line gets
    // its ending although the server sent none.
    EXPECT_EQ(reply.ToStdString(), "kept:a\r\r\nb\r\n");
    EXPECT_TRUE(client.IsConnected());
}

TEST(Wire, RetrieveDecodesBase64AndKnowsAMissingFile)
{
    // Two base64 groups, QUJD for ABC and REVG for DEF, with a line break between them that the
    // decoder must skip. The hook refers to this variable, so it is declared before the server and
    // outlives it.
    HookAnswer answer = Canned("QUJD\nREVG");
    LocalServer local(
        [&answer](const Tesk::Server::RequestHead& head)
        { return head.uri == "/php/missing.php" ? Canned("<html>404 Not Found</html>", 404) : answer; });
    ASSERT_EQ(local.failure, "");
    ClientLibrary library;
    Tesk::HttpClient client(L"Velnora", local.Host(), true, 30, 15);
    unsigned char* data = nullptr;
    std::uint64_t size = 0;
    // The first argument, 3, is smaller than the six decoded bytes, yet data and size must cover
    // all six. On success the buffer belongs to the caller, who frees it with delete[].
    ASSERT_EQ(ErrorText(client.Retrieve(3, L"php/x.php", data, size)), "(no error)");
    EXPECT_EQ(std::string(reinterpret_cast<char*>(data), size), "ABCDEF");
    delete[] data;
    // Cleared so that the last check can tell that a failed Retrieve hands out no buffer, and so
    // that no freed pointer remains.
    data = nullptr;
    EXPECT_EQ(ErrorText(client.Retrieve(4096, L"php/missing.php", data, size)), "Base64 data file not found");
    EXPECT_EQ(data, nullptr);
}

// Success 0 alone is not enough: a filled ErrorPrefix beside it becomes the error text. A status
// of 500 with a good body, on the other hand, passes, so here the reply's text decides and not the
// status.
TEST(Wire, BadRepliesGiveTheirExactErrorAndTheNextRequestWorks)
{
    const struct
    {
        HookAnswer answer;
        const char* expected;
    } cases[] = {
        {Canned("<?xml version=\"1.0\"?>\n<Reply>\n<Other>1</Other>\n</Reply>\n"),
         "Missing error status tag in xml"},
        {Canned(
             "<?xml "
             "version=\"1.0\"?>\n<Reply>\n<Success>0</Success>\n<ErrorPrefix>Busy</ErrorPrefix>\n</Reply>\n"),
         "Busy"},
        {Canned("<?xml version=\"1.0\"?>\n<Reply>\n<Success>3</Success>\n</Reply>\n"), "Soap error:  3"},
        {Canned("just some text\n"), "Empty XML data"},
        {Canned("<Reply>\n<Success>0</Success>\n</Reply>\n"), "Unrecognised XML version"},
        {Canned(goodReply, 500), "(no error)"},
        {[]
         {
             // The body stops in the middle of a closing tag after 45 bytes. The expected text
             // speaks of 145, so the server must have announced 100 bytes more than it sends.
             HookAnswer cut;
             cut.kind = HookAnswer::cutOff;
             cut.body = "<?xml version=\"1.0\"?>\n<Reply>\n<Success>0</Suc";
             return cut;
         }(),
         "Reply cut short: 45 of 145 bytes"},
    };
    for (const auto& c : cases)
    {
        LocalServer local(HookFor(c.answer));
        ASSERT_EQ(local.failure, "");
        QueueClient client(local.Host());
        SafeItem<SimpleSoap> request;
        EXPECT_EQ(ErrorText(client.Send(L"php/x.php", {{L"Db", L"live"}}, request)), c.expected)
            << c.answer.body;
        // The same client goes on to an ordinary request, which fails if the bad reply left unread
        // data or a stale error behind.
        EXPECT_EQ(ErrorText(ReadName(client, request)), "(no error)") << c.answer.body;
    }
}

TEST(Wire, OnlyATrustedCertificateForTheRightNameReachesAHandler)
{
    const struct
    {
        const char* certificate;
        bool anonymous;
        bool reaches;
    } cases[] = {{"server", false, true},
                 {"untrusted", false, false},
                 {"other", false, false},
                 {"server", true, false}};
    for (const auto& c : cases)
    {
        // With an empty hook the server answers in its usual way, so a failure in this loop comes
        // from the certificate or the anonymous setting.
        LocalServer local({}, c.certificate, c.anonymous);
        ASSERT_EQ(local.failure, "") << c.certificate;
        QueueClient client(local.Host());
        SafeItem<SimpleSoap> request;
        const std::string result = ErrorText(ReadName(client, request));
        EXPECT_EQ(result == "(no error)", c.reaches) << c.certificate << " " << c.anonymous << ": " << result;
        // Looking at the client's error is not enough: the server must also have seen no request,
        // which shows that the client gave up before its form reached a handler.
        EXPECT_EQ(local.server.GetRequests().size(), c.reaches ? 1u : 0u)
            << c.certificate << " " << c.anonymous;
    }
}

TEST(Wire, AnExtraAuthorityIsTrustedBesideThePlatformsWithTheSameStrictChecks)
{
    const std::string& certs = Certificates();
    ASSERT_FALSE(certs.empty());
    const struct
    {
        const char* certificate;
        const char* extra; // the client's extra authority, in the certificates' folder; "" none
        bool reaches;
    } cases[] = {{"untrusted", "", false},
                 {"untrusted", "untrusted-ca.pem", true},
                 {"server", "untrusted-ca.pem", true}, // the platform's authorities still count
                 {"other", "untrusted-ca.pem", false}, // a name that is not the host's
                 {"server", "no-such-authority.pem", false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.certificate) + " " + c.extra);
        LocalServer local({}, c.certificate);
        ASSERT_EQ(local.failure, "");
        QueueClient client(local.Host());
        // Without an extra authority the setter is not called at all, so that case runs with the
        // platform's authorities alone. A file that does not exist must make the request fail,
        // even for a server that would be accepted without it, rather than be ignored.
        if (*c.extra != '\0')
            client.client.SetExtraAuthority(String((certs + "/" + c.extra).c_str()));
        SafeItem<SimpleSoap> request;
        const std::string result = ErrorText(ReadName(client, request));
        EXPECT_EQ(result == "(no error)", c.reaches) << result;
        EXPECT_EQ(local.server.GetRequests().size(), c.reaches ? 1u : 0u);
    }
}

TEST(Wire, AStallAndATrickleAreBothCutOffAtTheTimeOutAndTheNextRequestConnectsAfresh)
{
    HookAnswer stall;
    stall.kind = HookAnswer::stall;
    HookAnswer trickle;
    trickle.kind = HookAnswer::trickle;
    // The pieces come 200 ms apart, well within the time-out of one second, so a limit that
    // restarts with each arrival would not fire. Only a limit on the whole exchange ends this
    // answer in time.
    trickle.body = std::string(goodReply) + std::string(200, ' ');
    trickle.intervalMilliseconds = 200;
    for (const HookAnswer& answer : {stall, trickle})
    {
        LocalServer local(HookFor(answer));
        ASSERT_EQ(local.failure, "");
        QueueClient client(local.Host(), 1);
        SafeItem<SimpleSoap> request;
        // An ordinary request first shows that the client works before the hooked one is timed.
        ASSERT_EQ(ErrorText(ReadName(client, request)), "(no error)");
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(ErrorText(client.Send(L"php/x.php", {{L"Db", L"live"}}, request)), "Request timed out");
        const double seconds = SecondsSince(start);
        // The lower bound shows that the client waited out its second and did not fail at once for
        // another reason.
        EXPECT_GE(seconds, 0.9);
        // The trickle alone would last over 40 s: the bound is only generous, not tight.
        EXPECT_LT(seconds, Tesk::Testing::Patience(std::chrono::seconds(20)).count() / 1000.0)
            << "the answer was not cut off at the time-out";
        // The connection has to go after a time-out, since the rest of a late answer could
        // otherwise be read as the reply to the next request.
        EXPECT_FALSE(client.client.IsConnected());
        EXPECT_EQ(ErrorText(ReadName(client, request)), "(no error)");
        EXPECT_TRUE(client.client.IsConnected());
    }
}

TEST(Wire, CancelFromAnotherThreadEndsABlockedReceive)
{
    HookAnswer stall;
    stall.kind = HookAnswer::stall;
    LocalServer local(HookFor(stall));
    ASSERT_EQ(local.failure, "");
    ClientLibrary library;
    // The client's own time-out lies past the patience of a test: only the cancel can end the
    // receive within it.
    const auto patience = static_cast<double>(Tesk::Testing::Patience().count()) / 1000.0;
    Tesk::HttpClient client(L"Velnora", local.Host(), true, 30, static_cast<std::uint32_t>(2 * patience));
    // The thread uses the server and the client by reference, so it is joined before either goes.
    // Between here and the join only EXPECT checks may stand: an ASSERT would return early and
    // destroy a thread that is still joinable, which ends the process.
    std::thread canceller(
        [&]
        {
            // Once the server has the request, the short sleep gives the client time to settle
            // into its receive. If the request does not arrive, the cancel is sent all the same.
            if (local.server.WaitForRequests(1, static_cast<int>(Tesk::Testing::PatienceMilliseconds())))
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            delete client.Cancel();
        });
    const auto start = std::chrono::steady_clock::now();
    String reply;
    EXPECT_EQ(ErrorText(client.Post(L"php/x.php", reply)), "Request cancelled");
    EXPECT_LT(SecondsSince(start), patience) << "the cancel did not end the receive";
    canceller.join();
    EXPECT_TRUE(client.IsCancelled()); // visible until the next exchange begins
}

TEST(Wire, AResetDuringALargeBodyIsAnErrorAndNotTheEndOfTheProcess)
{
    HookAnswer reset;
    reset.kind = HookAnswer::reset;
    LocalServer local(HookFor(reset));
    ASSERT_EQ(local.failure, "");
    QueueClient client(local.Host());
    SafeItem<SimpleSoap> request;
    // A body of this size is meant to be still on its way when the reset comes. On POSIX systems,
    // writing to such a connection can raise SIGPIPE, whose default action ends the process.
    const std::string mebibyte(1024 * 1024, 'x');
    // Accepts any error, because the text can depend on the moment at which the client notices the
    // reset.
    EXPECT_NE(ErrorText(client.Send(L"php/x.php", {{L"Big", String(mebibyte.c_str())}}, request)),
              "(no error)");
    EXPECT_EQ(ErrorText(ReadName(client, request)), "(no error)");
}

TEST(Wire, TheProgramListensOnLoopbackAndEndsCleanlyOnAnInterrupt)
{
    const std::string& certs = Certificates();
    ASSERT_FALSE(certs.empty());
    Tesk::Testing::ScratchFolder state;
    Poco::Pipe output;
    // Port 0 lets the system pick a free port, so parallel runs do not collide; the child reports
    // its choice in its first line of output.
    Poco::ProcessHandle child =
        Poco::Process::launch(VELNORA_CONTENT_SERVER,
                              {"--content", ContentFolder(), "--state", state.Path(), "--cert",
                               certs + "/server.pem", "--key", certs + "/server.key", "--port", "0"},
                              nullptr, &output, nullptr);
    Poco::PipeInputStream lines(output);
    std::string line;
    // Blocks until the child has printed its line, which also serves as the sign that it is ready,
    // and fails if the output closes without one.
    ASSERT_TRUE(std::getline(lines, line));
    const std::string prefix = "listening 127.0.0.1:";
    ASSERT_EQ(line.rfind(prefix, 0), 0u) << line;
    {
        QueueClient client(String(("localhost:" + line.substr(prefix.size())).c_str()));
        SafeItem<SimpleSoap> request;
        EXPECT_EQ(ErrorText(ReadName(client, request)), "(no error)");
    }
    // On Unix, Poco sends the child an interrupt signal here, which the program is expected to
    // turn into an orderly end with exit code 0.
    Poco::Process::requestTermination(child.id());
    EXPECT_EQ(child.wait(), 0);
}

TEST(Wire, WithEndWithInputTheProgramServesUntilItsInputClosesAndThenEndsCleanly)
{
    const std::string& certs = Certificates();
    ASSERT_FALSE(certs.empty());
    Tesk::Testing::ScratchFolder state;
    Poco::Pipe input;
    Poco::Pipe output;
    Poco::ProcessHandle child = Poco::Process::launch(
        VELNORA_CONTENT_SERVER,
        {"--content", ContentFolder(), "--state", state.Path(), "--cert", certs + "/server.pem", "--key",
         certs + "/server.key", "--port", "0", "--end-with-input"},
        &input, &output, nullptr);
    Poco::PipeInputStream lines(output);
    std::string line;
    ASSERT_TRUE(std::getline(lines, line));
    const std::string prefix = "listening 127.0.0.1:";
    ASSERT_EQ(line.rfind(prefix, 0), 0u) << line;

    // What the parent writes is no end; the server still answers.
    ASSERT_EQ(input.writeBytes("x\n", 2), 2);
    {
        QueueClient client(String(("localhost:" + line.substr(prefix.size())).c_str()));
        SafeItem<SimpleSoap> request;
        EXPECT_EQ(ErrorText(ReadName(client, request)), "(no error)");
    }
    // Neither the bytes written to the input nor the departure of the client may have ended the
    // server.
    EXPECT_TRUE(Poco::Process::isRunning(child));

    // The parent's end of the pipe goes, as it does when the parent dies.
    input.close(Poco::Pipe::CLOSE_WRITE);
    const auto deadline = std::chrono::steady_clock::now() + Tesk::Testing::Patience();
    int code = -1;
    // tryWait gives -1 while the child runs and its exit code afterwards. Polling up to a deadline
    // keeps a server that misses the closed input from blocking the test for good, as a plain wait
    // would.
    while ((code = child.tryWait()) == -1 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // Leaves no child behind; code stays -1, so the check below still reports the failure.
    if (code == -1)
        Poco::Process::kill(child);
    EXPECT_EQ(code, 0) << "the server did not end when its input closed";
}

} // namespace WireTestCases
