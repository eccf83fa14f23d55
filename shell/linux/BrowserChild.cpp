#include "shell/linux/BrowserChild.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <pthread.h>
#include <spawn.h>
#include <string>
#include <sys/eventfd.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <time.h>
#include <unistd.h>

namespace Tesk
{

namespace
{

/** What the poll below tells of one browser's notice thread: the notice descriptor it waits on
    (its last one; -1 for a free slot, -2 while one is claimed), how often it has come to that
    wait, and whether it is in it now. A slot is the thread's from its first wait to its end. */
struct NoticeWait
{
    std::atomic<int> notices{-1};
    std::atomic<unsigned long> waits{0};
    std::atomic<bool> waiting{false};
};
constexpr int noticeWaitSlots = 16;
NoticeWait noticeWaits[noticeWaitSlots];

// Written at each wait while anyone watches; made once and never closed, so that a notice thread
// never writes to a descriptor that has been closed and reused meanwhile.
std::atomic<int> noticeWaitSignal{-1};
std::atomic<int> noticeWaitWatchers{0};

/** The calling notice thread's slot, claimed at its first wait and freed as it ends; null when
    all are taken. */
NoticeWait* OwnNoticeWait(int notices)
{
    struct Claim
    {
        NoticeWait* slot = nullptr;
        ~Claim()
        {
            if (slot != nullptr)
                slot->notices.store(-1);
        }
    };
    thread_local Claim claim;
    if (claim.slot == nullptr)
        for (NoticeWait& slot : noticeWaits)
        {
            int expected = -1;
            if (!slot.notices.compare_exchange_strong(expected, -2))
                continue;
            slot.waits.store(0);
            slot.waiting.store(false);
            slot.notices.store(notices);
            claim.slot = &slot;
            break;
        }
    return claim.slot;
}

/** The slot of the notice thread that waits on notices, or null. */
const NoticeWait* NoticeWaitOf(int notices)
{
    if (notices < 0)
        return nullptr;
    for (const NoticeWait& slot : noticeWaits)
        if (slot.notices.load() == notices)
            return &slot;
    return nullptr;
}

// The first argument JUCE starts its browser's child with.
const char* const childMarker = "--juce-gtkwebkitfork-child";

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

/** The arguments of a running process. */
std::vector<std::string> ArgumentsOf(int pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/cmdline", std::ios::binary);
    std::vector<std::string> arguments;
    std::string argument;
    while (std::getline(in, argument, '\0'))
        arguments.push_back(argument);
    return arguments;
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

/** The process ids of parent's children; with ended, those that have ended but are not yet
    collected as well. */
std::vector<int> ChildrenOf(int parentId, bool ended)
{
    // Each thread of the parent lists the children it started: a few files to read, where a look
    // at every process of the machine would cost the browser's start several milliseconds on a
    // busy machine. A kernel without those lists is looked at the long way.
    const auto counts = [&](const std::string& name)
    {
        char state = 0;
        long parent = 0;
        return ReadStat(name, state, parent) && parent == parentId &&
               (ended || (state != 'Z' && state != 'X'));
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

/** The program's own descriptors that are pipes, each with its pipe's name and whether it is the
    reading end. */
struct PipeEnd
{
    int descriptor;
    std::string pipe;
    bool reads;
};

std::vector<PipeEnd> OwnPipeEnds()
{
    std::vector<PipeEnd> ends;
    for (const std::string& descriptor : NumberedEntries("/proc/self/fd"))
    {
        const std::string link = LinkOf("/proc/self/fd/" + descriptor);
        if (link.compare(0, 5, "pipe:") != 0)
            continue;
        std::ifstream info("/proc/self/fdinfo/" + descriptor);
        std::string key, flags;
        while (info >> key >> flags && key != "flags:")
            ;
        const long mode = std::strtol(flags.c_str(), nullptr, 8) & O_ACCMODE;
        ends.push_back({std::atoi(descriptor.c_str()), link, mode == O_RDONLY});
    }
    return ends;
}

/** The pipes the browser opened since before, of which this process holds one end only (the
    child held the other): its notice pipe (read here) and its command pipe (written here). Each
    stays -1 unless exactly one such end was opened. */
void FindBrowserPipesAmongOwn(const ProcessSnapshot& before, BrowserProcess& found)
{
    const std::vector<PipeEnd> ends = OwnPipeEnds();
    int readers = 0, writers = 0, reader = -1, writer = -1;
    for (const PipeEnd& end : ends)
    {
        if (std::find(before.descriptors.begin(), before.descriptors.end(), end.descriptor) !=
            before.descriptors.end())
            continue;
        const auto sameName = [&](const PipeEnd& other) { return other.pipe == end.pipe; };
        if (std::count_if(ends.begin(), ends.end(), sameName) != 1)
            continue;
        if (end.reads)
            ++readers, reader = end.descriptor;
        else
            ++writers, writer = end.descriptor;
    }
    if (readers == 1)
        found.notices = reader;
    if (writers == 1)
        found.commands = writer;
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
    return argc >= 2 && std::strcmp(argv[1], childMarker) == 0;
}

void RunBrowserChild(int argc, char** argv)
{
    if (BrowserFaultDue("start"))
        kill(getpid(), SIGKILL);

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

    const int code = juce::JUCEApplicationBase::main(argc, const_cast<const char**>(argv));
    _exit(code);
}

void StartBrowserChildEarly()
{
    if (earlyChild.pid > 0)
        return;
    const std::string self = ExecutableOf("self");
    if (self.empty())
        return;
    // Every end is made so that no process the program starts inherits it; the child's own two
    // ends are let through to the child alone, and closed here once it runs.
    int commands[2] = {-1, -1}, notices[2] = {-1, -1};
    if (pipe2(commands, O_CLOEXEC) != 0)
        return;
    if (pipe2(notices, O_CLOEXEC) != 0)
    {
        close(commands[0]);
        close(commands[1]);
        return;
    }
    // As the browser starts it: the marker, the descriptor the child reads commands from, and the
    // one it writes its notices to.
    const std::string reads = std::to_string(commands[0]);
    const std::string writes = std::to_string(notices[1]);
    char* const arguments[] = {const_cast<char*>(self.c_str()), const_cast<char*>(childMarker),
                               const_cast<char*>(reads.c_str()), const_cast<char*>(writes.c_str()), nullptr};
    pid_t pid = 0;
    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) == 0)
    {
        // A descriptor duplicated onto itself stays open in the child as it starts.
        if (posix_spawn_file_actions_adddup2(&actions, commands[0], commands[0]) != 0 ||
            posix_spawn_file_actions_adddup2(&actions, notices[1], notices[1]) != 0 ||
            posix_spawn(&pid, self.c_str(), &actions, nullptr, arguments, environ) != 0)
            pid = 0;
        posix_spawn_file_actions_destroy(&actions);
    }
    close(commands[0]);
    close(notices[1]);
    if (pid <= 0)
    {
        close(commands[1]);
        close(notices[0]);
        return;
    }
    earlyChild.pid = pid;
    earlyChild.fromChild = notices[0];
    earlyChild.toChild = commands[1];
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

bool KeepBrowserLibrariesLoaded()
{
    // The names JUCE opens them by; a second opening that is never closed, and marked never to be
    // unloaded, outlasts JUCE's own closing.
    static const bool loaded = []
    {
        bool all = true;
        for (const char* library : {"libgtk-3.so", "libwebkit2gtk-4.0.so"})
            all = dlopen(library, RTLD_LAZY | RTLD_NODELETE) != nullptr && all;
        return all;
    }();
    return loaded;
}

std::vector<int> RunningChildren(int parentId)
{
    return ChildrenOf(parentId, false);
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

ProcessSnapshot TakeProcessSnapshot()
{
    ProcessSnapshot snapshot;
    for (int child : ChildrenOf(static_cast<int>(getpid()), true))
        if (child != earlyChild.pid)
            snapshot.children.push_back(child);
    for (const std::string& name : NumberedEntries("/proc/self/fd"))
    {
        const int descriptor = std::atoi(name.c_str());
        if (descriptor != earlyChild.fromChild && descriptor != earlyChild.toChild)
            snapshot.descriptors.push_back(descriptor);
    }
    return snapshot;
}

BrowserProcess FindBrowserProcess(const ProcessSnapshot& before, bool withBrowserLibraries)
{
    // JUCE makes the browser's child on this thread, and collects it only when the child ended
    // before it handed over its window: a new child that has ended is that child, whatever it
    // ran, since an ended one cannot tell.
    BrowserProcess found;
    const std::string self = ExecutableOf("self");
    for (int child : ChildrenOf(static_cast<int>(getpid()), true))
    {
        if (std::find(before.children.begin(), before.children.end(), child) != before.children.end())
            continue;
        if (ChildProcessHasEnded(child))
        {
            found.pid = child;
            found.endedAtStart = true;
        }
        else if (!self.empty() && ExecutableOf(std::to_string(child)) == self)
        {
            found.pid = child;
            found.endedAtStart = false;
        }
    }
    if (found.pid == 0)
    {
        found.endedAtStart = withBrowserLibraries;
        if (found.endedAtStart)
            FindBrowserPipesAmongOwn(before, found);
        return found;
    }

    // The child is started as: program, marker, the descriptor it reads, the one it writes. One
    // that has ended shows neither: its pipes are told apart by this process's own ends.
    const std::vector<std::string> arguments = ArgumentsOf(found.pid);
    if (found.endedAtStart || ChildProcessHasEnded(found.pid) || arguments.size() < 4 ||
        arguments[1] != childMarker)
    {
        found.endedAtStart = found.endedAtStart || ChildProcessHasEnded(found.pid);
        FindBrowserPipesAmongOwn(before, found);
        return found;
    }
    const std::string childFolder = "/proc/" + std::to_string(found.pid) + "/fd/";
    const std::string noticePipe = LinkOf(childFolder + arguments[3]);
    const std::string commandPipe = LinkOf(childFolder + arguments[2]);
    for (const std::string& descriptor : NumberedEntries("/proc/self/fd"))
    {
        const std::string link = LinkOf("/proc/self/fd/" + descriptor);
        if (link.compare(0, 5, "pipe:") != 0)
            continue;
        if (link == noticePipe)
            found.notices = std::atoi(descriptor.c_str());
        else if (link == commandPipe)
            found.commands = std::atoi(descriptor.c_str());
    }
    // A child that ended while it was looked at leaves its links empty.
    if (found.notices < 0 && ChildProcessHasEnded(found.pid))
    {
        found.endedAtStart = true;
        found.commands = -1;
        FindBrowserPipesAmongOwn(before, found);
    }
    return found;
}

bool BrowserFaultDue(const char* moment)
{
    const char* file = std::getenv("VELNORA_BROWSER_FAULT");
    std::string due;
    long count = 0;
    if (file == nullptr || file[0] == '\0' || !ReadFault(file, due, count) || due != moment || count <= 0)
        return false;
    // Children start one after another: the browser waits for each to hand over its window, or
    // to end, before another can be made.
    std::ofstream(file, std::ios::trunc) << due << ' ' << count - 1 << '\n';
    return true;
}

void ApplyShownBrowserFault(const ProcessSnapshot& before)
{
    if (!BrowserFaultDue("shown"))
        return;
    for (int child : ChildrenRunningThisProgram())
    {
        if (std::find(before.children.begin(), before.children.end(), child) != before.children.end())
            continue;
        kill(child, SIGKILL);
        WaitForChildEnd(child, -1);
    }
}

void SilenceBrowserProcess(BrowserProcess& process)
{
    if (process.silenced || (process.pid <= 0 && process.notices < 0))
        return;
    process.silenced = true;

    EndChild(process.pid);

    int empty[2] = {-1, -1};
    if (process.notices >= 0 && pipe2(empty, O_NONBLOCK | O_CLOEXEC) == 0)
    {
        dup2(empty[0], process.notices);
        close(empty[0]);
        process.quietEnd = empty[1];
        // Read after the swap: a thread seen in its wait now reads nothing but the empty pipe
        // when it wakes, since it had not yet left that wait when the pipe was swapped.
        if (const NoticeWait* wait = NoticeWaitOf(process.notices))
        {
            process.waitingAtSilence = wait->waiting.load();
            process.waitsAtSilence = wait->waits.load();
        }
    }
}

bool BrowserNoticeThreadDone(const BrowserProcess& process)
{
    if (process.pid <= 0 || process.notices < 0)
        return true;
    const NoticeWait* wait = NoticeWaitOf(process.notices);
    if (wait == nullptr || process.quietEnd < 0)
        return !BrowserNoticePending();
    if (!wait->waiting.load())
        return false;
    const unsigned long waits = wait->waits.load();
    return waits > process.waitsAtSilence || (process.waitingAtSilence && waits == process.waitsAtSilence);
}

int WatchNoticeThreadWaits()
{
    int signal = noticeWaitSignal.load();
    if (signal < 0)
    {
        const int made = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
        if (made < 0)
            return -1;
        if (noticeWaitSignal.compare_exchange_strong(signal, made))
            signal = made;
        else
            close(made);
    }
    noticeWaitWatchers.fetch_add(1);
    return signal;
}

void DrainNoticeThreadWaits()
{
    const int signal = noticeWaitSignal.load();
    std::uint64_t count = 0;
    if (signal >= 0)
        while (read(signal, &count, sizeof count) > 0)
        {
        }
}

void StopWatchingNoticeThreadWaits()
{
    noticeWaitWatchers.fetch_sub(1);
}

bool BrowserNoticeThreadQuiet(const BrowserProcess& process)
{
    // A child collected at its start leaves a browser that never started the thread.
    return process.pid <= 0 || process.quietEnd >= 0;
}

void ForgetBrowserProcess(BrowserProcess& process)
{
    for (int descriptor : {process.notices, process.commands, process.quietEnd})
        if (descriptor >= 0)
            close(descriptor);
    process = BrowserProcess();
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

bool BrowserNoticePending()
{
    // A few looks a moment apart: the thread may be caught between two system calls. Its wait for
    // notices is a poll; the wait for the message thread is a futex, as is a lock it takes on the
    // way. A thread whose call cannot be read counts as waiting.
    for (int look = 0; look < 3; ++look)
    {
        bool waiting = false;
        for (const std::string& task : NumberedEntries("/proc/self/task"))
        {
            const std::string folder = "/proc/self/task/" + task;
            std::ifstream comm(folder + "/comm");
            std::string name;
            std::getline(comm, name);
            if (name != "Webview")
                continue;
            char state = 0;
            long parent = 0;
            if (!ReadStat("self/task/" + task, state, parent) || (state != 'S' && state != 'D'))
                continue;
            std::ifstream call(folder + "/syscall");
            long number = -1;
            if (!(call >> number) || (number != SYS_ppoll && number != SYS_poll))
                waiting = true;
        }
        if (!waiting)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

} // namespace Tesk

// JUCE's browser waits for its child's notices on a thread named "Webview" that calls poll with
// a zero timeout in a loop, which keeps a processor core busy for as long as a browser exists.
// The program's own poll is the one JUCE's code binds to: on that thread a zero timeout becomes
// a wait until one of the descriptors is ready (a notice, or the browser's request to stop),
// which is what the loop waits for anyway. Every other call is passed on unchanged. The object
// that holds this is always linked: the program's main calls IsBrowserChild.
extern "C" int poll(struct pollfd* descriptors, nfds_t count, int timeoutMs)
{
    if (timeoutMs == 0)
    {
        thread_local int onNoticeThread = -1;
        if (onNoticeThread < 0)
        {
            char name[16] = {};
            onNoticeThread = pthread_getname_np(pthread_self(), name, sizeof name) == 0 &&
                             std::strcmp(name, "Webview") == 0;
        }
        if (onNoticeThread == 1 && count > 0)
        {
            // The thread comes back here after every notice it has handled: the moment a
            // silenced browser's thread is done (Tesk::BrowserNoticeThreadDone).
            Tesk::NoticeWait* wait = Tesk::OwnNoticeWait(descriptors[count - 1].fd);
            if (wait != nullptr)
            {
                wait->waiting.store(true);
                wait->waits.fetch_add(1);
            }
            const int signal = Tesk::noticeWaitSignal.load();
            if (signal >= 0 && Tesk::noticeWaitWatchers.load() > 0)
            {
                const std::uint64_t one = 1;
                (void)!write(signal, &one, sizeof one);
            }
            const int ready = ppoll(descriptors, count, nullptr, nullptr);
            if (wait != nullptr)
                wait->waiting.store(false);
            return ready;
        }
    }
    if (timeoutMs < 0)
        return ppoll(descriptors, count, nullptr, nullptr);
    const timespec limit = {timeoutMs / 1000, static_cast<long>(timeoutMs % 1000) * 1000000L};
    return ppoll(descriptors, count, &limit, nullptr);
}
