#pragma once

#include "core/text/String.h"

namespace Tesk
{

class NotifierImp;
class ProxyAppInterface;

/** Reminds the user of a lesson with a local desktop notification.

    On every timer tick the application calls Check (on the timer thread), which asks the subclass
    for the text of a notification that is due; a non-empty text travels to the message thread in a
    NotificationMessage, whose handling calls Show there. So the notification service is used only on
    the message thread, and the manager keeps no state that the two threads share. A text that comes
    due while the application is quitting is never shown, since such a message is dropped.

    The application owns its one manager, which lives as long as the application object; the
    manager owns its notifier.
*/
class NotificationManager
{
public:
    /** The notifier is the platform's, with the icon file iconFileName beside the executable.
        The int is not used. */
    NotificationManager(ProxyAppInterface* application, const String& iconFileName, int unused);

    /** Shows notifications through notifier (another service, such as a recording one), taking it over. */
    NotificationManager(ProxyAppInterface* application, NotifierImp* notifier);

    virtual ~NotificationManager();

    NotificationManager(const NotificationManager&) = delete;
    NotificationManager& operator=(const NotificationManager&) = delete;

    /** The text of the notification that is due now, or an empty text; timer thread. */
    virtual String GetNotificationText() = 0;

    /** Timer thread: posts the due text, if any, to the message thread. */
    void Check();

    /** Message thread: shows text now, titled with the application's name (also its identifier, so
        a later reminder takes the earlier one's place). */
    void Show(const String& text);

    NotifierImp* GetNotifier() const { return notifier; }

private:
    void RequestPermission();

    NotifierImp* notifier;
    ProxyAppInterface* application;
};

} // namespace Tesk
