#include "shell/linux/DesktopNotifierImp.h"

#include "tests/shell/support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace
{

using namespace Tesk;
using Tesk::Testing::ScopedEnvironment;
using Tesk::Testing::TempFolder;

// Everything written to the standard error stream while it lives.
class CapturedErrors
{
public:
    explicit CapturedErrors(const std::string& file) : path(file)
    {
        std::fflush(stderr);
        saved = dup(STDERR_FILENO);
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(fd, STDERR_FILENO);
        close(fd);
    }

    std::string Stop()
    {
        std::fflush(stderr);
        dup2(saved, STDERR_FILENO);
        close(saved);
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

private:
    std::string path;
    int saved;
};

size_t Occurrences(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

TEST(DesktopNotifierImp, WithoutASessionBusTheFirstTextIsLoggedAndNothingMore)
{
    TempFolder folder;  // a runtime folder without the bus's socket
    ScopedEnvironment address("DBUS_SESSION_BUS_ADDRESS", nullptr);
    ScopedEnvironment runtime("XDG_RUNTIME_DIR", folder.path.c_str());
    ASSERT_FALSE(DesktopNotifierImp::SessionBusAvailable());

    DesktopNotifierImp notifier(L"/nowhere/DovrelIcon.ico");
    EXPECT_EQ(notifier.RequestPermission(), nullptr);

    CapturedErrors errors(folder.path + "/stderr.txt");
    notifier.Show(L"VelnoraTest", L"VelnoraTest", L"Time for your lesson");
    notifier.Show(L"VelnoraTest", L"VelnoraTest", L"Time for your lesson again");
    const std::string logged = errors.Stop();

    EXPECT_EQ(Occurrences(logged, "A notification was not shown"), 1u) << logged;
    EXPECT_EQ(Occurrences(logged, "Time for your lesson"), 1u) << logged;
}

} // namespace
