// The launch benchmark's peer: the least a JUCE application needs to show a page, one window of
// the program's size holding one WebBrowserComponent that goes to the page named by its first
// argument. Built from the same compiled JUCE as the program. Each finished load is reported as
// the program reports it (VELNORA_PAGE_SIGNAL: the steady clock's nanoseconds and the address),
// so both are timed the same way from outside.

#include <juce_gui_extra/juce_gui_extra.h>

#include <chrono>
#include <cstdlib>
#include <fstream>

namespace
{

class SignallingBrowser : public juce::WebBrowserComponent
{
public:
    SignallingBrowser() : juce::WebBrowserComponent(juce::WebBrowserComponent::Options{}) {}

    void pageFinishedLoading(const juce::String& url) override
    {
        static const char* const signalFile = std::getenv("VELNORA_PAGE_SIGNAL");
        if (signalFile == nullptr || signalFile[0] == '\0')
            return;
        const auto now = std::chrono::steady_clock::now().time_since_epoch();
        std::ofstream(signalFile, std::ios::binary | std::ios::app)
            << std::chrono::duration_cast<std::chrono::nanoseconds>(now).count() << ' ' << url.toStdString()
            << '\n';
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
