#pragma once

#include "core/text/String.h"

namespace Tesk
{

class NotificationManager;

/** The base of every message that a thread posts to the message thread through the
    application's PostMessage.

    A message is made on the heap by its poster and handed over with PostMessage; from then on the
    frame owns it and deletes it once it has been carried out, or when it can no longer be delivered.
    The name is the class's own name, for logs and debugging only: dispatch goes by the dynamic
    class, never by the name.
*/
class AppMessage
{
public:
    virtual ~AppMessage();

    AppMessage(const AppMessage&) = delete;
    AppMessage& operator=(const AppMessage&) = delete;

    String name;

protected:
    explicit AppMessage(const String& className);
};

/** A reminder text that is due: the message thread shows it with the manager's Show.
    Posted by NotificationManager::Check on the timer thread. */
class NotificationMessage : public AppMessage
{
public:
    NotificationMessage(NotificationManager* manager, const String& text);

    NotificationManager* manager;  // not owned: the application's manager outlives its messages
    String text;
};

} // namespace Tesk
