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
    outright, the child ends with it. */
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
};

/** Keeps the browser's libraries (GTK and WebKit, which JUCE loads when it makes the first browser)
    in the process until it exits. JUCE unloads them as it shuts down, while threads that those
    libraries started may still be running their code, as they are when the program is asked to
    end just after its window appeared: the program then crashed at its very end. Message thread,
    after a browser has been made; once is enough. */
void KeepBrowserLibrariesLoaded();

/** The process ids of parent's children that have not ended. */
std::vector<int> RunningChildren(int parent);

/** The process ids of this process's running children that run this same program: taken just
    before a browser is made, they let FindBrowserProcess tell which new child is that browser's. */
std::vector<int> ChildrenRunningThisProgram();

/** The child that is running now and was not among before, with the program's end of its notice
    pipe; a zero pid when there is none. */
BrowserProcess FindBrowserProcess(const std::vector<int>& before);

/** Readies a browser for its destruction, or stops it reading from a child that has ended. JUCE
    7.0.5 reads the child's notices on a thread that hands each one to the message thread and
    waits until it is handled, and destroying the browser on the message thread waits for that
    thread to end: a notice arriving meanwhile blocks both for ever. The thread also reads for
    ever, at full speed, once the child has ended (end of file is taken as "nothing yet"). So this
    ends the child (a termination request, then a kill after two seconds), waits until it has
    ended but leaves it to JUCE to collect, and puts an empty pipe whose writing end stays open in
    the place of the program's end of the notice pipe: every further read finds nothing, and the
    thread sleeps until the browser asks it to end. Once only; message thread. */
void SilenceBrowserProcess(BrowserProcess& process);

/** After the browser of a silenced process has been destroyed: closes the descriptors JUCE leaves
    open (the program's ends of the two pipes) and the empty pipe, and clears process. */
void ForgetBrowserProcess(BrowserProcess& process);

/** A descriptor that becomes readable once the child process pid has ended (before it is
    collected), or -1 when the system gives none; closed with CloseProcessWatch. */
int WatchProcessEnd(int pid);
void CloseProcessWatch(int descriptor);

/** Whether a browser's notice thread is waiting for the message thread to handle a notice (it
    must not be destroyed then): the thread, JUCE's "Webview", sleeps in another call than its
    wait for notices. */
bool BrowserNoticePending();

} // namespace Tesk
