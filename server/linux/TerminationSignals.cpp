#include "server/linux/TerminationSignals.h"

#include <cerrno>
#include <csignal>
#include <pthread.h>
#include <thread>
#include <unistd.h>

namespace Tesk::Server
{

namespace
{

sigset_t TerminationSet()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    return set;
}

} // namespace

void BlockTerminationSignals()
{
    const sigset_t set = TerminationSet();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    // A client that goes away mid-reply must not end the server.
    std::signal(SIGPIPE, SIG_IGN);
}

void EndWhenInputCloses()
{
    std::thread(
        []
        {
            char buffer[256];
            for (;;)
            {
                const ssize_t got = read(STDIN_FILENO, buffer, sizeof buffer);
                if (got > 0 || (got < 0 && errno == EINTR))
                    continue;
                break; // the end, or an input that cannot be read: nobody holds it any more
            }
            // Pending for the process, so the one sigwait in main takes it.
            kill(getpid(), SIGTERM);
        })
        .detach();
}

int WaitForTermination()
{
    const sigset_t set = TerminationSet();
    int received = 0;
    while (sigwait(&set, &received) != 0)
    {
    }
    return received;
}

} // namespace Tesk::Server
