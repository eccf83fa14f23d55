/*
 * Checks which addresses are handed to xdg-open, in what form, and which are refused with an
 * error. The fixture puts a script of that name ahead of the real one; a launch runs it, it
 * records its arguments in the scratch folder, and ArgumentsWritten polls for that record, reads
 * it and deletes it. There is one record file, so a successful launch has to be followed by a read
 * before the next launch. The last test does without the fixture and searches an empty folder
 * instead.
 */
#include "shell/linux/DefaultBrowser.h"

#include "core/errors/ErrorInfo.h"
#include "tests/support/Environment.h"
#include "tests/support/Patience.h"
#include "tests/support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>
#include <vector>

namespace DefaultBrowserTestCases
{

namespace
{

using namespace Tesk;
using Tesk::Testing::ScopedEnvironment;
using Tesk::Testing::ScratchFolder;

// A stand-in xdg-open first on the search path: it writes its argument count and arguments, one a
// line, and renames the file into place when done, so the test never reads half of it.
class DefaultBrowserTest : public testing::Test
{
protected:
    void SetUp() override
    {
        const std::string script = folder.Path() + "/xdg-open";
        // The temporary stream closes at the end of this statement, so the script is complete on
        // disk before anything can run it.
        std::ofstream(script) << "#!/bin/sh\n"
                                 "out=\"$(dirname \"$0\")/arguments\"\n"
                                 "printf '%s\\n' \"$#\" > \"$out.part\"\n"
                                 "for a in \"$@\"; do printf '%s\\n' \"$a\" >> \"$out.part\"; done\n"
                                 "mv \"$out.part\" \"$out\"\n";
        // A file made by a stream has no execute permission, and without it the script could not
        // be started.
        std::filesystem::permissions(script, std::filesystem::perms::owner_all);
        // The earlier search path stays behind the folder because the script itself needs dirname
        // and mv.
        const std::string searchPath = folder.Path() + ":" + std::getenv("PATH");
        path = std::make_unique<ScopedEnvironment>("PATH", searchPath.c_str());
    }

    // The lines the stand-in wrote, once it has written them (an empty list, and a failure, when
    // the patience of a test runs out first).
    std::vector<std::string> ArgumentsWritten()
    {
        const std::string file = folder.Path() + "/arguments";
        const auto deadline = std::chrono::steady_clock::now() + Tesk::Testing::Patience();
        while (!std::filesystem::exists(file) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        // Asks for the file again, not for the time, so a record that turns up just at the
        // deadline still counts.
        if (!std::filesystem::exists(file))
            ADD_FAILURE() << "waiting for the stand-in browser's arguments: "
                          << Tesk::Testing::GaveUpAfter(Tesk::Testing::Patience());

        std::vector<std::string> lines;
        std::ifstream in(file);
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        // Makes the next call wait for the next launch's record; otherwise it would find this one
        // and return at once.
        std::filesystem::remove(file);
        return lines;
    }

    ScratchFolder folder;
    // Held by pointer because its value is known only in SetUp. It is declared after folder, so it
    // is destroyed before the folder it names.
    std::unique_ptr<ScopedEnvironment> path;
};

TEST_F(DefaultBrowserTest, WebAddressesReachXdgOpenAsOneUntouchedArgument)
{
    // Blanks, quotes and shell operators would be split or acted on if the address went through a
    // shell unquoted. The last entry shows that the scheme is matched whatever its case.
    const char* addresses[] = {
        "http://example.org/",
        "https://example.org/search?q=a b&lang=es",
        "https://example.org/$(touch pwned);`id`|cat 'x' \"y\"",
        "HTTPS://EXAMPLE.ORG/Upper",
    };
    for (const char* address : addresses)
    {
        SCOPED_TRACE(address);
        ErrorInfo* error = LaunchDefaultBrowser(String(address));
        ASSERT_EQ(error, nullptr) << error->GetMessage().ToStdString();
        const auto lines = ArgumentsWritten();
        // One line for the count and one for the address. Split at its blank, the second address
        // would give the count 2 and three lines.
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[0], "1");
        EXPECT_EQ(lines[1], address);
    }
    EXPECT_FALSE(std::filesystem::exists(folder.Path() + "/pwned"));
}

TEST_F(DefaultBrowserTest, EverythingElseIsRefusedWithoutStartingAnything)
{
    // Several are near misses: httpx begins like http, one has a blank in front, and one has a
    // single slash after the colon. A bare --help would reach xdg-open as an option.
    const char* refused[] = {
        "file:///etc/passwd",
        "javascript:alert(1)",
        "--help",
        "",
        "ftp://example.org/",
        "httpx://example.org/",
        " http://example.org/",
        "mailto:someone@example.org",
        "/home/ana/page.htm",
        "http:/example.org",
    };
    for (const char* address : refused)
    {
        SCOPED_TRACE(address);
        EXPECT_FALSE(IsWebAddress(String(address)));
        ErrorInfo* error = LaunchDefaultBrowser(String(address));
        ASSERT_NE(error, nullptr);
        delete error;
    }
}

TEST_F(DefaultBrowserTest, APageFileOpensAsItsFileAddressAndNoOtherFileDoes)
{
    // A page below a folder with a blank in its name, as an installed program's may be.
    const std::string page = folder.Path("my pages/help.htm");
    std::filesystem::create_directories(folder.Path("my pages"));
    std::ofstream(page) << "<html></html>\n";
    std::ofstream(folder.Path("my pages/notes.txt")) << "text\n";
    // A folder whose name ends like a page's, to show that the ending alone is not enough.
    std::filesystem::create_directories(folder.Path("my pages/folder.htm"));
    // The address has %20 where the name on disk has a blank, so the check must decode it to find
    // the file, while xdg-open still gets the encoded form.
    const std::string address = "file://" + folder.Path("my%20pages/help.htm");
    EXPECT_TRUE(IsLocalPageAddress(String(address.c_str())));
    ErrorInfo* error = LaunchDefaultBrowser(String(address.c_str()));
    ASSERT_EQ(error, nullptr) << error->GetMessage().ToStdString();
    EXPECT_EQ(ArgumentsWritten(), (std::vector<std::string>{"1", address}));

    // In turn: another ending, no such file, a folder, and an address whose help.htm stands in the
    // host's place, leaving no path.
    for (const std::string& other :
         {"file://" + folder.Path("my%20pages/notes.txt"), "file://" + folder.Path("my%20pages/missing.htm"),
          "file://" + folder.Path("my%20pages/folder.htm"), std::string("file://help.htm")})
    {
        SCOPED_TRACE(other);
        EXPECT_FALSE(IsLocalPageAddress(String(other.c_str())));
        ErrorInfo* refused = LaunchDefaultBrowser(String(other.c_str()));
        EXPECT_NE(refused, nullptr);
        delete refused;
    }
}

TEST(DefaultBrowser, AMissingXdgOpenIsReported)
{
    ScratchFolder empty;
    // Replaces the whole search path, so an xdg-open installed on the machine is not found either.
    ScopedEnvironment path("PATH", empty.Path().c_str());
    ErrorInfo* error = LaunchDefaultBrowser(L"https://example.org/");
    ASSERT_NE(error, nullptr);
    EXPECT_NE(error->GetMessage().ToStdString().find("xdg-open"), std::string::npos);
    delete error;
}

} // namespace

} // namespace DefaultBrowserTestCases
