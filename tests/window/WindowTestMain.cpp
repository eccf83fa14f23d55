// The window tests' program. JUCE runs the embedded browser by starting this executable again
// with an argument of its own, and the second-launch test starts it again as a second instance:
// both go to JUCE untouched. Everything else runs the tests, on an X display (under xvfb-run when
// there is none), with a private home and runtime folder and an application name of its own, so
// that no test meets another run's single-instance lock, socket or browser caches.

#include "shell/linux/BrowserChild.h"
#include "shell/toolkit/PageLoadSignal.h"
#include "tests/support/ScratchFolder.h"
#include "tests/window/support/WindowHarness.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{

// The repository's script that gives an X display a refresh rate, beside the tests' data.
constexpr const char* displayRate = VELNORA_TEST_DATA "/../../scripts/display-rate";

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

    // Without a display, each test process runs under xvfb-run on a display of its own (xvfb-run
    // -a tries the next number when another process took the one it chose), so that window tests
    // run side by side without reading each other's windows. The display is given a refresh rate
    // of 60 Hz first, as a monitor has one: a bare Xvfb tells none, and the toolkit then paces
    // every window at 100 Hz, which under the sanitizers costs the walks processor time for
    // nothing. The server keeps the rate only without its reset at the last client's end; a
    // display that would not take it still runs the tests.
    const bool listing = HasArgument(argc, argv, "--gtest_list_tests");
    const char* display = std::getenv("DISPLAY");
    if (!listing && (display == nullptr || display[0] == '\0'))
    {
        std::vector<char*> command = {const_cast<char*>("xvfb-run"),
                                      const_cast<char*>("-a"),
                                      const_cast<char*>("-s"),
                                      const_cast<char*>("-screen 0 1024x1100x24 -noreset"),
                                      const_cast<char*>("sh"),
                                      const_cast<char*>("-c"),
                                      const_cast<char*>("/usr/bin/python3 -S \"$0\" 60; exec \"$@\""),
                                      const_cast<char*>(displayRate)};
        for (int i = 0; i < argc; ++i)
            command.push_back(argv[i]);
        command.push_back(nullptr);
        execvp(command[0], command.data());
        std::perror("xvfb-run");
        return 1;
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
