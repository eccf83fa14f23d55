#pragma once

// A D-Bus message bus of the test's own: a dbus-daemon started for the life of the object, with a
// configuration that lets this user own and call every name and activates no service, so that no
// notification daemon or login manager of the machine answers in place of the test's fakes. The
// test hands its address to the code under test as DBUS_SESSION_BUS_ADDRESS or
// DBUS_SYSTEM_BUS_ADDRESS (with ScopedEnvironment).

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace Tesk::Testing
{

class PrivateBus
{
public:
    PrivateBus()
    {
        char folderTemplate[] = "/tmp/velnora-bus-XXXXXX";
        if (::mkdtemp(folderTemplate) == nullptr)
            return;
        folder = folderTemplate;
        const std::string config = folder + "/bus.conf";
        std::ofstream(config)
            << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
               " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
               "<busconfig>\n"
               "  <type>session</type>\n"
               "  <listen>unix:dir="
            << folder
            << "</listen>\n"
               "  <policy context=\"default\">\n"
               "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
               "    <allow eavesdrop=\"true\"/>\n"
               "    <allow own=\"*\"/>\n"
               "  </policy>\n"
               "</busconfig>\n";

        // --fork: the daemon is ready once it has printed its address and process id. It is
        // started with no descriptor of ours but its output pipe: a daemon left running by a
        // killed test must not hold open what the test held (such as the window tests' lock).
        int output[2];
        if (::pipe(output) != 0)
            return;
        const pid_t starter = ::fork();
        if (starter == 0)
        {
            ::dup2(output[1], 1);
            const int nothing = ::open("/dev/null", O_RDWR);
            ::dup2(nothing, 0);
            ::dup2(nothing, 2);
            ::closefrom(3);
            const std::string configOption = "--config-file=" + config;
            ::execlp("dbus-daemon", "dbus-daemon", "--fork", configOption.c_str(), "--print-address=1",
                     "--print-pid=1", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(output[1]);
        if (starter < 0)
        {
            ::close(output[0]);
            return;
        }
        FILE* lines = ::fdopen(output[0], "r");
        char line[1024];
        if (lines != nullptr && std::fgets(line, sizeof line, lines) != nullptr)
        {
            address = line;
            while (!address.empty() && (address.back() == '\n' || address.back() == '\r'))
                address.pop_back();
        }
        if (lines != nullptr && std::fgets(line, sizeof line, lines) != nullptr)
            pid = static_cast<pid_t>(std::atol(line));
        if (lines != nullptr)
            ::fclose(lines);
        else
            ::close(output[0]);
        int status = 0;
        ::waitpid(starter, &status, 0);
        if (pid <= 0)
            address.clear();
    }

    ~PrivateBus()
    {
        if (pid > 0)
            ::kill(pid, SIGTERM);
        if (!folder.empty())
        {
            std::error_code ignored;
            std::filesystem::remove_all(folder, ignored);
        }
    }

    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    /** The bus's address (unix:path=...), or empty when the daemon did not start. */
    const std::string& Address() const { return address; }
    bool IsRunning() const { return !address.empty(); }

private:
    std::string folder;
    std::string address;
    pid_t pid = 0;
};

} // namespace Tesk::Testing
