#include "shell/toolkit/JUCEBrowsingChild.h"

#include "core/errors/ErrorInfo.h"
#include "core/log/ErrorLog.h"
#include "shell/app/ProxyAppInterface.h"
#include "shell/linux/BrowserChild.h"
#include "shell/toolkit/ToolkitText.h"


namespace Tesk
{

JUCERedirectingBrowser::JUCERedirectingBrowser(JUCEBrowsingChild* browsingChild)
    : juce::WebBrowserComponent(juce::WebBrowserComponent::Options{}), owner(browsingChild)
{
}

bool JUCERedirectingBrowser::pageAboutToLoad(const juce::String& url)
{
    if (url.contains("splashscreen.htm"))
        return true;
    return owner->PageAboutToLoad(url);
}

JUCEBrowsingChild::JUCEBrowsingChild(const juce::String& name, juce::Component* parentOfChild)
    : JUCESimpleChild(name, parentOfChild)
{
    // The default options unload the page while the browser is hidden. The browser starts its
    // child process as it is made: the one new child is the browser's.
    const std::vector<int> before = ChildrenRunningThisProgram();
    browser = std::make_unique<JUCERedirectingBrowser>(this);
    browserProcess = FindBrowserProcess(before);
    content->addAndMakeVisible(browser.get());
    browser->setSize(100, 100);  // until the first layout
}

JUCEBrowsingChild::~JUCEBrowsingChild()
{
    // The browser goes before the content that holds it.
    ReleaseBrowser();
}

void JUCEBrowsingChild::SilenceBrowser()
{
    if (browser != nullptr)
        SilenceBrowserProcess(browserProcess);
}

bool JUCEBrowsingChild::IsNoticePending() const
{
    return browser != nullptr && BrowserNoticePending();
}

void JUCEBrowsingChild::ReleaseBrowser()
{
    if (browser == nullptr)
        return;
    SilenceBrowser();
    // Without a child process (no WebKit on this machine) there is no notice thread either.
    if (browserProcess.pid != 0 && BrowserNoticePending())
    {
        // Destroying it now would never return: the browser is taken off the screen and left to
        // the end of the process.
        ErrorInfo* error = MakeErrorInfo(L"The embedded browser still waits on a notice; the browser is left as it is.");
        LogError(error);
        browser->setVisible(false);
        if (auto* holder = browser->getParentComponent())
            holder->removeChildComponent(browser.get());
        (void)browser.release();
        return;
    }
    browser.reset();
}

void JUCEBrowsingChild::DisplayLocalPage(const juce::String& folder, const juce::String& page)
{
    GoToUrl(folder + juce::File::getSeparatorString() + page);
}

void JUCEBrowsingChild::GoToUrl(const juce::String& url)
{
    if (browser != nullptr)
        browser->goToURL(ToBrowserAddress(url), nullptr, nullptr);
}

void JUCEBrowsingChild::Layout()
{
    if (browser != nullptr)
        browser->setBounds(inset, inset, content->getWidth() - 2 * inset, content->getHeight() - 2 * inset);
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
                                   ProxyAppInterface* app)
    : JUCEBrowsingChild(name, parentOfChild), application(app)
{
}

bool AppBrowserWindow::PageAboutToLoad(const juce::String& url)
{
    return application->CheckNavigation(FromJuceString(url));
}

} // namespace Tesk
