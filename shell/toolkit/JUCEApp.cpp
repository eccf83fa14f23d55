#include "shell/toolkit/JUCEApp.h"

#include "core/errors/ErrorInfo.h"
#include "core/log/ErrorLog.h"
#include "shell/app/AppEntry.h"
#include "shell/app/ProxyAppImpInterface.h"
#include "shell/app/ProxyAppInterface.h"
#include "shell/linux/BrowserChild.h"
#include "shell/linux/InstanceNotice.h"
#include "shell/linux/InterruptSignals.h"
#include "shell/linux/SleepWatcher.h"
#include "shell/toolkit/JUCEBrowsingChild.h"
#include "shell/toolkit/JUCEMainAppWindow.h"
#include "shell/toolkit/JUCEMessageListener.h"
#include "shell/toolkit/MainWindowFit.h"
#include "shell/toolkit/ToolkitText.h"

namespace Tesk
{

// Turns SIGINT and SIGTERM into EndMessageLoop: the message loop wakes for the signal's note in
// its pipe (or, without the pipe, looks for the note now and then).
class InterruptWatch : private juce::Timer
{
public:
    InterruptWatch() : descriptor(WatchInterrupts())
    {
        if (descriptor >= 0)
            juce::LinuxEventLoop::registerFdCallback(descriptor, [](int) { Check(); });
        else
            startTimer(100);
    }

    ~InterruptWatch() override
    {
        if (descriptor >= 0)
            juce::LinuxEventLoop::unregisterFdCallback(descriptor);
    }

private:
    static void Check()
    {
        if (!InterruptArrived())
            return;
        if (auto* app = JUCEApp::GetInstance())
            app->EndMessageLoop();
    }

    void timerCallback() override { Check(); }

