// The user install: `cmake --install` of this build into a prefix of the test's own, the desktop
// entry checked as the desktop reads it, and the installed program started through its link from
// another working folder with a fresh data folder, as the desktop's menu starts it; with no server
// named, it runs the content server installed beside it, and ends it however it ends itself.

#include "shell/linux/BrowserChild.h"
#include "tests/server/ServerTestSupport.h"
#include "tests/support/Bytes.h"
#include "tests/support/Environment.h"
#include "tests/support/Patience.h"
#include "tests/support/ScratchFolder.h"
#include "tests/window/support/PageWalk.h"
#include "tests/window/support/ProgramStart.h"
#include "tests/window/support/WindowHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <set>
#include <signal.h>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace InstallTestCases
{

namespace
{

namespace fs = std::filesystem;
using namespace Tesk::Testing;

/** Runs a tool to its end; its exit code (-1 when it ran over two minutes), its output in output. */
int RunTool(const std::vector<std::string>& command, const std::string& log, std::string& output)
{
    const int pid = Spawn(command, log);
    if (pid <= 0)
        return -1;
    int code = WaitForExit(pid, 120000);
    if (code == -1)
    {
        kill(pid, SIGKILL);
        WaitForExit(pid, 10000);
    }
    output = ReadBytes(log);
    return code;
}

/** `cmake --install` of this build into prefix; its exit code, its output in output. */
int Install(const fs::path& prefix, const ScratchFolder& scratch, std::string& output)
{
    return RunTool({VELNORA_CMAKE, "--install", VELNORA_BUILD_DIR, "--prefix", prefix.string()},
                   scratch.Path("install.log"), output);
}

/** The value of key in the desktop entry's text, or "(none)". */
std::string EntryValue(const std::string& entry, const std::string& key)
{
    std::istringstream lines(entry);
    std::string line;
    while (std::getline(lines, line))
        if (line.compare(0, key.size() + 1, key + "=") == 0)
            return line.substr(key.size() + 1);
    return "(none)";
}

/** The paths of the files below folder, relative to it, with their sizes. */
std::set<std::pair<std::string, uintmax_t>> FilesBelow(const fs::path& folder)
{
    std::set<std::pair<std::string, uintmax_t>> files;
    std::error_code ignored;
    for (const auto& entry : fs::recursive_directory_iterator(folder, ignored))
        if (entry.is_regular_file())
            files.emplace(fs::relative(entry.path(), folder).string(), entry.file_size());
    return files;
}

std::set<std::string> NamesIn(const fs::path& folder)
{
    std::set<std::string> names;
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(folder, ignored))
        names.insert(entry.path().filename().string());
    return names;
}

/** The file of the last page the browser loaded, from its page-loaded signal (lines of a time and
    a file:// address, whose spaces are escaped); empty when it was no local file. */
std::string PathOfLastLoad(const std::string& loads)
{
    const std::string scheme = "file://";
    const size_t start = loads.rfind(scheme);
    if (start == std::string::npos)
        return {};
    const std::string address =
        loads.substr(start + scheme.size(), loads.find('\n', start) - start - scheme.size());
    std::string path;
    for (size_t i = 0; i < address.size(); ++i)
    {
        if (address.compare(i, 3, "%20") == 0)
        {
            path += ' ';
            i += 2;
        }
        else
            path += address[i];
    }
    return path;
}

/** Changes the working folder for its lifetime. */
class WorkingFolder
{
public:
    explicit WorkingFolder(const fs::path& folder) : before(fs::current_path()) { fs::current_path(folder); }
    ~WorkingFolder() { fs::current_path(before); }

private:
    fs::path before;
};

TEST(Install, TheInstalledProgramStartsThroughItsDesktopEntryFromAnotherFolderWithItsResources)
{
    const ScratchFolder scratch("velnora-install");
    ASSERT_TRUE(scratch.IsValid());
    // A space in the prefix: the desktop entry must quote its Exec, and the program find its
    // resources through a path with a space in it.
    const fs::path prefix = scratch.Path("user prefix");
    std::string output;
    ASSERT_EQ(Install(prefix, scratch, output), 0) << output;

    // The program with the build's whole Resources folder beside its bin folder, the content server
    // beside the program with the repository's content, a relative link to the program, and
    // nothing else of the build: no tests.
    const fs::path home = prefix / "lib/velnora";
    EXPECT_EQ(NamesIn(home), (std::set<std::string>{"bin", "Resources", "ServerContent"}));
    EXPECT_EQ(NamesIn(home / "bin"), (std::set<std::string>{"Velnora", "velnora-content-server"}));
    EXPECT_EQ(access((home / "bin/Velnora").c_str(), X_OK), 0);
    EXPECT_EQ(access((home / "bin/velnora-content-server").c_str(), X_OK), 0);
    EXPECT_EQ(FilesBelow(home / "Resources"), FilesBelow(fs::path(VELNORA_BUILD_DIR) / "Resources"));
    EXPECT_EQ(FilesBelow(home / "ServerContent"), FilesBelow(ServerTest::ContentFolder()));
    const fs::path link = prefix / "bin/velnora";
    EXPECT_EQ(NamesIn(prefix / "bin"), std::set<std::string>{"velnora"});
    ASSERT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(fs::read_symlink(link), fs::path("../lib/velnora/bin/Velnora"));
    EXPECT_TRUE(fs::is_regular_file(prefix / "share/icons/hicolor/scalable/apps/velnora.svg"));
    for (const char* size : {"48x48", "256x256"})
        EXPECT_TRUE(fs::is_regular_file(prefix / "share/icons/hicolor" / size / "apps/velnora.png")) << size;

    // The first page is made from the template in the installed Resources: marked there, the mark
    // must reach the page on the screen.
    const std::string marker = "<!-- the installed copy -->";
    const std::string native = (home / "Resources/Local Web/native.htm").string();
    ASSERT_TRUE(WriteBytes(native, ReadBytes(native) + marker + "\n"));

    // The desktop entry passes the desktop's own check without an error or a warning, and starts
    // the installed link, quoted for the space.
    const std::string entryFile = (prefix / "share/applications/velnora.desktop").string();
    ASSERT_TRUE(Exists(entryFile));
    EXPECT_EQ(RunTool({"desktop-file-validate", entryFile}, scratch.Path("validate.log"), output), 0)
        << output;
    EXPECT_EQ(output, "") << "desktop-file-validate's remarks";
    const std::string entry = ReadBytes(entryFile);
    EXPECT_EQ(EntryValue(entry, "Exec"), "\"" + link.string() + "\"");
    EXPECT_EQ(EntryValue(entry, "Icon"), "velnora");
    EXPECT_EQ(EntryValue(entry, "Name"), "Velnora");

    // Started through the link from another working folder, with a data folder of its own, it
    // shows its first page, and the page came from the installed Resources.
    const std::string elsewhere = scratch.Path("elsewhere"), data = scratch.Path("data");
    fs::create_directories(elsewhere);
    fs::create_directories(data);
    const std::string signal = scratch.Path("loaded-pages.txt");
    juce::Image shot;
    int program = -1;
    {
        const WorkingFolder inside(elsewhere);
        program = StartProgram(
            {link.string()}, scratch.Path("program.log"), shot,
            {"HOME=" + data, "XDG_CONFIG_HOME=" + data + "/config", "VELNORA_PAGE_SIGNAL=" + signal},
            fs::path(std::string(std::getenv("HOME"))) / "installed-start-page.png");
    }
    ASSERT_GT(program, 0);
    EXPECT_TRUE(PageShown(shot))
        << "no first page on screen; see installed-start-page.png in the run's home; "
        << ReadBytes(scratch.Path("program.log"));
    const std::string loads = ReadBytes(signal);
    const std::string firstPage = PathOfLastLoad(loads);
    EXPECT_NE(ReadBytes(firstPage).find(marker), std::string::npos)
        << "the first page (" << firstPage << ") was not made from the installed Resources; loads:\n"
        << loads;
    EXPECT_EQ(loads.find(VELNORA_BUILD_DIR), std::string::npos) << loads;
    EXPECT_TRUE(fs::is_directory(data + "/config/Velnora")) << "the data folder given was not used";
    EXPECT_EQ(NamesIn(elsewhere), std::set<std::string>{}) << "the program wrote into its working folder";

    kill(program, SIGTERM);
    EXPECT_EQ(EndOf(program), 0);
}

} // namespace

