#pragma once

#include "shell/toolkit/JUCESimpleChild.h"

#include <juce_gui_extra/juce_gui_extra.h>

namespace Tesk
{

class JUCEBrowsingChild;
class ProxyAppInterface;

/** The toolkit's embedded browser, asking its owner before every navigation. WebKit calls the hook
    for every main-frame navigation (a page load the application asks for, a link, a submitted form)
    on the message thread, with its normalised address. The other browser notifications keep the
    toolkit's behaviour. */
class JUCERedirectingBrowser : public juce::WebBrowserComponent
{
public:
    explicit JUCERedirectingBrowser(JUCEBrowsingChild* owner);

    /** Addresses containing "splashscreen.htm" always load; every other one is up to the owner. */
    bool pageAboutToLoad(const juce::String& url) override;

private:
    JUCEBrowsingChild* owner;
};

/** A child window that holds one embedded browser, fitted into its content with a margin (inset)
    on every side. Message thread only. */
class JUCEBrowsingChild : public JUCESimpleChild
{
public:
    JUCEBrowsingChild(const juce::String& name, juce::Component* parent);
    ~JUCEBrowsingChild() override;

    /** The browser goes to folder + "/" + page (as a file:// address). */
    virtual void DisplayLocalPage(const juce::String& folder, const juce::String& page);

    /** The browser goes to url, without extra headers or post data; an absolute file path is sent
        as a file:// address. */
    virtual void GoToUrl(const juce::String& url);

    /** The resize hook: the browser fills the content but for the inset. */
    void Layout() override;

    /** Whether the browser may follow url: true loads it. Here every address loads. */
    virtual bool PageAboutToLoad(const juce::String& url);

    int GetBrowserWidth() const;   // 0 once the browser is let go
    int GetBrowserHeight() const;
    void Reload();

    /** Destroys the browser; afterwards pages are no longer shown. JUCE's browser on Linux reads
        its child process's notices on a thread that waits until the message thread has handled
        each one, and destroying the browser waits for that thread: so this must run while the
        message loop still runs and the child is quiet (see JUCEApp::EndMessageLoop). */
    void ReleaseBrowser();
    JUCERedirectingBrowser* GetBrowser() const { return browser.get(); }

private:
    int inset = 0;
    std::unique_ptr<JUCERedirectingBrowser> browser;
};

/** The main window's browser: every navigation is put to the application's CheckNavigation. */
class AppBrowserWindow : public JUCEBrowsingChild
{
public:
    AppBrowserWindow(const juce::String& name, juce::Component* parent, ProxyAppInterface* application);

    bool PageAboutToLoad(const juce::String& url) override;

private:
    ProxyAppInterface* application;
};

} // namespace Tesk
