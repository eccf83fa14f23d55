/*
 * Keeps a web page on display in a child window even when the browser's process dies. ShowBrowser
 * attaches a browser and watches its process; the end of that process leads through
 * BrowserProcessEnded and a posted ReplaceBrowser either back to ShowBrowser or to a notice. The
 * browser's hooks report to the owning window, which keeps the address to show again and the count
 * of losses in a row. Once SilenceBrowser has set released, no replacement is made, so it comes
 * first whenever a browser is let go on purpose.
 */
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

// The splash screen test comes first, so the owner is not asked about such an address. A refused
// address is not noted, so a refused link leaves the page to be shown after a loss unchanged.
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

// The result tells the toolkit whether to show its error page: false for a superseded load leaves
// the newer navigation alone, true lets the error appear.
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

// There is one slot for the whole program, so setting a listener replaces the one before, and null
// turns the reports off.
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
    // The pointer is loaded once into a local, so the value tested is the value called even if the
    // slot changes in between.
    if (FinishedLoadListener listener = finishedLoadListener.load())
        listener(url);
}

JUCEBrowsingChild::JUCEBrowsingChild(const juce::String& name, juce::Component* parentOfChild,
                                     StartedBrowser started)
    : JUCESimpleChild(name, parentOfChild)
{
    ShowBrowser(started.browser != nullptr ? std::move(started) : StartBrowser());
}

// A retired browser is moved back into browser because ReleaseBrowser looks only there and returns
// at once when it is null.
JUCEBrowsingChild::~JUCEBrowsingChild()
{
    // The browser goes before the content that holds it.
    if (retiredBrowser != nullptr && browser == nullptr)
        browser = std::move(retiredBrowser);
    ReleaseBrowser();
    StopWatchingBrowserProcess();
}

void JUCEBrowsingChild::StartChildEarly()
{
    // The provider is set before the child is started, so that a browser made from now on asks for
    // that child first.
    juce::WebBrowserComponent::setStartedChildProvider(&TakeEarlyBrowserChild);
    StartBrowserChildEarly();
}

JUCEBrowsingChild::StartedBrowser JUCEBrowsingChild::StartBrowser()
{
    // The default options unload the page while the browser is hidden. The browser takes the
    // child started early or starts its own as it is made, and says which it runs: no other child
    // of the program (the toolkit runs settings helpers as it sets up the desktop) is looked at.
    StartedBrowser started;
    started.browser = std::make_unique<JUCERedirectingBrowser>(nullptr);
    ApplyShownBrowserFault(started.browser->getChildProcessId());
    return started;
}

void JUCEBrowsingChild::ShowBrowser(StartedBrowser started)
{
    browser = std::move(started.browser);
    // A browser from StartBrowser has no owner yet; without this its hooks would let every address
    // through and report nothing to the window.
    browser->SetOwner(this);
    content->addAndMakeVisible(browser.get());
    browser->setSize(100, 100); // until the first layout

    const int pid = browser->getChildProcessId();
    processWatch = WatchProcessEnd(pid);
    if (processWatch < 0)
    {
        // A browser that could start no child is lost as one whose child ended is, once this
        // window is made.
        if (pid != 0)
            return;
        juce::Component::SafePointer<JUCEBrowsingChild> self(this);
        juce::MessageManager::callAsync(
            [self]
            {
                if (self != nullptr)
                    self->BrowserProcessEnded();
            });
        return;
    }
    // The loop gathers the callbacks of every ready descriptor before it calls them: a message
    // handled first in the same turn may have destroyed this window, watch and all.
    juce::Component::SafePointer<JUCEBrowsingChild> self(this);
    // The callback runs on the message thread when the process ends, and is removed again by
    // StopWatchingBrowserProcess.
    juce::LinuxEventLoop::registerFdCallback(processWatch,
                                             [self](int)
                                             {
                                                 if (self != nullptr)
                                                     self->BrowserProcessEnded();
                                             });
}

