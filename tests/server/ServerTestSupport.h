#pragma once

// Shared by the server's tests, the client's wire tests and the end-to-end test: the test
// certificates that the build makes (SSL_CERT_FILE then names their authority), and a content
// server in-process on a free loopback port with its state in a scratch folder.

#include "core/containers/Refcounted.h"
#include "net/http/HttpClient.h"
#include "net/soap/SimpleSoap.h"
#include "net/soap/SoapQueue.h"
#include "server/ContentServer.h"
#include "tests/support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <string>
#include <unistd.h>
#include <utility>

namespace ServerTest
{

/** The folder of the test certificates (make-test-certs), which the build makes once for every
    test process to read; from then on SSL_CERT_FILE names the test authority, so only
    certificates it signed are trusted. Empty when the build has not made them. */
inline const std::string& Certificates()
{
    static const std::string path = []
    {
        const std::string folder = VELNORA_TEST_CERTS;
        const std::string authority = folder + "/ca.pem";
        if (::access(authority.c_str(), R_OK) != 0)
            return std::string();
        ::setenv("SSL_CERT_FILE", authority.c_str(), 1);
        return folder;
    }();
    return path;
}

inline std::string ContentFolder()
{
    return std::string(VELNORA_TEST_DATA) + "/../../server/content";
}

/** A content server on 127.0.0.1, port 0, with the repository's content unless told otherwise. */
class LocalServer
{
public:
    /** adjust, when given, changes the options last, before the server starts. */
    explicit LocalServer(Tesk::Server::RequestHook hook = {}, const std::string& certificate = "server",
                         bool anonymousOnly = false, std::string content = ContentFolder(),
                         const std::function<void(Tesk::Server::ServerOptions&)>& adjust = {})
    {
        const std::string& certs = Certificates();
        options.contentFolder = std::move(content);
        options.stateFolder = state.Path("state");
        options.certificateFile = certs + "/" + certificate + ".pem";
        options.keyFile = certs + "/" + certificate + ".key";
        options.anonymousOnly = anonymousOnly;
        // The tests look at what arrived; a few hundred requests is more than any of them sends.
        options.recordedRequests = 256;
        if (adjust)
            adjust(options);
        server.SetHook(std::move(hook));
        failure = certs.empty() ? "no test certificates" : server.Start(options);
    }

    /** "localhost:<port>", as the client is given it. */
    Tesk::String Host() const
    {
        return Tesk::String(("localhost:" + std::to_string(server.GetPort())).c_str());
    }

    Tesk::Testing::ScratchFolder state{"velnora-server"};
    Tesk::Server::ServerOptions options;
    Tesk::Server::ContentServer server;
    std::string failure; // empty once listening
};

/** The process-wide set-up of the client for one test. */
struct ClientLibrary
{
    ClientLibrary() { delete Tesk::HttpClient::GlobalInitialise(); }
    ~ClientLibrary() { delete Tesk::HttpClient::GlobalTerminate(); }
};

/** A client and its request queue, as the application makes them. */
class QueueClient
{
public:
    explicit QueueClient(const Tesk::String& host, std::uint32_t secondTimeOut = 15)
        : client(L"Velnora", host, true, 30, secondTimeOut)
    {
        client.SetDatabaseName(L"live");
        delete queue.Start(&client);
    }
    ~QueueClient() { delete queue.Stop(); }

    /** Sends endpoint with fields through the queue; the request holds the reply. */
    Tesk::ErrorInfo* Send(const wchar_t* endpoint,
                          std::initializer_list<std::pair<const wchar_t*, Tesk::String>> fields,
                          Tesk::SafeItem<Tesk::SimpleSoap>& request)
    {
        request = Tesk::SafeItem<Tesk::SimpleSoap>(new Tesk::SimpleSoap(endpoint, 0, L"0"));
        for (const auto& [name, value] : fields)
            request->AddField(name, value);
        return queue.SendAndWait(request);
    }

    ClientLibrary library;
    Tesk::HttpClient client;
    Tesk::SoapQueue queue;
};

/** A whole request for endpoint with a multipart form of fields, as it comes off the wire. */
inline std::string FormPost(const std::string& endpoint,
                            std::initializer_list<std::pair<std::string, std::string>> fields)
{
    std::string body;
    for (const auto& [name, value] : fields)
        body += "--b\r\nContent-Disposition: form-data; name=\"" + name + "\"\r\n\r\n" + value + "\r\n";
    body += "--b--\r\n";
    return "POST " + endpoint +
           " HTTP/1.1\r\nContent-Type: multipart/form-data; boundary=b\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\n\r\n" + body;
}

/** The text of the reply's child name, or "(missing)". */
inline std::string Child(const Tesk::SafeItem<Tesk::SimpleSoap>& request, const wchar_t* name)
{
    const Tesk::XMLTag* child = request->top->FindChild(name, nullptr);
    return child == nullptr ? "(missing)" : child->text.ToStdString();
}

} // namespace ServerTest
