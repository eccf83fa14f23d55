#pragma once

#include "server/RequestHandling.h"

#include <cstddef>
#include <string>

namespace Tesk::Server
{

/** Reads one HTTP/1.x request from the bytes of a connection as they arrive, in pieces of any size:
    the request line and headers, then a body framed by Content-Length or by chunks. The body is
    decoded as it comes; past maximumBodySize it is no longer kept and the request is complete with
    bodyTooLarge set, so that the server answers at once instead of reading on.

    The reader keeps no more than one head (at most maximumHeadSize bytes) and one body; a head
    that is too long, or any framing it cannot follow, makes the request fail with a reason.

    Owned by one connection; no locking.
*/
class RequestReader
{
public:
    enum State
    {
        readingHead,
        readingBody,
        complete,
        failed
    };

    /** The longest request line and headers read; a client needs a few hundred bytes. */
    static constexpr std::size_t maximumHeadSize = 16 * 1024;

    /** Takes the next bytes; what follows a complete or failed request is ignored. */
    void Feed(const char* data, std::size_t size);

    State GetState() const { return state; }
    /** Whether the request line and headers have been read (the body may still be coming). */
    bool HasHead() const { return headRead; }
    /** The request as far as it was read: head, headers and body; the form is not parsed here. */
    ServerRequest& GetRequest() { return request; }
    /** Why the request failed; empty otherwise. */
    const std::string& GetFailure() const { return failure; }

private:
    void Fail(const std::string& reason);
    void ReadHead();
    void ReadBody();
    bool ParseHead(const std::string& head);
    /** Appends to the body, or notes that it outgrew the limit; false once it did. */
    bool Keep(const char* data, std::size_t size);

    enum Framing
    {
        noBody,
        byLength,
        byChunks
    };
    enum ChunkStep
    {
        sizeLine,
        chunkData,
        chunkEnd,
        trailer
    };

    State state = readingHead;
    bool headRead = false;
    Framing framing = noBody;
    ChunkStep chunkStep = sizeLine;
    std::size_t remaining = 0; // of the body (by length) or of the current chunk
    std::string pending;       // bytes not consumed yet
    std::size_t searched = 0;  // how far pending was searched for the head's end
    ServerRequest request;
    std::string failure;
};

} // namespace Tesk::Server
