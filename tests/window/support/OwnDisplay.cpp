/*
 * Runs an X server as a child process and points DISPLAY at it. The constructor forks, the child
 * becomes Xvfb, and the parent blocks on a pipe until the display number arrives or the wait
 * fails. The server's process id doubles as the running flag, and Stop resets it.
 */
#include "tests/window/support/OwnDisplay.h"

#include "tests/support/Patience.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace Tesk::Testing
{

namespace
{

// Reads the display number Xvfb writes, one line, waiting at most a test's patience in all.
bool ReadDisplayNumber(int descriptor, std::string& number, std::string& failure)
{
    // One deadline covers the whole line, so interrupted waits and single characters do not start
    // the time afresh.
    const auto deadline = std::chrono::steady_clock::now() + Patience();
    for (;;)
    {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
        {
            failure = "Xvfb named no display within the test's patience";
            return false;
        }
        pollfd ready = {descriptor, POLLIN, 0};
        const int polled = poll(&ready, 1, static_cast<int>(left.count()));
        if (polled < 0 && errno == EINTR)
            continue;
        // A timeout goes round once more and is reported by the deadline check above.
        if (polled <= 0)
            continue;
        char c = 0;
        const ssize_t got = read(descriptor, &c, 1);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
        {
            failure = "Xvfb ended before it named its display (is the xvfb package installed?)";
            return false;
        }
        if (c == '\n')
            return !number.empty();
        number += c;
    }
}

} // namespace

OwnDisplay::OwnDisplay(const std::string& logFile)
{
    int channel[2];
    if (pipe(channel) != 0)
    {
        failure = std::string("pipe: ") + std::strerror(errno);
        return;
    }
    const pid_t parent = getpid();
    const pid_t child = fork();
    if (child < 0)
    {
        failure = std::string("fork: ") + std::strerror(errno);
        close(channel[0]);
        close(channel[1]);
        return;
    }
    if (child == 0)
    {
        // The display must not outlive a test process that crashed or was killed by its bound.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        // If the parent died before prctl took effect, no signal would follow; a changed parent id
        // shows that.
        if (getppid() != parent)
            _exit(1);
        close(channel[0]);
        const int log = open(logFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (log >= 0)
        {
            dup2(log, STDOUT_FILENO);
            dup2(log, STDERR_FILENO);
        }
        // The write end stays open across exec, and Xvfb is told its number.
        const std::string descriptor = std::to_string(channel[1]);
        execlp("Xvfb", "Xvfb", "-displayfd", descriptor.c_str(), "-screen", "0", "1024x1100x24", "-nolisten",
               "tcp", static_cast<char*>(nullptr));
        // Reached only when exec failed. The pipe then closes, which the parent reads as an early
        // end.
        _exit(127);
    }
    // Without this the parent would hold the write end itself and not see the pipe close when Xvfb
    // dies.
    close(channel[1]);
    server = child;
    std::string number;
    const bool named = ReadDisplayNumber(channel[0], number, failure);
    close(channel[0]);
    if (!named)
    {
        Stop();
        return;
    }
    setenv("DISPLAY", (":" + number).c_str(), 1);
}

OwnDisplay::~OwnDisplay()
{
    Stop();
}

void OwnDisplay::Stop()
{
    // Also guards kill, for which -1 means every process it may signal.
    if (server <= 0)
        return;
    kill(server, SIGTERM);
    int status = 0;
    // Waits until the child is reaped, so no zombie stays behind.
    while (waitpid(server, &status, 0) < 0 && errno == EINTR)
    {
    }
    server = -1;
}

} // namespace Tesk::Testing
