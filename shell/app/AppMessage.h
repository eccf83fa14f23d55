#pragma once

#include "core/text/String.h"
#include "core/threads/Event.h"

#include <cstdint>
#include <memory>

namespace Tesk
{

class NotificationManager;

/** The base of every message that a thread posts to the message thread through the
    application's PostMessage.

    A message is made on the heap by its poster and handed over with PostMessage; from then on the
    frame owns it and deletes it once it has been carried out, or when it can no longer be
    delivered (quitting has begun, or the toolkit drops it at exit). The name is the class's own
    name, for logs and debugging only: dispatch goes by the exact dynamic class, never by the name.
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

/** Leave the message loop; CanQuit is not asked. */
class QuitAppMessage : public AppMessage
{
public:
    QuitAppMessage();
};

/** Show an address in the browser. */
class DisplayUrlMessage : public AppMessage
{
public:
    explicit DisplayUrlMessage(const String& url);
    String url;
};

/** Show a temporary page: the full path of its file. */
class DisplayTempPageMessage : public AppMessage
{
public:
    explicit DisplayTempPageMessage(const String& path);
    String path;
};

/** Show a page of the page folder, by its file name. */
class DisplayLocalPageMessage : public AppMessage
{
public:
    explicit DisplayLocalPageMessage(const String& page);
    String page;
};

/** Show (true) or hide the wait cursor. */
class ShowCursorMessage : public AppMessage
{
public:
    explicit ShowCursorMessage(bool wait);
    bool wait;
};

/** Reload the browser's page. */
class RefreshBrowserMessage : public AppMessage
{
public:
    RefreshBrowserMessage();
};

/** Where a browser-size question is answered: the packed size (width + height * 65536) and the
    event set once it is written. The asking thread and its message share it, so an answer that
    comes after the asker has given up (quitting began) still writes to live memory. */
struct BrowserSizeAnswer
{
    Event done{true};
    std::uint32_t packed = 0;
};

/** Ask the browser's size; the only message whose poster waits for it. */
class GetBrowserSizeMessage : public AppMessage
{
public:
    explicit GetBrowserSizeMessage(std::shared_ptr<BrowserSizeAnswer> answer);

    Event* done;         // set once *size is written
    std::uint32_t* size; // width + (height << 16)

private:
    std::shared_ptr<BrowserSizeAnswer> answer; // keeps done and size alive
};

/** Enable or disable the tab buttons: -1 enables all, 0 disables all, k >= 1 disables tab k only. */
class DisableTabMessage : public AppMessage
{
public:
    explicit DisableTabMessage(int tab);
    int tab;
};

/** A reminder text that is due: the message thread shows it with the manager's Show.
    Posted by NotificationManager::Check on the timer thread. */
class NotificationMessage : public AppMessage
{
public:
    NotificationMessage(NotificationManager* manager, const String& text);

    NotificationManager* manager; // not owned: the application's manager outlives its messages
    String text;
};

/** Open an address in the user's default web browser. */
class HandoverToAppMessage : public AppMessage
{
public:
    explicit HandoverToAppMessage(const String& url);
    String url;
};

/** Show text in the system's own message box, which needs no page: for what the pages cannot
    show, such as a folder that takes no more files. */
class InfoBoxMessage : public AppMessage
{
public:
    explicit InfoBoxMessage(const String& text);
    String text;
};

/** Show text in the system's own message box and end the program once the user has closed it:
    for a start that cannot go on, such as a data folder whose page folder cannot be made. */
class InfoBoxThenQuitMessage : public AppMessage
{
public:
    explicit InfoBoxThenQuitMessage(const String& text);
    String text;
};

/** Give each tab button its label from the tab names again. */
class TabButtonsUpdateMessage : public AppMessage
{
public:
    TabButtonsUpdateMessage();
};

} // namespace Tesk
