#pragma once

#include "core/text/String.h"
#include "shell/toolkit/SuspendState.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace Tesk
{

class AppMessage;
class InstanceNotice;
class InterruptWatch;
class JUCEMainAppWindow;
class JUCEMessageListener;
class ProxyAppInterface;
class SleepWatcher;

/** The toolkit's application object: starts the application object, owns the main window and the
    message listener, and turns the toolkit's life-cycle events (start, shutdown, quit requests, a
    second launch, suspend and resume) into calls on the application interface.

    Only one instance runs per user: JUCE's lock stops a second launch before it starts anything, and
    the second launch then tells the first one through a local socket, which brings the first one's
    window to the front.

    The application is suspended while the main window is hidden or minimised, the system is
    asleep (the sleep watcher, started with the main window and stopped at shutdown before the
    application object goes), or the toolkit has suspended it: OnSuspended once when the first of
    these begins, OnResumed once when the last one ends.

    Everything here runs on the message thread, except PostMessage, which any thread may call. The
    window size and limits are stored by the application's constructor before start-up begins and
    only read afterwards.
*/
class JUCEApp : public juce::JUCEApplication
{
public:
    JUCEApp();
    ~JUCEApp() override;

    /** The one instance, or null when none exists. */
    static JUCEApp* GetInstance();

    //==============================================================================
    // The toolkit's operations

    const juce::String getApplicationName() override;
    const juce::String getApplicationVersion() override;
    bool moreThanOneInstanceAllowed() override;
    void initialise(const juce::String& commandLine) override;
    void shutdown() override;
    void anotherInstanceStarted(const juce::String& commandLine) override;
    void systemRequestedQuit() override;
    void suspended() override;
    void resumed() override;

    //==============================================================================
    /** Ends the message loop in order: quitting begins at once (RequestQuit); from the loop, while
        messages still flow, the browser's child process is ended and waited for, the loop runs
        until the window system's notices of its end are handled and the browser has no notice
        left to hand over (five seconds at most), the browser is let go and the toolkit leaves its
        loop, and shutdown follows. Every quit goes this way: an allowed
        quit request, the user-interface side's Quit, an interrupt or a termination signal.
        JUCE's browser reads its child process's notices on a thread that waits until the message
        thread has handled each one, and destroying the browser waits for that thread; a notice
        arriving meanwhile would keep the browser from ever being destroyed. */
    void EndMessageLoop();

    void CreateMainWindow();

    /** The main window's showing changed (hidden or minimised, or showing again). */
    void WindowShowingChanged(bool showing);
    /** The system is about to sleep (true) or has woken (false). */
    void SystemSleepChanged(bool asleep);

    /** Any thread: wraps the message for the toolkit and posts it to the listener, which hands it
        to the application on the message thread. Takes over the message. */
    void PostMessage(AppMessage* message);

    // Forwarders to the main window; each does nothing while there is no window.
    void RefreshTabTexts();
    void EnableTabs(int tab);
    void GetBrowserSize(unsigned* width, unsigned* height);
    void ReloadBrowser();
    void Relayout();
    void DisplayUrl(const String& url);
    void DisplayTempPage(const String& path);
    void DisplayLocalPage(const String& page);

    void SetWindowSize(unsigned width, unsigned height);
    void GetWindowSize(unsigned* width, unsigned* height) const;
    /** In the application's order: minimum width, maximum width, minimum height, maximum height. */
    void SetWindowLimits(int minWidth, int maxWidth, int minHeight, int maxHeight);
    void GetWindowLimits(int* minWidth, int* maxWidth, int* minHeight, int* maxHeight) const;

    ProxyAppInterface* GetApplication() const { return application; }
    JUCEMainAppWindow* GetMainWindow() const { return mainWindow.get(); }
    // For the window tests
    const SuspendState& GetSuspendState() const { return suspendState; }
    const SleepWatcher* GetSleepWatcher() const { return sleepWatcher.get(); }

private:
    void Apply(SuspendState::Call call);

    SuspendState suspendState;
    std::unique_ptr<JUCEMainAppWindow> mainWindow;
    std::unique_ptr<JUCEMessageListener> messageListener;
    ProxyAppInterface* application = nullptr; // owned, disposed of through DeleteApp
    unsigned windowWidth = 100;
    unsigned windowHeight = 100;
    int minWidth = 100;
    int maxWidth = 200;
    int minHeight = 100;
    int maxHeight = 200;

    bool started = false; // initialise ran: this is the instance that holds the lock
    bool ending = false;  // EndMessageLoop has begun
    std::unique_ptr<InstanceNotice> instanceNotice;
    std::unique_ptr<InterruptWatch> interruptWatch; // turns SIGINT and SIGTERM into EndMessageLoop
    std::unique_ptr<SleepWatcher> sleepWatcher;     // posts the system's sleep and waking to this thread
};

} // namespace Tesk
