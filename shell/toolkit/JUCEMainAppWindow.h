#pragma once

#include "shell/toolkit/JUCEBrowsingChild.h"
#include "shell/toolkit/ResizingWindow.h"

#include <juce_gui_extra/juce_gui_extra.h>

#include <memory>
#include <utility>
#include <vector>

namespace Tesk
{

class JUCEApp;
class JUCEMainAppWindow;
class ProxyAppInterface;

/** The main window's content: calls the window's resize hook whenever the toolkit resizes it, and
    passes a click on any button it listens to to the click callback. Message thread only. */
class JUCEMainContentComponent : public juce::Component,
                                 public juce::Button::Listener,
                                 public juce::PushNotifications::Listener
{
public:
    using ClickCallback = void (*)(JUCEMainAppWindow* window, juce::Button* button);

    explicit JUCEMainContentComponent(ResizingWindow* owner);

    void SetButtons(const juce::Array<juce::TextButton*>& buttons, ClickCallback callback,
                    JUCEMainAppWindow* window);

    void resized() override;
    void buttonClicked(juce::Button* button) override;

private:
    JUCEMainAppWindow* window = nullptr;
    ResizingWindow* owner;
    juce::Array<juce::TextButton*> tabButtons; // not owned
    ClickCallback clickCallback = nullptr;
};

/** The application's one top-level window: a row of tab buttons along the top and, below them, the
    child window with the embedded browser in which every screen is shown. It turns tab clicks, menu
    choices, resizes, visibility changes and the close button into calls on the application.

    Made and owned by the toolkit application, which starts the browser first
    (JUCEBrowsingChild::StartBrowser), then makes the window and calls CreateMenuBar, AddControls
    with that browser and Show in this order. The window owns its content, its tab buttons, its
    menu bar and its browser window.
    Message thread only.

    What an idle program wakes for: JUCE paints each top-level window from a timer of its own
    that ticks at the display's refresh rate (100 Hz where the display tells none), each tick
    passing from JUCE's timer thread to the message thread; on a machine where waking a thread is
    dear that alone costs more than an idle program should. The JUCE compiled here stops that
    timer once nothing waits to be painted and no frame listener is registered, and a repaint
    starts it again (cmake/juce/patches). So nothing of ours may keep it going while nothing
    happens: no timer, frame listener, repaint or message of ours; and the program keeps to this
    one top-level window.
*/
class JUCEMainAppWindow : public juce::DocumentWindow, public juce::MenuBarModel, public ResizingWindow
{
public:
    JUCEMainAppWindow(JUCEApp* toolkitApp, ProxyAppInterface* application);
    ~JUCEMainAppWindow() override;

    void CreateMenuBar();
    /** The tab buttons, and the browser window that shows browser. */
    void AddControls(JUCEBrowsingChild::StartedBrowser browser);
    /** Where Show puts the window (see MainWindowFit); unset, it is centred on the screen with
        the toolkit application's stored size. */
    void SetPlacement(juce::Rectangle<int> bounds) { placement = bounds; }
    void Show();

    /** The resize hook: places the menu bar, the tab buttons and the browser window in the content
        area, then tells the application (WindowResized). Nothing before AddControls. */
    void Layout() override;

    void RefreshTabTexts();
    void EnableTabs(int tab);

    // The browser
    void GetBrowserSize(unsigned* width, unsigned* height);
    void ReloadBrowser();
    void GoToUrl(const juce::String& url);           // an address or a page's full path
    void DisplayLocalPage(const juce::String& page); // a file name in the application's page folder
    /** The browser's end, before the message loop ends: its child is ended at once, and the
        browser is kept hidden until the window goes, after the loop (see
        JUCEBrowsingChild::RetireBrowser). */
    void ReleaseBrowser();

    // Toolkit notifications
    void visibilityChanged() override;
    void closeButtonPressed() override;
    juce::StringArray getMenuBarNames() override;
    juce::PopupMenu getMenuForIndex(int menuIndex, const juce::String& menuName) override;
    void menuItemSelected(int itemId, int menuIndex) override;

    // For the window tests
    int GetTabButtonCount() const { return tabButtons.size(); }
    juce::TextButton* GetTabButton(int i) const { return tabButtons[i]; }
    AppBrowserWindow* GetBrowserWindow() const { return browserWindow.get(); }
    juce::Component* GetContent() const { return content; }

private:
    static void TabClicked(JUCEMainAppWindow* window, juce::Button* button);

    JUCEApp* toolkitApp;
    ProxyAppInterface* application;
    JUCEMainContentComponent* content; // owned by the window as its content
    std::unique_ptr<AppBrowserWindow> browserWindow;
    bool controlsMade = false;
    bool hidden = false; // last reported to the toolkit application
    bool fullScreen;
    juce::Rectangle<int> placement;
    juce::OwnedArray<juce::TextButton> tabButtons;
    std::unique_ptr<juce::MenuBarComponent> menuBar;
    std::vector<std::vector<std::pair<int, juce::String>>> menuCache;
};

} // namespace Tesk
