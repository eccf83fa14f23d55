/*
 * Builds the messages posted to the message thread: each constructor hands its class name to the
 * base and stores its arguments as members, so the poster's work is done before the message is
 * handed over.
 */
#include "shell/app/AppMessage.h"

#include <utility>

namespace Tesk
{

AppMessage::AppMessage(const String& className) : name(className) {}

// Virtual, so deleting a message through an AppMessage pointer also destroys the strings or shared
// answer of its derived class.
AppMessage::~AppMessage() = default;

QuitAppMessage::QuitAppMessage() : AppMessage(L"QuitAppMessage") {}

DisplayUrlMessage::DisplayUrlMessage(const String& address) : AppMessage(L"DisplayUrlMessage"), url(address)
{
}

DisplayTempPageMessage::DisplayTempPageMessage(const String& pagePath)
    : AppMessage(L"DisplayTempPageMessage"), path(pagePath)
{
}

DisplayLocalPageMessage::DisplayLocalPageMessage(const String& pageName)
    : AppMessage(L"DisplayLocalPageMessage"), page(pageName)
{
}

ShowCursorMessage::ShowCursorMessage(bool waitCursor) : AppMessage(L"ShowCursorMessage"), wait(waitCursor) {}

RefreshBrowserMessage::RefreshBrowserMessage() : AppMessage(L"RefreshBrowserMessage") {}

// The order matters: members are initialised as the class declares them, so done and size take
// their addresses from shared before the move into answer empties it. Declaring answer first would
// make them dereference a null pointer.
GetBrowserSizeMessage::GetBrowserSizeMessage(std::shared_ptr<BrowserSizeAnswer> shared)
    : AppMessage(L"GetBrowserSizeMessage"), done(&shared->done), size(&shared->packed),
      answer(std::move(shared))
{
}

// The number is stored unchecked, so -1 and 0 reach the receiver as given.
DisableTabMessage::DisableTabMessage(int tabNumber) : AppMessage(L"DisableTabMessage"), tab(tabNumber) {}

NotificationMessage::NotificationMessage(NotificationManager* owner, const String& reminder)
    : AppMessage(L"NotificationMessage"), manager(owner), text(reminder)
{
}

InfoBoxMessage::InfoBoxMessage(const String& message) : AppMessage(L"InfoBoxMessage"), text(message) {}

InfoBoxThenQuitMessage::InfoBoxThenQuitMessage(const String& message)
    : AppMessage(L"InfoBoxThenQuitMessage"), text(message)
{
}

HandoverToAppMessage::HandoverToAppMessage(const String& address)
    : AppMessage(L"HandoverToAppMessage"), url(address)
{
}

TabButtonsUpdateMessage::TabButtonsUpdateMessage() : AppMessage(L"TabButtonsUpdateMessage") {}

} // namespace Tesk
