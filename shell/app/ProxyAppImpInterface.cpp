/*
 * Supplies the interface's one default operation, composed from two pure virtual ones.
 */
#include "shell/app/ProxyAppImpInterface.h"

namespace Tesk
{

ProxyAppImpInterface::~ProxyAppImpInterface() = default;

void ProxyAppImpInterface::InfoBoxThenQuit(const String& text)
{
    InfoBox(text);
    Quit();
}

} // namespace Tesk
