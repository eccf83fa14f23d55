#pragma once

#include <vector>

namespace Tesk
{

/** Whether this process is the embedded browser's child: JUCE starts it from our own executable
    with an argument of its own in the first place. */
bool IsBrowserChild(int argc, char** argv);

/** Runs the browser's child (JUCE's code, with the arguments untouched) and ends the process.

    When the browser is destroyed, JUCE tells the child to quit, waits a moment, then sends it
    SIGTERM and waits until it has *exited*; a child ended by the signal itself would keep that
    wait going for ever. So here SIGTERM ends the child with a normal exit, and a child whose loop
    has returned exits at once, without running teardown that could outlast the wait. An interrupt
    is ignored: a terminal's Ctrl+C reaches the whole process group, and the child must outlive
    the program's orderly end, which tells it to quit. However the program ends, even killed
    outright, the child ends with it. A test may have the child die at its very first moment
    (BrowserFaultDue). */
[[noreturn]] void RunBrowserChild(int argc, char** argv);

/** A browser's child process as the program sees it: its process id, and the program's ends of
    the pipes on which the child sends its notices and takes its commands (-1 when they could not
    be found). */
struct BrowserProcess
{
    int pid = 0;
    int notices = -1;
    int commands = -1;
    bool silenced = false;
    int quietEnd = -1; // once silenced: the writing end of the empty pipe the notices now come from
    /** At the silencing: how often the notice thread had come to its wait for notices until then,
        and whether it was in that wait (see BrowserNoticeThreadDone). */
    unsigned long waitsAtSilence = 0;
    bool waitingAtSilence = false;
    /** The child had ended before the program could watch it: it died before it handed over its
        window (the browser then collected it at once, pid is 0, and the browser never shows
        anything), or just after (pid is that of the ended child, not yet collected). */
    bool endedAtStart = false;
};

/** Starts a browser's child process now, for the next browser the program makes to take over
    (TakeEarlyBrowserChild), so that the child's start (GTK and WebKit, most of the way to the
    first page) runs beside the program's own start instead of after it. The program's ends of the
    child's pipes are not inherited by other processes it starts. Message thread, before any
    browser is made; nothing when a child started so waits already, or when none can be started
    (the browser then starts its own). */
void StartBrowserChildEarly();

/** The browser's side of the toolkit's question for a child started beforehand: hands over the
    one StartBrowserChildEarly started (its process id, the pipe end its notices are read from and
    the one its commands are written to), once; false when there is none. Message thread. */
bool TakeEarlyBrowserChild(int& pid, int& fromChild, int& toChild);

/** Ends and collects a child that StartBrowserChildEarly started and no browser took (none was
    made, or the browser found no WebKit and started nothing), and closes its pipes. Message
    thread; nothing when there is none. */
void EndUntakenBrowserChild();

/** Keeps the browser's libraries (GTK and WebKit, which JUCE loads when it makes the first browser)
    in the process until it exits. JUCE unloads them as it shuts down, while threads that those
    libraries started may still be running their code, as they are when the program is asked to
    end just after its window appeared: the program then crashed at its very end. Message thread,
    after a browser has been made; once is enough. Whether both libraries are there: without them
    the browser starts no child at all. */
bool KeepBrowserLibrariesLoaded();

/** The process ids of parent's children that have not ended. */
std::vector<int> RunningChildren(int parent);

/** The process ids of this process's running children that run this same program. */
std::vector<int> ChildrenRunningThisProgram();

/** What the program holds just before it makes a browser: its children (ended ones too) and its
    open descriptors. They let FindBrowserProcess tell the new browser's child and pipes from
    everything else, even when that child has ended by then. A child that StartBrowserChildEarly
    started and that waits for the browser is left out with its pipes, as if the browser had
    started it. */
struct ProcessSnapshot
{
    std::vector<int> children;
    std::vector<int> descriptors;
};
ProcessSnapshot TakeProcessSnapshot();

/** The browser's child, started since before was taken, with the program's ends of its notice and
    command pipes. A child that has ended already is reported as endedAtStart, with its pid while
    it is not collected; its pipes are then told by the descriptors the browser opened (a pipe of
    which this process holds one end only). Found ended and collected when the browser's
    libraries are there (withBrowserLibraries) but no new child is. Otherwise a zero pid: no
    browser child. */
BrowserProcess FindBrowserProcess(const ProcessSnapshot& before, bool withBrowserLibraries);

/** A test seam: whether the fault named by VELNORA_BROWSER_FAULT is due at moment ("start": the
    browser's child kills itself as its first act; "shown": the program kills the child as soon
    as the browser has been made, before it looks for it). That variable names a file holding the
    moment and the number of children still to meet it ("start 1"); each one counts itself off.
    Unset, never. */
bool BrowserFaultDue(const char* moment);

/** The "shown" fault of BrowserFaultDue, when it is due: kills the new child of this program
    started since before and waits until it has ended (left for the browser to collect). */
void ApplyShownBrowserFault(const ProcessSnapshot& before);

/** Readies a browser for its destruction, or stops it reading from a child that has ended. JUCE
    7.0.5 reads the child's notices on a thread that hands each one to the message thread and
    waits until it is handled, and destroying the browser on the message thread waits for that
    thread to end: a notice arriving meanwhile blocks both for ever. The thread also reads for
    ever, at full speed, once the child has ended (end of file is taken as "nothing yet"). So this
    ends the child (a termination request, then a kill after two seconds), waits until it has
    ended but leaves it to JUCE to collect, and puts an empty pipe whose writing end stays open in
    the place of the program's end of the notice pipe: every further read finds nothing, and the
    thread sleeps until the browser asks it to end. A child that has ended already, or was
    collected, only has its pipe replaced. Once only; message thread. */
void SilenceBrowserProcess(BrowserProcess& process);

/** Whether the browser of process may be destroyed once it is silenced, as far as its notice
    thread goes: it has none (no child was ever running with it), or that thread reads the empty
    pipe now. A thread still reading the ended notice pipe never stops, and destroying the browser
    would wait for it for ever. */
bool BrowserNoticeThreadQuiet(const BrowserProcess& process);

/** After the browser of a silenced process has been destroyed: closes the descriptors JUCE leaves
    open (the program's ends of the two pipes) and the empty pipe, and clears process. */
void ForgetBrowserProcess(BrowserProcess& process);

/** A descriptor that becomes readable once the child process pid has ended (before it is
    collected), or -1 when the system gives none; closed with CloseProcessWatch. */
int WatchProcessEnd(int pid);
void CloseProcessWatch(int descriptor);

/** Whether the notice thread of the silenced process has handled everything its child sent: it
    waits for notices on the empty pipe now, or it has waited there all along since before the
    silencing. From then on nothing but the browser's own request to stop wakes it, so the browser
    may go. True at once for a browser without a notice thread. A thread this cannot follow (one
    not seen in its wait yet) is judged by BrowserNoticePending instead. */
bool BrowserNoticeThreadDone(const BrowserProcess& process);

/** A descriptor that becomes readable whenever a browser's notice thread comes to its wait for
    notices, for as long as it is watched: the moment BrowserNoticeThreadDone may have become true.
    The descriptor is the process's one, kept open until the process ends; each watcher takes it
    with WatchNoticeThreadWaits, empties it with DrainNoticeThreadWaits whenever it reads ready,
    and gives it back with StopWatchingNoticeThreadWaits. -1 when the system gives none. */
int WatchNoticeThreadWaits();
void DrainNoticeThreadWaits();
void StopWatchingNoticeThreadWaits();

/** Whether a browser's notice thread is waiting for the message thread to handle a notice (it
    must not be destroyed then): the thread, JUCE's "Webview", sleeps in another call than its
    wait for notices. */
bool BrowserNoticePending();

} // namespace Tesk
