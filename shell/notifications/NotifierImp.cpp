/*
 * Stores the icon path and gives the notifier interface its destructor.
 */
#include "shell/notifications/NotifierImp.h"

namespace Tesk
{

NotifierImp::NotifierImp(const String& icon) : iconPath(icon) {}

NotifierImp::~NotifierImp() = default;

} // namespace Tesk