    const int descriptor;
};

namespace
{

JUCEApp* instance = nullptr;

// How long a second launch keeps trying to reach a first instance that is still starting.
constexpr int noticeTimeoutMs = 5000;

} // namespace

JUCEApp::JUCEApp()
{
    instance = this;
    // The toolkit put its own interrupt handler in place as it started, just before: ours takes
    // over again at once, so that no interrupt is lost or ends the loop out of order.
    WatchInterrupts();
}

JUCEApp::~JUCEApp()
{
    if (instance == this)
        instance = nullptr;
}

JUCEApp* JUCEApp::GetInstance()
{
    return instance;
}

const juce::String JUCEApp::getApplicationName()
{
    return ToJuceString(GetApplicationName());
}

const juce::String JUCEApp::getApplicationVersion()
{
    return ToJuceString(GetApplicationVersion());
}

bool JUCEApp::moreThanOneInstanceAllowed()
{
    return false;
}

void JUCEApp::initialise(const juce::String&)
{
    started = true;
    // The first thing, now that this is the only instance: the browser's child starts GTK and
    // WebKit while the program sets itself up, and the main window's browser takes it over.
    JUCEBrowsingChild::StartChildEarly();

    // JUCE's own interrupt handling would leave the loop at once, before the browser can be let
    // go; ours ends it in order.
    interruptWatch = std::make_unique<InterruptWatch>();

    instanceNotice = std::make_unique<InstanceNotice>(GetApplicationName(),
                                                      [](const String& commandLine)
                                                      {
                                                          juce::MessageManager::callAsync(
                                                              [commandLine]
                                                              {
                                                                  if (auto* app = JUCEApp::GetInstance())
                                                                      app->anotherInstanceStarted(
                                                                          ToJuceString(commandLine));
                                                              });
                                                      });
    if (ErrorInfo* error = instanceNotice->Listen())
    {
        LogError(error);
        instanceNotice.reset();
    }

    application = CreateApplication();
    ErrorInfo* error = application->Initialise();
    delete error;
    // The main window has been made by now, unless start-up stopped before it.
    EndUntakenBrowserChild();
}

void JUCEApp::shutdown()
{
    if (!started)
    {
        // JUCE shuts down without starting only when its lock found a running instance: tell
        // that one, so that it comes to the front, and end.
        ErrorInfo* error = InstanceNotice::Notify(
            GetApplicationName(), getCommandLineParameters().toWideCharPointer(), noticeTimeoutMs);
        LogError(error);
        return;
    }

    // The loop may also have ended through a quit message or an interrupt, without a quit request:
    // quitting begins here at the latest, so no thread posts to the listener while it goes and no
    // thread stays waiting for an answer.
    if (application != nullptr)
        application->RequestQuit();

    // No sleep notice may reach the application once it begins to go.
    sleepWatcher.reset();
    messageListener.reset();
    if (application != nullptr)
    {
        application->DeleteApp();
        application = nullptr;
    }
    mainWindow.reset();
    instanceNotice.reset();
    interruptWatch.reset();
}

void JUCEApp::anotherInstanceStarted(const juce::String&)
{
    if (mainWindow == nullptr)
        return;
    if (mainWindow->isMinimised())
        mainWindow->setMinimised(false);
    mainWindow->toFront(true);
}

void JUCEApp::systemRequestedQuit()
{
    if (application != nullptr && !application->CanQuit())
        return;
    EndMessageLoop();
}

void JUCEApp::EndMessageLoop()
{
    if (ending)
        return;
    ending = true;

    if (application != nullptr)
        application->RequestQuit();

    // The browser's child is ended from the loop, outside whatever handler asked to quit; the
    // browser itself goes with the window, after the loop (see JUCEMainAppWindow::ReleaseBrowser).
    juce::MessageManager::callAsync(
        []
        {
            auto* app = JUCEApp::GetInstance();
            if (app == nullptr)
                return;
            if (app->mainWindow != nullptr)
                app->mainWindow->ReleaseBrowser(); // returns once the child has ended
            app->quit();
        });
}

void JUCEApp::suspended()
{
    Apply(suspendState.SetToolkitSuspended(true));
}

void JUCEApp::resumed()
{
    Apply(suspendState.SetToolkitSuspended(false));
}

void JUCEApp::WindowShowingChanged(bool showing)
{
    Apply(suspendState.SetWindowHidden(!showing));
}

void JUCEApp::SystemSleepChanged(bool asleep)
{
    Apply(suspendState.SetAsleep(asleep));
}

void JUCEApp::Apply(SuspendState::Call call)
{
    if (application == nullptr)
        return;
    if (call == SuspendState::Call::OnSuspended)
        application->OnSuspended();
    else if (call == SuspendState::Call::OnResumed)
        application->OnResumed();
}

void JUCEApp::CreateMainWindow()
{
    mainWindow.reset();
    // The browser first, before anything sets up the desktop: the first page waits for its child
    // process and for WebKit's start that follows, and the window is made meanwhile.
    JUCEBrowsingChild::StartedBrowser browser = JUCEBrowsingChild::StartBrowser();
    mainWindow = std::make_unique<JUCEMainAppWindow>(this, application);
    mainWindow->CreateMenuBar();
    mainWindow->AddControls(std::move(browser));

    if (!application->GetImp()->IsFullScreen())
    {
        int lowestWidth = 0, highestWidth = 0, lowestHeight = 0, highestHeight = 0;
        application->GetWindowLimits(&lowestWidth, &highestWidth, &lowestHeight, &highestHeight);
        // The window is fitted into the screen's work area when it is smaller than the window's
        // size or limits, which were chosen for taller screens than many laptops have.
        juce::Rectangle<int> workArea;
        if (const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
            workArea = display->userArea;
        const MainWindowFit fit =
            MainWindowFit::Compute(workArea, static_cast<int>(windowWidth), static_cast<int>(windowHeight),
                                   lowestWidth, highestWidth, lowestHeight, highestHeight);
        // The application lists widths first; the toolkit takes both minimums first.
        mainWindow->setResizeLimits(fit.minWidth, fit.minHeight, fit.maxWidth, fit.maxHeight);
        mainWindow->SetPlacement(fit.bounds);
    }

    mainWindow->Show();
    messageListener = std::make_unique<JUCEMessageListener>();

    if (sleepWatcher == nullptr)
    {
        // The watcher's thread posts each change here; one that arrives after shutdown finds no
        // instance, or no application, and does nothing.
        sleepWatcher = std::make_unique<SleepWatcher>(
            [](bool asleep)
            {
                juce::MessageManager::callAsync(
                    [asleep]
                    {
                        if (auto* app = JUCEApp::GetInstance())
                            app->SystemSleepChanged(asleep);
                    });
            });
        sleepWatcher->Start();
    }
}

void JUCEApp::PostMessage(AppMessage* message)
{
    // The listener exists from the main window's making until shutdown; the application stops
    // posting (under its message lock) before shutdown deletes it.
    auto* wrapped = new JuceMessage(message);
    if (messageListener != nullptr)
        messageListener->postMessage(wrapped);
    else
        delete wrapped;
}

void JUCEApp::RefreshTabTexts()
{
    if (mainWindow != nullptr)
        mainWindow->RefreshTabTexts();
}

void JUCEApp::EnableTabs(int tab)
{
    if (mainWindow != nullptr)
        mainWindow->EnableTabs(tab);
}

void JUCEApp::GetBrowserSize(unsigned* width, unsigned* height)
{
    if (mainWindow != nullptr)
        mainWindow->GetBrowserSize(width, height);
}

void JUCEApp::ReloadBrowser()
{
    if (mainWindow != nullptr)
        mainWindow->ReloadBrowser();
}

void JUCEApp::Relayout()
{
    if (mainWindow != nullptr)
        mainWindow->Layout();
}

void JUCEApp::DisplayUrl(const String& url)
{
    if (mainWindow != nullptr)
        mainWindow->GoToUrl(ToJuceString(url));
}

void JUCEApp::DisplayTempPage(const String& path)
{
    if (mainWindow != nullptr)
        mainWindow->GoToUrl(ToJuceString(path));
}

void JUCEApp::DisplayLocalPage(const String& page)
{
    if (mainWindow != nullptr)
        mainWindow->DisplayLocalPage(ToJuceString(page));
}

void JUCEApp::SetWindowSize(unsigned width, unsigned height)
{
    windowWidth = width;
    windowHeight = height;
}

void JUCEApp::GetWindowSize(unsigned* width, unsigned* height) const
{
    *width = windowWidth;
    *height = windowHeight;
}

void JUCEApp::SetWindowLimits(int lowestWidth, int highestWidth, int lowestHeight, int highestHeight)
{
    minWidth = lowestWidth;
    maxWidth = highestWidth;
    minHeight = lowestHeight;
    maxHeight = highestHeight;
}

void JUCEApp::GetWindowLimits(int* lowestWidth, int* highestWidth, int* lowestHeight,
                              int* highestHeight) const
{
    *lowestWidth = minWidth;
    *highestWidth = maxWidth;
    *lowestHeight = minHeight;
    *highestHeight = maxHeight;
}

} // namespace Tesk
