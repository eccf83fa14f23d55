/*
 * Passes notification text on to the desktop: Check posts any non-empty text to the application as
 * a message, and Show hands a text to the notifier.
 */
#include "shell/notifications/NotificationManager.h"

#include "core/log/ErrorLog.h"
#include "core/util/WellKnownFolders.h"
#include "shell/app/AppMessage.h"
#include "shell/app/ProxyAppInterface.h"
#include "shell/notifications/NotifierImp.h"

namespace Tesk
{

NotificationManager::NotificationManager(ProxyAppInterface* app, const String& iconFileName, int)
    : notifier(MakeNotifierImp(GetExecutableFolder() + L"/" + iconFileName)), application(app)
{
    RequestPermission();
}

// Takes ownership of service, which the destructor deletes.
NotificationManager::NotificationManager(ProxyAppInterface* app, NotifierImp* service)
    : notifier(service), application(app)
{
    RequestPermission();
}

NotificationManager::~NotificationManager()
{
    delete notifier;
}

void NotificationManager::RequestPermission()
{
    ErrorInfo* error = notifier->RequestPermission();
    LogError(error);
}

void NotificationManager::Check()
{
    const String text = GetNotificationText();
    if (text.IsEmpty())
        return;
    application->PostMessage(new NotificationMessage(this, text));
}

void NotificationManager::Show(const String& text)
{
    const String title = application->GetAppName();
    // The application's name serves as identifier as well as title, so the notifications sent here
    // share one identifier, and a notifier that replaces by identifier keeps just the latest.
    notifier->Show(title, title, text);
}

} // namespace Tesk
