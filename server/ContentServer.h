#pragma once

#include "server/ContentLibrary.h"
#include "server/RequestHandling.h"
#include "server/StateStore.h"

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace Poco
{
class ThreadPool;
}
namespace Poco::Net
{
class HTTPServer;
class HTTPServerRequest;
class HTTPServerResponse;
} // namespace Poco::Net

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

/** The head of a request, all the hook sees before the body is read. */
struct RequestHead
{
    std::string method;
    std::string uri;
};

using RequestHook = std::function<HookAnswer(const RequestHead&)>;

/** The settings of a server. */
struct ServerOptions
{
    std::string contentFolder;
    std::string stateFolder;
    std::string certificateFile; // PEM
    std::string keyFile;         // PEM
    std::uint16_t port = 0;      // 0: a free one
    /** For tests of the client: a server that offers only anonymous key exchange, without a
        certificate, which no verifying client may accept. */
    bool anonymousOnly = false;
};

/** The project's content server: HTTPS on 127.0.0.1 only, answering the six endpoints from a
    content folder and keeping personal details and problem reports in SQLite in a state folder.

    TLS 1.2 or later; bodies over maximumBodySize are refused. Requests are served on a small pool
    of the server's own threads; the content is read once at Start and only read afterwards, the
    store serialises itself, and the record of requests has its own lock. Start, Stop and the
    set-up calls belong to the one thread that owns the server.
*/
class ContentServer
{
public:
    ContentServer();
    ~ContentServer();

    ContentServer(const ContentServer&) = delete;
    ContentServer& operator=(const ContentServer&) = delete;

    /** Loads the content, opens the store and starts listening; a failure text, empty on success. */
    std::string Start(const ServerOptions& options);
    /** Stops listening, ends the connections in progress (a stalling hook included) and waits for
        the request threads. */
    void Stop();

    /** The port listened on, once started. */
    std::uint16_t GetPort() const { return port; }

    /** Installs the test hook; before Start. */
    void SetHook(RequestHook requestHook) { hook = std::move(requestHook); }

    /** The requests that arrived, in order, as far as they were read. */
    std::vector<ServerRequest> GetRequests();
    /** Waits at most milliseconds until count requests have arrived; whether they have. */
    bool WaitForRequests(std::size_t count, int milliseconds);

    StateStore& GetStore() { return store; }

private:
    class Handler;
    class Factory;

    void Serve(Poco::Net::HTTPServerRequest& request, Poco::Net::HTTPServerResponse& response);
    void Record(const ServerRequest& request);
    /** Waits until the server stops or milliseconds pass; true when it stops. */
    bool WaitForStop(int milliseconds);

    ContentLibrary library;
    StateStore store;
    RequestHook hook;
    std::uint16_t port = 0;
    std::unique_ptr<Poco::ThreadPool> pool;
    std::unique_ptr<Poco::Net::HTTPServer> server;

    std::mutex mutex; // the record and the stopping flag
    std::condition_variable changed;
    std::vector<ServerRequest> requests;
    bool stopping = false;
};

} // namespace Tesk::Server
