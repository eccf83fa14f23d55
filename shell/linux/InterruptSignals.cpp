#include "shell/linux/InterruptSignals.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace Tesk
{

namespace
{

volatile std::sig_atomic_t interruptSignalled = 0;
int noticePipe[2] = {-1, -1};

// A signal handler may only set a flag and write to a pipe; the message thread does the rest.
void NoteInterrupt(int)
{
    const int savedError = errno;
    interruptSignalled = 1;
    if (noticePipe[1] >= 0)
    {
        const char note = 1;
        // A full pipe already holds a note.
        [[maybe_unused]] const ssize_t written = write(noticePipe[1], &note, 1);
    }
    errno = savedError;
}

} // namespace

int WatchInterrupts()
{
    std::signal(SIGPIPE, SIG_IGN);

    // Both ends non-blocking: the handler never waits, and emptying the pipe stops when it is
    // empty. Neither end goes to the processes the program starts.
    if (noticePipe[0] < 0 && pipe2(noticePipe, O_NONBLOCK | O_CLOEXEC) != 0)
        noticePipe[0] = noticePipe[1] = -1;

    // The signal may come to any thread, in the middle of any call: a read or write of the
    // toolkit, the browser or a file in progress goes on afterwards instead of failing half-way.
    // The message loop's wait is not restarted, and need not be: the note wakes it.
    struct sigaction action = {};
    action.sa_handler = NoteInterrupt;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    return noticePipe[0];
}

bool InterruptArrived()
{
    if (noticePipe[0] >= 0)
    {
        char notes[64];
        while (read(noticePipe[0], notes, sizeof notes) > 0)
        {
        }
    }
    return interruptSignalled != 0;
}

} // namespace Tesk
