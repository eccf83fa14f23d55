/*
 * Drives a notification manager with scripted texts, a recording notifier and a recording
 * application, so no desktop is needed. Check, called from a timer thread, asks for the due text
 * and posts a message if there is one. DeliverPosted later hands that message to CarryOut on the
 * test's thread, and Show passes the text to the notifier. A test has to set onMessage before it
 * delivers, or the message is deleted without being shown.
 */
#include "shell/notifications/NotificationManager.h"

#include "shell/notifications/NotifierImp.h"
#include "tests/shell/support/RecordingApp.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <thread>
#include <vector>

namespace NotificationManagerTestCases
{

namespace
{

using namespace Tesk;
using Tesk::Testing::RecordingApp;

struct Shown
{
    String identifier, title, body;
    std::thread::id thread;
};

class RecordingNotifier : public NotifierImp
{
public:
    RecordingNotifier() : NotifierImp(L"/nowhere/icon.ico") {}

    ErrorInfo* RequestPermission() override
    {
        ++permissionRequests;
        return nullptr;
    }

    void Show(const String& identifier, const String& title, const String& body) override
    {
        // The calling thread's identity is kept because it is the only evidence of which side
        // showed the text.
        shown.push_back({identifier, title, body, std::this_thread::get_id()});
    }

    int permissionRequests = 0;
    std::vector<Shown> shown;
};

// Answers the texts it was given, one per tick, then empty texts.
class ScriptedManager : public NotificationManager
{
public:
    // The notifier belongs to the manager once passed to the base, so nothing here deletes it.
    ScriptedManager(RecordingApp* app, std::vector<String> dueTexts)
        : NotificationManager(app, new RecordingNotifier()), texts(std::move(dueTexts))
    {
    }

    // Ticks beyond the end of the script leave next where it is and get an empty text, so a test
    // may tick more often than it has texts.
    String GetNotificationText() override { return next < texts.size() ? texts[next++] : String(); }

    // The cast is valid only because the constructor above passes in a RecordingNotifier.
    RecordingNotifier& Notifier() { return *static_cast<RecordingNotifier*>(GetNotifier()); }

private:
    std::vector<String> texts;
    size_t next = 0;
};

// What the proxy application does with the message on the message thread.
void CarryOut(AppMessage* message)
{
    // Messages of another kind give a null cast and are ignored. The message refers to its manager
    // by pointer, so the manager must still exist at delivery.
    if (auto* notification = dynamic_cast<NotificationMessage*>(message))
        notification->manager->Show(notification->text);
}

// Ticks as the application's timer thread does: each tick calls Check on a thread of its own.
void TickOnTimerThread(NotificationManager& manager, int ticks)
{
    // One thread runs all the ticks in turn. Joining it before returning lets the caller read the
    // results without waiting or locking.
    std::thread timer(
        [&]
        {
            for (int i = 0; i < ticks; ++i)
                manager.Check();
        });
    timer.join();
}

TEST(NotificationManager, AsksForPermissionOnceWhenMade)
{
    RecordingApp app;
    // The application is declared first so that it outlives the manager that points to it.
    ScriptedManager manager(&app, {});
    EXPECT_EQ(manager.Notifier().permissionRequests, 1);
}

TEST(NotificationManager, NothingDueMeansNoMessageAndNoNotification)
{
    RecordingApp app;
    app.onMessage = CarryOut;
    ScriptedManager manager(&app, {L"", L"", L""});

    TickOnTimerThread(manager, 5);
    EXPECT_EQ(app.PostedCount(), 0u);
    app.DeliverPosted();
    EXPECT_TRUE(manager.Notifier().shown.empty());
}

TEST(NotificationManager, ADueTextIsShownOnceOnTheMessageThreadUnderTheApplicationName)
{
    RecordingApp app;
    app.onMessage = CarryOut;
    ScriptedManager manager(&app, {L"", L"Time for today's Spanish lesson", L""});

    // The four ticks get an empty text, the lesson, an empty text and the end of the script, so
    // one message is due.
    TickOnTimerThread(manager, 4);

    // The timer thread only posts: nothing is shown before the message thread delivers.
    EXPECT_EQ(app.PostedCount(), 1u);
    EXPECT_TRUE(manager.Notifier().shown.empty());

    app.DeliverPosted();
    // A fatal check, since the next line reads element 0.
    ASSERT_EQ(manager.Notifier().shown.size(), 1u);
    const Shown& shown = manager.Notifier().shown[0];
    EXPECT_EQ(shown.title.ToStdString(), "VelnoraTest");
    EXPECT_EQ(shown.identifier.ToStdString(), "VelnoraTest"); // a later reminder replaces this one
    EXPECT_EQ(shown.body.ToStdString(), "Time for today's Spanish lesson");
    EXPECT_EQ(shown.thread, std::this_thread::get_id());
}

TEST(NotificationManager, TheDesktopNotifierKeepsTheIconBesideTheExecutable)
{
    RecordingApp app;
    // This manager passes an icon name instead of a notifier, so the one it returns is not the
    // recording one.
    class Silent : public NotificationManager
    {
    public:
        explicit Silent(RecordingApp* owner) : NotificationManager(owner, L"DovrelIcon.ico", 0) {}
        String GetNotificationText() override { return String(); }
    } manager(&app);

    const auto folder =
        juce::File::getSpecialLocation(juce::File::currentExecutableFile).getParentDirectory();
    EXPECT_EQ(manager.GetNotifier()->GetIconPath().ToStdString(),
              folder.getFullPathName().toStdString() + "/DovrelIcon.ico");
}

} // namespace

} // namespace NotificationManagerTestCases
