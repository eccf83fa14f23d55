#pragma once

#include "core/threads/CritSection.h"

#include <atomic>

class AppSide;
class HelpManager;
class HomePage;
class PhrasePlayer;

namespace Tesk
{
class ProxyApp;
class ThreadPool;
} // namespace Tesk

/** The window system's notices: a suspension stops phrase play, the resumption brings the user
    back to a page to go on from, and a settled burst of resizes refreshes the width pages reflow
    to (the home page's metrics).

    Owned by the application, which forwards OnSuspended, OnResumed, WindowResized and the resize
    task here; it holds the frame (the tabs, the configuration store, the window and the
    quit event), the application's side (the home page), the home page's metrics, the phrase
    player, the help manager, the pool, the flag of a finished start-up and what a suspension
    saved.

    Threads and locks: the notices come on the message thread, and what a suspension saved for the
    resumption is that thread's alone. The resize task runs on a pool thread. The application
    lock, which the owner hands in, guards the count of pending resizes; it is never held while
    waiting for the message thread (the browser's size is asked for outside it).
*/
class SuspendResume
{
public:
    SuspendResume(Tesk::ProxyApp& frame, AppSide& side, HomePage& homePage, PhrasePlayer& player,
                  HelpManager& help, Tesk::ThreadPool& pool, const std::atomic<bool>& started,
                  Tesk::CritSection& appSection);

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
    /** The resize task's wait for the next resize: resizeSettleMilliseconds, ended early once
        quitting begins. */
    void WaitForResizeToSettle();
    /** The resize task after its wait: the last task of a burst keeps the browser's width. */
    void ResizeSettled();
    /** The resizes whose task has not yet counted down. */
    int GetPendingResizes();

private:
    Tesk::ProxyApp& frame;
    AppSide& side;
    HomePage& homePage;
    PhrasePlayer& phrasePlayer;
    HelpManager& helpManager;
    Tesk::ThreadPool& threadPool;
    const std::atomic<bool>& started; // start-up succeeded
    // What a suspension saved for the resumption; message thread only.
    bool suspended = false;
    int savedDisabledTab = 0;
    int savedPlayerMode = 0;
    Tesk::CritSection& appSection;
    int pendingResizes GUARDED_BY(appSection) = 0; // queued resize tasks not yet counted down
};
