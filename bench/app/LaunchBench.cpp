// Launch to a fresh user's first page and quit from it: the program beside two peers showing the
// same "native.htm", the floor (bench/app/BareWebKitWindow.c, a plain GTK window with one WebKit
// view) and a bare JUCE application (bench/app/BareBrowserApp.cpp, built in the same run from the
// same compiled JUCE). Each launch starts the program with an empty data folder (the desktop's
// caches in the shared home are warm for all), and times it from just before the process is
// spawned to the moment its browser reports the first page as loaded: all write the steady
// clock's time of every finished load to the file VELNORA_PAGE_SIGNAL names.
//
// Beside the time, the peak resident memory of the process tree: the sum of VmHWM of the program
// and of every process below it (the browser's child and WebKit's web and network processes),
// read once the page has been shown and the tree has settled for a moment. Then the quit: from
// the termination request (SIGTERM, as the desktop's logout sends it) to the moment the last
// process of that tree has ended (quit_ms). The bare JUCE application never ends its browser's
// child on SIGTERM: its quit_ms is the bound, and its children are killed after it.
//
// Ten launches of each, one at a time; the report gives their median. The launches are best
// interleaved, so that a change in the machine's load falls on all alike. Run by hand, in a
// Release build, under X and under the window-test lock, since the program is a single instance
// machine-wide:
//   flock /tmp/velnora-window.lock xvfb-run -a -s "-screen 0 1024x1100x24"
//       build/rel/bin/app_bench --benchmark_enable_random_interleaving=true

#include "tests/support/ScratchFolder.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <signal.h>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace
{

using Clock = std::chrono::steady_clock;
using Tesk::Testing::ScratchFolder;

constexpr auto launchTimeout = std::chrono::seconds(60);
constexpr auto settleTime = std::chrono::milliseconds(1500);

/** Which finished load counts as the first page shown. */
using FirstPage = std::function<bool(const std::string& address)>;

struct Launch
{
    double seconds = 0;
    double peakMiB = 0;
    double quitSeconds = 0;
    std::string failure; // empty when the page was shown
};

int Spawn(const std::vector<std::string>& arguments, const std::vector<std::string>& extraEnvironment,
          const std::string& logFile)
{
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry)
    {
        const std::string text(*entry);
        bool replaced = false;
        for (const std::string& extra : extraEnvironment)
            replaced = replaced || text.compare(0, extra.find('=') + 1, extra, 0, extra.find('=') + 1) == 0;
        if (!replaced)
            environment.push_back(text);
    }
    environment.insert(environment.end(), extraEnvironment.begin(), extraEnvironment.end());

    std::vector<char*> argv, envp;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    for (const std::string& entry : environment)
        envp.push_back(const_cast<char*>(entry.c_str()));
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, logFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    pid_t pid = -1;
    const int result = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return result == 0 ? pid : -1;
}

/** The parent process id of pid, or -1. */
int ParentOf(int pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    const size_t close = line.rfind(')');
    if (close == std::string::npos)
        return -1;
    std::istringstream fields(line.substr(close + 2));
    std::string state;
    int parent = -1;
    fields >> state >> parent;
    return parent;
}

/** root and every process below it that runs now. */
std::vector<int> ProcessTree(int root)
{
    std::vector<std::pair<int, int>> all; // pid, parent
    if (DIR* proc = opendir("/proc"))
    {
        while (dirent* entry = readdir(proc))
        {
            char* end = nullptr;
            const long pid = std::strtol(entry->d_name, &end, 10);
            if (end != entry->d_name && *end == '\0')
                all.emplace_back(static_cast<int>(pid), ParentOf(static_cast<int>(pid)));
        }
        closedir(proc);
    }
    std::vector<int> tree = {root};
    for (size_t i = 0; i < tree.size(); ++i)
        for (const auto& [pid, parent] : all)
            if (parent == tree[i])
                tree.push_back(pid);
    return tree;
}

/** VmHWM of pid in KiB, 0 when it has gone. */
long PeakResidentKiB(int pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.compare(0, 6, "VmHWM:") == 0)
            return std::strtol(line.c_str() + 6, nullptr, 10);
    return 0;
}

/** The time of the first line of the signal file whose address counts as the first page; 0 when
    there is none yet. */
long long FirstPageTime(const std::string& signalFile, const FirstPage& firstPage)
{
    std::ifstream signal(signalFile);
    std::string line;
    while (std::getline(signal, line))
    {
        const size_t blank = line.find(' ');
        if (blank != std::string::npos && firstPage(line.substr(blank + 1)))
            return std::atoll(line.c_str());
    }
    return 0;
}

/** Whether pid has ended: gone, or a zombie that its new parent has not reaped yet. */
bool HasEnded(int pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line))
        return true;
    const size_t close = line.rfind(')');
    return close == std::string::npos || close + 2 >= line.size() || line[close + 2] == 'Z' ||
           line[close + 2] == 'X';
}

/** Ends the tree: the program first (it ends its browser in order), then whatever is left after
    the bound. Returns the seconds from the request until every process of the tree had ended, or
    the bound when one was still there. */
