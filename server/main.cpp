// velnora-content-server --content DIR --state DIR --cert PEM --key PEM [--port N]
//
// Serves the content folder over HTTPS on 127.0.0.1, prints "listening 127.0.0.1:<port>" once it
// accepts connections, and ends with status 0 on SIGINT or SIGTERM.

#include "server/ContentServer.h"
#include "server/linux/TerminationSignals.h"

#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

namespace
{

int Usage(const char* problem)
{
    std::cerr << "velnora-content-server: " << problem << "\n"
              << "usage: velnora-content-server --content DIR --state DIR --cert PEM --key PEM [--port N]\n";
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    Tesk::Server::BlockTerminationSignals();

    Tesk::Server::ServerOptions options;
    for (int i = 1; i < argc; ++i)
    {
        const std::string option = argv[i];
        if (i + 1 >= argc)
            return Usage(("no value after " + option).c_str());
        const std::string value = argv[++i];
        if (option == "--content")
            options.contentFolder = value;
        else if (option == "--state")
            options.stateFolder = value;
        else if (option == "--cert")
            options.certificateFile = value;
        else if (option == "--key")
            options.keyFile = value;
        else if (option == "--port")
        {
            char* end = nullptr;
            const long port = std::strtol(value.c_str(), &end, 10);
            if (end == value.c_str() || *end != '\0' || port < 0 || port > 65535)
                return Usage("the port is not a number from 0 to 65535");
            options.port = static_cast<std::uint16_t>(port);
        }
        else
            return Usage(("unknown option " + option).c_str());
    }
    if (options.contentFolder.empty() || options.stateFolder.empty() || options.certificateFile.empty() ||
        options.keyFile.empty())
        return Usage("--content, --state, --cert and --key are required");

    Tesk::Server::ContentServer server;
    if (const std::string failure = server.Start(options); !failure.empty())
    {
        std::cerr << "velnora-content-server: " << failure << "\n";
        return 1;
    }
    std::cout << "listening 127.0.0.1:" << server.GetPort() << std::endl;
    Tesk::Server::WaitForTermination();
    server.Stop();
    return 0;
}
