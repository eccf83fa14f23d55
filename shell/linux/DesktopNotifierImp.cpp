/*
 * Shows desktop notifications through libnotify and keeps one notification object per identifier.
 * Show checks for a session bus, starts the library on first need, then updates or creates the
 * object and sends it. A failure at any of these steps goes to LogOnce and is not reported to the
 * caller. The objects stay in the shown map until the destructor.
 */
#include "shell/linux/DesktopNotifierImp.h"

#include "core/errors/ErrorInfo.h"
#include "core/log/ErrorLog.h"

#include <libnotify/notify.h>

#include <cstdlib>
#include <sys/stat.h>

namespace Tesk
{

namespace
{
// The theme icon that the user install puts under share/icons/hicolor.
const char* const themeIconName = "velnora";
// Names the installed desktop entry (velnora.desktop), by which the desktop groups and shows ours.
const char* const desktopEntryName = "velnora";
} // namespace

std::string DesktopNotifierImp::EscapeBodyMarkup(const std::string& text)
{
    std::string escaped;
    escaped.reserve(text.size());
    // One pass over the input, so the "&" of an inserted entity is not escaped again: "a<b & c"
    // becomes "a&lt;b &amp; c".
    for (const char c : text)
    {
        switch (c)
        {
        case '&':
            escaped += "&amp;";
            break;
        case '<':
            escaped += "&lt;";
            break;
        case '>':
            escaped += "&gt;";
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}

NotifierImp* MakeNotifierImp(const String& iconPath)
{
    return new DesktopNotifierImp(iconPath);
}

DesktopNotifierImp::DesktopNotifierImp(const String& icon) : NotifierImp(icon) {}

DesktopNotifierImp::~DesktopNotifierImp()
{
    // The map holds the reference that notify_notification_new returned for each object; these are
    // released before the library is shut down.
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
    // A non-empty address is taken as it stands, without a connection attempt. Otherwise the bus
    // counts as available when a socket named "bus" exists in the runtime folder.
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
    // Services that read markup in the body would take a "<" of the text for a tag, or drop the
    // notification as malformed.
    const std::string bodyText = EscapeBodyMarkup(body.ToStdString());
    // A failed start leaves started false, so the next Show tries again and the destructor skips
    // notify_uninit.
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
    // iconName may point into icon, so icon must stay alive until the calls below are done. When
    // no file is at that path, the theme icon's name is passed instead.
    const char* iconName = stat(icon.c_str(), &info) == 0 ? icon.c_str() : themeIconName;

    // The same identifier reuses its notification object, which hands the service the earlier
    // notification's id to replace.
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
    notify_notification_set_hint(notification, "desktop-entry", g_variant_new_string(desktopEntryName));

    GError* error = nullptr;
    // After a failure the object stays in shown, so a later Show with the same identifier updates
    // it and tries again.
    if (!notify_notification_show(notification, &error))
    {
        LogOnce(String(error != nullptr ? error->message : "the service refused it"), body);
        if (error != nullptr)
            g_error_free(error);
    }
}

void DesktopNotifierImp::LogOnce(const String& reason, const String& body)
{
    // The flag is shared by all reasons: once a missing bus has been logged, a later refusal by
    // the service is not.
    if (failureLogged)
        return;
    failureLogged = true;
    String text(L"A notification was not shown (");
    text << reason << L"): " << body;
    ErrorInfo* error = MakeErrorInfo(text);
    LogError(error);
}

} // namespace Tesk
