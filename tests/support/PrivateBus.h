#pragma once

// A D-Bus message bus of the test's own: a dbus-daemon started for the life of the object, with a
// configuration that lets this user own and call every name and activates no service, so that no
// notification daemon or login manager of the machine answers in place of the test's fakes. The
// test hands its address to the code under test as DBUS_SESSION_BUS_ADDRESS or
// DBUS_SYSTEM_BUS_ADDRESS (with ScopedEnvironment).

#include <csignal>
#include <cstdio>
#include <cstdlib>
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

        // --fork: the daemon is ready once it has printed its address and process id.
        const std::string command = "dbus-daemon --fork --config-file=" + config +
                                    " --print-address=1 --print-pid=1 </dev/null 2>/dev/null";
        FILE* output = ::popen(command.c_str(), "r");
        if (output == nullptr)
            return;
        char line[1024];
        if (std::fgets(line, sizeof line, output) != nullptr)
        {
            address = line;
            while (!address.empty() && (address.back() == '\n' || address.back() == '\r'))
                address.pop_back();
        }
        if (std::fgets(line, sizeof line, output) != nullptr)
            pid = static_cast<pid_t>(std::atol(line));
        ::pclose(output);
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
