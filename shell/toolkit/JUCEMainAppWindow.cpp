/*
 * Builds the main window and turns what the user does into calls on the application. AddControls
 * makes the tab buttons and the browser window, and Show makes them visible and sizes the window.
 * A size change reaches the content's resized, which calls Layout to place the children and then
 * inform the application. A click goes from the button through the content's buttonClicked to
 * TabClicked and on to TabSelected. Layout holds back until controlsMade is set, but the browser
 * methods use browserWindow unchecked and so need AddControls first.
 */
#include "shell/toolkit/JUCEMainAppWindow.h"

#include "shell/app/ProxyAppImpInterface.h"
#include "shell/app/ProxyAppInterface.h"
#include "shell/toolkit/JUCEApp.h"
#include "shell/toolkit/JUCEBrowsingChild.h"
#include "shell/toolkit/MainWindowLayout.h"
#include "shell/toolkit/ToolkitText.h"

namespace Tesk
{

//==============================================================================
JUCEMainContentComponent::JUCEMainContentComponent(ResizingWindow* resizeOwner) : owner(resizeOwner) {}

void JUCEMainContentComponent::SetButtons(const juce::Array<juce::TextButton*>& buttons,
                                          ClickCallback callback, JUCEMainAppWindow* mainWindow)
{
    tabButtons = buttons;
    clickCallback = callback;
    window = mainWindow;
}

void JUCEMainContentComponent::resized()
{
    if (owner != nullptr)
        owner->Layout();
}

void JUCEMainContentComponent::buttonClicked(juce::Button* button)
{
    // The callback is null until SetButtons has run, and a click before that is dropped.
    if (clickCallback != nullptr)
        clickCallback(window, button);
}

//==============================================================================
JUCEMainAppWindow::JUCEMainAppWindow(JUCEApp* toolkitApplication, ProxyAppInterface* app)
    : juce::DocumentWindow(toolkitApplication->getApplicationName(), juce::Colour(211, 211, 211),
                           juce::DocumentWindow::allButtons, true),
      toolkitApp(toolkitApplication), application(app), content(new JUCEMainContentComponent(this)),
      fullScreen(app->GetImp()->IsFullScreen())
{
    // The window owns content from here on, and false keeps it from taking the content's size. A
    // resize set off here ends early in Layout, since controlsMade is still false.
    setContentOwned(content, false);

    if (!fullScreen)
    {
        setResizable(true, false);
        setTitleBarButtonsRequired(juce::DocumentWindow::minimiseButton | juce::DocumentWindow::closeButton,
                                   false);
    }
    else
    {
        setTitleBarButtonsRequired(0, true);
        setFullScreen(true);
        unsigned width = 0, height = 0;
        toolkitApp->GetWindowSize(&width, &height);
        setSize(static_cast<int>(width), static_cast<int>(height));
    }

    setName(ToJuceString(application->GetAppName()));
}

JUCEMainAppWindow::~JUCEMainAppWindow()
{
    // The order matters: the buttons drop content as their listener while it still exists, and the
    // buttons, browser window and menu bar are destroyed before clearContentComponent deletes the
    // component they sit in.
    for (auto* button : tabButtons)
        button->removeListener(content);
    tabButtons.clear(true);
    browserWindow.reset();
    menuBar.reset();
    clearContentComponent();
    menuCache.clear();
}

void JUCEMainAppWindow::CreateMenuBar()
{
    // With no menus menuBar stays null, which Show and Layout take to mean no bar and a height of
    // 0 for it.
    if (application->menus.GetCount() > 0)
        menuBar = std::make_unique<juce::MenuBarComponent>(this);
}

void JUCEMainAppWindow::AddControls(JUCEBrowsingChild::StartedBrowser browser)
{
    const auto& names = application->tabNames;
    for (std::uint64_t i = 0; i < names.GetCount(); ++i)
    {
        auto* button = new juce::TextButton(ToJuceString(names[i]));
        button->setColour(juce::TextButton::buttonColourId, juce::Colours::black);
        button->setColour(juce::TextButton::textColourOffId, juce::Colours::white);
        // The array owns the button. Its index equals the name's index in tabNames, which
        // RefreshTabTexts and TabClicked depend on.
        tabButtons.add(button);
        button->addListener(content);
    }

    juce::Array<juce::TextButton*> buttons;
    for (auto* button : tabButtons)
        buttons.add(button);
    content->SetButtons(buttons, &JUCEMainAppWindow::TabClicked, this);

    browserWindow =
        std::make_unique<AppBrowserWindow>(juce::String(), content, application, std::move(browser));
    unsigned width = 0, height = 0;
    toolkitApp->GetWindowSize(&width, &height);
    browserWindow->setBounds(0, 0, static_cast<int>(width), static_cast<int>(height));
    browserWindow->setBackgroundColour(juce::Colours::white);

    // From here Layout may touch the buttons and browserWindow. In full screen the constructor set
    // the size while Layout still returned early, so it is run by hand; otherwise the sizing in
    // Show brings it about.
    controlsMade = true;
    if (fullScreen)
        Layout();
}

void JUCEMainAppWindow::Show()
{
    setVisible(true);
    browserWindow->setVisible(true);

    if (menuBar != nullptr)
        content->addAndMakeVisible(menuBar.get());
    for (auto* button : tabButtons)
        content->addAndMakeVisible(button);

    if (!fullScreen)
    {
        // An empty rectangle means SetPlacement gave no position, so the window is centred with
        // the stored size. A full-screen window skips both and keeps the size from its
        // constructor.
        if (!placement.isEmpty())
        {
            setBounds(placement);
            return;
        }
        unsigned width = 0, height = 0;
        toolkitApp->GetWindowSize(&width, &height);
        centreWithSize(static_cast<int>(width), static_cast<int>(height));
    }
}

void JUCEMainAppWindow::Layout()
{
    if (!controlsMade)
        return;

    // Measured on the content area, which is the window less its title bar and borders on this
    // platform (or the whole window in full-screen mode), so the browser fills it exactly.
    const int menuHeight = menuBar != nullptr ? getLookAndFeel().getDefaultMenuBarHeight() : 0;
    // Compute is given the button count, because the loop below reads one rectangle from
    // layout.tabs for each button.
    const auto layout =
        MainWindowLayout::Compute(content->getWidth(), content->getHeight(), tabButtons.size(), menuHeight);

    for (int i = 0; i < tabButtons.size(); ++i)
        tabButtons[i]->setBounds(layout.tabs[static_cast<size_t>(i)]);
    browserWindow->setBounds(layout.browser);
    if (menuBar != nullptr)
        menuBar->setBounds(layout.menuBar);

    // The application is told last, when the children already have their new bounds.
    application->WindowResized();
}

// Static so that it fits the plain function pointer ClickCallback, with the window passed as an
// argument. With three tabs, a click on the second gives index 1: buttons 0 and 2 are enabled,
// button 1 is disabled, and the application gets TabSelected(2), as it counts tabs from 1.
void JUCEMainAppWindow::TabClicked(JUCEMainAppWindow* window, juce::Button* button)
{
    const int index = window->tabButtons.indexOf(static_cast<juce::TextButton*>(button));
    if (index < 0)
        return;

    // The current tab cannot be clicked again.
    for (int i = 0; i < window->tabButtons.size(); ++i)
        window->tabButtons[i]->setEnabled(i != index);
    window->application->TabSelected(index + 1);
}

// Takes -1 to enable all tabs, 0 to disable all, or a tab number counted from 1 that is disabled
// while the rest are enabled. With three tabs, 2 disables index 1 only; a number past the last tab
// matches no button and leaves all enabled.
void JUCEMainAppWindow::EnableTabs(int tab)
{
    for (int i = 0; i < tabButtons.size(); ++i)
    {
        if (tab == -1)
            tabButtons[i]->setEnabled(true);
        else if (tab == 0)
            tabButtons[i]->setEnabled(false);
        else
            tabButtons[i]->setEnabled(i != tab - 1);
    }
}

void JUCEMainAppWindow::RefreshTabTexts()
{
    const auto& names = application->tabNames;
    // Stops at the shorter of the two lists, so surplus buttons keep their text and surplus names
    // get no button.
    for (int i = 0; i < tabButtons.size() && static_cast<std::uint64_t>(i) < names.GetCount(); ++i)
        tabButtons[i]->setButtonText(ToJuceString(names[static_cast<std::uint64_t>(i)]));
}

void JUCEMainAppWindow::GetBrowserSize(unsigned* width, unsigned* height)
{
    *width = static_cast<unsigned>(browserWindow->GetBrowserWidth());
    *height = static_cast<unsigned>(browserWindow->GetBrowserHeight());
}

void JUCEMainAppWindow::ReloadBrowser()
{
    browserWindow->Reload();
}

void JUCEMainAppWindow::GoToUrl(const juce::String& url)
{
    browserWindow->GoToUrl(url);
}

void JUCEMainAppWindow::DisplayLocalPage(const juce::String& page)
{
    browserWindow->DisplayLocalPage(ToJuceString(application->GetPageFolder()), page);
}

void JUCEMainAppWindow::ReleaseBrowser()
{
    browserWindow->RetireBrowser();
}

void JUCEMainAppWindow::visibilityChanged()
{
    juce::DocumentWindow::visibilityChanged();
    if (fullScreen)
        return;

    // On X11 a minimised window reports itself through this same notification, and isShowing is
    // false while it is minimised. The toolkit application keeps this together with the system's
    // sleep, and tells the application.
    const bool showing = isShowing();
    // Reports changes only. With hidden false, a notification while showing does nothing; the
    // first one while not showing sets hidden and reports false, and repeats are dropped until the
    // window shows again.
    if (showing == !hidden)
        return;
    hidden = !showing;
    toolkitApp->WindowShowingChanged(showing);
}

void JUCEMainAppWindow::closeButtonPressed()
{
    // Closing only requests a quit; the window is not deleted here, since the toolkit application
    // owns it.
    toolkitApp->systemRequestedQuit();
}

juce::StringArray JUCEMainAppWindow::getMenuBarNames()
{
    juce::StringArray names;
    for (std::uint64_t i = 0; i < application->menus.GetCount(); ++i)
        names.add(ToJuceString(application->menus[i].second));
    return names;
}

juce::PopupMenu JUCEMainAppWindow::getMenuForIndex(int menuIndex, const juce::String&)
{
    // The item texts are converted once, when a menu is first asked for, so later changes to
    // menuItems do not appear. An empty cache is tried again on the next call.
    if (menuCache.empty() && application->menuItems.GetCount() > 0)
    {
        for (std::uint64_t m = 0; m < application->menuItems.GetCount(); ++m)
        {
            std::vector<std::pair<int, juce::String>> items;
            const auto& source = application->menuItems[m];
            for (std::uint64_t i = 0; i < source.GetCount(); ++i)
                items.emplace_back(source[i].first, ToJuceString(source[i].second));
            menuCache.push_back(std::move(items));
        }
    }

    juce::PopupMenu menu;
    // An index outside the cache yields an empty menu.
    if (menuIndex >= 0 && static_cast<size_t>(menuIndex) < menuCache.size())
        for (const auto& item : menuCache[static_cast<size_t>(menuIndex)])
            menu.addItem(item.first, item.second, true, false);
    return menu;
}

void JUCEMainAppWindow::menuItemSelected(int itemId, int menuIndex)
{
    application->OnMenuItem(itemId, menuIndex);
}

} // namespace Tesk
