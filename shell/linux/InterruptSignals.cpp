#include "shell/linux/InterruptSignals.h"

#include <csignal>

namespace Tesk
{

namespace
{

volatile std::sig_atomic_t interruptSignalled = 0;

// A signal handler may only set a flag; the message thread looks at it.
void NoteInterrupt(int)
{
    interruptSignalled = 1;
}

} // namespace

void WatchInterrupts()
{
    std::signal(SIGPIPE, SIG_IGN);

    struct sigaction action = {};
    action.sa_handler = NoteInterrupt;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

bool InterruptArrived()
{
    return interruptSignalled != 0;
}

} // namespace Tesk
