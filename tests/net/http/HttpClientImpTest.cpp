/*
 * Checks the transport under the HTTP client: how host text becomes a name and port, how time-outs
 * are converted, and how cancelling and library exceptions turn into errors. Results are compared
 * as text through ErrorText, where success reads "(no error)". The cancel test drives a transport
 * by hand, in the order connect, send the request, cancel, write the body, reset.
 */
#include "net/http/HttpClientImp.h"

#include "net/http/HttpClient.h"
#include "tests/support/ErrorText.h"

#include <Poco/Net/NetException.h>

#include <gtest/gtest.h>

namespace HttpClientImpTestCases
{

using Tesk::Testing::ErrorText;

namespace
{

struct TargetCase
{
    const wchar_t* host;
    bool https;
    const char* name;
    std::uint16_t port;
};

const TargetCase targetCases[] = {
    {L"server.example", true, "server.example", 443},
    {L"server.example:8443", true, "server.example", 8443},
    {L"https://server.example", true, "server.example", 443},
    {L"http://server.example:8443", true, "server.example", 8443},
    // The HTTPS prefix is dropped on the plain path too, and the port comes out of the text.
    {L"https://server.example", false, "server.example", 80},
    {L"localhost:8080", false, "localhost", 8080},
    {L"127.0.0.1:5000", true, "127.0.0.1", 5000},
};

} // namespace

TEST(HttpClientImp, TakesHostAndPortFromEveryHostForm)
{
    for (const TargetCase& c : targetCases)
    {
        // Fresh for each row, so a value left by the row before cannot pass for a result.
        std::string name;
        std::uint16_t port = 0;
        ASSERT_EQ(ErrorText(Tesk::HttpClientImp::ParseTarget(c.host, c.https, name, port)), "(no error)")
            << Tesk::String(c.host).ToStdString();
        EXPECT_EQ(name, c.name) << Tesk::String(c.host).ToStdString();
        EXPECT_EQ(port, c.port) << Tesk::String(c.host).ToStdString();
    }
    std::string name;
    std::uint16_t port = 0;
    EXPECT_NE(ErrorText(Tesk::HttpClientImp::ParseTarget(L"", true, name, port)), "(no error)");
}

TEST(HttpClientImp, SessionTimeOutSplitsMillisecondsIntoSecondsAndMicroseconds)
{
    const struct
    {
        std::uint32_t milliseconds;
        long seconds;
        long microseconds;
    } cases[] = {{15000, 15, 0}, {1500, 1, 500000}, {999, 0, 999000}, {1, 0, 1000}};
    for (const auto& c : cases)
    {
        const Poco::Timespan span = Tesk::HttpClientImp::SessionTimeOut(c.milliseconds);
        EXPECT_EQ(span.totalSeconds(), c.seconds) << c.milliseconds;
        // useconds() is the part below a whole second, not the whole span: 1500 ms gives 1 and
        // 500000.
        EXPECT_EQ(span.useconds(), c.microseconds) << c.milliseconds;
    }
}

TEST(HttpClientImp, AZeroTimeOutIsRefusedBeforeAnySession)
{
    for (auto [first, second] : {std::pair{0u, 15u}, std::pair{30u, 0u}, std::pair{0u, 0u}})
    {
        Tesk::HttpClient client(L"Velnora", L"localhost:1", true, first, second);
        Tesk::String reply;
        // The exact text matters: a failed connection to port 1 would also be an error, but with
        // other words.
        EXPECT_EQ(ErrorText(client.Post(L"php/x.php", reply)),
                  "Zero (infinite) connection timeouts not allowed");
        EXPECT_FALSE(client.IsConnected());
    }
}

TEST(HttpClientImp, ACancelBeforeTheBodyFailsTheWriteWithoutSending)
{
    Tesk::HttpClient client(L"Velnora", L"localhost:1", false, 30, 15);
    Tesk::HttpClientImp transport(&client);
    // Both steps must succeed although no server is set up, so the cancel is what fails the write.
    ASSERT_EQ(transport.Connect(), nullptr);
    ASSERT_EQ(transport.SendRequest(), nullptr);
    delete transport.Cancel();
    EXPECT_TRUE(transport.IsCancelled());
    EXPECT_EQ(ErrorText(transport.WriteRequestBody()), "Request cancelled");
    // The flag stays until the next exchange begins.
    EXPECT_TRUE(transport.IsCancelled());
    delete transport.Reset();
    EXPECT_FALSE(transport.IsCancelled());
}

TEST(HttpClientImp, ErrorsOfTheLibraryCarryTheirDisplayText)
{
    EXPECT_EQ(ErrorText(Tesk::MakeErrorInfo(Poco::Net::ConnectionRefusedException("127.0.0.1:1"))),
              "Connection refused: 127.0.0.1:1");
    // Without a message the text is the exception's name alone, with no colon after it.
    EXPECT_EQ(ErrorText(Tesk::MakeErrorInfo(Poco::Net::NetException())), "Net Exception");
    EXPECT_EQ(ErrorText(Tesk::MakeErrorInfo(Poco::TimeoutException())), "Request timed out");
}

} // namespace HttpClientImpTestCases
