#pragma once

#include "core/containers/Map.h"
#include "core/containers/VarArray.h"
#include "core/text/String.h"
#include "shell/app/BasicApplication.h"

namespace Tesk
{

class ProxyAppImpInterface;

/** The application interface that the toolkit shell and the rest of the application see: the
    slots of BasicApplication, then the window, tab, menu and navigation slots below, in this fixed
    order (the proxy application continues it).

    It also holds what the main window reads when it is built: the menus (none in this application,
    so no menu bar is shown), each menu's items, and the tab names, one label per tab button in
    button order. Those arrays are filled by the concrete application's constructor, before the
    window exists, and are read on the message thread afterwards.

    The window, browser and tab slots (GetImp, OnSuspended to OnPageDisplayed) are called on the
    message thread; DisableTab, HandoverToApp, IsFullScreen and GetShortWaits also from workers.
*/
class ProxyAppInterface : public BasicApplication
{
public:
    ProxyAppInterface(const String& applicationName, const String& folderName, const String& serverHost,
                      bool secure);
    ~ProxyAppInterface() override;

    //==============================================================================
    // Slots, continuing BasicApplication's

    virtual ProxyAppImpInterface* GetImp() = 0; // the user-interface side
    virtual bool IsFullScreen() = 0;
    virtual bool GetShortWaits() = 0;
    virtual void SetShortWaits() = 0;
    virtual void OnSuspended() = 0; // the window stopped showing, or the system suspended us
    virtual void OnResumed() = 0;
    virtual void DeleteApp();         // deletes the application object
    virtual void RequestQuit() = 0;   // from now on nothing more reaches the screen
    virtual void WindowResized() = 0; // after every layout of the main window; must not block
    virtual void HandoverToApp(const String& url) = 0; // open url in the user's web browser
    /** The limits in this order: minimum width, maximum width, minimum height, maximum height. */
    virtual void GetWindowLimits(int* minWidth, int* maxWidth, int* minHeight, int* maxHeight) = 0;
    virtual int Slot33Query(); // 0
    virtual int Slot34Query(); // 0
    virtual void SetTabNames(const VArray<String, String>& names);
    virtual void DisableTab(int tab) = 0; // -1 enables all tabs, 0 disables all, k >= 1 all but tab k
    virtual void TabSelected(int tab);    // tab is 1-based; empty
    virtual int GetDisabledTab() = 0;
    virtual void OnMenuItem(int itemId, int menuIndex);  // empty
    virtual bool CheckNavigation(const String& url) = 0; // before every navigation: true loads
    virtual void Slot41Hook();                           // empty
    virtual void OnPageDisplayed();                      // empty

    //==============================================================================
    // What the main window is built from

    NonSortableVArray<pair<int, String>> menus;                        // (id, name) per menu
    NonSortableVArray<NonSortableVArray<pair<int, String>>> menuItems; // (id, text) lists, in menu order
    VArray<String, String> tabNames; // in button order: copy or append, never Add (which sorts)
};

} // namespace Tesk
