#include "shell/toolkit/JUCEBrowsingChild.h"

#include "core/errors/ErrorInfo.h"
#include "core/log/ErrorLog.h"
#include "shell/app/ProxyAppInterface.h"
#include "shell/linux/BrowserChild.h"
#include "shell/toolkit/ToolkitText.h"

#include <atomic>

namespace Tesk
{

JUCERedirectingBrowser::JUCERedirectingBrowser(JUCEBrowsingChild* browsingChild)
    : juce::WebBrowserComponent(juce::WebBrowserComponent::Options{}), owner(browsingChild)
{
}

bool JUCERedirectingBrowser::pageAboutToLoad(const juce::String& url)
{
    if (owner == nullptr)
        return true; // cannot come: the browser is shown before the message loop runs
    const bool loads = url.contains("splashscreen.htm") || owner->PageAboutToLoad(url);
    if (loads)
        owner->NotePageLoading(url);
    return loads;
}

bool JUCERedirectingBrowser::IsSupersededLoad(const juce::String& error)
{
    // The texts WebKit gives for a load cancelled by the next one, and for a load the policy
    // check of a newer navigation interrupted.
    return error == "Load request cancelled" || error == "Frame load interrupted";
}

bool JUCERedirectingBrowser::pageLoadHadNetworkError(const juce::String& error)
{
    if (IsSupersededLoad(error))
        return false;
    ErrorInfo* info = MakeErrorInfo(String(L"The browser could not load the page:"), FromJuceString(error));
    LogError(info);
    return true;
}

namespace
{

std::atomic<JUCERedirectingBrowser::FinishedLoadListener> finishedLoadListener{nullptr};

} // namespace

void JUCERedirectingBrowser::SetFinishedLoadListener(FinishedLoadListener listener)
{
    finishedLoadListener.store(listener);
}

void JUCERedirectingBrowser::pageFinishedLoading(const juce::String& url)
{
    if (owner != nullptr)
        owner->NotePageLoaded();
    if (FinishedLoadListener listener = finishedLoadListener.load())
        listener(url);
}

/** The wait of WhenBrowserDone: it looks again each time a notice thread comes to its wait, which
    the process's wait signal tells the loop, and gives up at the bound. */
class JUCEBrowsingChild::DoneWait : private juce::Timer
{
public:
    DoneWait(JUCEBrowsingChild& owner, std::function<void()> then)
        : child(owner), whenDone(std::move(then)), signal(WatchNoticeThreadWaits())
    {
        if (signal >= 0)
            juce::LinuxEventLoop::registerFdCallback(signal,
                                                     [this](int)
                                                     {
                                                         DrainNoticeThreadWaits();
                                                         Check();
                                                     });
        startTimer(browserDoneWaitMs);
    }

    ~DoneWait() override
    {
        stopTimer();
        if (signal >= 0)
            juce::LinuxEventLoop::unregisterFdCallback(signal);
        StopWatchingNoticeThreadWaits();
    }

    /** Finishes the wait when the browser is done; this may be gone on return. A thread that has
        come to its wait but is seen elsewhere (it waits on a lock on the way back) is looked at
        again at its next wait. */
    void Check()
    {
        if (BrowserNoticeThreadDone(child.browserProcess) &&
            (child.browserProcess.pid == 0 || !BrowserNoticePending()))
            Finish();
    }

private:
    void timerCallback() override
    {
        ErrorInfo* error = MakeErrorInfo(L"The embedded browser did not hand over its last notices in time.");
        LogError(error);
        Finish();
    }

    /** Hands then to the loop, so that it runs after this wait has gone, and ends the wait. */
    void Finish()
    {
        juce::Component::SafePointer<JUCEBrowsingChild> self(&child);
        juce::MessageManager::callAsync(
            [self, then = std::move(whenDone)]
            {
                if (self != nullptr && then)
                    then();
            });
        child.doneWait.reset(); // deletes this
    }

