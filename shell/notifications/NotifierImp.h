#pragma once

#include "core/text/String.h"

namespace Tesk
{

class ErrorInfo;

/** The platform's local-notification service as the notification manager uses it: a permission
    request when the manager is made, and notifications shown at once. It also holds the path of the
    icon that goes with them. Made by MakeNotifierImp and owned by the manager; used only on the
    message thread. */
class NotifierImp
{
public:
    explicit NotifierImp(const String& iconPath);
    virtual ~NotifierImp();

    NotifierImp(const NotifierImp&) = delete;
    NotifierImp& operator=(const NotifierImp&) = delete;

    /** Asks to show alerts, badges and sounds; null when that is granted or needs no asking. */
    [[nodiscard]] virtual ErrorInfo* RequestPermission() = 0;

    /** Shows a notification now. A later one with the same identifier takes the earlier one's place. */
    virtual void Show(const String& identifier, const String& title, const String& body) = 0;

    const String& GetIconPath() const { return iconPath; }

private:
    String iconPath;
};

/** The desktop's notification service on this platform. */
NotifierImp* MakeNotifierImp(const String& iconPath);

} // namespace Tesk
