#include "tests/window/support/ProgramStart.h"

#include "tests/support/Bytes.h"
#include "tests/support/Patience.h"
#include "tests/window/support/WindowHarness.h"
#include "tests/window/support/XScreen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <signal.h>
#include <sstream>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace Tesk::Testing
{

namespace
{

// Whether a process that holds a lock on the file with this inode is this process's parent or
// an ancestor of it: a run wrapped as a whole in `flock /tmp/velnora-window.lock ...` already
// has the turn, and waiting for it would wait for ourselves.
bool AnAncestorHoldsTheLock(ino_t inode)
{
    std::ifstream locks("/proc/locks");
    std::string line;
    std::vector<pid_t> holders;
    while (std::getline(locks, line))
    {
        // "3: FLOCK  ADVISORY  WRITE 10635 fe:00:10952831 0 EOF"; waiters have "->" after the number.
        std::istringstream fields(line);
        std::string number, kind, mode, access, pid, device;
        fields >> number >> kind;
        if (kind != "FLOCK")
            continue;
        fields >> mode >> access >> pid >> device;
        const auto colon = device.rfind(':');
        if (colon != std::string::npos && device.substr(colon + 1) == std::to_string(inode))
            holders.push_back(static_cast<pid_t>(std::atol(pid.c_str())));
    }
    for (pid_t ancestor = getppid(); ancestor > 1;)
    {
        if (std::find(holders.begin(), holders.end(), ancestor) != holders.end())
            return true;
        std::ifstream stat("/proc/" + std::to_string(ancestor) + "/stat");
        std::string all((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
        const auto close = all.rfind(')');
        if (close == std::string::npos)
            return false;
        std::istringstream rest(all.substr(close + 1));
        std::string state;
        pid_t parent = 0;
        rest >> state >> parent;
        ancestor = parent;
    }
    return false;
}

} // namespace

// The program under its own name is one instance per machine: a second start quits at once with
// "Another instance is running". Every run of it on this machine that may overlap with another
// (these tests in any checkout, scripts/idle-cpu, the launch bench) takes this lock first. A test
// process takes it at its first start of the program and keeps it until it ends, so that another
// checkout's run cannot slip in between two starts of one case.
bool TakeProgramTurn()
{
    static int held = -1;
    if (held != -1)
        return true;
    const int lock = open("/tmp/velnora-window.lock", O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (lock == -1)
    {
        ADD_FAILURE() << "cannot open /tmp/velnora-window.lock, the lock of the program's runs";
        return false;
    }
    const auto deadline = std::chrono::steady_clock::now() + Patience(std::chrono::minutes(10));
    struct stat file = {};
    while (flock(lock, LOCK_EX | LOCK_NB) != 0)
    {
        if (fstat(lock, &file) == 0 && AnAncestorHoldsTheLock(file.st_ino))
            break;
        if (std::chrono::steady_clock::now() >= deadline)
        {
            ADD_FAILURE() << "another run of the program kept /tmp/velnora-window.lock for ten minutes "
                             "(scaled by VELNORA_TEST_TIME_SCALE)";
            close(lock);
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    held = lock;
    return true;
}

bool Near(juce::Colour a, juce::Colour b)
{
    return std::abs(a.getRed() - b.getRed()) <= 6 && std::abs(a.getGreen() - b.getGreen()) <= 6 &&
           std::abs(a.getBlue() - b.getBlue()) <= 6;
}

bool PageShown(const juce::Image& image)
{
    return image.isValid() && image.getWidth() == 700 &&
           Near(image.getPixelAt(contentLeft + 8, contentTop + 60), pageBackground) &&
           Near(image.getPixelAt(contentLeft + 8, contentTop + 800), pageBackground) &&
           Near(image.getPixelAt(contentLeft + 23, contentTop + 520), juce::Colour(0xca, 0x07, 0x2b));
}

std::vector<std::string> NoLeakCheck()
{
    return {std::string("ASAN_OPTIONS=") + (std::getenv("ASAN_OPTIONS") ? std::getenv("ASAN_OPTIONS") : "") +
            ":detect_leaks=0"};
}

int StartProgram(const std::vector<std::string>& command, const std::string& log, juce::Image& shot,
                 const std::vector<std::string>& extraEnvironment, const std::string& shotFile,
                 const std::function<bool(const juce::Image&)>& shown)
{
    if (!TakeProgramTurn())
        return -1;
    std::vector<std::string> environment = NoLeakCheck();
    environment.insert(environment.end(), extraEnvironment.begin(), extraEnvironment.end());
    const int program = Spawn(command, log, environment);
    if (program <= 0)
        return program;
    const auto deadline = std::chrono::steady_clock::now() + Patience(std::chrono::minutes(2));
    while (std::chrono::steady_clock::now() < deadline && ExitCodeIfEnded(program) == -1)
    {
        const std::string window = FindWindow("Velnora", 700, 950);
        if (!window.empty())
        {
            shot = XScreen::Read(window);
            if (shown(shot))
                break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
    SaveImage(shot, shotFile);
    if (!shown(shot))
        std::fprintf(stderr, "no first page from the program %d: %s\n", program,
                     DescribeProgramBrowser(program, log).c_str());
    return program;
}

std::string DescribeProgramBrowser(int program, const std::string& log)
{
    // Its children as the system sees them, the windows inside the program's own, and what its
    // log (the browser's child writes there too) says of windows and the browser.
    std::string text = "children:";
    for (const int child : ChildProcesses(program))
    {
        std::ifstream stat("/proc/" + std::to_string(child) + "/stat");
        std::string line;
        std::getline(stat, line);
        text += " " + line.substr(0, line.find(')') + 3) + ";";
    }
    const std::string window = FindWindow("Velnora", 700, 950);
    text += " window: " + (window.empty() ? std::string("none of 700 x 950") : window);
    if (!window.empty())
        if (FILE* pipe = popen(("xwininfo -tree -id " + window + " 2>&1").c_str(), "r"))
        {
            char buffer[512];
            while (std::fgets(buffer, sizeof buffer, pipe) != nullptr)
                if (std::strstr(buffer, "0x") != nullptr && std::strstr(buffer, "Parent") == nullptr &&
                    std::strstr(buffer, "Root") == nullptr)
                    text += std::string(" |") + std::string(buffer, std::strcspn(buffer, "\n"));
            pclose(pipe);
        }
    std::istringstream said(ReadBytes(log));
    std::string line;
    while (std::getline(said, line))
        if (line.find("Gdk") != std::string::npos || line.find("browser") != std::string::npos ||
            line.find("Gtk") != std::string::npos)
            text += " log: " + line + ";";
    return text;
}

bool ProcessEnded(int pid)
{
    const char state = ProcessState(pid);
    return state == 0 || state == 'Z';
}

bool ProcessEndsSoon(int pid)
{
    const auto deadline = std::chrono::steady_clock::now() + Patience();
    while (!ProcessEnded(pid) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return ProcessEnded(pid);
}

int EndOf(int program)
{
    const int code = WaitForExit(program, 60000);
    if (code == -1)
    {
        kill(program, SIGKILL);
        WaitForExit(program, 10000);
    }
    return code;
}

} // namespace Tesk::Testing
