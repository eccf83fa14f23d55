/*
 * Wraps two POSIX calls that keep a socket operation from hanging a thread or ending the process.
 */
#include "net/linux/SocketControl.h"

#include <csignal>
#include <sys/socket.h>

namespace Tesk
{

void ShutDownSocket(int fd)
{
    if (fd >= 0)
        ::shutdown(fd, SHUT_RDWR);
}

void IgnoreBrokenPipe()
{
    struct sigaction action = {};
    action.sa_handler = SIG_IGN;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGPIPE, &action, nullptr);
}

} // namespace Tesk
