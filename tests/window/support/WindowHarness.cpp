/*
 * Runs a windowed application inside the test process, walks it through a list of steps, and looks
 * at its processes and windows from outside. RunApplication keeps the test's factory for
 * CreateApplication and enters JUCE's main; a TestApp made that way starts its Steps in
 * PreInitialise, and a timer then polls them one after another and writes the result into the
 * test's Outcome. File-level variables carry the factory and the Outcome between these parts, so
 * one application runs at a time. Programs started with Spawn are recorded, and those still
 * running when the test process exits are killed.
 */
#include "tests/window/support/WindowHarness.h"

#include "shell/app/AppEntry.h"
#include "shell/toolkit/JUCEBrowsingChild.h"
#include "tests/support/Patience.h"
#include "tests/window/support/XScreen.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace Tesk::Testing
{

namespace
{

constexpr const char* appNameVariable = "VELNORA_WINDOW_TEST_NAME";

} // namespace

// The name is settled on the first call and kept for the life of the process, so the returned
// pointer stays valid. An unset or empty variable leads to a name of its own: process 4711 becomes
// "VelnoraWindowTest-4711".
const wchar_t* WindowTestAppName()
{
    static const std::wstring name = []
    {
        const char* inherited = std::getenv(appNameVariable);
        std::string chosen = inherited != nullptr && inherited[0] != '\0'
                                 ? std::string(inherited)
                                 : "VelnoraWindowTest-" + std::to_string(getpid());
        // Spawn copies this process's environment, so a child started after the first call finds
        // the variable and takes the same name. A child started before it would choose a name from
        // its own process id.
        setenv(appNameVariable, chosen.c_str(), 1);
        return std::wstring(chosen.begin(), chosen.end());
    }();
    return name.c_str();
}

// To be called once the application has quit: were the file removed while its lock is held, a
// second instance could create and lock a new file of the same name.
void RemoveWindowTestInstanceLock()
{
    // The toolkit's inter-process lock is a file named after the application in /var/tmp, or in
    // /tmp where there is no /var/tmp; unlocking leaves the file.
    const std::string file = "juceAppLock_" + String(WindowTestAppName()).ToStdString();
    // Both folders are tried without asking which one the toolkit chose; a file that is not there
    // just makes unlink fail, which is ignored.
    for (const char* folder : {"/var/tmp/", "/tmp/"})
        unlink((folder + file).c_str());
}

namespace
{

// Set only while RunApplication is in JUCE's main; CreateApplication reads it.
std::function<ProxyAppInterface*()> makeApplication;
// The Outcome of the living TestApp, through which TestToolkitApp counts second launches. Null
// when the test runs another kind of application object.
Outcome* currentOutcome = nullptr;
// Every step's bound: the patience of a test.
juce::int64 StepTimeoutMs()
{
    return static_cast<juce::int64>(Patience().count());
}

} // namespace

//==============================================================================
Steps::Steps(Outcome& result) : outcome(result) {}

Steps::~Steps()
{
    stopTimer();
    // A quit with nothing left to wait for ends the loop before the next poll: a last step that
    // only waits for the application's end is looked at once more as the application goes.
    if (!outcome.finished && outcome.failure.empty() && current + 1 == steps.size() && !steps[current].act &&
        steps[current].ready && steps[current].ready())
        outcome.finished = true;
}

// An empty ready counts as a condition that already holds, and an empty act as nothing to do. The
// interval is left at the default of pollMs.
void Steps::Then(std::string what, std::function<bool()> ready, std::function<void()> act)
{
    steps.push_back({std::move(what), std::move(ready), std::move(act)});
}

void Steps::DescribeOnFailure(std::function<std::string()> describer)
{
    describe = std::move(describer);
}

void Steps::ThenEvery(int intervalMs, std::string what, std::function<bool()> ready,
                      std::function<void()> act)
{
    steps.push_back({std::move(what), std::move(ready), std::move(act), intervalMs});
}

// Without steps the timer still runs, but each poll returns at once, so nothing here ends the
// application.
void Steps::Start()
{
    current = 0;
    deadline = juce::Time::currentTimeMillis() + StepTimeoutMs();
    startTimer(steps.empty() ? pollMs : steps.front().intervalMs);
}

void Steps::timerCallback()
{
    if (current >= steps.size())
        return;

    // This refers into the vector, so an act must not add steps: growing the vector would move the
    // very function that is running.
    Step& step = steps[current];
    // The condition is asked before the deadline is looked at, so a step that has come about by a
    // late poll still passes.
    if (!step.ready || step.ready())
    {
        // Moves on before act runs, because act may quit the application. With two steps, where
        // the first quits and the second only waits for the end, current is then 1 and the
        // destructor judges the second step. The new deadline is set before act too, so the time
        // act takes counts against the next step.
        ++current;
        deadline = juce::Time::currentTimeMillis() + StepTimeoutMs();
        if (step.act)
            step.act(); // may itself end the application
        if (current == steps.size())
        {
            outcome.finished = true;
            End();
        }
        else if (isTimerRunning() && getTimerInterval() != steps[current].intervalMs)
            startTimer(steps[current].intervalMs);
        return;
    }
    // Noticed only at a poll, so a step added with ThenEvery may fail up to one interval after its
    // deadline.
    if (juce::Time::currentTimeMillis() > deadline)
    {
        outcome.failure = "waiting for " + step.what + ": " + GaveUpAfter(Patience());
        if (describe)
            outcome.failure += "; " + describe();
        End();
    }
}

// The timer stops first, so that no further poll can change the outcome while the message loop
// winds down.
void Steps::End()
{
    stopTimer();
    if (auto* toolkit = JUCEApp::GetInstance())
        toolkit->EndMessageLoop();
}

//==============================================================================
TestApp::TestApp(Outcome& outcome, bool setWindowSize) : steps(outcome)
{
    currentOutcome = &outcome;
    steps.DescribeOnFailure(
        [this] { return DescribeBrowser(Window() != nullptr ? Window()->GetBrowserWindow() : nullptr); });
    imp = MakeProxyAppImp(this);
    tabNames.growStep = 4;
    for (const wchar_t* name : {L"Speak", L"Help", L"Course", L"More"})
        tabNames.AppendPointer(new String(name));
    if (setWindowSize)
    {
        imp->SetWindowSize(700, 950);
        imp->SetWindowLimits(480, 900, 900, 1000);
    }
}

// Only the file-level pointer is cleared here. The steps member is destroyed after this body and
// may still write its result, so the test's Outcome must outlive the application object.
TestApp::~TestApp()
{
    currentOutcome = nullptr;
}

void TestApp::PreInitialise()
{
    RecordingApp::PreInitialise();
    steps.Start();
}

// Null until the toolkit has made its main window. Tab does not check for that, so a step that
// uses it has to wait for the window first.
JUCEMainAppWindow* TestApp::Window() const
{
    auto* toolkit = JUCEApp::GetInstance();
    return toolkit != nullptr ? toolkit->GetMainWindow() : nullptr;
}

void TestToolkitApp::anotherInstanceStarted(const juce::String& commandLine)
{
    if (currentOutcome != nullptr)
        ++currentOutcome->notices;
    JUCEApp::anotherInstanceStarted(commandLine);
}

int RunApplication(std::function<ProxyAppInterface*()> makeApp)
{
    makeApplication = std::move(makeApp);
    juce::JUCEApplicationBase::createInstance = []() -> juce::JUCEApplicationBase*
    { return new TestToolkitApp(); };
    // The application gets this executable's path as its sole argument, so options given to the
    // test program do not reach it as a command line.
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const char* arguments[] = {self.c_str(), nullptr};
    const int code = juce::JUCEApplicationBase::main(1, arguments);
    // Releases whatever the factory captured; from here on CreateApplication returns null.
    makeApplication = nullptr;
    return code;
}

//==============================================================================
std::string PageFolder()
{
    return std::string(std::getenv("HOME")) + "/Local Web";
}

// Pages already in the folder are overwritten and other files there are left alone. The fixture
// folder is read one level deep, and a file system error is thrown to the test.
void CopyFixturePages()
{
    const std::string folder = PageFolder();
    std::filesystem::create_directories(folder);
    for (const auto& entry : std::filesystem::directory_iterator(VELNORA_TEST_DATA "/shell/pages"))
        std::filesystem::copy_file(entry.path(), folder + "/" + entry.path().filename().string(),
                                   std::filesystem::copy_options::overwrite_existing);
}

namespace
{

std::vector<std::string> finishedLoads; // message thread

void NoteFinishedLoad(const juce::String& url)
{
    finishedLoads.push_back(url.toStdString());
}

} // namespace

// The list and the listener belong to the file, not to the object. A second object would empty the
// first one's list, and on its end switch off the listener for both.
FinishedLoads::FinishedLoads()
{
    finishedLoads.clear();
    JUCERedirectingBrowser::SetFinishedLoadListener(NoteFinishedLoad);
}

FinishedLoads::~FinishedLoads()
{
    JUCERedirectingBrowser::SetFinishedLoadListener(nullptr);
    finishedLoads.clear();
}

bool FinishedLoads::Has(const std::string& end) const
{
    return Count(end) > 0;
}

int FinishedLoads::Count(const std::string& end) const
{
    int count = 0;
    // The length test comes first because the subtraction is unsigned: an address shorter than end
    // would wrap round to a huge position, and compare would throw. An empty end matches every
    // page.
    for (const auto& page : finishedLoads)
        if (page.size() >= end.size() && page.compare(page.size() - end.size(), end.size(), end) == 0)
            ++count;
    return count;
}

std::string DescribeBrowser(const JUCEBrowsingChild* window)
{
    if (window == nullptr)
        return "no browser window yet";
    const JUCERedirectingBrowser* browser = window->GetBrowser();
    if (browser == nullptr)
        return "the window holds no browser (" + window->GetLostNotice().toStdString() + ")";
    const int child = browser->getChildProcessId();
    const char letter = child > 0 ? ProcessState(child) : 0;
    const std::string state = letter != 0 ? std::string("in state ") + letter : std::string("gone");
    std::string text = child > 0 ? "the browser's child " + std::to_string(child) + " is " + state
                                 : std::string("the browser started no child");
    const unsigned long handed = browser->getChildWindowId();
    if (handed == 0)
        return text + "; it has handed over no window";
    char id[32];
    std::snprintf(id, sizeof id, "0x%lx", handed);
    text += std::string("; its window ") + id +
            " (embedded: " + (browser->getNumChildComponents() > 0 ? "yes" : "no") + ")";
    // The X server's own view of that window: gone, or where it is and whether it is mapped.
    const std::string command =
        std::string("xwininfo -id ") + id + " 2>&1; xwininfo -children -id " + id + " 2>&1";
    std::string said;
    if (FILE* pipe = popen(command.c_str(), "r"))
    {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, pipe) != nullptr)
        {
            std::string row = buffer;
            // A blank row is emptied by these two calls: where no other character is found, npos +
            // 1 wraps to 0 and the second erase starts at the beginning.
            row.erase(0, row.find_first_not_of(" \t"));
            row.erase(row.find_last_not_of(" \t\n") + 1);
            // "rror" matches "Error" and "error" alike.
            for (const char* wanted : {"rror", "Parent window id", "Absolute upper-left", "Map State"})
                if (row.find(wanted) != std::string::npos)
                    said += " " + row + ";";
        }
        pclose(pipe);
    }
    return text + "; X server:" + (said.empty() ? std::string(" nothing said") : said);
}

