#pragma once

#include "shell/notifications/NotifierImp.h"

#include <map>
#include <string>

namespace Tesk
{

/** Notifications through the desktop's notification service (org.freedesktop.Notifications on the
    session bus), by way of libnotify.

    Each notification names the desktop entry "velnora" (the hint "desktop-entry") and carries the
    icon file when it exists, otherwise the theme icon "velnora". The body is sent with "&", "<"
    and ">" escaped, since services read markup there. A later notification with the same
    identifier is sent as the replacement of the earlier one.

    Without a session bus, or when the service refuses a notification, the failure and the text are
    logged the first time only, so a reminder that keeps coming due does not fill the log. The
    desktop asks no permission, so RequestPermission has nothing to do. Message thread only.
*/
class DesktopNotifierImp : public NotifierImp
{
public:
    explicit DesktopNotifierImp(const String& iconPath);
    ~DesktopNotifierImp() override;

    [[nodiscard]] ErrorInfo* RequestPermission() override;
    void Show(const String& identifier, const String& title, const String& body) override;

    /** Whether a session bus is there to talk to: its address is in the environment, or the
        user's runtime folder holds its socket. */
    static bool SessionBusAvailable();

    /** text with "&", "<" and ">" written as "&amp;", "&lt;" and "&gt;". */
    static std::string EscapeBodyMarkup(const std::string& text);

private:
    void LogOnce(const String& reason, const String& body);

    bool started = false;
    bool failureLogged = false;
    std::map<std::string, void*> shown; // the service's notification object for each identifier
};

} // namespace Tesk
