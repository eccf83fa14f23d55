#pragma once

#include "core/threads/CritSection.h"

class DovrelApp;
class HomePage;

/** The window system's notices: a suspension stops phrase play, the resumption brings the user
    back to a page to go on from, and a settled burst of resizes refreshes the width pages reflow
    to (the home page's metrics).

    Owned by the application, which forwards OnSuspended, OnResumed, WindowResized and the resize
    task here; it holds the application, its home page and what a suspension saved.

    Threads and locks: the notices come on the message thread, and what a suspension saved for the
    resumption is that thread's alone. The resize task runs on a pool thread. The application
    lock, which the owner hands in, guards the count of pending resizes; it is never held while
    waiting for the message thread (the browser's size is asked for outside it).
*/
class SuspendResume
{
public:
    SuspendResume(DovrelApp& application, HomePage& homePage, Tesk::CritSection& appSection);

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
    DovrelApp& app;
    HomePage& homePage;
    // What a suspension saved for the resumption; message thread only.
    bool suspended = false;
    int savedDisabledTab = 0;
    int savedPlayerMode = 0;
    Tesk::CritSection& appSection;
    int pendingResizes = 0; // queued resize tasks not yet counted down, under appSection
};