namespace
{

/** The processes Spawn started, ended as the test process ends: a case that fails before it ends
    the program it started must not leave it running, holding the program's single-instance lock
    for every later start on the machine. Never destroyed, since it is read after main. */
struct SpawnedProcesses
{
    std::mutex mutex;
    std::vector<pid_t> pids;
};

SpawnedProcesses& Spawned()
{
    static SpawnedProcesses* const spawned = new SpawnedProcesses();
    return *spawned;
}

void EndSpawnedProcesses()
{
    SpawnedProcesses& spawned = Spawned();
    const std::lock_guard<std::mutex> lock(spawned.mutex);
    for (const pid_t pid : spawned.pids)
    {
        // Only a child of this process that has not been collected: anything else is not ours.
        int status = 0;
        // 0 means still running. The process id means it had ended and is collected by this call;
        // -1 means it was collected before, as ExitCodeIfEnded does, and its number may now belong
        // to a foreign process.
        if (waitpid(pid, &status, WNOHANG) != 0)
            continue;
        std::fprintf(stderr, "ending process %d, which the case left running\n", static_cast<int>(pid));
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
}

// The first recorded process registers the exit handler; the static keeps later calls from
// registering it again.
void RecordSpawned(pid_t pid)
{
    static const bool registered = std::atexit(EndSpawnedProcesses) == 0;
    (void)registered;
    SpawnedProcesses& spawned = Spawned();
    const std::lock_guard<std::mutex> lock(spawned.mutex);
    spawned.pids.push_back(pid);
}

} // namespace

int Spawn(const std::vector<std::string>& arguments, const std::string& logFile,
          const std::vector<std::string>& extraEnvironment)
{
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry)
    {
        const std::string text(*entry);
        bool replaced = false;
        // Compares the name up to and including "=": the extra entry "DISPLAY=:5" displaces
        // "DISPLAY=:0" but not "DISPLAYS=1". Each extra entry needs its "=", since without one
        // zero characters are compared and every inherited variable counts as replaced.
        for (const auto& extra : extraEnvironment)
            replaced = replaced || text.compare(0, extra.find('=') + 1, extra, 0, extra.find('=') + 1) == 0;
        if (!replaced)
            environment.push_back(text);
    }
    environment.insert(environment.end(), extraEnvironment.begin(), extraEnvironment.end());

