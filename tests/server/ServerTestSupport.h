#pragma once

// Shared by the server's tests, the client's wire tests and the end-to-end test: test
// certificates made once for all the test programs of a build (SSL_CERT_FILE then names their
// authority), and a content server in-process on a free loopback port with its state in a scratch
// folder.

#include "core/containers/Refcounted.h"
#include "net/http/HttpClient.h"
#include "net/soap/SimpleSoap.h"
#include "net/soap/SoapQueue.h"
#include "server/ContentServer.h"
#include "tests/support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <string>
#include <unistd.h>
#include <utility>

namespace ServerTest
{

/** The folder of the test certificates, beside the test programs and named after the time
    make-test-certs was last changed, made on first use and kept for every later test process of
    the build: ctest starts one process per test, and five new keys for each cost seconds on a busy
    machine. From then on SSL_CERT_FILE names the test authority, so only certificates it signed
    are trusted. */
inline const std::string& Certificates()
{
    static const std::string path = []
    {
        namespace fs = std::filesystem;
        std::error_code error;
        const auto made = fs::last_write_time(VELNORA_MAKE_TEST_CERTS, error).time_since_epoch().count();
        const fs::path shared = fs::read_symlink("/proc/self/exe", error).parent_path() /
                                ("test-certificates-" + std::to_string(made));
        if (error)
            return std::string();
        if (!fs::exists(shared / "ca.pem", error))
        {
            // Made aside and renamed into place in one step: of processes racing here, one whole
            // set wins and the others' are dropped.
            const fs::path aside = shared.string() + "." + std::to_string(::getpid());
            const std::string command = std::string(VELNORA_MAKE_TEST_CERTS) + " '" + aside.string() + "'";
            if (std::system(command.c_str()) == 0)
                fs::rename(aside, shared, error);
            fs::remove_all(aside, error);
        }
        if (!fs::exists(shared / "ca.pem", error))
            return std::string();
        ::setenv("SSL_CERT_FILE", (shared / "ca.pem").c_str(), 1);
        return shared.string();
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

/** The text of the reply's child name, or "(missing)". */
inline std::string Child(const Tesk::SafeItem<Tesk::SimpleSoap>& request, const wchar_t* name)
{
    const Tesk::XMLTag* child = request->top->FindChild(name, nullptr);
    return child == nullptr ? "(missing)" : child->text.ToStdString();
}

} // namespace ServerTest
