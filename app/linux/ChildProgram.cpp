/*
 * Runs one child process over two pipes. Start makes the pipes, spawns the child and stores this
 * side's ends once that has worked; ReadLine cuts the child's output into lines and keeps the rest
 * in pending; Stop closes the input, signals the child and collects it. The process id and the
 * input are atomics taken by exchange, so Stop can run beside a waiting ReadLine, while output and
 * pending have no lock and stay with the owner's thread.
 */
#include "app/linux/ChildProgram.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace
{

/** A pipe whose two ends are above the standard descriptors and closed on exec. */
bool MakePipe(int ends[2])
{
    // The flag is set in the same call that makes the ends, so a child spawned by another thread
    // at that moment cannot inherit them.
    if (pipe2(ends, O_CLOEXEC) != 0)
        return false;
    // With a standard descriptor closed, a pipe could take its number, and the child's dup2 onto
    // that same number would keep the close-on-exec flag.
    for (int i = 0; i < 2; ++i)
        if (ends[i] <= STDERR_FILENO)
        {
            // The copy takes the lowest free number from 3 up: an end that landed on 0 becomes 3
            // if that is free. A failed copy leaves -1, which the return below reports.
            const int moved = fcntl(ends[i], F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
            close(ends[i]);
            ends[i] = moved;
        }
    return ends[0] >= 0 && ends[1] >= 0;
}

void CloseBoth(int ends[2])
{
    for (int i = 0; i < 2; ++i)
        if (ends[i] >= 0)
            close(ends[i]);
}

/** Whether pid has ended, collecting it; a child that is no longer ours counts as ended. */
bool Collected(int pid, bool wait)
{
    for (;;)
    {
        int status = 0;
        const pid_t got = waitpid(pid, &status, wait ? 0 : WNOHANG);
        if (got == pid)
            return true;
        // Only WNOHANG gives 0: the child is still running.
        if (got == 0)
            return false;
        if (errno != EINTR)
            return true;
    }
}

} // namespace

ChildProgram::~ChildProgram()
{
    Stop(5000);
    // Stop leaves output open, since a ReadLine on another thread may be polling it.
    if (output >= 0)
        close(output);
}

Tesk::ErrorInfo* ChildProgram::Start(const std::vector<std::string>& command, const std::string& errorFile)
{
    if (pid.load() > 0)
        return Tesk::MakeErrorInfo(Tesk::String(L"The child program runs already"));
    if (command.empty())
        return Tesk::MakeErrorInfo(Tesk::String(L"No child program to start"));

    // -1 marks an end that was not made, which CloseBoth skips when only the first pipe succeeded.
    int toChild[2] = {-1, -1};
    int fromChild[2] = {-1, -1};
    if (!MakePipe(toChild) || !MakePipe(fromChild))
    {
        // Kept before the closes, which may overwrite errno.
        const int problem = errno;
        CloseBoth(toChild);
        CloseBoth(fromChild);
        return Tesk::MakeErrorInfo(Tesk::String(L"No pipe for the child program:"),
                                   Tesk::String(std::strerror(problem)));
    }

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The copies made by dup2 lose close-on-exec, so the child keeps 0 and 1 while the original
    // ends close.
    posix_spawn_file_actions_adddup2(&actions, toChild[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, fromChild[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errorFile.c_str(),
                                     O_WRONLY | O_CREAT | O_APPEND, 0600);

    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // Blocked and ignored signals pass through exec; a child that inherited a blocked SIGTERM
    // would sit out Stop's whole grace.
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (int signal : {SIGPIPE, SIGINT, SIGTERM})
        sigaddset(&defaults, signal);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    std::vector<std::string> words = command;
    std::vector<char*> arguments;
    for (std::string& word : words)
        arguments.push_back(word.data());
    arguments.push_back(nullptr);

    pid_t child = -1;
    const int result =
        posix_spawn(&child, words[0].c_str(), &actions, &attributes, arguments.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    // The child's ends must go here: a write end still open in this process would keep ReadLine
    // from ever seeing the end of the output.
    close(toChild[0]);
    close(fromChild[1]);
    // posix_spawn returns the error number itself, so errno is not consulted.
    if (result != 0)
    {
        close(toChild[1]);
        close(fromChild[0]);
        return Tesk::MakeErrorInfo(Tesk::String(L"Couldn't start") + L" " + Tesk::String(words[0].c_str()) +
                                       L":",
                                   Tesk::String(std::strerror(result)));
    }
    // The input is stored before the process id, because Stop starts from the id: a Stop that
    // finds the child also finds its input to close.
    input = toChild[1];
    pid = child;
    // An earlier run's output outlives Stop; it is closed here, and pending is emptied so that a
    // half line from that run does not join the new child's first line.
    if (output >= 0)
        close(output);
    output = fromChild[0];
    pending.clear();
    return nullptr;
}

bool ChildProgram::ReadLine(std::string& line, int milliseconds)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    for (;;)
    {
        // Lines already read come first, even with no time left: "ab\ncd" gives "ab" and keeps
        // "cd".
        const size_t end = pending.find('\n');
        if (end != std::string::npos)
        {
            line = pending.substr(0, end);
            pending.erase(0, end + 1);
            return true;
        }
        if (output < 0)
            return false;
        // Measured anew on each round, so output arriving in small pieces does not extend the
        // wait; less than a whole millisecond counts as none.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        pollfd watched{output, POLLIN, 0};
        const int ready = poll(&watched, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return false;
        char buffer[512];
        const ssize_t got = read(output, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false; // the child closed its output: it has gone, or is going
        pending.append(buffer, static_cast<size_t>(got));
    }
}

void ChildProgram::Stop(int graceMilliseconds)
{
    // Taken at once, so that a second Stop meanwhile finds nothing to do.
    const int child = pid.exchange(-1);
    if (child <= 0)
        return;
    // Its input's end is the first word to go: the server ends on it as on the signal.
    CloseInput();
    kill(child, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(graceMilliseconds);
    bool ended = Collected(child, false);
    while (!ended && std::chrono::steady_clock::now() < deadline)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ended = Collected(child, false);
    }
    if (!ended)
    {
        // SIGKILL cannot be caught or ignored, so this collection may block; without it the child
        // would remain a zombie.
        kill(child, SIGKILL);
        Collected(child, true);
    }
}

int ChildProgram::GetProcessId() const
{
    return pid.load();
}

void ChildProgram::CloseInput()
{
    // The exchange lets one caller alone close the end; a second close could hit a descriptor that
    // has since reused the number.
    const int end = input.exchange(-1);
    if (end >= 0)
        close(end);
}
