#pragma once

namespace Tesk
{

/** Whether this process is the embedded browser's child: JUCE starts it from our own executable
    with an argument of its own in the first place. */
bool IsBrowserChild(int argc, char** argv);

/** Runs the browser's child (JUCE's code, with the arguments untouched) and ends the process.

    When the browser is destroyed, JUCE tells the child to quit, waits a moment, then sends it
    SIGTERM and waits until it has *exited*; a child ended by the signal itself would keep that
    wait going for ever. So here SIGTERM ends the child with a normal exit, and a child whose loop
    has returned exits at once, without running teardown that could outlast the wait. */
[[noreturn]] void RunBrowserChild(int argc, char** argv);

} // namespace Tesk
