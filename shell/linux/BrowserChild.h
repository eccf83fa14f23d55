#pragma once

#include <vector>

namespace Tesk
{

/** Whether this process is the embedded browser's child: the toolkit starts it from our own
    executable with a command line of its own. */
bool IsBrowserChild(int argc, char** argv);

/** Runs the browser's child (JUCE's code, with the arguments untouched) and ends the process.

    A termination request ends the child at once with a normal exit, and a child whose loop has
    returned exits at once, without running teardown that could outlast the browser's wait for
    its end (the program's orderly end waits for it). An interrupt
    is ignored: a terminal's Ctrl+C reaches the whole process group, and the child must outlive
    the program's orderly end, which tells it to quit. However the program ends, even killed
    outright, the child ends with it. A test may have the child die at its very first moment
    (BrowserFaultDue). */
[[noreturn]] void RunBrowserChild(int argc, char** argv);

/** Starts a browser's child process now, for the next browser the program makes to take over
    (TakeEarlyBrowserChild), so that the child's start (GTK and WebKit, most of the way to the
    first page) runs beside the program's own start instead of after it. While the program runs
    one thread, the child is a copy of it that holds nothing of the program's but its pipe ends;
    otherwise the toolkit starts the executable again by its own convention (its marker and
    descriptors). The program's ends of the child's pipes are not inherited by other processes it
    starts. Message thread, before any browser is made;
    nothing when a child started so waits already, or when none can be started (the browser then
    starts its own). */
void StartBrowserChildEarly();

/** The browser's side of the toolkit's question for a child started beforehand: hands over the
    one StartBrowserChildEarly started (its process id, the pipe end its notices are read from and
    the one its commands are written to), once; false when there is none. Message thread. */
bool TakeEarlyBrowserChild(int& pid, int& fromChild, int& toChild);

/** Ends and collects a child that StartBrowserChildEarly started and no browser took (none was
    made), and closes its pipes. Message thread; nothing when there is none. */
void EndUntakenBrowserChild();

/** The process ids of parent's children that have not ended. */
std::vector<int> RunningChildren(int parent);

/** The process ids of this process's running children that run this same program. */
std::vector<int> ChildrenRunningThisProgram();

/** A test seam: whether the fault named by VELNORA_BROWSER_FAULT is due at moment ("start": the
    browser's child kills itself as its first act; "stall": the child stops itself as its first
    act, and never hands over its window unless it is continued; "shown": the program kills the
    child as soon as the browser has been made, before it watches it). That variable names a file holding the
    moment and the number of children still to meet it ("start 1"); each one counts itself off.
    Unset, never. */
bool BrowserFaultDue(const char* moment);

/** The "shown" fault of BrowserFaultDue, when it is due: kills the browser's child pid and waits
    until it has ended (left for the browser to collect). */
void ApplyShownBrowserFault(int pid);

/** Ends the browser's child process pid (0: the browser started none), when it still runs, and
    waits until it has ended, leaving it for the browser to collect: a termination request, then a
    kill after two seconds. The browser shows no page from then on and may be destroyed at any
    moment. Message thread. */
void SilenceBrowserProcess(int pid);

/** Whether the child pid, which has ended and is not yet collected, exited because it found no
    WebKit to show pages with: a new child would fare no better. */
bool BrowserChildFoundNoWebKit(int pid);

/** A descriptor that becomes readable once the child process pid has ended (before it is
    collected), or -1 when the system gives none; closed with CloseProcessWatch. */
int WatchProcessEnd(int pid);
void CloseProcessWatch(int descriptor);

} // namespace Tesk
