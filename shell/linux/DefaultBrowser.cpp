#include "shell/linux/DefaultBrowser.h"

#include "core/errors/ErrorInfo.h"

#include <cerrno>
#include <cstring>
#include <spawn.h>
#include <string>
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

ErrorInfo* LaunchDefaultBrowser(const String& url)
{
    if (!IsWebAddress(url))
        return MakeErrorInfo(String(L"Only web addresses are opened in the browser, not"), url);

    std::string address = url.ToStdString();
    char program[] = "xdg-open";
    char* arguments[] = {program, address.data(), nullptr};

    pid_t child = 0;
    const int result = posix_spawnp(&child, program, nullptr, nullptr, arguments, environ);
    if (result != 0)
        return MakeErrorInfo(String(L"Couldn't start xdg-open:"), String(std::strerror(result)));

    // xdg-open may stay until the browser it started ends; it is collected without waiting here.
    std::thread([child] {
        int status = 0;
        while (waitpid(child, &status, 0) < 0 && errno == EINTR)
        {
        }
    }).detach();
    return nullptr;
}

} // namespace Tesk
