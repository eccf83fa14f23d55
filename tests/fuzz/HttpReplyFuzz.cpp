// The client reads the server's replies, and a reply may come from a broken or hostile server:
// any status line, any headers, a sized, chunked or close-delimited body. Each input is one whole
// reply, sent through a connected pair of local sockets to a session that has just sent its
// request, and read the way an exchange reads it, with a small body limit in force. Whatever the
// bytes, the reading must end without a crash, leak or undefined behaviour, never hold more than
// the limit, and a body it takes as whole must be as long as the reply announced.

#include "net/http/HttpClientImp.h"

#include <Poco/Net/HTTPClientSession.h>
#include <Poco/Net/HTTPRequest.h>
#include <Poco/Net/HTTPResponse.h>
#include <Poco/Net/HTTPStream.h>
#include <Poco/Net/StreamSocket.h>
#include <Poco/Net/StreamSocketImpl.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace
{

constexpr std::uint64_t limit = 1000; // below the fuzzer's longest input, so it is reached

/** Writes every byte to the descriptor; the inputs are far smaller than a socket's buffer. */
bool WriteAll(int descriptor, const std::uint8_t* data, size_t size)
{
    while (size > 0)
    {
        const ssize_t written = ::write(descriptor, data, size);
        if (written <= 0)
            return false;
        data += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, ends) != 0)
        std::abort();
    // The reply waits in the socket's buffer, complete, with the end of the stream after it.
    if (!WriteAll(ends[1], data, size))
        std::abort();
    ::shutdown(ends[1], SHUT_WR);

    try
    {
        // The session takes the connected socket over; it never dials anywhere.
        Poco::Net::HTTPClientSession session(
            Poco::Net::StreamSocket(new Poco::Net::StreamSocketImpl(ends[0])));
        session.setTimeout(Poco::Timespan(5, 0));
        Poco::Net::HTTPRequest request(Poco::Net::HTTPRequest::HTTP_POST, "/php/x.php",
                                       Poco::Net::HTTPMessage::HTTP_1_1);
        request.setContentLength(0);
        session.sendRequest(request);
        Poco::Net::HTTPResponse response;
        std::istream& decoded = session.receiveResponse(response);
        // A chunked body is read from the connection's own bytes, as an exchange reads it.
        std::unique_ptr<Poco::Net::HTTPInputStream> raw;
        if (response.getChunkedTransferEncoding())
            raw = std::make_unique<Poco::Net::HTTPInputStream>(session);
        std::istream& in = raw != nullptr ? *raw : decoded;
        std::string body;
        const Tesk::ErrorHandle error(Tesk::HttpClientImp::ReadReplyBody(in, response, limit, body));
        if (body.size() > limit)
            std::abort();
        // A length the library reads as negative announces nothing.
        const std::int64_t announced = response.hasContentLength() ? response.getContentLength64() : -1;
        if (error == nullptr && !in.bad() && announced >= 0 && !response.getChunkedTransferEncoding() &&
            body.size() != static_cast<std::uint64_t>(announced))
            std::abort();
    }
    catch (const Poco::Exception&)
    {
        // A reply the library cannot parse is refused by it: an error, not a fault.
    }
    catch (const std::exception&)
    {
    }
    ::close(ends[1]);
    return 0;
}
