// Desktop notifications on a session bus of the test's own: what reaches the notification service
// on the wire, and what happens without a service or without a bus. libnotify keeps its state
// (application name, connection) between notify_init and notify_uninit; each notifier here ends
// its use with its destruction, before the bus goes, so every test starts afresh.

#include "shell/linux/DesktopNotifierImp.h"

#include "core/log/ErrorLog.h"
#include "tests/support/Bytes.h"
#include "tests/support/Environment.h"
#include "tests/support/FakeNotificationService.h"
#include "tests/support/Patience.h"
#include "tests/support/PrivateBus.h"
#include "tests/support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

namespace DesktopNotifierImpTestCases
{

namespace
{

using namespace Tesk;
using Tesk::Testing::FakeNotificationService;
using Tesk::Testing::PrivateBus;
using Tesk::Testing::RecordedNotification;
using Tesk::Testing::ScopedEnvironment;
using Tesk::Testing::ScratchFolder;

// Everything in the log files of folder, one after the other.
std::string LogText(const std::string& folder)
{
    std::string text;
    for (const char* name : {"/1.log", "/2.log", "/3.log"})
        text += Tesk::Testing::ReadBytes(folder + name);
    return text;
}

size_t Occurrences(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

TEST(DesktopNotifierImp, SendsTheReminderEscapedWithItsDesktopEntryAndReplacesTheEarlierOne)
{
    PrivateBus bus;
    ASSERT_TRUE(bus.IsRunning());
    FakeNotificationService service(bus.Address());
    ASSERT_TRUE(service.IsRunning());
    ScopedEnvironment session("DBUS_SESSION_BUS_ADDRESS", bus.Address().c_str());
    {
        // No icon file: the installed theme icon stands in.
        DesktopNotifierImp notifier(L"/nowhere/DovrelIcon.ico");
        notifier.Show(L"Velnora", L"Velnora", L"Velnora Lesson Reminder for <07:30> & on");
        ASSERT_TRUE(service.WaitForCount(1, Tesk::Testing::Patience()));
        notifier.Show(L"Velnora", L"Velnora", L"Velnora Lesson Reminder for 07:30");
        ASSERT_TRUE(service.WaitForCount(2, Tesk::Testing::Patience()));
    }

    const std::vector<RecordedNotification> sent = service.Notifications();
    ASSERT_EQ(sent.size(), 2u);
    for (const RecordedNotification& one : sent)
    {
        EXPECT_EQ(one.appName, "Velnora");
        EXPECT_EQ(one.summary, "Velnora");
        EXPECT_EQ(one.appIcon, "velnora");
        ASSERT_EQ(one.hints.count("desktop-entry"), 1u);
        EXPECT_EQ(one.hints.at("desktop-entry"), "velnora");
    }
    EXPECT_EQ(sent[0].body, "Velnora Lesson Reminder for &lt;07:30&gt; &amp; on");
    EXPECT_EQ(sent[1].body, "Velnora Lesson Reminder for 07:30");
    EXPECT_EQ(sent[0].replacesId, 0u);
    EXPECT_NE(sent[0].id, 0u);
    EXPECT_EQ(sent[1].replacesId, sent[0].id);
}

TEST(DesktopNotifierImp, SendsTheIconFileWhenItIsThere)
{
    ScratchFolder folder;
    const std::string icon = folder.Path() + "/DovrelIcon.ico";
    Tesk::Testing::WriteBytes(icon, "icon");
    PrivateBus bus;
    FakeNotificationService service(bus.Address());
    ASSERT_TRUE(service.IsRunning());
    ScopedEnvironment session("DBUS_SESSION_BUS_ADDRESS", bus.Address().c_str());
    {
        DesktopNotifierImp notifier(String(icon.c_str()));
        notifier.Show(L"Velnora", L"Velnora", L"Time for your lesson");
        ASSERT_TRUE(service.WaitForCount(1, Tesk::Testing::Patience()));
    }
    EXPECT_EQ(service.Notifications()[0].appIcon, icon);
}

struct Unreachable
{
    const char* name;
    bool bus;            // a private bus with nobody owning the service's name
    const char* address; // when there is no bus; null: unset
    bool emptyRuntime;   // XDG_RUNTIME_DIR set to a folder without the bus's socket
};

TEST(DesktopNotifierImp, WithoutAServiceOrABusTheFirstFailureIsLoggedAndNothingMore)
{
    const Unreachable cases[] = {
        {"a bus without a service", true, nullptr, false},
        {"no address and no socket", false, nullptr, true},
        {"an address leading nowhere", false, "unix:path=/nonexistent/velnora-bus", true},
    };
    for (const Unreachable& c : cases)
    {
        SCOPED_TRACE(c.name);
        PrivateBus bus; // unused in the cases without a bus
        ScratchFolder runtimeFolder;
        ScratchFolder logFolder;
        ScopedEnvironment address("DBUS_SESSION_BUS_ADDRESS", c.bus ? bus.Address().c_str() : c.address);
        ScopedEnvironment runtime("XDG_RUNTIME_DIR", runtimeFolder.Path().c_str());
        if (c.bus)
        {
            ASSERT_TRUE(bus.IsRunning());
        }

        SetLogFolder(String(logFolder.Path().c_str()));
        {
            DesktopNotifierImp notifier(L"/nowhere/DovrelIcon.ico");
            EXPECT_EQ(notifier.RequestPermission(), nullptr);
            notifier.Show(L"Velnora", L"Velnora", L"Time for your lesson");
            notifier.Show(L"Velnora", L"Velnora", L"Time for your lesson again");
        }
        SetLogFolder(String());

        const std::string logged = LogText(logFolder.Path());
        EXPECT_EQ(Occurrences(logged, "A notification was not shown"), 1u) << logged;
        EXPECT_EQ(Occurrences(logged, "Time for your lesson"), 1u) << logged;
    }
}

} // namespace

} // namespace DesktopNotifierImpTestCases