double EndTree(int root)
{
    const std::vector<int> tree = ProcessTree(root);
    const auto requested = Clock::now();
    kill(root, SIGTERM);
    const auto deadline = requested + std::chrono::seconds(10);
    int status = 0;
    bool rootReaped = false;
    auto treeEnded = [&]
    {
        if (!rootReaped)
            rootReaped = waitpid(root, &status, WNOHANG) == root;
        if (!rootReaped)
            return false;
        return std::all_of(tree.begin() + 1, tree.end(), HasEnded);
    };
    while (!treeEnded() && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const double seconds = std::chrono::duration<double>(Clock::now() - requested).count();
    for (int pid : tree)
        if (!HasEnded(pid))
            kill(pid, SIGKILL);
    if (!rootReaped)
        waitpid(root, &status, 0);
    return seconds;
}

/** The home of every launch: the desktop's caches (fonts, WebKit's) are made by the first launch
    and kept, as on the user's machine; each launch has a data folder of its own. */
const ScratchFolder& Home()
{
    static const ScratchFolder home("velnora-launch");
    return home;
}

Launch LaunchOnce(const std::vector<std::string>& arguments, const FirstPage& firstPage)
{
    Launch launch;
    const ScratchFolder fresh("velnora-launch-data");
    const std::string signalFile = fresh.Path("pages.signal");
    const std::vector<std::string> environment = {"HOME=" + Home().Path(), "XDG_CONFIG_HOME=" + fresh.Path(),
                                                  "XDG_RUNTIME_DIR=" + fresh.Path(), "NO_AT_BRIDGE=1",
                                                  "VELNORA_PAGE_SIGNAL=" + signalFile};

    const auto started = Clock::now();
    const int pid = Spawn(arguments, environment, fresh.Path("launch.log"));
    if (pid <= 0)
    {
        launch.failure = "could not start " + arguments[0];
        return launch;
    }

    long long shownAt = 0;
    int status = 0;
    while ((shownAt = FirstPageTime(signalFile, firstPage)) == 0)
    {
        if (waitpid(pid, &status, WNOHANG) == pid)
        {
            launch.failure = arguments[0] + " ended before it showed its first page";
            return launch;
        }
        if (Clock::now() - started > launchTimeout)
        {
            launch.failure = arguments[0] + " showed no first page within a minute";
            EndTree(pid);
            return launch;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    launch.seconds =
        std::chrono::duration<double>(std::chrono::nanoseconds(shownAt) - started.time_since_epoch()).count();

    std::this_thread::sleep_for(settleTime);
    long kib = 0;
    for (int process : ProcessTree(pid))
        kib += PeakResidentKiB(process);
    launch.peakMiB = kib / 1024.0;
    launch.quitSeconds = EndTree(pid);
    return launch;
}

void MeasureLaunches(benchmark::State& state, const std::vector<std::string>& arguments,
                     const FirstPage& firstPage)
{
    if (std::getenv("DISPLAY") == nullptr)
    {
        state.SkipWithError("no X display: run under xvfb-run");
        return;
    }
    // One launch first, unmeasured, so that the caches in the home exist.
    static std::vector<std::string> warmed;
    if (std::find(warmed.begin(), warmed.end(), arguments[0]) == warmed.end())
    {
        warmed.push_back(arguments[0]);
        LaunchOnce(arguments, firstPage);
    }
    for (auto _ : state)
    {
        const Launch launch = LaunchOnce(arguments, firstPage);
        if (!launch.failure.empty())
        {
            state.SkipWithError(launch.failure.c_str());
            return;
        }
        state.SetIterationTime(launch.seconds);
        state.counters["peak_MiB"] = launch.peakMiB;
        state.counters["quit_ms"] = launch.quitSeconds * 1000;
    }
}

bool EndsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The floor and the bare application go straight to native.htm.
void BM_BareWebKitLaunch(benchmark::State& state)
{
    MeasureLaunches(state, {BARE_WEBKIT_PROGRAM, BARE_BROWSER_PAGE},
                    [](const std::string& address) { return EndsWith(address, "/native.htm"); });
}

void BM_BareBrowserLaunch(benchmark::State& state)
{
    MeasureLaunches(state, {BARE_BROWSER_PROGRAM, BARE_BROWSER_PAGE},
                    [](const std::string& address) { return EndsWith(address, "/native.htm"); });
}

// The program shows its please-wait page first, then the fresh user's first page as a temporary
// "opening" page made from native.htm.
void BM_VelnoraLaunch(benchmark::State& state)
{
    MeasureLaunches(
        state, {VELNORA_PROGRAM},
        [](const std::string& address)
        {
            const size_t slash = address.rfind('/');
            const std::string name = slash == std::string::npos ? address : address.substr(slash + 1);
            return name == "native.htm" || (name.compare(0, 7, "opening") == 0 && EndsWith(name, ".htm"));
        });
}

} // namespace

BENCHMARK(BM_BareWebKitLaunch)
    ->Iterations(1)
    ->Repetitions(10)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareBrowserLaunch)
    ->Iterations(1)
    ->Repetitions(10)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VelnoraLaunch)->Iterations(1)->Repetitions(10)->UseManualTime()->Unit(benchmark::kMillisecond);
