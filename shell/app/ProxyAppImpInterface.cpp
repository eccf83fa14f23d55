#include "shell/app/ProxyAppImpInterface.h"

namespace Tesk
{

ProxyAppImpInterface::~ProxyAppImpInterface() = default;

} // namespace Tesk
