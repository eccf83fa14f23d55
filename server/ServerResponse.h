#pragma once

#include <string>

namespace Tesk::Server
{

/** What a test hook makes of a request, in place of the server's own answer. */
struct HookAnswer
{
    enum Kind
    {
        proceed, // the server answers as usual
        canned,  // status and body as given
        stall,   // reads the request, then sends nothing until the server stops
        trickle, // sends body one byte per interval
        cutOff,  // announces body plus more, sends body, then ends the connection
        reset    // resets the connection before the body is read
    };
    Kind kind = proceed;
    int status = 200;
    std::string body;
    int intervalMilliseconds = 200;
};

/** What a connection sends once its request is read, and how it ends afterwards. */
struct ServerResponse
{
    enum Ending
    {
        close,   // a TLS close after the bytes
        stall,   // nothing more until the server stops, then a reset
        trickle, // then trickled, one byte each interval, then a close
    };
    std::string bytes; // status line, headers and whatever of the body goes at once
    Ending ending = close;
    std::string trickled;
    int intervalMilliseconds = 0;
};

} // namespace Tesk::Server
