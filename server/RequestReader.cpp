/*
 * Turns the raw bytes of a connection into a request with a state machine that keeps its place
 * between calls. Feed appends to pending and runs ReadHead until the blank line after the headers
 * has come; ParseHead then fills the request and picks the framing, which decides whether ReadBody
 * has work to do. Body bytes pass through Keep, which enforces the size limit, while Fail ends the
 * reading from whichever step calls it.
 */
#include "server/RequestReader.h"

#include <Poco/String.h>

#include <algorithm>

namespace Tesk::Server
{

namespace
{

std::string Trimmed(const std::string& text)
{
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

/** A whole non-negative number in base 10 or 16, without overflow; false for anything else. */
bool ParseNumber(const std::string& text, int base, std::size_t& value)
{
    // Fifteen digits keep the result within 64 bits: the largest hexadecimal one is 16^15 - 1,
    // just below 2^60. Without the test for empty, a missing number would pass as 0.
    if (text.empty() || text.size() > 15)
        return false;
    value = 0;
    for (char c : text)
    {
        int digit = 0;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return false;
        value = value * static_cast<std::size_t>(base) + static_cast<std::size_t>(digit);
    }
    return true;
}

} // namespace

void RequestReader::Fail(const std::string& reason)
{
    state = failed;
    failure = reason;
    pending.clear();
}

void RequestReader::Feed(const char* data, std::size_t size)
{
    if (state == complete || state == failed)
        return;
    pending.append(data, size);
    if (state == readingHead)
        ReadHead();
    // A second test and not an else: ReadHead may just have moved the state to readingBody, and
    // the body bytes that came along with the head must be read in this same call, as no more may
    // follow.
    if (state == readingBody)
        ReadBody();
}

void RequestReader::ReadHead()
{
    // Empty lines before the request line are allowed by HTTP/1.1 and skipped.
    const std::size_t start = pending.find_first_not_of("\r\n");
    if (start == std::string::npos)
    {
        pending.clear();
        searched = 0;
        return;
    }
    // A head that comes a byte at a time is not searched again from its start each time.
    const std::size_t end = pending.find("\r\n\r\n", std::max(start, searched));
    if (end == std::string::npos)
    {
        if (pending.size() - start > maximumHeadSize)
            Fail("the request head is too long");
        // The four bytes of the blank line can be split over calls, so the last three are looked
        // at again. With 17 bytes ending in CR LF CR, the next search starts at 14, on the first
        // of those three.
        searched = pending.size() < 3 ? 0 : pending.size() - 3;
        return;
    }
    if (end - start > maximumHeadSize)
    {
        Fail("the request head is too long");
        return;
    }
    const std::string head = pending.substr(start, end - start);
    pending.erase(0, end + 4);
    if (!ParseHead(head))
        return;
    headRead = true;
    state = framing == noBody ? complete : readingBody;
}

bool RequestReader::ParseHead(const std::string& head)
{
    std::size_t lineEnd = head.find("\r\n");
    const std::string requestLine = head.substr(0, lineEnd);
    const std::size_t firstSpace = requestLine.find(' ');
    const std::size_t secondSpace =
        firstSpace == std::string::npos ? std::string::npos : requestLine.find(' ', firstSpace + 1);
    if (secondSpace == std::string::npos || requestLine.find(' ', secondSpace + 1) != std::string::npos)
    {
        Fail("not a request line");
        return false;
    }
    request.method = requestLine.substr(0, firstSpace);
    request.uri = requestLine.substr(firstSpace + 1, secondSpace - firstSpace - 1);
    request.version = requestLine.substr(secondSpace + 1);
    if (request.method.empty() || request.uri.empty() || request.version.compare(0, 7, "HTTP/1.") != 0 ||
        request.version.size() != 8)
    {
        Fail("not an HTTP/1 request line");
        return false;
    }
    // Every line ends in CR LF: a lone CR or LF, or a NUL, could make two readers of the same
    // head see different headers.
    for (std::size_t i = 0; i < head.size(); ++i)
        if (head[i] == '\0' || (head[i] == '\n' && (i == 0 || head[i - 1] != '\r')) ||
            (head[i] == '\r' && (i + 1 == head.size() || head[i + 1] != '\n')))
        {
            Fail("a stray character in the request head");
            return false;
        }

    // lineEnd stands on the CR LF before the next header. The head was cut before its last CR LF,
    // so npos means that no line is left, and a request without headers skips the loop.
    while (lineEnd != std::string::npos)
    {
        const std::size_t next = head.find("\r\n", lineEnd + 2);
        const std::string line =
            head.substr(lineEnd + 2, next == std::string::npos ? std::string::npos : next - lineEnd - 2);
        lineEnd = next;
        const std::size_t colon = line.find(':');
        // A leading blank would make the line a continuation of the header before it; such folding
        // is refused, not joined.
        if (colon == 0 || colon == std::string::npos || line[0] == ' ' || line[0] == '\t')
        {
            Fail("a header line without a name");
            return false;
        }
        request.headers.emplace_back(line.substr(0, colon), Trimmed(line.substr(colon + 1)));
    }

    const std::string encoding = request.Header("Transfer-Encoding");
    const std::string length = request.Header("Content-Length");
    if (!encoding.empty())
    {
        // Accepting both headers would leave two answers to where the body ends.
        if (Poco::icompare(encoding, "chunked") != 0 || !length.empty())
        {
            Fail("a transfer encoding other than chunked alone");
            return false;
        }
        framing = byChunks;
    }
    else if (!length.empty())
    {
        if (!ParseNumber(length, 10, remaining))
        {
            Fail("a content length that is not a number");
            return false;
        }
        framing = remaining == 0 ? noBody : byLength;
        if (remaining > maximumBodySize)
        {
            // Refused unread: nothing of it is worth the wait.
            request.bodyTooLarge = true;
            framing = noBody;
        }
    }
    return true;
}

bool RequestReader::Keep(const char* data, std::size_t size)
{
    // ParseHead has already checked a body sent by length, so this trips when chunks add up to too
    // much: 2,000,000 bytes kept and 100,000 more exceed the 2,097,152 allowed. Clearing pending
    // invalidates a data pointer into it, so callers must return at once on false.
    if (request.body.size() + size > maximumBodySize)
    {
        request.body.clear();
        request.body.shrink_to_fit();
        request.bodyTooLarge = true;
        state = complete;
        pending.clear();
        return false;
    }
    request.body.append(data, size);
    return true;
}

void RequestReader::ReadBody()
{
    if (framing == byLength)
    {
        const std::size_t take = std::min(remaining, pending.size());
        if (!Keep(pending.data(), take))
            return;
        pending.erase(0, take);
        remaining -= take;
        if (remaining == 0)
            state = complete;
        return;
    }

    // Marks what this call has consumed, so that pending is cut once at the end and not after each
    // line. For "3", CR LF, "abc", CR LF, "0", CR LF, CR LF the steps are sizeLine, chunkData,
    // chunkEnd, sizeLine and trailer, where the empty line completes the request.
    std::size_t at = 0;
    while (state == readingBody)
    {
        if (chunkStep == chunkData)
        {
            // Data is taken by count, before any search for a line end, because it may hold CR LF
            // itself.
            const std::size_t take = std::min(remaining, pending.size() - at);
            if (!Keep(pending.data() + at, take))
                return;
            at += take;
            remaining -= take;
            if (remaining > 0)
                break;
            chunkStep = chunkEnd;
            continue;
        }
        const std::size_t end = pending.find("\r\n", at);
        if (end == std::string::npos)
        {
            if (pending.size() - at > maximumHeadSize)
                Fail("a chunk line is too long");
            break;
        }
        const std::string line = pending.substr(at, end - at);
        at = end + 2;
        if (chunkStep == chunkEnd)
        {
            if (!line.empty())
            {
                Fail("a chunk without its line end");
                return;
            }
            chunkStep = sizeLine;
        }
        else if (chunkStep == sizeLine)
        {
            // Extensions after a ";" carry nothing the server uses.
            if (!ParseNumber(Trimmed(line.substr(0, line.find(';'))), 16, remaining))
            {
                Fail("a chunk size that is not a number");
                return;
            }
            if (remaining > maximumBodySize)
            {
                // This size alone exceeds the limit, so Keep returns before it would read from the
                // null pointer.
                Keep(nullptr, remaining);
                return;
            }
            chunkStep = remaining == 0 ? trailer : chunkData;
        }
        else if (line.empty()) // the empty line after the trailers ends the body
            state = complete;
    }
    // An unfinished line stays in pending for the next call to search again.
    if (state == readingBody)
        pending.erase(0, at);
    else if (state == complete)
        pending.clear();
}

} // namespace Tesk::Server
