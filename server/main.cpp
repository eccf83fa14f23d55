// velnora-content-server --content DIR --state DIR --cert PEM --key PEM [--client-authority PEM]
//                        [--port N] [--end-with-input]
//
// Serves the content folder over HTTPS on 127.0.0.1, prints "listening 127.0.0.1:<port>" once it
// accepts connections (with --client-authority, only from clients with a certificate that this
// authority signed), and ends with status 0 on SIGINT or SIGTERM. With --end-with-input it also
// ends, in the same order, when its standard input is closed: the program that started it holds
// the other end of that pipe, so the server never outlives it.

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
              << "usage: velnora-content-server --content DIR --state DIR --cert PEM --key PEM "
                 "[--client-authority PEM] [--port N] [--end-with-input]\n";
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    Tesk::Server::BlockTerminationSignals();

    Tesk::Server::ServerOptions options;
    bool endWithInput = false;
    for (int i = 1; i < argc; ++i)
    {
        const std::string option = argv[i];
        if (option == "--end-with-input")
        {
            endWithInput = true;
            continue;
        }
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
        else if (option == "--client-authority")
            options.clientAuthorityFile = value;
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

    // Watched from before the start: a parent that goes while the content loads ends it too.
    if (endWithInput)
        Tesk::Server::EndWhenInputCloses();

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