    // These arrays point into the strings of arguments and environment, so both must stay
    // unchanged until the process is started. The first argument is the program and must be there.
    std::vector<char*> argv, envp;
    for (const auto& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    for (const auto& entry : environment)
        envp.push_back(const_cast<char*>(entry.c_str()));
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, logFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    // Comes after the opening of the log, since it duplicates that descriptor: both outputs then
    // share one file position and do not overwrite each other.
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    pid_t pid = -1;
    const int result = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (result != 0)
        return -1;
    RecordSpawned(pid);
    return pid;
}

char ProcessState(int pid)
{
    // The command's name, in brackets before the state, may hold anything: the state follows the
    // last closing bracket.
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line))
        return 0;
    // From "4711 (a (b) c) S 1" the last bracket leads to "S", two characters on.
    const size_t close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() ? line[close + 2] : 0;
}

std::vector<int> ChildProcesses(int pid)
{
    std::vector<int> children;
    // For a process that is gone the folder cannot be opened; with an error code given, the loop
    // then has nothing to visit and the list stays empty.
    std::error_code ignored;
    for (const auto& task :
         std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", ignored))
    {
        std::ifstream list(task.path() / "children");
        int child = 0;
        while (list >> child)
            children.push_back(child);
    }
    return children;
}

// waitpid reports an ended child just once, so its code is kept for later calls. A process that is
// not a child of this one also gives -1. Real exit codes lie between 0 and 255 and cannot be
// mistaken for -1 or -2.
int ExitCodeIfEnded(int pid)
{
    static std::map<int, int> ended;
    if (auto found = ended.find(pid); found != ended.end())
        return found->second;

    int status = 0;
    if (waitpid(pid, &status, WNOHANG) != pid)
        return -1;
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -2;
    ended[pid] = code;
    return code;
}

int WaitForExit(int pid, int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + Patience(std::chrono::milliseconds(timeoutMs));
    for (;;)
    {
        const int code = ExitCodeIfEnded(pid);
        // The process is looked at before the time, so even a timeout of 0 gives one look.
        if (code != -1 || std::chrono::steady_clock::now() >= deadline)
            return code;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

std::string FindWindow(const std::string& name, int width, int height)
{
    return XScreen::FindWindow(name, width, height);
}

bool SaveImage(const juce::Image& image, const std::string& file)
{
    // A name without a folder is in the working folder, as for any other program.
    const juce::File target = juce::File::getCurrentWorkingDirectory().getChildFile(file);
    // JUCE's output stream continues at the end of an existing file, so without this the new
    // picture would land behind the old one. The old file goes even when the image is invalid.
    target.deleteFile();
    juce::FileOutputStream out(target);
    return image.isValid() && out.openedOk() && juce::PNGImageFormat().writeImageToStream(image, out);
}

// Whether saving worked is not reported; the caller can judge only the returned image.
juce::Image Screenshot(const std::string& windowId, const std::string& file)
{
    juce::Image image = XScreen::Read(windowId);
    SaveImage(image, file);
    return image;
}

} // namespace Tesk::Testing

//==============================================================================
// What the program would provide: the window tests bring their own application.

Tesk::ProxyAppInterface* CreateApplication()
{
    // Null outside RunApplication. It has to be defined in the same source file as
    // makeApplication, which is not visible elsewhere.
    return Tesk::Testing::makeApplication ? Tesk::Testing::makeApplication() : nullptr;
}

Tesk::String GetApplicationName()
{
    return Tesk::Testing::WindowTestAppName();
}

Tesk::String GetApplicationVersion()
{
    return L"1.0";
}
