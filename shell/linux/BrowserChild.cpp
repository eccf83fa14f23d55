#include "shell/linux/BrowserChild.h"

#include <juce_events/juce_events.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <poll.h>
#include <string>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace Tesk
{

namespace
{

void ExitOnTerminate(int)
{
    _exit(0);
}

/** The child StartBrowserChildEarly started, until a browser takes it or it is ended: its process
    id (0 when there is none) and the program's ends of its pipes. Message thread only. */
struct EarlyChild
{
    int pid = 0;
    int fromChild = -1; // the child's notices are read here
    int toChild = -1;   // commands to the child are written here
};
EarlyChild earlyChild;

std::string LinkOf(const std::string& path)
{
    char target[4096];
    const ssize_t length = readlink(path.c_str(), target, sizeof target - 1);
    return length > 0 ? std::string(target, static_cast<size_t>(length)) : std::string();
}

std::string ExecutableOf(const std::string& process)
{
    return LinkOf("/proc/" + process + "/exe");
}

/** The numeric entries of a /proc folder. */
std::vector<std::string> NumberedEntries(const std::string& folder)
{
    std::vector<std::string> names;
    if (DIR* listing = opendir(folder.c_str()))
    {
        while (const dirent* entry = readdir(listing))
        {
            const std::string name = entry->d_name;
            if (!name.empty() && name.find_first_not_of("0123456789") == std::string::npos)
                names.push_back(name);
        }
        closedir(listing);
    }
    return names;
}

/** The state letter and parent of a process from /proc/<pid>/stat; false when it is gone. The
    command name in the second field may hold blanks and brackets, so the fields are read after
    its last ")". */
bool ReadStat(const std::string& process, char& state, long& parent)
{
    std::ifstream in("/proc/" + process + "/stat");
    std::string line;
    if (!std::getline(in, line))
        return false;
    const size_t close = line.rfind(')');
    if (close == std::string::npos || close + 4 >= line.size())
        return false;
    state = line[close + 2];
    parent = std::strtol(line.c_str() + close + 4, nullptr, 10);
    return true;
}

/** Whether a child process of ours has ended (a zombie until it is collected) or is gone. */
bool ChildProcessHasEnded(int pid)
{
    char state = 0;
    long parent = 0;
    if (pid <= 0 || !ReadStat(std::to_string(pid), state, parent))
        return true;
    return state == 'Z' || state == 'X' || parent != static_cast<long>(getpid());
}

// How long a child asked to end has before it is killed.
constexpr int childEndWaitMs = 2000;

/** Waits until a child process of ours has ended (it is left to be collected), for at most
    timeoutMs (for ever when negative); whether it has. A descriptor for the process wakes the
    wait as it ends; a kernel without those descriptors is looked at every millisecond. */
bool WaitForChildEnd(int pid, int timeoutMs)
{
    const int descriptor = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    if (descriptor >= 0)
    {
        pollfd ending = {descriptor, POLLIN, 0};
        int ready = 0;
        do
            ready = ::poll(&ending, 1, timeoutMs);
        while (ready < 0 && errno == EINTR);
        close(descriptor);
        if (ready >= 0)
            return ready > 0;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!ChildProcessHasEnded(pid))
    {
        if (timeoutMs >= 0 && std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

/** Ends a child process of ours that still runs: a termination request, then a kill when it has
    not ended within childEndWaitMs. Returns once it has ended; it is left to be collected. */
void EndChild(int pid)
{
    if (pid <= 0 || ChildProcessHasEnded(pid))
        return;
    kill(pid, SIGTERM);
    if (!WaitForChildEnd(pid, childEndWaitMs))
    {
        kill(pid, SIGKILL);
        WaitForChildEnd(pid, -1);
    }
}

/** Whether this process's parent runs the same executable as this process. */
bool ParentRunsThisProgram()
{
    const std::string self = ExecutableOf("self");
    return !self.empty() && ExecutableOf(std::to_string(getppid())) == self;
}

/** Whether this process runs one thread only. */
bool RunsOneThread()
{
    return NumberedEntries("/proc/self/task").size() == 1;
}

/** The first acts of the browser's child, however it was started: the test faults due at its
    start, its end with the program's, and its answers to a termination request and an
    interrupt. */
void PrepareBrowserChild()
{
    if (BrowserFaultDue("start"))
        kill(getpid(), SIGKILL);
    if (BrowserFaultDue("stall"))
        raise(SIGSTOP);

    // The child lives only as long as the program that started it, however that program ends (a
    // kill -9 runs none of its own teardown): the system kills the child when its parent goes.
    // A parent that went before this was asked for has left the child to another process, one
    // that does not run this program.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (!ParentRunsThisProgram())
        _exit(0);

    struct sigaction action = {};
    action.sa_handler = ExitOnTerminate;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
    signal(SIGINT, SIG_IGN);
}

/** The fault file's moment and count; false when there is none to read. */
bool ReadFault(const char* file, std::string& moment, long& count)
{
    std::ifstream in(file);
    return static_cast<bool>(in >> moment >> count);
}

} // namespace

bool IsBrowserChild(int argc, char** argv)
{
    return juce::WebBrowserComponent::isChildProcessCommandLine(argc, argv);
}

void RunBrowserChild(int argc, char** argv)
{
    PrepareBrowserChild();
    const int code = juce::JUCEApplicationBase::main(argc, const_cast<const char**>(argv));
    _exit(code);
}

void StartBrowserChildEarly()
{
    if (earlyChild.pid > 0)
        return;
    EarlyChild started;
    // A copy of the program skips loading the executable and its libraries once more, the
    // longest part of a child's way to GTK that is not GTK's own; only a process that runs one
    // thread can be copied safely, which the program still is when it starts the child.
    const bool made =
        RunsOneThread()
            ? juce::WebBrowserComponent::startChildProcessAsCopy(started.pid, started.fromChild,
                                                                 started.toChild, &PrepareBrowserChild)
            : juce::WebBrowserComponent::startChildProcess(started.pid, started.fromChild, started.toChild);
    if (made)
        earlyChild = started;
}

bool TakeEarlyBrowserChild(int& pid, int& fromChild, int& toChild)
{
    if (earlyChild.pid <= 0)
        return false;
    pid = earlyChild.pid;
    fromChild = earlyChild.fromChild;
    toChild = earlyChild.toChild;
    earlyChild = EarlyChild();
    return true;
}

void EndUntakenBrowserChild()
{
    if (earlyChild.pid <= 0)
        return;
    EndChild(earlyChild.pid);
    int status = 0;
    while (waitpid(earlyChild.pid, &status, 0) < 0 && errno == EINTR)
    {
    }
    close(earlyChild.fromChild);
    close(earlyChild.toChild);
    earlyChild = EarlyChild();
}

std::vector<int> RunningChildren(int parentId)
{
    // Each thread of the parent lists the children it started: a few files to read in place of a
    // look at every process of the machine. A kernel without those lists is looked at the long way.
    const auto counts = [&](const std::string& name)
    {
        char state = 0;
        long parent = 0;
        return ReadStat(name, state, parent) && parent == parentId && state != 'Z' && state != 'X';
    };
    std::vector<int> children;
    const std::string tasks = "/proc/" + std::to_string(parentId) + "/task/";
    bool listed = false;
    for (const std::string& task : NumberedEntries(tasks))
    {
        std::ifstream list(tasks + task + "/children");
        if (!list)
            continue;
        listed = true;
        std::string name;
        while (list >> name)
            if (counts(name))
                children.push_back(std::atoi(name.c_str()));
    }
    if (listed)
        return children;

    for (const std::string& name : NumberedEntries("/proc"))
        if (counts(name))
            children.push_back(std::atoi(name.c_str()));
    return children;
}

std::vector<int> ChildrenRunningThisProgram()
{
    std::vector<int> children;
    const std::string self = ExecutableOf("self");
    if (self.empty())
        return children;
    for (int child : RunningChildren(static_cast<int>(getpid())))
        if (ExecutableOf(std::to_string(child)) == self)
            children.push_back(child);
    return children;
}

bool BrowserFaultDue(const char* moment)
{
    const char* file = std::getenv("VELNORA_BROWSER_FAULT");
    std::string due;
    long count = 0;
    if (file == nullptr || file[0] == '\0' || !ReadFault(file, due, count) || due != moment || count <= 0)
        return false;
    // Children start one after another: a new browser is made only once the last one's child
    // has ended.
    std::ofstream(file, std::ios::trunc) << due << ' ' << count - 1 << '\n';
    return true;
}

void ApplyShownBrowserFault(int pid)
{
    if (pid <= 0 || !BrowserFaultDue("shown"))
        return;
    kill(pid, SIGKILL);
    WaitForChildEnd(pid, -1);
}

void SilenceBrowserProcess(int pid)
{
    EndChild(pid);
}

bool BrowserChildFoundNoWebKit(int pid)
{
    // Looked at, not collected: the browser collects its child as it goes.
    siginfo_t info = {};
    return pid > 0 && waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
           info.si_pid == pid && info.si_code == CLD_EXITED &&
           info.si_status == juce::WebBrowserComponent::childExitCodeWithoutWebKit;
}

int WatchProcessEnd(int pid)
{
    return pid > 0 ? static_cast<int>(syscall(SYS_pidfd_open, pid, 0)) : -1;
}

void CloseProcessWatch(int descriptor)
{
    if (descriptor >= 0)
        close(descriptor);
}

} // namespace Tesk
