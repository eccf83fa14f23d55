#pragma once

#include "shell/notifications/NotificationManager.h"

namespace Tesk
{
class ProxyApp;
}

/** The application's notification manager: its text is the day's lesson reminder when that is due
    (app/reminders/LessonReminder.h), read from the frame's configuration store.

    Owned by the application, which is the frame it is handed; it asks on the timer thread, which
    alone reads and clears the failure flag. */
class DovrelNotificationManager : public Tesk::NotificationManager
{
public:
    /** The platform's notifier, with the icon file iconFileName beside the executable. */
    DovrelNotificationManager(Tesk::ProxyApp& frame, const Tesk::String& iconFileName, int unused);
    /** Shows notifications through shower (another service, such as a recording one), taking it
        over. */
    DovrelNotificationManager(Tesk::ProxyApp& frame, Tesk::NotifierImp* shower);
    ~DovrelNotificationManager() override;

    /** Nothing until start-up has made the configuration store. */
    Tesk::String GetNotificationText() override;

private:
    Tesk::ProxyApp& frame;
    bool reminderFailureLogged = false; // timer thread only
};
