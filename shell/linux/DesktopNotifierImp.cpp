#include "shell/linux/DesktopNotifierImp.h"

#include "core/errors/ErrorInfo.h"
#include "core/log/ErrorLog.h"

#include <libnotify/notify.h>

#include <cstdlib>
#include <sys/stat.h>

namespace Tesk
{

NotifierImp* MakeNotifierImp(const String& iconPath)
{
    return new DesktopNotifierImp(iconPath);
}

DesktopNotifierImp::DesktopNotifierImp(const String& icon) : NotifierImp(icon) {}

DesktopNotifierImp::~DesktopNotifierImp()
{
    for (auto& entry : shown)
        g_object_unref(G_OBJECT(entry.second));
    if (started)
        notify_uninit();
}

ErrorInfo* DesktopNotifierImp::RequestPermission()
{
    return nullptr;
}

bool DesktopNotifierImp::SessionBusAvailable()
{
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (address != nullptr && address[0] != '\0')
        return true;

    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime == nullptr || runtime[0] == '\0')
        return false;
    const std::string bus = std::string(runtime) + "/bus";
    struct stat info;
    return stat(bus.c_str(), &info) == 0 && S_ISSOCK(info.st_mode);
}

void DesktopNotifierImp::Show(const String& identifier, const String& title, const String& body)
{
    if (!SessionBusAvailable())
    {
        LogOnce(L"there is no session bus", body);
        return;
    }

    const std::string titleText = title.ToStdString();
    const std::string bodyText = body.ToStdString();
    if (!started)
    {
        if (!notify_init(titleText.c_str()))
        {
            LogOnce(L"the notification library did not start", body);
            return;
        }
        started = true;
    }

    const std::string icon = GetIconPath().ToStdString();
    struct stat info;
    const char* iconName = stat(icon.c_str(), &info) == 0 ? icon.c_str() : nullptr;

    // The same identifier reuses its notification, so the desktop replaces the earlier one.
    NotifyNotification* notification = nullptr;
    auto found = shown.find(identifier.ToStdString());
    if (found != shown.end())
    {
        notification = static_cast<NotifyNotification*>(found->second);
        notify_notification_update(notification, titleText.c_str(), bodyText.c_str(), iconName);
    }
    else
    {
        notification = notify_notification_new(titleText.c_str(), bodyText.c_str(), iconName);
        shown[identifier.ToStdString()] = notification;
    }

    GError* error = nullptr;
    if (!notify_notification_show(notification, &error))
    {
        LogOnce(String(error != nullptr ? error->message : "the service refused it"), body);
        if (error != nullptr)
            g_error_free(error);
    }
}

void DesktopNotifierImp::LogOnce(const String& reason, const String& body)
{
    if (failureLogged)
        return;
    failureLogged = true;
    String text(L"A notification was not shown (");
    text << reason << L"): " << body;
    ErrorInfo* error = MakeErrorInfo(text);
    LogError(error);
}

} // namespace Tesk
