#include "server/ContentServer.h"

#include <Poco/Net/Context.h>
#include <Poco/Net/HTTPRequestHandler.h>
#include <Poco/Net/HTTPRequestHandlerFactory.h>
#include <Poco/Net/HTTPServer.h>
#include <Poco/Net/HTTPServerParams.h>
#include <Poco/Net/HTTPServerRequest.h>
#include <Poco/Net/HTTPServerRequestImpl.h>
#include <Poco/Net/HTTPServerResponse.h>
#include <Poco/Net/SSLManager.h>
#include <Poco/Net/SecureServerSocket.h>
#include <Poco/Net/SocketAddress.h>
#include <Poco/ThreadPool.h>

#include <chrono>
#include <istream>
#include <ostream>

namespace Tesk::Server
{

namespace
{

// Over this much a body is not read at all: the request is answered with a failure.
std::string ReadBody(std::istream& in, bool& tooLarge)
{
    std::string body;
    char buffer[16384];
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0)
    {
        body.append(buffer, static_cast<std::size_t>(in.gcount()));
        if (body.size() > maximumBodySize)
        {
            tooLarge = true;
            body.clear();
            return body;
        }
    }
    return body;
}

void ResetConnection(Poco::Net::HTTPServerRequest& request)
{
    if (auto* impl = dynamic_cast<Poco::Net::HTTPServerRequestImpl*>(&request))
    {
        Poco::Net::StreamSocket& socket = impl->socket();
        socket.setLinger(true, 0);
        socket.close();
    }
}

} // namespace

class ContentServer::Handler : public Poco::Net::HTTPRequestHandler
{
public:
    explicit Handler(ContentServer& owner) : server(owner) {}
    void handleRequest(Poco::Net::HTTPServerRequest& request,
                       Poco::Net::HTTPServerResponse& response) override
    {
        server.Serve(request, response);
    }

private:
    ContentServer& server;
};

class ContentServer::Factory : public Poco::Net::HTTPRequestHandlerFactory
{
public:
    explicit Factory(ContentServer& owner) : server(owner) {}
    Poco::Net::HTTPRequestHandler* createRequestHandler(const Poco::Net::HTTPServerRequest&) override
    {
        return new Handler(server);
    }

private:
    ContentServer& server;
};

ContentServer::ContentServer() = default;

ContentServer::~ContentServer()
{
    Stop();
}

std::string ContentServer::Start(const ServerOptions& options)
{
    if (std::string failure = library.Load(options.contentFolder); !failure.empty())
        return failure;
    if (std::string failure = store.Open(options.stateFolder); !failure.empty())
        return failure;
    try
    {
        Poco::Net::initializeSSL();
        Poco::Net::Context::Ptr context;
        if (options.anonymousOnly)
        {
            context = new Poco::Net::Context(Poco::Net::Context::TLS_SERVER_USE, "", "", "",
                                             Poco::Net::Context::VERIFY_NONE, 9, false, "aNULL:@SECLEVEL=0");
            context->disableProtocols(Poco::Net::Context::PROTO_SSLV2 | Poco::Net::Context::PROTO_SSLV3 |
                                      Poco::Net::Context::PROTO_TLSV1 | Poco::Net::Context::PROTO_TLSV1_1 |
                                      Poco::Net::Context::PROTO_TLSV1_3);
        }
        else
        {
            context = new Poco::Net::Context(Poco::Net::Context::TLS_SERVER_USE, options.keyFile,
                                             options.certificateFile, "", Poco::Net::Context::VERIFY_NONE, 9,
                                             false, "HIGH:!aNULL:!eNULL:!MD5:@STRENGTH");
            context->requireMinimumProtocol(Poco::Net::Context::PROTO_TLSV1_2);
        }
        Poco::Net::SecureServerSocket socket(Poco::Net::SocketAddress("127.0.0.1", options.port), 64,
                                             context);
        port = socket.address().port();

        auto* params = new Poco::Net::HTTPServerParams;
        params->setKeepAlive(false);
        params->setMaxThreads(8);
        params->setTimeout(Poco::Timespan(30, 0));
        pool = std::make_unique<Poco::ThreadPool>(2, 16);
        {
            std::lock_guard<std::mutex> lock(mutex);
            stopping = false;
        }
        server = std::make_unique<Poco::Net::HTTPServer>(new Factory(*this), *pool, socket, params);
        server->start();
    }
    catch (const Poco::Exception& exception)
    {
        server.reset();
        pool.reset();
        return exception.displayText();
    }
    return {};
}

