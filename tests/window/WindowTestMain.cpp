// The window tests' program. JUCE runs the embedded browser by starting this executable again
// with an argument of its own, and the second-launch test starts it again as a second instance:
// both go to JUCE untouched. Everything else runs the tests, on an X display (an Xvfb server of
// its own when there is none), with a private home and runtime folder and an application name of
// its own, so that no test meets another run's single-instance lock, socket or browser caches.

#include "shell/linux/BrowserChild.h"
#include "shell/toolkit/PageLoadSignal.h"
#include "tests/support/ScratchFolder.h"
#include "tests/window/support/ScreenOfSize.h"
#include "tests/window/support/WindowHarness.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace
{

bool HasArgument(int argc, char** argv, const char* wanted)
{
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], wanted) == 0)
            return true;
    return false;
}

/** JUCE's log, to the error output as without it, where an assertion of JUCE's fails the case
    that trips it; one after the cases (a leak found as the process ends) fails the process. */
class AssertionFailingLogger : public juce::Logger
{
public:
    void CasesEnded() { casesEnded = true; }

private:
    void logMessage(const juce::String& message) override
    {
        std::cerr << message << std::endl;
        if (!message.startsWith("JUCE Assertion failure"))
            return;
        if (casesEnded)
            std::_Exit(1);
        ADD_FAILURE() << message;
    }

    std::atomic<bool> casesEnded{false};
};

} // namespace

int main(int argc, char** argv)
{
    if (Tesk::IsBrowserChild(argc, argv))
        Tesk::RunBrowserChild(argc, argv);
    // The walks know a page has loaded from the signal's file, which their set-up names.
    Tesk::InstallPageLoadSignal();

    if (argc >= 2 && std::strcmp(argv[1], "--second-instance") == 0)
    {
        juce::JUCEApplicationBase::createInstance = []() -> juce::JUCEApplicationBase*
        { return new Tesk::Testing::TestToolkitApp(); };
        return juce::JUCEApplicationBase::main(argc, const_cast<const char**>(argv));
    }

    // This process's own application name, before anything is started that inherits it.
    Tesk::Testing::WindowTestAppName();

    // Without a display, each test process runs on a display of its own, so that window tests run
    // side by side without reading each other's windows. The X server chooses the display's number
    // itself (-displayfd), as it binds it: a number that only looked free, as xvfb-run -a picks
    // one, races every other test process starting at the same moment, and two that take one
    // number meet one server, whose cookie one of them lacks. The display is given a refresh rate
    // of 60 Hz first, as a monitor has one: a bare Xvfb tells none, and the toolkit then paces
    // every window at 100 Hz, which under the sanitizers costs the walks processor time for
    // nothing. The cases run in a process of their own on it, and the server ends after them,
    // however they ended.
    const bool listing = HasArgument(argc, argv, "--gtest_list_tests");
    const char* display = std::getenv("DISPLAY");
    if (!listing && (display == nullptr || display[0] == '\0'))
    {
        const Tesk::Testing::ScreenOfSize screen(1024, 1100);
        if (!screen.Failure().empty())
        {
            std::fprintf(stderr, "no X display for the window tests: %s\n", screen.Failure().c_str());
            return 1;
        }
        const pid_t cases = fork();
        if (cases == 0)
        {
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            execv("/proc/self/exe", argv);
            std::perror("window tests on their display");
            _exit(127);
        }
        int status = 0;
        while (cases > 0 && waitpid(cases, &status, 0) < 0 && errno == EINTR)
        {
        }
        if (cases < 0)
            return 1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    const Tesk::Testing::ScratchFolder home("velnora-window");
    if (!home.IsValid())
    {
        std::perror("velnora-window home folder");
        return 1;
    }
    setenv("HOME", home.Path().c_str(), 1);
    setenv("XDG_RUNTIME_DIR", home.Path().c_str(), 1);
    setenv("NO_AT_BRIDGE", "1", 1); // no accessibility bus to look for

    testing::InitGoogleTest(&argc, argv);
    // Never deleted: the toolkit's leak checks run as the process ends, after main.
    auto* logger = new AssertionFailingLogger();
    juce::Logger::setCurrentLogger(logger);
    const int result = RUN_ALL_TESTS();
    logger->CasesEnded();
    Tesk::Testing::RemoveWindowTestInstanceLock();
    return result;
}
