/*
 * Supplies the notification text by running the due check against the frame's store, lending it
 * this object's flag so that a failure is remembered from one check to the next.
 */
#include "app/reminders/DovrelNotificationManager.h"

#include "app/reminders/LessonReminder.h"
#include "shell/app/ProxyApp.h"

DovrelNotificationManager::DovrelNotificationManager(Tesk::ProxyApp& appFrame,
                                                     const Tesk::String& iconFileName, int unused)
    : Tesk::NotificationManager(&appFrame, iconFileName, unused), frame(appFrame)
{
}

DovrelNotificationManager::DovrelNotificationManager(Tesk::ProxyApp& appFrame, Tesk::NotifierImp* shower)
    : Tesk::NotificationManager(&appFrame, shower), frame(appFrame)
{
}

DovrelNotificationManager::~DovrelNotificationManager() = default;

Tesk::String DovrelNotificationManager::GetNotificationText()
{
    Tesk::AppConfig* config = frame.GetConfig();
    if (config == nullptr)
        return Tesk::String();
    // Asking uses up the day's reminder, since its date is stored before the text returns.
    return TakeDueLessonReminder(*config, reminderFailureLogged);
}
