#include "shell/linux/DesktopNotifierImp.h"

#include "core/log/ErrorLog.h"
#include "tests/support/Bytes.h"
#include "tests/support/Environment.h"
#include "tests/support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace
{

using namespace Tesk;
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

TEST(DesktopNotifierImp, WithoutASessionBusTheFirstTextIsLoggedAndNothingMore)
{
    ScratchFolder runtimeFolder; // a runtime folder without the bus's socket
    ScratchFolder logFolder;
    ScopedEnvironment address("DBUS_SESSION_BUS_ADDRESS", nullptr);
    ScopedEnvironment runtime("XDG_RUNTIME_DIR", runtimeFolder.Path().c_str());
    ASSERT_FALSE(DesktopNotifierImp::SessionBusAvailable());

    SetLogFolder(String(logFolder.Path().c_str()));
    {
        DesktopNotifierImp notifier(L"/nowhere/DovrelIcon.ico");
        EXPECT_EQ(notifier.RequestPermission(), nullptr);
        notifier.Show(L"VelnoraTest", L"VelnoraTest", L"Time for your lesson");
        notifier.Show(L"VelnoraTest", L"VelnoraTest", L"Time for your lesson again");
    }
    SetLogFolder(String());

    const std::string logged = LogText(logFolder.Path());
    EXPECT_EQ(Occurrences(logged, "A notification was not shown"), 1u) << logged;
    EXPECT_EQ(Occurrences(logged, "Time for your lesson"), 1u) << logged;
}

} // namespace