// May be called repeatedly: the descriptor goes back to -1, so a second call does nothing. The
// callback is unregistered before the descriptor is closed, or the loop would still be polling a
// closed one.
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
    // The descriptor stays readable after the process has ended, so the watch is removed first;
    // otherwise the loop would call back again and count one loss many times.
    StopWatchingBrowserProcess();
    if (browser == nullptr || released)
        return;

    ++lossesInARow;
    const bool withoutWebKit = BrowserChildFoundNoWebKit(browser->getChildProcessId());
    // With a limit of 3, the first and second losses in a row each bring a new browser and the
    // third brings the notice. A page that finishes loading after the second sets the count to 0,
    // so the next loss counts as the first. Finding no WebKit gives up at the first loss.
    const bool givingUp = withoutWebKit || lossesInARow >= browserLossLimit;
    ErrorInfo* error = MakeErrorInfo(
        withoutWebKit ? L"The embedded browser found no WebKit to show pages with; the window says so."
        : givingUp    ? L"The embedded browser's process has ended again, before any page could load; no new "
                     L"browser is made, and the window says so."
                   : L"The embedded browser's process has ended; a new browser shows the page again.");
    LogError(error);
    // From the loop, outside the watch's own callback.
    juce::Component::SafePointer<JUCEBrowsingChild> self(this);
    juce::MessageManager::callAsync(
        [self, givingUp]
        {
            if (self != nullptr)
                self->ReplaceBrowser(givingUp);
        });
}

void JUCEBrowsingChild::ReplaceBrowser(bool givingUp)
{
    // Checked again because the window may have released or retired its browser between the
    // posting of this call and its running.
    if (released || browser == nullptr)
        return;

    DiscardBrowser();
    if (givingUp)
    {
        ShowLostNotice();
        return;
    }
    // The new browser starts at a placeholder size and with no page, so it is laid out and then
    // sent to the remembered address.
    ShowBrowser(StartBrowser());
    Layout();
    if (currentPage.isNotEmpty())
        GoToUrl(currentPage);
}

// From here on browser stays null, so navigation and reloading do nothing and the browser's size
// reads as 0.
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
    // The blank page is not remembered, so a browser lost while on it is replaced by one showing
    // the last real page.
    if (url != "about:blank")
        currentPage = url;
}

void JUCEBrowsingChild::SilenceBrowser()
{
    // The flag is set and the watch removed before the process is told to end, so that this wanted
    // end is not taken for a loss. The flag is not cleared again, which also stops a replacement
    // already posted.
    released = true;
    StopWatchingBrowserProcess();
    if (browser != nullptr)
        SilenceBrowserProcess(browser->getChildProcessId());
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
    // Only the ownership moves: browser becomes null, so later calls act as if there were none,
    // while the object lives on until the destructor.
    retiredBrowser = std::move(browser);
}

void JUCEBrowsingChild::DiscardBrowser()
{
    StopWatchingBrowserProcess();
    browser.reset();
}

void JUCEBrowsingChild::DisplayLocalPage(const juce::String& folder, const juce::String& page)
{
    GoToUrl(folder + juce::File::getSeparatorString() + page);
}

void JUCEBrowsingChild::GoToUrl(const juce::String& url)
{
    if (browser == nullptr)
        return;
    // Stored before the navigation starts, so that a process lost on the way still has its target
    // shown by the next browser.
    currentPage = ToBrowserAddress(url);
    browser->goToURL(currentPage, nullptr, nullptr);
}

void JUCEBrowsingChild::Layout()
{
    const juce::Rectangle<int> area(inset, inset, content->getWidth() - 2 * inset,
                                    content->getHeight() - 2 * inset);
    if (browser != nullptr)
        browser->setBounds(area);
    // The notice keeps 24 pixels more on every side than the browser: in an area of 800 by 600 at
    // the origin it starts at (24, 24) and measures 752 by 552.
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

// The application is used without a null check, so it must be given and must outlive the window's
// navigations. Splash screen addresses are let through before this is asked.
bool AppBrowserWindow::PageAboutToLoad(const juce::String& url)
{
    return application->CheckNavigation(FromJuceString(url));
}

} // namespace Tesk