    JUCEBrowsingChild& child;
    std::function<void()> whenDone;
    const int signal;
};

JUCEBrowsingChild::JUCEBrowsingChild(const juce::String& name, juce::Component* parentOfChild,
                                     StartedBrowser started)
    : JUCESimpleChild(name, parentOfChild)
{
    ShowBrowser(started.browser != nullptr ? std::move(started) : StartBrowser());
}

JUCEBrowsingChild::~JUCEBrowsingChild()
{
    doneWait.reset();
    // The browser goes before the content that holds it.
    if (retiredBrowser != nullptr && browser == nullptr)
        browser = std::move(retiredBrowser);
    ReleaseBrowser();
    StopWatchingBrowserProcess();
}

void JUCEBrowsingChild::StartChildEarly()
{
    juce::WebBrowserComponent::setStartedChildProvider(&TakeEarlyBrowserChild);
    StartBrowserChildEarly();
}

JUCEBrowsingChild::StartedBrowser JUCEBrowsingChild::StartBrowser()
{
    // The default options unload the page while the browser is hidden. The browser takes the
    // child started early or starts its own as it is made: the one new child is the browser's (the
    // snapshot leaves out the one started early).
    StartedBrowser started;
    const ProcessSnapshot before = TakeProcessSnapshot();
    started.browser = std::make_unique<JUCERedirectingBrowser>(nullptr);
    // A browser without WebKit here takes no child: the one started for it goes.
    EndUntakenBrowserChild();
    const bool withLibraries = KeepBrowserLibrariesLoaded();
    ApplyShownBrowserFault(before);
    started.process = FindBrowserProcess(before, withLibraries);
    return started;
}

void JUCEBrowsingChild::ShowBrowser(StartedBrowser started)
{
    browser = std::move(started.browser);
    browser->SetOwner(this);
    browserProcess = started.process;
    content->addAndMakeVisible(browser.get());
    browser->setSize(100, 100); // until the first layout

    if (browserProcess.endedAtStart)
    {
        // Nothing is left to watch: it is handled as a later end is, once this window is made.
        juce::Component::SafePointer<JUCEBrowsingChild> self(this);
        juce::MessageManager::callAsync(
            [self]
            {
                if (self != nullptr)
                    self->BrowserProcessEnded();
            });
        return;
    }
    processWatch = WatchProcessEnd(browserProcess.pid);
    if (processWatch >= 0)
        juce::LinuxEventLoop::registerFdCallback(processWatch, [this](int) { BrowserProcessEnded(); });
}

void JUCEBrowsingChild::StopWatchingBrowserProcess()
{
    if (processWatch < 0)
        return;
    juce::LinuxEventLoop::unregisterFdCallback(processWatch);
    CloseProcessWatch(processWatch);
    processWatch = -1;
}

void JUCEBrowsingChild::BrowserProcessEnded()
{
    StopWatchingBrowserProcess();
    if (browser == nullptr || released || browserProcess.silenced)
        return;

    ++lossesInARow;
    const bool givingUp = lossesInARow >= browserLossLimit;
    ErrorInfo* error = MakeErrorInfo(
        givingUp ? L"The embedded browser's process has ended again, before any page could load; no new "
                   L"browser is made, and the window says so."
                 : L"The embedded browser's process has ended; a new browser shows the page again.");
    LogError(error);
    SilenceBrowserProcess(browserProcess); // its notice thread stops reading the ended pipe
    WhenBrowserDone([this, givingUp] { ReplaceBrowser(givingUp); });
}

void JUCEBrowsingChild::WhenBrowserDone(std::function<void()> then)
{
    doneWait.reset();
    doneWait = std::make_unique<DoneWait>(*this, std::move(then));
    doneWait->Check();
}

void JUCEBrowsingChild::ReplaceBrowser(bool givingUp)
{
    if (released || browser == nullptr)
        return;

    DiscardBrowser();
    if (givingUp)
    {
        ShowLostNotice();
        return;
    }
    ShowBrowser(StartBrowser());
    Layout();
    if (currentPage.isNotEmpty())
        GoToUrl(currentPage);
}

void JUCEBrowsingChild::ShowLostNotice()
{
    lostNotice = std::make_unique<juce::Label>(
        juce::String(), "The pages cannot be shown: the embedded browser stopped each time it was started. "
                        "Close the program and start it again. The error log holds the details.");
    lostNotice->setJustificationType(juce::Justification::centred);
    lostNotice->setColour(juce::Label::textColourId, juce::Colours::black);
    lostNotice->setFont(juce::Font(17.0f));
    content->addAndMakeVisible(lostNotice.get());
    Layout();
}

juce::String JUCEBrowsingChild::GetLostNotice() const
{
    return lostNotice != nullptr ? lostNotice->getText() : juce::String();
}

void JUCEBrowsingChild::NotePageLoaded()
{
    lossesInARow = 0;
}

void JUCEBrowsingChild::NotePageLoading(const juce::String& url)
{
    if (url != "about:blank")
        currentPage = url;
}

void JUCEBrowsingChild::SilenceBrowser()
{
    released = true;
    StopWatchingBrowserProcess();
    if (browser != nullptr)
        SilenceBrowserProcess(browserProcess);
}

void JUCEBrowsingChild::ReleaseBrowser()
{
    if (browser == nullptr)
        return;
    SilenceBrowser();
    DiscardBrowser();
}

void JUCEBrowsingChild::RetireBrowser()
{
    if (browser == nullptr)
        return;
    SilenceBrowser();
    browser->setVisible(false);
    if (auto* holder = browser->getParentComponent())
        holder->removeChildComponent(browser.get());
    retiredBrowser = std::move(browser);
}

void JUCEBrowsingChild::DiscardBrowser()
{
    SilenceBrowserProcess(browserProcess);
    // Without a child process (no WebKit on this machine, or a child that ended before it handed
    // over its window) there is no notice thread either.
    if (!BrowserNoticeThreadQuiet(browserProcess) || (browserProcess.pid != 0 && BrowserNoticePending()))
    {
        // Destroying it now would never return: the browser is taken off the screen and left to
        // the end of the process, with the descriptors it reads.
        ErrorInfo* error =
            MakeErrorInfo(L"The embedded browser still waits on a notice; the browser is left as it is.");
        LogError(error);
        browser->setVisible(false);
        if (auto* holder = browser->getParentComponent())
            holder->removeChildComponent(browser.get());
        (void)browser.release();
        browserProcess = BrowserProcess();
        return;
    }
    browser.reset();
    ForgetBrowserProcess(browserProcess);
}

void JUCEBrowsingChild::DisplayLocalPage(const juce::String& folder, const juce::String& page)
{
    GoToUrl(folder + juce::File::getSeparatorString() + page);
}

void JUCEBrowsingChild::GoToUrl(const juce::String& url)
{
    if (browser == nullptr)
        return;
    currentPage = ToBrowserAddress(url);
    browser->goToURL(currentPage, nullptr, nullptr);
}

void JUCEBrowsingChild::Layout()
{
    const juce::Rectangle<int> area(inset, inset, content->getWidth() - 2 * inset,
                                    content->getHeight() - 2 * inset);
    if (browser != nullptr)
        browser->setBounds(area);
    if (lostNotice != nullptr)
        lostNotice->setBounds(area.reduced(24));
}

bool JUCEBrowsingChild::PageAboutToLoad(const juce::String&)
{
    return true;
}

int JUCEBrowsingChild::GetBrowserWidth() const
{
    return browser != nullptr ? browser->getWidth() : 0;
}

int JUCEBrowsingChild::GetBrowserHeight() const
{
    return browser != nullptr ? browser->getHeight() : 0;
}

void JUCEBrowsingChild::Reload()
{
    if (browser != nullptr)
        browser->refresh();
}

AppBrowserWindow::AppBrowserWindow(const juce::String& name, juce::Component* parentOfChild,
                                   ProxyAppInterface* app, StartedBrowser started)
    : JUCEBrowsingChild(name, parentOfChild, std::move(started)), application(app)
{
}

bool AppBrowserWindow::PageAboutToLoad(const juce::String& url)
{
    return application->CheckNavigation(FromJuceString(url));
}

} // namespace Tesk
