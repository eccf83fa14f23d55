#pragma once

#include "core/threads/CritSection.h"

#include <atomic>
#include <functional>

class HelpManager;
class HomePage;
class Navigator;
class PhrasePlayer;

namespace Tesk
{
class ProxyApp;
class ThreadPool;
} // namespace Tesk

/** The window system's notices: a suspension stops phrase play, the resumption brings the user
    back to a page to go on from, and a settled burst of resizes refreshes the width pages reflow
    to (the home page's metrics).

    Owned by the application, which forwards OnSuspended, OnResumed and WindowResized here; the
    resize task's entry is its own (ResizeTask). It holds the frame (the tabs, the configuration
    store, the window and the quit event), the navigator (the home page after a resumption), the
    home page's metrics, the phrase player, the help manager, the pool, the flag of a finished
    start-up, the resize task's wait and what a suspension saved.

    Threads and locks: the notices come on the message thread, and what a suspension saved for the
    resumption is that thread's alone. The resize task runs on a pool thread. Its own lock,
    "resizeSection", guards the count of pending resizes; it is never held while waiting for the
    message thread (the browser's size is asked for outside it).
*/
class SuspendResume
{
public:
    /** waitToSettle is the resize task's wait: WaitForResizeToSettle, or what the owner puts in
        its place (a test's cue). */
    SuspendResume(Tesk::ProxyApp& frame, Navigator& navigator, HomePage& homePage, PhrasePlayer& player,
                  HelpManager& help, Tesk::ThreadPool& pool, const std::atomic<bool>& started,
                  std::function<void()> waitToSettle);

    SuspendResume(const SuspendResume&) = delete;
    SuspendResume& operator=(const SuspendResume&) = delete;

    /** Saves the disabled tab and the player's active mode and stops play (see
        DovrelApp::OnSuspended); a second notice before a resumption does nothing. */
    void OnSuspended();
    /** Leads back to the home page or the course help, built on the form-query thread (see
        DovrelApp::OnResumed); nothing without a suspension before it. */
    void OnResumed();
    /** Once start-up has succeeded, counts the resize and queues the resize task; never blocks. */
    void WindowResized();
    /** The entry of the pool task "OnWindowsResized task", which WindowResized queues with this
        object as its argument: the wait it was handed, then ResizeSettled. */
    static void ResizeTask(void* suspendResume);
    /** The resize task's wait for the next resize: resizeSettleMilliseconds, ended early once
        quitting begins. */
    void WaitForResizeToSettle();
    /** The resize task after its wait: the last task of a burst keeps the browser's width. */
    void ResizeSettled();
    /** The resizes whose task has not yet counted down. */
    int GetPendingResizes();

    /** How long a resize waits for the next one before the browser's size is read. */
    static constexpr unsigned resizeSettleMilliseconds = 300;

private:
    Tesk::ProxyApp& frame;
    Navigator& navigator;
    HomePage& homePage;
    PhrasePlayer& phrasePlayer;
    HelpManager& helpManager;
    Tesk::ThreadPool& threadPool;
    const std::atomic<bool>& started; // start-up succeeded
    const std::function<void()> waitToSettle;
    // What a suspension saved for the resumption; message thread only.
    bool suspended = false;
    int savedDisabledTab = 0;
    int savedPlayerMode = 0;
    Tesk::CritSection resizeSection{"resizeSection"};
    int pendingResizes GUARDED_BY(resizeSection) = 0; // queued resize tasks not yet counted down
};
