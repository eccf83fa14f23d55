// The content server's whole request path without sockets: an input is what a client sends on a
// connection (request line, headers, body in any framing), read by the server's request reader
// and answered by ContentServer::Serve. Whatever arrives, the answer must be one whole response
// framed by its length, whose body the application's own XML reader reads with a status; and the
// reader must come to the same request whether the bytes come at once or in pieces.

#include "core/xml/XML.h"
#include "server/ContentServer.h"
#include "tests/support/ScratchFolder.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <string>

namespace
{

struct Server
{
    Server()
    {
        // The repository's own content folder: scripts/test runs the targets from the root; else
        // it is found from this file's place in the tree.
        options.contentFolder =
            std::filesystem::exists("server/content")
                ? std::string("server/content")
                : (std::filesystem::path(__FILE__).parent_path() / ".." / ".." / "server" / "content")
                      .string();
        options.stateFolder = state.Path();
        options.log = [](const std::string&) {};
        // Each input is served twice, and both answers must agree; the report limits earn a
        // device one more report a minute, which on the steady clock could fall between the two
        // and admit only one of them. On a clock that stands still a device's allowance only
        // shrinks, by one per admitted report, so both servings of an input meet the same gate.
        options.clock = [] { return std::chrono::steady_clock::time_point{}; };
        // What an address may store, and the store's ceilings, shrink by a request's size rather
        // than by one: no parity keeps the two servings together there, so they are unbounded.
        // So are an address's new identities: the first serving of an input makes its identity
        // known, and the second then costs none.
        options.peerStoreBytes = std::numeric_limits<std::size_t>::max();
        options.peerNewIdentities = std::numeric_limits<std::size_t>::max();
        options.store.reportBytes = std::numeric_limits<std::size_t>::max() / 2;
        options.store.detailsBytes = std::numeric_limits<std::size_t>::max() / 2;
        if (!state.IsValid() || !server.Prepare(options).empty())
            std::abort();
    }
    Tesk::Testing::ScratchFolder state{"velnora-fuzz-serve"};
    Tesk::Server::ServerOptions options;
    Tesk::Server::ContentServer server;
};

std::string Answer(Server& server, const std::string& wire, std::size_t piece)
{
    Tesk::Server::RequestReader reader;
    for (std::size_t at = 0; at < wire.size(); at += piece)
        reader.Feed(wire.data() + at, std::min(piece, wire.size() - at));
    return server.server.Serve(reader).bytes;
}

void Check(const std::string& response)
{
    const std::size_t end = response.find("\r\n\r\n");
    if (response.compare(0, 9, "HTTP/1.1 ") != 0 || end == std::string::npos)
        std::abort();
    const std::string body = response.substr(end + 4);
    if (response.find("\r\nContent-Length: " + std::to_string(body.size()) + "\r\n") > end)
        std::abort();
    Tesk::XML document;
    Tesk::ErrorInfo* error = document.Parse(Tesk::String(body.c_str()));
    if (error != nullptr || document.top->FindChild(L"Success", nullptr) == nullptr)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static Server server;
    const std::string wire(reinterpret_cast<const char*>(data), size);
    const std::string whole = Answer(server, wire, wire.size() + 1);
    Check(whole);
    if (Answer(server, wire, 7) != whole)
        std::abort();
    return 0;
}
