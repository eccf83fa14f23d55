#include "app/suspend/SuspendResume.h"

#include "app/home/HomePage.h"
#include "app/navigation/Navigator.h"
#include "core/config/AppConfig.h"
#include "core/config/Settings.h"
#include "core/errors/ErrorInfo.h"
#include "core/log/ErrorLog.h"
#include "core/threads/Event.h"
#include "core/threads/ThreadPool.h"
#include "pages/help/HelpManager.h"
#include "shell/app/ProxyApp.h"
#include "shell/app/TabNumbers.h"
#include "shell/forms/WebFormHandler.h"
#include "speech/player/PhrasePlayer.h"

#include <functional>
#include <utility>

SuspendResume::SuspendResume(Tesk::ProxyApp& appFrame, Navigator& pages, HomePage& page, PhrasePlayer& player,
                             HelpManager& help, Tesk::ThreadPool& pool, const std::atomic<bool>& startedFlag,
                             std::function<void()> settleWait)
    : frame(appFrame), navigator(pages), homePage(page), phrasePlayer(player), helpManager(help),
      threadPool(pool), started(startedFlag), waitToSettle(std::move(settleWait))
{
}

//==============================================================================
void SuspendResume::OnSuspended()
{
    if (suspended)
        return;
    savedDisabledTab = frame.GetDisabledTab();
    savedPlayerMode = phrasePlayer.GetActiveMode();
    // Just installed, the user is still in the first help, which plays nothing worth stopping;
    // so is one without a store.
    Tesk::AppConfig* store = frame.GetConfig();
    if (store != nullptr && !Tesk::IsSwitchOn(*store, Tesk::Settings::justInstalled))
        phrasePlayer.SetStopRequested(true);
    suspended = true;
    // The frame's own handling, not the application's override that led here.
    frame.Tesk::ProxyApp::OnSuspended();
}

void SuspendResume::OnResumed()
{
    if (!suspended)
        return;
    suspended = false;
    frame.Tesk::ProxyApp::OnResumed();

    // A tab enabled means no play or course was running: the page shown is still good.
    Tesk::AppConfig* store = frame.GetConfig();
    if (store == nullptr || Tesk::IsSwitchOn(*store, Tesk::Settings::justInstalled) ||
        savedDisabledTab != Tesk::TabNumbers::allTabs)
        return;
    const int mode = savedPlayerMode;
    if (mode != PhrasePlayer::continuousMode && mode != PhrasePlayer::timedCourseMode)
        return;

    // The pages are built where the tabs build theirs, on the form-query thread: a missing
    // template or course ends in a message box, which waits for the message thread.
    std::function<void()> task = [this, mode]
    {
        if (mode == PhrasePlayer::continuousMode)
        {
            // Or the home page would show the play page again.
            phrasePlayer.SetHelpRequested(false);
            navigator.ShowHomePage();
        }
        else
            helpManager.ShowHelp(0, 2);
    };
    if (!Tesk::WebFormHandler::QueueTask(std::move(task)))
    {
        Tesk::ErrorInfo* error =
            Tesk::MakeErrorInfo(Tesk::String(L"No form-query thread takes the page after resuming"));
        Tesk::LogError(error);
    }
}

//==============================================================================
void SuspendResume::WindowResized()
{
    // The first layouts come while the window opens, before there are pages to reflow.
    if (!started)
        return;
    {
        Tesk::CritSectionLock lock(resizeSection);
        ++pendingResizes;
    }
    if (Tesk::ErrorInfo* error = threadPool.RunTask(L"OnWindowsResized task", &ResizeTask, this, nullptr))
    {
        // No task will count this resize down: the next burst must still find its last task.
        {
            Tesk::CritSectionLock lock(resizeSection);
            --pendingResizes;
        }
        Tesk::LogError(error);
    }
}

void SuspendResume::ResizeTask(void* suspendResume)
{
    auto* self = static_cast<SuspendResume*>(suspendResume);
    self->waitToSettle();
    self->ResizeSettled();
}

void SuspendResume::WaitForResizeToSettle()
{
    // Ends early once quitting begins: the size then answers 0 x 0, and the end of the
    // application need not wait out the pause.
    Tesk::WaitUntilSet(frame.GetQuitEvent(), resizeSettleMilliseconds);
}

void SuspendResume::ResizeSettled()
{
    {
        Tesk::CritSectionLock lock(resizeSection);
        if (pendingResizes == 0)
            return;
        // A later task of the same burst does the work.
        if (pendingResizes-- > 1)
            return;
    }

    // Outside the lock: the answer comes from the message thread.
    unsigned shownWidth = 0;
    unsigned shownHeight = 0;
    frame.GetBrowserSize(&shownWidth, &shownHeight);
    // No browser, or quitting: a width of 0 would make the line length negative.
    if (shownWidth == 0)
        return;
    homePage.SetBrowserWidth(static_cast<int>(shownWidth));
}

int SuspendResume::GetPendingResizes()
{
    Tesk::CritSectionLock lock(resizeSection);
    return pendingResizes;
}
