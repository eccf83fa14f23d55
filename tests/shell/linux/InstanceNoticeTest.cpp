/*
 * Exercises the way a second launch hands its command line to the instance already running,
 * through a Unix socket in the runtime folder. Listen opens the socket, Notify delivers a text to
 * it, and the listening thread passes that text to the handler, which stores it in a NoticeBox
 * where the test waits for it. The fixture points XDG_RUNTIME_DIR at a scratch folder, so the
 * sockets stay apart from those of a real session. The last two tests look only at how the
 * socket's path is chosen.
 */
#include "shell/linux/InstanceNotice.h"

#include "core/errors/ErrorInfo.h"
#include "tests/support/Environment.h"
#include "tests/support/ErrorText.h"
#include "tests/support/Patience.h"
#include "tests/support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace InstanceNoticeTestCases
{

namespace
{

using namespace Tesk;
using Tesk::Testing::ErrorText;
using Tesk::Testing::ScopedEnvironment;
using Tesk::Testing::ScratchFolder;

// Collects the notices that the listening thread hands over.
class NoticeBox
{
public:
    // The handler keeps a pointer to this box, so the box must outlive the listener. Here it is a
    // fixture member and the listeners are locals of the tests.
    InstanceNotice::Handler Handler()
    {
        return [this](const String& commandLine)
        {
            std::lock_guard<std::mutex> lock(mutex);
            received.push_back(commandLine.ToStdString());
            arrived.notify_all();
        };
    }

    // Returns everything received since the test began, since nothing empties the box; count is a
    // minimum. On a timeout it records a failure and returns what did arrive.
    std::vector<std::string> WaitFor(size_t count)
    {
        std::unique_lock<std::mutex> lock(mutex);
        // The condition is checked before sleeping and after each wake-up, so notices that came
        // before the call count and a spurious wake-up does not end the wait.
        if (!arrived.wait_for(lock, Tesk::Testing::Patience(), [&] { return received.size() >= count; }))
            ADD_FAILURE() << "waiting for " << count << " notices, " << received.size()
                          << " arrived: " << Tesk::Testing::GaveUpAfter(Tesk::Testing::Patience());
        return received;
    }

private:
    // Guards received, which the listening thread fills while the test reads it.
    std::mutex mutex;
    std::condition_variable arrived;
    std::vector<std::string> received;
};

class InstanceNoticeTest : public testing::Test
{
protected:
    ScratchFolder runtime; // private to the user, as a real runtime folder is
    // Must come after runtime, whose path it reads while the fixture is being built.
    ScopedEnvironment runtimeVariable{"XDG_RUNTIME_DIR", runtime.Path().c_str()};
    NoticeBox box;
};

TEST_F(InstanceNoticeTest, ASecondLaunchsCommandLineReachesTheRunningInstance)
{
    InstanceNotice notice(L"VelnoraTest", box.Handler());
    ASSERT_EQ(ErrorText(notice.Listen()), "(no error)");

    ASSERT_EQ(ErrorText(InstanceNotice::Notify(L"VelnoraTest", L"--open lesson 3", 5000)), "(no error)");
    // An empty command line is still a notice and must arrive as an empty text.
    ASSERT_EQ(ErrorText(InstanceNotice::Notify(L"VelnoraTest", L"", 5000)), "(no error)");
    EXPECT_EQ(box.WaitFor(2), (std::vector<std::string>{"--open lesson 3", ""}));
}

TEST_F(InstanceNoticeTest, TheSocketIsUsersOnlyAndGoesWithTheListener)
{
    const std::string socket = runtime.Path() + "/VelnoraTest.instance";
    {
        InstanceNotice notice(L"VelnoraTest", box.Handler());
        ASSERT_EQ(ErrorText(notice.Listen()), "(no error)");

        struct stat info;
        ASSERT_EQ(stat(socket.c_str(), &info), 0);
        EXPECT_TRUE(S_ISSOCK(info.st_mode));
        EXPECT_EQ(info.st_mode & 0777, 0600u);
    }
    // The listener's destruction at the end of the block has removed the socket file.
    EXPECT_FALSE(std::filesystem::exists(socket));
}

TEST_F(InstanceNoticeTest, ASocketLeftByACrashIsReplacedButALiveOneIsNot)
{
    // A socket file nobody listens on, as a crashed instance leaves it.
    const std::string socket = runtime.Path() + "/VelnoraTest.instance";
    const int stale = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // copy adds no terminating zero; the zeroed address supplies it.
    socket.copy(address.sun_path, socket.size());
    ASSERT_EQ(bind(stale, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // Closing a bound socket leaves its file behind, and a later bind to the same path would fail
    // while that file exists.
    close(stale);

    InstanceNotice first(L"VelnoraTest", box.Handler());
    ASSERT_EQ(ErrorText(first.Listen()), "(no error)");

    InstanceNotice second(L"VelnoraTest", box.Handler());
    EXPECT_NE(ErrorText(second.Listen()), "(no error)");

    // Shows that the second listener's failed attempt left the first one's socket in place and
    // working.
    ASSERT_EQ(ErrorText(InstanceNotice::Notify(L"VelnoraTest", L"still the first", 5000)), "(no error)");
    EXPECT_EQ(box.WaitFor(1), std::vector<std::string>{"still the first"});
}

TEST_F(InstanceNoticeTest, NoListenerMeansTheNoticeFailsAfterItsWait)
{
    EXPECT_NE(ErrorText(InstanceNotice::Notify(L"VelnoraTest", L"anyone?", 200)), "(no error)");
}

TEST_F(InstanceNoticeTest, TheNameBecomesASafeFileName)
{
    std::string path;
    ASSERT_EQ(ErrorText(InstanceNotice::GetSocketPath(L"../Vel nora", path)), "(no error)");
    // Both dots, the slash and the blank each become an x, so the name cannot lead out of the
    // runtime folder.
    EXPECT_EQ(path, runtime.Path() + "/xxxVelxnora.instance");
}

TEST_F(InstanceNoticeTest, ARuntimeFolderOpenToOthersIsPassedOverForAPrivateOneInTmp)
{
    chmod(runtime.Path().c_str(), 0755);
    // The process id keeps runs at the same time from sharing a folder in /tmp.
    const std::string name = "VelnoraTest" + std::to_string(getpid());
    const std::string fallback = "/tmp/" + name + "-" + std::to_string(geteuid());

    std::string path;
    ASSERT_EQ(ErrorText(InstanceNotice::GetSocketPath(String(name.c_str()), path)), "(no error)");
    EXPECT_EQ(path, fallback + "/instance");
    struct stat info;
    // GetSocketPath has already created the folder. lstat looks at the entry itself and would not
    // follow a link.
    ASSERT_EQ(lstat(fallback.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    // A fallback folder that others may enter is not used.
    chmod(fallback.c_str(), 0755);
    EXPECT_NE(ErrorText(InstanceNotice::GetSocketPath(String(name.c_str()), path)), "(no error)");
    // The folder lies outside the scratch folder, so the test removes it itself.
    std::filesystem::remove(fallback);
}

} // namespace

} // namespace InstanceNoticeTestCases
