// velnora-content-server --content DIR --state DIR --cert PEM --key PEM [--client-authority PEM]
//                        [--port N] [--end-with-input]
//
// Serves the content folder over HTTPS on 127.0.0.1, prints "listening 127.0.0.1:<port>" once it
// accepts connections (with --client-authority, only from clients with a certificate that this
// authority signed), and ends with status 0 on SIGINT or SIGTERM. With --end-with-input it also
// ends, in the same order, when its standard input is closed: the program that started it holds
// the other end of that pipe, so the server never outlives it.
//
// Limits, each followed by a whole number from 1 up (see ServerOptions; the defaults in brackets):
//   --first-byte-ms N          wait for a connection's first byte (2000)
//   --body-ms N                from the end of a request head to the end of its body (20000)
//   --peer-connections N       connections one address may hold open (64)
//   --crowded-request-ms N     the time for a whole request while an address holds more (1000)
//   --peer-new-identities N    identities new to the store one address may bring a minute (600)
//   --peer-store-bytes N       what one address may store a minute (4194304)
//   --report-bytes N           what the store keeps of problem reports (33554432)
//   --details-bytes N          what the store keeps of personal details (8388608)

#include "server/ContentServer.h"
#include "server/linux/TerminationSignals.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <limits>
#include <string>

namespace
{

int Usage(const char* problem)
{
    std::cerr
        << "velnora-content-server: " << problem << "\n"
        << "usage: velnora-content-server --content DIR --state DIR --cert PEM --key PEM "
           "[--client-authority PEM] [--port N] [--end-with-input]\n"
           "       [--first-byte-ms N] [--body-ms N] [--peer-connections N] [--crowded-request-ms N]\n"
           "       [--peer-new-identities N] [--peer-store-bytes N] [--report-bytes N] [--details-bytes N]\n";
    return 2;
}

/** Sets the limit that option names to value; 1 when it did, 0 when option names no limit, -1
    when value is not a whole number from 1 up. */
int SetLimit(const std::string& option, const std::string& value, Tesk::Server::ServerOptions& options)
{
    const std::pair<const char*, int*> counts[] = {
        {"--first-byte-ms", &options.firstByteMilliseconds},
        {"--body-ms", &options.bodyMilliseconds},
        {"--peer-connections", &options.peerConnections},
        {"--crowded-request-ms", &options.crowdedRequestMilliseconds}};
    const std::pair<const char*, std::size_t*> sizes[] = {
        {"--peer-new-identities", &options.peerNewIdentities},
        {"--peer-store-bytes", &options.peerStoreBytes},
        {"--report-bytes", &options.store.reportBytes},
        {"--details-bytes", &options.store.detailsBytes}};
    char* end = nullptr;
    errno = 0;
    const unsigned long long number = std::strtoull(value.c_str(), &end, 10);
    const bool whole = !value.empty() && value[0] != '-' && end != value.c_str() && *end == '\0' &&
                       errno == 0 && number >= 1;
    for (const auto& [name, target] : counts)
        if (option == name)
        {
            if (!whole || number > static_cast<unsigned long long>(std::numeric_limits<int>::max()))
                return -1;
            *target = static_cast<int>(number);
            return 1;
        }
    for (const auto& [name, target] : sizes)
        if (option == name)
        {
            if (!whole || number > std::numeric_limits<std::size_t>::max() / 2)
                return -1;
            *target = static_cast<std::size_t>(number);
            return 1;
        }
    return 0;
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
        else if (const int set = SetLimit(option, value, options); set != 0)
        {
            if (set < 0)
                return Usage(("the value of " + option + " is not a whole number from 1 up").c_str());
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
