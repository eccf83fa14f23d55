// The window tests' program. JUCE runs the embedded browser by starting this executable again
// with an argument of its own, and the second-launch test starts it again as a second instance:
// both go to JUCE untouched. Everything else runs the tests, on an X display (under xvfb-run when
// there is none), with a private home and runtime folder, so that no test meets another run's
// single-instance lock, socket or browser caches.

#include "shell/linux/BrowserChild.h"
#include "tests/window/support/WindowHarness.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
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

} // namespace

int main(int argc, char** argv)
{
    if (Tesk::IsBrowserChild(argc, argv))
        Tesk::RunBrowserChild(argc, argv);

    if (argc >= 2 && std::strcmp(argv[1], "--second-instance") == 0)
    {
        juce::JUCEApplicationBase::createInstance = []() -> juce::JUCEApplicationBase* {
            return new Tesk::Testing::TestToolkitApp();
        };
        return juce::JUCEApplicationBase::main(argc, const_cast<const char**>(argv));
    }

    const bool listing = HasArgument(argc, argv, "--gtest_list_tests");
    const char* display = std::getenv("DISPLAY");
    if (!listing && (display == nullptr || display[0] == '\0'))
    {
        std::vector<char*> command = {const_cast<char*>("xvfb-run"), const_cast<char*>("-a"),
                                      const_cast<char*>("-s"), const_cast<char*>("-screen 0 1024x1100x24")};
        for (int i = 0; i < argc; ++i)
            command.push_back(argv[i]);
        command.push_back(nullptr);
        execvp(command[0], command.data());
        std::perror("xvfb-run");
        return 1;
    }

    std::string home = (std::filesystem::temp_directory_path() / "velnora-window-XXXXXX").string();
    if (mkdtemp(home.data()) == nullptr)
    {
        std::perror("mkdtemp");
        return 1;
    }
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_RUNTIME_DIR", home.c_str(), 1);
    setenv("NO_AT_BRIDGE", "1", 1);  // no accessibility bus to look for

    testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();

    std::error_code ignored;
    std::filesystem::remove_all(home, ignored);
    return result;
}
