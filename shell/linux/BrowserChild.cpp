#include "shell/linux/BrowserChild.h"

#include <juce_events/juce_events.h>

#include <csignal>
#include <cstring>
#include <unistd.h>

namespace Tesk
{

namespace
{

void ExitOnTerminate(int)
{
    _exit(0);
}

} // namespace

bool IsBrowserChild(int argc, char** argv)
{
    return argc >= 2 && std::strcmp(argv[1], "--juce-gtkwebkitfork-child") == 0;
}

void RunBrowserChild(int argc, char** argv)
{
    struct sigaction action = {};
    action.sa_handler = ExitOnTerminate;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);

    const int code = juce::JUCEApplicationBase::main(argc, const_cast<const char**>(argv));
    _exit(code);
}

} // namespace Tesk
