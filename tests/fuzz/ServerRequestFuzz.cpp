// The content server's request handling without sockets. An input is a request: its first line
// the request path, its second the content type, the rest the body. Whatever arrives, the answer
// must be one whole reply document.

#include "server/ContentLibrary.h"
#include "server/RequestHandling.h"
#include "server/StateStore.h"
#include "tests/support/ScratchFolder.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace
{

struct Server
{
    Server()
    {
        // The repository's own content folder: scripts/test runs the targets from the root; else
        // it is found from this file's place in the tree.
        const std::string content =
            std::filesystem::exists("server/content")
                ? std::string("server/content")
                : (std::filesystem::path(__FILE__).parent_path() / ".." / ".." / "server" / "content")
                      .string();
        if (!state.IsValid() || !library.Load(content).empty() || !store.Open(state.Path()).empty())
            std::abort();
    }
    Tesk::Testing::ScratchFolder state{"velnora-fuzz-server"};
    Tesk::Server::ContentLibrary library;
    Tesk::Server::StateStore store;
};

std::string TakeLine(std::string& text)
{
    const std::string::size_type end = text.find('\n');
    std::string line = text.substr(0, end);
    text = end == std::string::npos ? std::string() : text.substr(end + 1);
    return line;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static Server server;
    std::string input(reinterpret_cast<const char*>(data), size);
    Tesk::Server::ServerRequest request;
    request.method = "POST";
    request.uri = TakeLine(input);
    request.headers = {{"Content-Type", TakeLine(input)}};
    request.body = std::move(input);
    Tesk::Server::ParseForm(request);
    const Tesk::Server::ServerReply reply =
        Tesk::Server::HandleRequest(request, server.library, server.store);

    const std::string head = "<?xml version=\"1.0\"?>\n<Reply>\n";
    const std::string tail = "</Reply>\n";
    if (reply.body.compare(0, head.size(), head) != 0 || reply.body.size() < head.size() + tail.size() ||
        reply.body.compare(reply.body.size() - tail.size(), tail.size(), tail) != 0 ||
        reply.body.find('\r') != std::string::npos)
        std::abort();
    return 0;
}
