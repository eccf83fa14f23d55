#include "shell/app/AppMessage.h"

namespace Tesk
{

AppMessage::AppMessage(const String& className) : name(className) {}

AppMessage::~AppMessage() = default;

NotificationMessage::NotificationMessage(NotificationManager* owner, const String& reminder)
    : AppMessage(L"NotificationMessage"), manager(owner), text(reminder)
{
}

} // namespace Tesk