void ContentServer::Stop()
{
    if (server == nullptr)
        return;
    {
        std::lock_guard<std::mutex> lock(mutex);
        stopping = true;
    }
    changed.notify_all();
    server->stopAll(true);
    pool->joinAll();
    server.reset();
    pool.reset();
    Poco::Net::uninitializeSSL();
}

bool ContentServer::WaitForStop(int milliseconds)
{
    std::unique_lock<std::mutex> lock(mutex);
    return changed.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return stopping; });
}

void ContentServer::Record(const ServerRequest& request)
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        requests.push_back(request);
    }
    changed.notify_all();
}

std::vector<ServerRequest> ContentServer::GetRequests()
{
    std::lock_guard<std::mutex> lock(mutex);
    return requests;
}

bool ContentServer::WaitForRequests(std::size_t count, int milliseconds)
{
    std::unique_lock<std::mutex> lock(mutex);
    return changed.wait_for(lock, std::chrono::milliseconds(milliseconds),
                            [this, count] { return requests.size() >= count; });
}

void ContentServer::Serve(Poco::Net::HTTPServerRequest& request, Poco::Net::HTTPServerResponse& response)
{
    ServerRequest arrived;
    arrived.method = request.getMethod();
    arrived.uri = request.getURI();
    arrived.version = request.getVersion();
    for (const auto& header : request)
        arrived.headers.emplace_back(header.first, header.second);

    const HookAnswer answer = hook ? hook(RequestHead{arrived.method, arrived.uri}) : HookAnswer();
    if (answer.kind == HookAnswer::reset)
    {
        Record(arrived);
        ResetConnection(request);
        return;
    }

    arrived.body = ReadBody(request.stream(), arrived.bodyTooLarge);
    if (!arrived.bodyTooLarge)
        ParseForm(arrived);
    Record(arrived);

    switch (answer.kind)
    {
    case HookAnswer::canned:
    {
        response.setStatus(static_cast<Poco::Net::HTTPResponse::HTTPStatus>(answer.status));
        response.setContentType("text/xml; charset=utf-8");
        response.sendBuffer(answer.body.data(), answer.body.size());
        return;
    }
    case HookAnswer::stall:
        WaitForStop(60000);
        ResetConnection(request);
        return;
    case HookAnswer::trickle:
    {
        response.setContentType("text/xml; charset=utf-8");
        response.setContentLength(static_cast<std::streamsize>(answer.body.size()));
        std::ostream& out = response.send();
        for (char c : answer.body)
        {
            out.put(c);
            out.flush();
            if (!out || WaitForStop(answer.intervalMilliseconds))
                break;
        }
        return;
    }
    case HookAnswer::cutOff:
    {
        response.setContentType("text/xml; charset=utf-8");
        response.setContentLength(static_cast<std::streamsize>(answer.body.size() + 100));
        std::ostream& out = response.send();
        out << answer.body;
        out.flush();
        if (auto* impl = dynamic_cast<Poco::Net::HTTPServerRequestImpl*>(&request))
            impl->socket().shutdown();
        return;
    }
    case HookAnswer::proceed:
    case HookAnswer::reset:
        break;
    }

    const ServerReply reply = HandleRequest(arrived, library, store);
    response.setStatus(static_cast<Poco::Net::HTTPResponse::HTTPStatus>(reply.status));
    response.setContentType("text/xml; charset=utf-8");
    response.sendBuffer(reply.body.data(), reply.body.size());
}

} // namespace Tesk::Server
