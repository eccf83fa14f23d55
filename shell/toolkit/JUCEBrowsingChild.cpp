#include "shell/toolkit/JUCEBrowsingChild.h"

#include "shell/app/ProxyAppInterface.h"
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
    // The default options unload the page while the browser is hidden.
    browser = std::make_unique<JUCERedirectingBrowser>(this);
    content->addAndMakeVisible(browser.get());
    browser->setSize(100, 100);  // until the first layout
}

JUCEBrowsingChild::~JUCEBrowsingChild()
{
    // The browser goes before the content that holds it.
    browser.reset();
}

void JUCEBrowsingChild::ReleaseBrowser()
{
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
