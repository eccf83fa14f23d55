/*
 * Runs a private Xvfb server for as long as an object lives and points this process's DISPLAY at
 * it. The constructor spawns the server, reads the display number it picked from a pipe, sets
 * DISPLAY and then runs the display-rate script against that display. A step that goes wrong
 * leaves its reason in failure instead of throwing. The destructor puts the earlier DISPLAY back
 * and ends the server.
 */
#include "tests/window/support/ScreenOfSize.h"

#include "tests/support/Patience.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace Tesk::Testing
{

namespace
{

// The repository's script that gives an X display a refresh rate and a work area.
constexpr const char* displayRate = VELNORA_TEST_DATA "/../../scripts/display-rate";

int SpawnWith(const std::vector<std::string>& arguments, posix_spawn_file_actions_t* actions)
{
    // The pointers borrow the strings in arguments, which outlive the spawn call.
    std::vector<char*> argv;
    for (const auto& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    return posix_spawnp(&pid, argv[0], actions, nullptr, argv.data(), environ) == 0 ? pid : -1;
}

} // namespace

ScreenOfSize::ScreenOfSize(int width, int height)
{
    if (const char* display = std::getenv("DISPLAY"))
    {
        // Kept apart from the value, so that an unset DISPLAY is unset again later and not left as
        // an empty one.
        hadDisplay = true;
        previousDisplay = display;
    }

    // The server writes its display's number to the pipe once it takes connections: that is the
    // event waited for.
    int ready[2] = {-1, -1};
    if (pipe(ready) != 0)
    {
        failure = "no pipe for the display's number";
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, ready[0]);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    server = SpawnWith({"Xvfb", "-displayfd", std::to_string(ready[1]), "-screen", "0",
                        std::to_string(width) + "x" + std::to_string(height) + "x24", "-nolisten", "tcp",
                        "-noreset"},
                       &actions);
    posix_spawn_file_actions_destroy(&actions);
    // With this copy of the write end still open, a server that dies would never bring end of file
    // to the loop below.
    close(ready[1]);
    if (server <= 0)
    {
        close(ready[0]);
        failure = "Xvfb did not start";
        return;
    }

    std::string number;
    const auto bound = static_cast<int>(Patience().count());
    bool timedOut = false;
    // Gathers one byte at a time up to the newline: "99\n" gives "99", and DISPLAY becomes ":99".
    // The bound starts anew for each byte.
    for (;;)
    {
        pollfd readable = {ready[0], POLLIN, 0};
        const int result = poll(&readable, 1, bound);
        if (result < 0 && errno == EINTR)
            continue;
        timedOut = result == 0;
        char c = 0;
        if (result <= 0 || read(ready[0], &c, 1) != 1 || c == '\n')
            break;
        number += c;
    }
    close(ready[0]);
    if (number.empty())
    {
        // A server that cannot start (no Xvfb, no room for a display) closes the pipe at once.
        failure = timedOut ? "waiting for Xvfb to take connections: " + GaveUpAfter(Patience())
                           : std::string("Xvfb ended before it named its display");
        return;
    }
    // Has to come before the script is spawned, since SpawnWith hands on the environment as it is
    // then.
    setenv("DISPLAY", (":" + number).c_str(), 1);

    const int rate = SpawnWith({"/usr/bin/python3", "-S", displayRate, "60"}, nullptr);
    int status = 0;
    if (rate <= 0 || waitpid(rate, &status, 0) != rate || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        failure = "scripts/display-rate did not set up the display";
}

ScreenOfSize::~ScreenOfSize()
{
    if (hadDisplay)
        setenv("DISPLAY", previousDisplay.c_str(), 1);
    else
        unsetenv("DISPLAY");
    if (server > 0)
    {
        kill(server, SIGTERM);
        // Collects the ended server, so that no zombie stays behind.
        waitpid(server, nullptr, 0);
    }
}

} // namespace Tesk::Testing
