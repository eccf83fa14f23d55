/*
 * Feeds raw HTTP/1.1 request bytes to the reader and checks the state it ends in, the body it kept
 * and the parsed request line and headers. A table pairs wires with their outcomes, and Check runs
 * each wire twice, whole and byte by byte, so that no result may depend on how the bytes were
 * split. A second test looks closely at the head of one request. No socket is involved.
 */
#include "server/RequestReader.h"

#include <gtest/gtest.h>

#include <string>

namespace RequestReaderTestCases
{

using Tesk::Server::RequestReader;

namespace
{

// Stops after the Host line without the blank line that ends a head, so a case can add headers of
// its own and has to supply the final CRLF itself.
const std::string head = "POST /php/x.php HTTP/1.1\r\nHost: localhost\r\n";

struct Case
{
    const char* what;
    std::string wire;
    RequestReader::State state;
    std::string body;
    bool tooLarge = false;
};

/** The reader's state and body after the wire, fed at once or a byte at a time. */
void Check(const Case& c, std::size_t piece)
{
    RequestReader reader;
    // The piece must not be 0, or the loop would not advance. Feeding goes on after the reader is
    // complete or has failed, so those states must hold against later bytes: "hello and more" with
    // length 5 keeps "hello" either way.
    for (std::size_t at = 0; at < c.wire.size(); at += piece)
        reader.Feed(c.wire.data() + at, std::min(piece, c.wire.size() - at));
    EXPECT_EQ(reader.GetState(), c.state) << reader.GetFailure();
    EXPECT_EQ(reader.GetRequest().body, c.body);
    EXPECT_EQ(reader.GetRequest().bodyTooLarge, c.tooLarge);
}

} // namespace

TEST(RequestReader, ReadsHeadAndBodyByLengthOrChunksInPiecesOfAnySize)
{
    const std::string big(Tesk::Server::maximumBodySize + 1, 'x');
    // Chunk sizes are hexadecimal: "A" announces the ten bytes 0123456789. Likewise 200000 is
    // 2097152 bytes and has to match maximumBodySize, so that the one-byte chunk after it is what
    // crosses the limit. The wire with a NUL passes its length, since the string would otherwise
    // end there.
    const Case cases[] = {
        {"no body", head + "\r\n", RequestReader::complete, ""},
        {"by length", head + "Content-Length: 5\r\n\r\nhello and more", RequestReader::complete, "hello"},
        {"not all there yet", head + "Content-Length: 5\r\n\r\nhel", RequestReader::readingBody, "hel"},
        {"chunks with an extension and a trailer",
         head +
             "Transfer-Encoding: chunked\r\n\r\n3;x=y\r\nabc\r\nA\r\n0123456789\r\n0\r\nTrailer: t\r\n\r\n",
         RequestReader::complete, "abc0123456789"},
        {"the last chunk's line end still to come",
         head + "Transfer-Encoding: chunked\r\n\r\n1\r\na\r\n0\r\n", RequestReader::readingBody, "a"},
        {"an announced length over the limit is not waited for",
         head + "Content-Length: " + std::to_string(big.size()) + "\r\n\r\n", RequestReader::complete, "",
         true},
        {"a chunked body that outgrows the limit",
         head + "Transfer-Encoding: chunked\r\n\r\n200000\r\n" +
             std::string(Tesk::Server::maximumBodySize, 'x') + "\r\n1\r\nx\r\n0\r\n\r\n",
         RequestReader::complete, "", true},
        {"a chunk size that is no number", head + "Transfer-Encoding: chunked\r\n\r\nzz\r\n",
         RequestReader::failed, ""},
        {"a chunk without its line end", head + "Transfer-Encoding: chunked\r\n\r\n1\r\nab\r\n",
         RequestReader::failed, "a"},
        {"a length that is no number", head + "Content-Length: 5x\r\n\r\n", RequestReader::failed, ""},
        {"a length beside chunks", head + "Content-Length: 5\r\nTransfer-Encoding: chunked\r\n\r\n",
         RequestReader::failed, ""},
        {"another transfer encoding", head + "Transfer-Encoding: gzip\r\n\r\n", RequestReader::failed, ""},
        {"a lone line feed", "POST /php/x.php HTTP/1.1\nHost: x\r\n\r\n", RequestReader::failed, ""},
        {"a NUL in a header", head + std::string("X: a\0b\r\n\r\n", 11), RequestReader::failed, ""},
        {"a folded header", head + " continued\r\n\r\n", RequestReader::failed, ""},
        {"not HTTP/1", "POST /php/x.php HTTP/2.0\r\n\r\n", RequestReader::failed, ""},
        {"no request line", "hello\r\n\r\n", RequestReader::failed, ""},
        {"a head that never ends", head + "X: " + std::string(RequestReader::maximumHeadSize, 'h'),
         RequestReader::failed, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Check(c, c.wire.size());
        Check(c, 1);
    }
}

TEST(RequestReader, KeepsTheRequestLineAndHeadersInOrder)
{
    RequestReader reader;
    // The empty line before the request line is to be skipped, and the blanks around "Velnora" are
    // to be trimmed.
    const std::string wire = "\r\nPOST /php/personal.php?a=b HTTP/1.1\r\nUser-Agent:  Velnora \r\n"
                             "Content-Type: multipart/form-data; boundary=\"b\"\r\nContent-Length: 0\r\n\r\n";
    reader.Feed(wire.data(), wire.size());
    ASSERT_EQ(reader.GetState(), RequestReader::complete) << reader.GetFailure();
    ASSERT_TRUE(reader.HasHead());
    const Tesk::Server::ServerRequest& request = reader.GetRequest();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.uri, "/php/personal.php?a=b");
    EXPECT_EQ(request.version, "HTTP/1.1");
    // An assertion that stops the test, since the next line indexes the headers.
    ASSERT_EQ(request.headers.size(), 3u);
    EXPECT_EQ(request.headers[0], (std::pair<std::string, std::string>{"User-Agent", "Velnora"}));
    // The lookup ignores case, and the quotes of the boundary stay in the value.
    EXPECT_EQ(request.Header("content-type"), "multipart/form-data; boundary=\"b\"");
}

} // namespace RequestReaderTestCases