namespace
{

using namespace Tesk::Testing;

/** The program's running children that run program (by their executable's path). */
std::vector<int> ChildrenRunning(int parent, const fs::path& program)
{
    std::vector<int> found;
    for (int child : Tesk::RunningChildren(parent))
    {
        std::error_code ignored;
        if (fs::equivalent(fs::read_symlink("/proc/" + std::to_string(child) + "/exe", ignored), program,
                           ignored))
            found.push_back(child);
    }
    return found;
}

/** Waits, up to the patience of a test, until the page-loaded signal names page. */
bool Loads(const std::string& signal, const std::string& page)
{
    const auto deadline = std::chrono::steady_clock::now() + Patience();
    while (ReadBytes(signal).find(page) == std::string::npos && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    return ReadBytes(signal).find(page) != std::string::npos;
}

/** A translations file's lines as the bundle writes them (CR LF, a closing NUL) made plain. */
std::string Plain(std::string text)
{
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    text.erase(std::remove(text.begin(), text.end(), '\0'), text.end());
    return text;
}

TEST(Install, TheInstalledProgramRunsItsOwnServerForAGermanSpeakerAndLeavesNoServerBehind)
{
    const ScratchFolder scratch("velnora-install-server");
    ASSERT_TRUE(scratch.IsValid());
    const fs::path prefix = scratch.Path("prefix");
    std::string output;
    ASSERT_EQ(Install(prefix, scratch, output), 0) << output;
    const fs::path server = prefix / "lib/velnora/bin/velnora-content-server";
    ASSERT_TRUE(fs::is_regular_file(server));

    // No server is named, none runs, and the program trusts nothing but the system's authorities
    // and its own.
    const ScopedEnvironment noHost("VELNORA_SERVER_HOST", nullptr);
    const ScopedEnvironment noAuthorities("SSL_CERT_FILE", nullptr);
    // A German speaker whose first run is over, in an otherwise empty data folder: the start
    // fetches the German translations and the course files from the server.
    const std::string elsewhere = scratch.Path("elsewhere"), data = scratch.Path("data");
    const std::string velnora = data + "/config/Velnora";
    const std::string configuration = velnora + "/VelnoraLanguages/Velnora/Configuration";
    fs::create_directories(elsewhere);
    Store(configuration, "Application", "Opening Screen", "8");
    Store(configuration, "Application", "Native", "German");
    Store(configuration, "Application", "Learning", "English");
    const std::vector<std::string> environment = {"HOME=" + data, "XDG_CONFIG_HOME=" + data + "/config",
                                                  "VELNORA_PAGE_SIGNAL=" + scratch.Path("loads.txt")};

    // Its first page is the start page, which the page-loaded signal names.
    const auto startPageLoaded = [&](const juce::Image&)
    { return ReadBytes(scratch.Path("loads.txt")).find("startlearning.htm") != std::string::npos; };
    const auto start = [&](const char* log, const char* shotName, std::string& authority)
    {
        juce::Image shot;
        int program = -1;
        {
            const WorkingFolder inside(elsewhere);
            program = StartProgram({(prefix / "bin/velnora").string()}, scratch.Path(log), shot, environment,
                                   fs::path(std::string(std::getenv("HOME"))) / shotName, startPageLoaded);
        }
        authority = ReadBytes(velnora + "/LocalServer/ca.pem");
        return program;
    };

    // The first start: its start page, the server's translations, its server its own child.
    std::string authority;
    const int program = start("program.log", "installed-german-start.png", authority);
    ASSERT_GT(program, 0);
    EXPECT_TRUE(Loads(scratch.Path("loads.txt"), "startlearning.htm"))
        << ReadBytes(scratch.Path("loads.txt")) << ReadBytes(scratch.Path("program.log"))
        << ErrorLog(velnora);
    const std::string shipped = ServerTest::ContentFolder() + "/translations/German/ResStrings/";
    for (const char* file : {"German.txt", "German_html.txt"})
        EXPECT_EQ(Plain(ReadBytes(velnora + "/ResStrings/" + file)), Plain(ReadBytes(shipped + file)))
            << file;
    EXPECT_NE(authority, "") << "no certificates of its own";
    const std::vector<int> servers = ChildrenRunning(program, server);
    ASSERT_EQ(servers.size(), 1u) << "the program's own server";

    // Ended in order, it ends its server.
    kill(program, SIGTERM);
    EXPECT_EQ(EndOf(program), 0);
    EXPECT_TRUE(ProcessEndsSoon(servers[0])) << "the server outlived the program";

    // Started again it keeps its certificates; killed outright, its server still goes.
    fs::remove(scratch.Path("loads.txt"));
    std::string again;
    const int second = start("second.log", "installed-german-again.png", again);
    ASSERT_GT(second, 0);
    EXPECT_TRUE(Loads(scratch.Path("loads.txt"), "startlearning.htm"))
        << ReadBytes(scratch.Path("second.log"));
    EXPECT_EQ(again, authority);
    const std::vector<int> secondServers = ChildrenRunning(second, server);
    ASSERT_EQ(secondServers.size(), 1u);
    const std::vector<int> children = Tesk::RunningChildren(second);
    kill(second, SIGKILL);
    EXPECT_EQ(WaitForExit(second, 60000), -2) << "killed, not ended";
    EXPECT_TRUE(ProcessEndsSoon(secondServers[0])) << "the server outlived the killed program";
    for (int child : children) // the killed program's browser, which is not this test's concern
        kill(child, SIGKILL);
}

} // namespace

} // namespace InstallTestCases
