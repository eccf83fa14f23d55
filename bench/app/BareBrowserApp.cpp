// The launch benchmark's peer: the least a JUCE application needs to show a page, one window of
// the program's size holding one WebBrowserComponent that goes to the page named by its first
// argument. Built from the same compiled JUCE as the program. Each finished load is reported by
// the program's own page-loaded signal (shell/toolkit/PageLoadSignal.h, inline, so without the
// shell's library), so both are timed the same way from outside.

#include "shell/toolkit/PageLoadSignal.h"

#include <juce_gui_extra/juce_gui_extra.h>

namespace
{

class SignallingBrowser : public juce::WebBrowserComponent
{
public:
    SignallingBrowser() : juce::WebBrowserComponent(juce::WebBrowserComponent::Options{}) {}

    void pageFinishedLoading(const juce::String& url) override
    {
        Tesk::AppendPageLoadSignal(url.toStdString());
    }
};

class BareWindow : public juce::DocumentWindow
{
public:
    explicit BareWindow(const juce::String& page)
        : juce::DocumentWindow("Bare browser", juce::Colours::white, juce::DocumentWindow::allButtons)
    {
        setUsingNativeTitleBar(false);
        setContentNonOwned(&browser, false);
        setResizable(true, false);
        centreWithSize(700, 950);
        setVisible(true);
        browser.goToURL(juce::URL(juce::File(page)).toString(false));
    }

    void closeButtonPressed() override { juce::JUCEApplication::getInstance()->systemRequestedQuit(); }

private:
    SignallingBrowser browser;
};

class BareBrowserApp : public juce::JUCEApplication
{
public:
    const juce::String getApplicationName() override { return "BareBrowser"; }
    const juce::String getApplicationVersion() override { return "1.0"; }
    bool moreThanOneInstanceAllowed() override { return true; }

    void initialise(const juce::String&) override
    {
        const juce::StringArray arguments = getCommandLineParameterArray();
        window = std::make_unique<BareWindow>(arguments.isEmpty() ? juce::String() : arguments[0]);
    }

    void shutdown() override { window.reset(); }

private:
    std::unique_ptr<BareWindow> window;
};

} // namespace

START_JUCE_APPLICATION(BareBrowserApp)
