// The window system's notices: a suspension stops phrase play, the resumption brings the user back
// to a page to go on from, and a settled burst of resizes refreshes the width pages reflow to.

#include "app/DovrelApp.h"

#include "core/config/AppConfig.h"
#include "core/errors/ErrorInfo.h"
#include "core/log/ErrorLog.h"
#include "core/threads/Event.h"
#include "shell/forms/WebFormHandler.h"

#include <functional>
#include <utility>

namespace
{

/** Whether the user has not yet left the help the first start shows ("Application"/
    "JustInstalled", default "yes"). A stored value that is neither option is logged and counts as
    "no", as everywhere else it is read. */
bool IsJustInstalled(Tesk::AppConfig* store)
{
    if (store == nullptr)
        return true;
    Tesk::String justInstalled;
    Tesk::ErrorInfo* error =
        store->GetOption(L"Application", L"JustInstalled", justInstalled, L"yes", L"no", L"yes");
    Tesk::LogError(error);
    return justInstalled == Tesk::String(L"yes");
}

} // namespace

//==============================================================================
void DovrelApp::OnSuspended()
{
    if (suspended)
        return;
    savedDisabledTab = GetDisabledTab();
    savedPlayerMode = phrasePlayer.GetActiveMode();
    // Just installed, the user is still in the first help, which plays nothing worth stopping.
    if (!IsJustInstalled(GetConfig()))
        phrasePlayer.SetStopRequested(true);
    suspended = true;
    Tesk::ProxyApp::OnSuspended();
}

void DovrelApp::OnResumed()
{
    if (!suspended)
        return;
    suspended = false;
    Tesk::ProxyApp::OnResumed();

    // A tab enabled means no play or course was running: the page shown is still good.
    if (IsJustInstalled(GetConfig()) || savedDisabledTab != allTabs)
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
            ShowHomePage();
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
void DovrelApp::WindowResized()
{
    // The first layouts come while the window opens, before there are pages to reflow.
    if (!started)
        return;
    {
        Tesk::CritSectionLock lock(appSection);
        ++pendingResizes;
    }
    if (Tesk::ErrorInfo* error =
            threadPool.RunTask(L"OnWindowsResized task", &DovrelApp::OnWindowsResizedTask, nullptr, nullptr))
    {
        // No task will count this resize down: the next burst must still find its last task.
        {
            Tesk::CritSectionLock lock(appSection);
            --pendingResizes;
        }
        Tesk::LogError(error);
    }
}

void DovrelApp::OnWindowsResizedTask(void* /*unused*/)
{
    DovrelApp* app = GetApp();
    if (app == nullptr)
        return;
    app->WaitForResizeToSettle();
    {
        Tesk::CritSectionLock lock(app->appSection);
        if (app->pendingResizes == 0)
            return;
        // A later task of the same burst does the work.
        if (app->pendingResizes-- > 1)
            return;
    }

    // Outside the lock: the answer comes from the message thread.
    unsigned shownWidth = 0;
    unsigned shownHeight = 0;
    app->GetBrowserSize(&shownWidth, &shownHeight);
    // No browser, or quitting: a width of 0 would make the line length negative.
    if (shownWidth == 0)
        return;
    Tesk::CritSectionLock lock(app->appSection);
    app->browserWidth = static_cast<int>(shownWidth);
}

void DovrelApp::WaitForResizeToSettle()
{
    // Ends early once quitting begins: the size then answers 0 x 0, and the end of the
    // application need not wait out the pause.
    Tesk::WaitUntilSet(GetQuitEvent(), resizeSettleMilliseconds);
}

int DovrelApp::GetPendingResizes()
{
    Tesk::CritSectionLock lock(appSection);
    return pendingResizes;
}

int DovrelApp::GetBrowserWidth()
{
    Tesk::CritSectionLock lock(appSection);
    return browserWidth;
}
