#include "shell/linux/SleepWatcher.h"

#include "core/log/ErrorLog.h"
#include "tests/support/Bytes.h"
#include "tests/support/Environment.h"
#include "tests/support/Eventually.h"
#include "tests/support/FakeLoginManager.h"
#include "tests/support/PrivateBus.h"
#include "tests/support/ScratchFolder.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>
#include <vector>

namespace SleepWatcherTestCases
{

namespace
{

using namespace Tesk;
using namespace Tesk::Testing;

struct Notice
{
    bool asleep;
    bool onMessageThread;

    bool operator==(const Notice& other) const
    {
        return asleep == other.asleep && onMessageThread == other.onMessageThread;
    }
};

std::ostream& operator<<(std::ostream& out, const Notice& notice)
{
    return out << (notice.asleep ? "asleep" : "awake")
               << (notice.onMessageThread ? "" : " (off the message thread)");
}

// A message thread of the test's own (this thread), a watcher on the test's private bus given as
// the system bus, and the changes the watcher posted, as the message thread received them.
class SleepWatcherOnPrivateBus : public ::testing::Test
{
protected:
    SleepWatcherOnPrivateBus()
        : system("DBUS_SYSTEM_BUS_ADDRESS", bus.Address().c_str()), login(bus.Address()),
          watcher(
              [this](bool asleep)
              {
                  juce::MessageManager::callAsync(
                      [this, asleep] {
                          received.push_back(
                              {asleep, juce::MessageManager::getInstance()->isThisTheMessageThread()});
                      });
              })
    {
    }

    void SetUp() override
    {
        ASSERT_TRUE(bus.IsRunning());
        ASSERT_TRUE(login.OwnsName());
        watcher.Start();
        ASSERT_TRUE(Eventually([this] { return watcher.IsListening(); }, "the watcher to listen"));
    }

    // Runs the message loop until count changes have arrived, or the patience of a test has run
    // out (a failure then). The toolkit's loop runs once for each message manager, so once a test.
    void ReceiveUntil(size_t count)
    {
        auto* messages = juce::MessageManager::getInstance();
        const auto deadline = std::chrono::steady_clock::now() + Tesk::Testing::Patience();
        std::function<void()> check = [&]
        {
            if (received.size() >= count || std::chrono::steady_clock::now() > deadline)
                messages->stopDispatchLoop();
            else
                juce::Timer::callAfterDelay(2, check);
        };
        juce::MessageManager::callAsync(check);
        messages->runDispatchLoop();
        if (received.size() < count)
            ADD_FAILURE() << "waiting for " << count << " changes, " << received.size()
                          << " arrived: " << Tesk::Testing::GaveUpAfter(Tesk::Testing::Patience());
    }

    juce::ScopedJuceInitialiser_GUI toolkit;
    PrivateBus bus;
    ScopedEnvironment system;
    FakeLoginManager login;
    std::vector<Notice> received;
    SleepWatcher watcher; // last: stops before what its callback reaches goes
};

TEST_F(SleepWatcherOnPrivateBus, SleepAndWakingArriveOnceEachOnTheMessageThread)
{
    ASSERT_TRUE(login.EmitPrepareForSleep(true));
    ASSERT_TRUE(login.EmitPrepareForSleep(false));
    ReceiveUntil(2);
    EXPECT_EQ(received, (std::vector<Notice>{{true, true}, {false, true}}));
}

TEST_F(SleepWatcherOnPrivateBus, TheSameSignalFromAnotherSenderIsIgnored)
{
    // The bus passes the other sender's signal on before the owner's, and the watcher hands them
    // on in that order: the first to arrive shows whether the other one counted.
    ASSERT_TRUE(login.EmitFromAnotherSender(true));
    ASSERT_TRUE(login.EmitPrepareForSleep(false));
    ReceiveUntil(1);
    EXPECT_EQ(received, (std::vector<Notice>{{false, true}}));
}

TEST_F(SleepWatcherOnPrivateBus, ALoginManagerThatLeavesWhileAsleepLeavesTheSystemAwake)
{
    ASSERT_TRUE(login.EmitPrepareForSleep(true));
    login.Leave();
    ReceiveUntil(2);
    EXPECT_EQ(received, (std::vector<Notice>{{true, true}, {false, true}}));
}

TEST_F(SleepWatcherOnPrivateBus, NothingArrivesAfterStopAndAStartAgainListensAgain)
{
    watcher.Stop();
    ASSERT_TRUE(login.EmitPrepareForSleep(true));
    ASSERT_TRUE(login.EmitPrepareForSleep(false));
    watcher.Start();
    ASSERT_TRUE(Eventually([this] { return watcher.IsListening(); }, "the restarted watcher to listen"));
    ASSERT_TRUE(login.EmitPrepareForSleep(true));
    ReceiveUntil(1);
    EXPECT_EQ(received, (std::vector<Notice>{{true, true}}));
}

TEST(SleepWatcher, WithoutASystemBusTheFailureIsLoggedOnce)
{
    ScratchFolder nowhere; // holds no bus socket
    ScratchFolder logFolder;
    const std::string address = "unix:path=" + nowhere.Path() + "/system_bus_socket";
    ScopedEnvironment system("DBUS_SYSTEM_BUS_ADDRESS", address.c_str());

    SetLogFolder(String(logFolder.Path().c_str()));
    bool called = false;
    {
        SleepWatcher watcher([&](bool) { called = true; });
        watcher.Start();
        watcher.Start(); // a second start while running does nothing
        EXPECT_TRUE(Eventually(
            [&]
            {
                return ReadBytes(logFolder.Path() + "/1.log").size() +
                           ReadBytes(logFolder.Path() + "/2.log").size() +
                           ReadBytes(logFolder.Path() + "/3.log").size() >
                       0;
            },
            "the logged failure"));
        watcher.Stop();
        EXPECT_FALSE(watcher.IsListening());
    }
    SetLogFolder(String());

    std::string logged;
    for (const char* name : {"/1.log", "/2.log", "/3.log"})
        logged += ReadBytes(logFolder.Path() + name);
    size_t count = 0;
    for (size_t at = logged.find("not followed"); at != std::string::npos;
         at = logged.find("not followed", at + 1))
        ++count;
    EXPECT_EQ(count, 1u) << logged;
    EXPECT_FALSE(called);
}

} // namespace

} // namespace SleepWatcherTestCases
