/*
 * Gives the optional slots neutral defaults, so that a concrete application overrides just those
 * it needs, and stores the tab names.
 */
#include "shell/app/ProxyAppInterface.h"

namespace Tesk
{

ProxyAppInterface::ProxyAppInterface(const String& appName, const String& folder, const String& host,
                                     bool secureFlag)
    : BasicApplication(appName, folder, host, secureFlag)
{
}

ProxyAppInterface::~ProxyAppInterface() = default;

void ProxyAppInterface::DeleteApp()
{
    // Requires an object made with new; the virtual destructor runs the derived one first, and no
    // member may be used afterwards.
    delete this;
}

int ProxyAppInterface::Slot33Query()
{
    return 0;
}

int ProxyAppInterface::Slot34Query()
{
    return 0;
}

void ProxyAppInterface::SetTabNames(const VArray<String, String>& names)
{
    tabNames.growStep = 4;
    tabNames = names;
}

void ProxyAppInterface::TabSelected(int) {}

void ProxyAppInterface::OnMenuItem(int, int) {}

void ProxyAppInterface::Slot41Hook() {}

void ProxyAppInterface::OnPageDisplayed() {}

} // namespace Tesk
