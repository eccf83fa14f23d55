#pragma once

#include "shell/toolkit/JUCESimpleChild.h"

#include <juce_gui_extra/juce_gui_extra.h>

#include <memory>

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
    /** owner may be null for a browser started before the child window that shows it (see
        JUCEBrowsingChild::StartBrowser); that window becomes its owner before the message loop
        hands the browser's first notice on. */
    explicit JUCERedirectingBrowser(JUCEBrowsingChild* owner);

    void SetOwner(JUCEBrowsingChild* newOwner) { owner = newOwner; }

    /** Addresses containing "splashscreen.htm" always load; every other one is up to the owner.
        The owner hears of each address that loads. */
    bool pageAboutToLoad(const juce::String& url) override;

    /** A load stopped because a newer navigation took its place (a page shown while the one before
        still loads, a form sent from a page's script while it loads) is no fault: the newer
        navigation goes on. The toolkit would show the error text in its place, and that
        navigation would cancel the newer one in turn. Other errors are logged and shown. */
    bool pageLoadHadNetworkError(const juce::String& error) override;

    /** Whether the browser's error text says that a newer navigation replaced the load. */
    static bool IsSupersededLoad(const juce::String& error);

    /** Hears of each load that finished in any browser of the program, with its address, on the
        message thread. */
    using FinishedLoadListener = void (*)(const juce::String& url);
    /** The seam through which a watcher from outside (the page-loaded signal of
        shell/toolkit/PageLoadSignal.h) follows the pages; none until one is set. Beside it only
        the owner hears of it (JUCEBrowsingChild::NotePageLoaded). Set before the toolkit starts. */
    static void SetFinishedLoadListener(FinishedLoadListener listener);
    void pageFinishedLoading(const juce::String& url) override;

private:
    JUCEBrowsingChild* owner;
};

/** How many times in a row a browser's child may end, with no page loaded in between, before no
    new browser is made: a browser that cannot start at all is not started for ever. */
inline constexpr int browserLossLimit = 3;

/** A child window that holds one embedded browser, fitted into its content with a margin (inset)
    on every side. When the browser's child process ends at any moment while the program runs (it
    crashed, or was killed, even as it started), the fact is logged and a new browser takes the
    place of the old one and shows the page that was shown. When the child has ended
    browserLossLimit times in a row without a page loading in between, or found no WebKit to show
    pages with, no new browser is made: the window tells the user instead. Nothing here waits for
    a browser's child, but for the end of one that was asked to end. Message thread only. */
class JUCEBrowsingChild : public JUCESimpleChild
{
public:
    /** A browser whose child process has started (the browser tells which it is), not yet
        shown in a window. */
    struct StartedBrowser
    {
        std::unique_ptr<JUCERedirectingBrowser> browser;
    };

    /** Starts the child process of the first browser to be made at once (StartBrowserChildEarly)
        and has every browser ask for such a child before it starts one of its own. Message
        thread, before any browser is made. */
    static void StartChildEarly();

    /** Makes a browser, which takes the child started by StartChildEarly or else starts its own;
        it returns at once, and the child hands over its window when its WebKit view is made.
        Made before any window, a browser that starts its own child starts it that much earlier.
        Message thread. */
    static StartedBrowser StartBrowser();

    /** Shows started, when it holds a browser, or else a browser made now. */
    JUCEBrowsingChild(const juce::String& name, juce::Component* parent, StartedBrowser started = {});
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

    int GetBrowserWidth() const; // 0 once the browser is let go
    int GetBrowserHeight() const;
    void Reload();

    /** Ends the browser's child process (see SilenceBrowserProcess) and makes no new browser from
        then on; pages are no longer shown. The first step of the browser's end. */
    void SilenceBrowser();

    /** Destroys the browser, silencing it first. */
    void ReleaseBrowser();
    /** At quit, silencing the browser first: takes it off the screen and keeps it until
        this child goes, after the message loop has ended. The toolkit's embedding leaves work for
        the loop that refers to the browser (a resize notice), which would read freed memory if
        the browser were destroyed while the loop still runs. */
    void RetireBrowser();
    JUCERedirectingBrowser* GetBrowser() const { return browser.get(); }
    /** What the window tells the user in place of a browser that could not be started; empty
        while a browser is there. */
    juce::String GetLostNotice() const;

    /** The address the browser shows or is on its way to (as a browser address); empty before
        the first. */
    juce::String GetCurrentPage() const { return currentPage; }
    void NotePageLoading(const juce::String& url);
    /** A page finished loading: the browser works. */
    void NotePageLoaded();

private:
    /** Takes started in as this window's browser and watches its child process. */
    void ShowBrowser(StartedBrowser started);
    void StopWatchingBrowserProcess();
    void BrowserProcessEnded();
    /** A new browser in place of the one whose child ended, or (givingUp) the notice in its place. */
    void ReplaceBrowser(bool givingUp);
    void ShowLostNotice();
    /** Destroys the browser; its child is collected and its descriptors closed as it goes. */
    void DiscardBrowser();

    int inset = 0;
    std::unique_ptr<JUCERedirectingBrowser> browser;
    std::unique_ptr<JUCERedirectingBrowser> retiredBrowser; // hidden, destroyed with this child
    int processWatch = -1;                                  // readable once its child process has ended
    bool released = false; // the browser's end has begun: no new browser is made
    int lossesInARow = 0;  // child ends since a page last loaded
    std::unique_ptr<juce::Label> lostNotice;
    juce::String currentPage;
};

/** The main window's browser: every navigation is put to the application's CheckNavigation. */
class AppBrowserWindow : public JUCEBrowsingChild
{
public:
    AppBrowserWindow(const juce::String& name, juce::Component* parent, ProxyAppInterface* application,
                     StartedBrowser started = {});

    bool PageAboutToLoad(const juce::String& url) override;

private:
    ProxyAppInterface* application;
};

} // namespace Tesk
