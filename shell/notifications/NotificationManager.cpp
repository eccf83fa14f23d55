#include "shell/notifications/NotificationManager.h"

#include "shell/app/AppMessage.h"
#include "shell/app/ProxyAppInterface.h"
#include "shell/app/ShellLog.h"
#include "shell/notifications/NotifierImp.h"
#include "shell/toolkit/ToolkitText.h"

namespace Tesk
{

namespace
{

String ExecutableFolder()
{
    const auto executable = juce::File::getSpecialLocation(juce::File::currentExecutableFile);
    return FromJuceString(executable.getParentDirectory().getFullPathName());
}

} // namespace

NotificationManager::NotificationManager(ProxyAppInterface* app, const String& iconFileName, int)
    : notifier(MakeNotifierImp(ExecutableFolder() + L"/" + iconFileName)), application(app)
{
    RequestPermission();
}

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
    ShellLogError(error);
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
    notifier->Show(title, title, text);
}

} // namespace Tesk
