/*
 * Carries a second launch's command line to the running instance over a Unix-domain socket. Both
 * sides get the socket's path from GetSocketPath, so the application's name is all they need to
 * share. Listen claims that path, binds it and starts a thread in Run, which waits on the socket
 * and a stop pipe together and hands each valid notice to the handler. Notify connects, sends a
 * header line and the text, and closes; the close marks the end of the notice. The destructor
 * stops and joins the thread before closing the descriptors it uses.
 */
#include "shell/linux/InstanceNotice.h"

#include "core/errors/ErrorInfo.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace Tesk
{

namespace
{

constexpr size_t maxNoticeBytes = 4096;

// Every notice starts with this line, so a connection that only probes whether someone listens
// (as a second listener does) is not taken for a second launch.
constexpr char noticeHeader[] = "instance-notice\n";
constexpr size_t noticeHeaderLength = sizeof noticeHeader - 1;
constexpr int readTimeoutMs = 2000;

// Must directly follow the failing call: the text comes from errno, which is read first because
// building the strings may change it.
ErrorInfo* SystemError(const char* what, const std::string& path)
{
    const int code = errno;
    String text(what);
    text << String(path.c_str()) << L": " << String(std::strerror(code));
    return MakeErrorInfo(text);
}

// A folder that is ours alone: a real folder (not a link), owned by this user, closed to others.
bool IsPrivateFolder(const std::string& folder)
{
    struct stat info;
    if (lstat(folder.c_str(), &info) != 0)
        return false;
    // The mask picks out the group's and others' rights: 0750 & 077 is 050, so that folder is
    // refused, while 0700 gives 0 and passes.
    return S_ISDIR(info.st_mode) && info.st_uid == geteuid() && (info.st_mode & 077) == 0;
}

// "My App" becomes "MyxApp". No slash or dot survives, so the name stays within one path
// component; "a-b" and "a b" both give "axb" and would share a socket.
std::string SafeName(const String& name)
{
    std::string safe;
    for (unsigned long i = 0; i < name.Length(); ++i)
    {
        const wchar_t c = name[i];
        const bool plain = (c >= L'0' && c <= L'9') || (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z');
        safe += plain ? static_cast<char>(c) : 'x';
    }
    return safe;
}

bool MakeAddress(const std::string& path, sockaddr_un& address)
{
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    // Equality fails too, since the terminating zero needs a place: with Linux's 108 bytes, 107
    // characters fit.
    if (path.size() >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

// Connects to the socket at path; the descriptor, or -1 with errno set.
int Connect(const std::string& path)
{
    sockaddr_un address;
    if (!MakeAddress(path, address))
    {
        errno = ENAMETOOLONG;
        return -1;
    }
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
    {
        // close may overwrite errno, and Notify decides by it whether to try again.
        const int saved = errno;
        close(fd);
        errno = saved;
        return -1;
    }
    return fd;
}

bool SendAll(int fd, const std::string& bytes)
{
    size_t sent = 0;
    while (sent < bytes.size())
    {
        // MSG_NOSIGNAL turns a reader that has gone into an EPIPE error instead of a SIGPIPE that
        // could end the process. A short send is continued from where it stopped.
        const ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        sent += static_cast<size_t>(n);
    }
    return true;
}

} // namespace

InstanceNotice::InstanceNotice(const String& name, Handler onNotice)
    : applicationName(name), handler(std::move(onNotice))
{
}

InstanceNotice::~InstanceNotice()
{
    // The thread is joinable only when Listen succeeded. The byte wakes its poll; a notice being
    // read or handled at that moment is finished first, so the join can take a while.
    if (listener.joinable())
    {
        const char stop = 's';
        while (write(stopPipe[1], &stop, 1) < 0 && errno == EINTR)
        {
        }
        listener.join();
    }
    for (int fd : {stopPipe[0], stopPipe[1], listenFd})
        if (fd >= 0)
            close(fd);
    // listenFd is set only after a successful bind, so an object that found another instance
    // listening leaves that instance's socket file in place.
    if (listenFd >= 0)
        unlink(socketPath.c_str());
}

ErrorInfo* InstanceNotice::GetSocketPath(const String& name, std::string& path)
{
    const std::string safe = SafeName(name);
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime != nullptr && runtime[0] == '/' && IsPrivateFolder(runtime))
    {
        path = std::string(runtime) + "/" + safe + ".instance";
    }
    else
    {
        const std::string folder = "/tmp/" + safe + "-" + std::to_string(geteuid());
        // A folder from an earlier run is expected, so EEXIST passes; the check below then decides
        // whether that folder may be used.
        if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
            return SystemError("Couldn't make the folder ", folder);
        if (!IsPrivateFolder(folder))
            return MakeErrorInfo(String(L"The folder is not private to this user:"), String(folder.c_str()));
        path = folder + "/instance";
    }

    sockaddr_un address;
    if (!MakeAddress(path, address))
        return MakeErrorInfo(String(L"The socket's path is too long:"), String(path.c_str()));
    return nullptr;
}

ErrorInfo* InstanceNotice::Listen()
{
    if (ErrorInfo* error = GetSocketPath(applicationName, socketPath))
        return error;

    // A connection that succeeds proves a live listener. It closes without sending anything, so
    // the other side finds no header and calls no handler.
    const int live = Connect(socketPath);
    if (live >= 0)
    {
        close(live);
        return MakeErrorInfo(String(L"Another instance already listens at"), String(socketPath.c_str()));
    }
    // bind fails on a path that exists, even when nobody listens there any more. ENOENT is the
    // ordinary case of no leftover.
    if (unlink(socketPath.c_str()) != 0 && errno != ENOENT)
        return SystemError("Couldn't remove the old socket ", socketPath);

    sockaddr_un address;
    MakeAddress(socketPath, address);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return SystemError("Couldn't make a socket for ", socketPath);
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
    {
        ErrorInfo* error = SystemError("Couldn't bind the socket ", socketPath);
        close(fd);
        return error;
    }
    listenFd = fd; // from here on the destructor removes the socket file
    chmod(socketPath.c_str(), 0600);
    if (listen(fd, 4) != 0)
        return SystemError("Couldn't listen at ", socketPath);
    if (pipe2(stopPipe, O_CLOEXEC) != 0)
        return SystemError("Couldn't make the stop pipe for ", socketPath);

    // Started last: the thread finds its descriptors ready, and an earlier failure leaves no
    // thread to join.
    listener = std::thread(&InstanceNotice::Run, this);
    return nullptr;
}

void InstanceNotice::Run()
{
    for (;;)
    {
        pollfd waits[2] = {{stopPipe[0], POLLIN, 0}, {listenFd, POLLIN, 0}};
        if (poll(waits, 2, -1) < 0)
        {
            if (errno == EINTR)
                continue;
            return;
        }
        // Looked at before the socket, so stopping wins over launches still waiting to be
        // accepted.
        if (waits[0].revents != 0)
            return;
        if ((waits[1].revents & POLLIN) == 0)
            continue;

        const int client = accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            continue;

        ucred peer{};
        socklen_t size = sizeof peer;
        // The kernel supplies the peer's user id, so it does not depend on anything the sender
        // writes. Other users are dropped unread.
        if (getsockopt(client, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || peer.uid != geteuid())
        {
            close(client);
            continue;
        }

        // The sender writes its command line and closes; a silent sender is dropped after a while.
        std::string bytes;
        char buffer[512];
        for (;;)
        {
            pollfd readable = {client, POLLIN, 0};
            if (poll(&readable, 1, readTimeoutMs) <= 0)
                break;
            const ssize_t n = read(client, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            bytes.append(buffer, static_cast<size_t>(n));
            // The limit is 16 + 4096 = 4112 bytes. A longer notice is cut there and still handed
            // on, which also bounds the memory one sender can use.
            if (bytes.size() > noticeHeaderLength + maxNoticeBytes)
            {
                bytes.resize(noticeHeaderLength + maxNoticeBytes);
                break;
            }
        }
        close(client);

        // Input shorter than the header, empty input included, compares unequal and is dropped.
        if (bytes.compare(0, noticeHeaderLength, noticeHeader) != 0)
            continue;
        if (handler)
            handler(String::FromUTF8(bytes.data() + noticeHeaderLength, bytes.size() - noticeHeaderLength));
    }
}

ErrorInfo* InstanceNotice::Notify(const String& name, const String& commandLine, int timeoutMs)
{
    std::string path;
    if (ErrorInfo* error = GetSocketPath(name, path))
        return error;

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;)
    {
        const int fd = Connect(path);
        if (fd >= 0)
        {
            const bool sent = SendAll(fd, noticeHeader + commandLine.ToStdString());
            close(fd);
            if (sent)
                return nullptr;
            return SystemError("Couldn't send the notice to ", path);
        }

        // The first instance may still be starting: its lock is taken before its socket exists.
        const bool notYet = errno == ENOENT || errno == ECONNREFUSED;
        // The deadline is tested after an attempt, so even a timeout of 0 tries once. ECONNREFUSED
        // counts as not yet because a leftover socket file refuses connections until the starting
        // instance replaces it; other errors end the wait at once.
        if (!notYet || std::chrono::steady_clock::now() >= deadline)
            return SystemError("Couldn't reach the running instance at ", path);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

} // namespace Tesk
