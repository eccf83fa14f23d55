/*
 * Hands an address to xdg-open after checking that it is a web address or an existing local page.
 * The two predicates decide first, and an address that fails both returns an error before anything
 * is spawned. An accepted one becomes a single argument of a child process, which a detached
 * thread then collects.
 */
#include "shell/linux/DefaultBrowser.h"

#include "core/errors/ErrorInfo.h"
#include "core/util/Url.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>

extern char** environ;

namespace Tesk
{

bool IsWebAddress(const String& url)
{
    const String start = url.Left(8).ToLower();
    return start.Find(L"http://") == 0 || start == L"https://";
}

bool IsLocalPageAddress(const String& url)
{
    if (!(url.Left(7) == String(L"file://")))
        return false;
    const std::string path = URLDecode(url.Mid(7)).ToStdString();
    // Going through c_str() ends the text at an embedded NUL, just as stat does below, so the
    // ending tested belongs to the file looked up.
    const std::string lower = String(path.c_str()).ToLower().ToStdString();
    const bool page = (lower.size() > 4 && lower.compare(lower.size() - 4, 4, ".htm") == 0) ||
                      (lower.size() > 5 && lower.compare(lower.size() - 5, 5, ".html") == 0);
    struct stat status;
    return page && !path.empty() && path[0] == '/' && stat(path.c_str(), &status) == 0 &&
           S_ISREG(status.st_mode);
}

ErrorInfo* LaunchDefaultBrowser(const String& url)
{
    if (!IsWebAddress(url) && !IsLocalPageAddress(url))
        return MakeErrorInfo(String(L"Only web addresses are opened in the browser, not"), url);

    std::string address = url.ToStdString();
    char program[] = "xdg-open";
    char* arguments[] = {program, address.data(), nullptr};

    // The program ignores SIGPIPE; xdg-open and the browser get the usual disposition back.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);

    pid_t child = 0;
    const int result = posix_spawnp(&child, program, nullptr, &attributes, arguments, environ);
    posix_spawnattr_destroy(&attributes);
    // posix_spawnp returns the error number itself, so the message is made from result, not errno.
    if (result != 0)
        return MakeErrorInfo(String(L"Couldn't start xdg-open:"), String(std::strerror(result)));

    // xdg-open may stay until the browser it started ends; it is collected without waiting here.
    std::thread(
        [child]
        {
            int status = 0;
            while (waitpid(child, &status, 0) < 0 && errno == EINTR)
            {
            }
        })
        .detach();
    return nullptr;
}

} // namespace Tesk
