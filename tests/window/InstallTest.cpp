// The user install: `cmake --install` of this build into a prefix of the test's own, the desktop
// entry checked as the desktop reads it, and the installed program started through its link from
// another working folder with a fresh data folder, as the desktop's menu starts it.

#include "tests/support/Bytes.h"
#include "tests/support/ScratchFolder.h"
#include "tests/window/support/ProgramStart.h"
#include "tests/window/support/WindowHarness.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <signal.h>
#include <sstream>
#include <string>
#include <unistd.h>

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
    ASSERT_EQ(RunTool({VELNORA_CMAKE, "--install", VELNORA_BUILD_DIR, "--prefix", prefix.string()},
                      scratch.Path("install.log"), output),
              0)
        << output;

    // The program with the build's whole Resources folder beside its bin folder, a relative link
    // to it, and nothing else of the build: no tests, no server.
    const fs::path home = prefix / "lib/velnora";
    EXPECT_EQ(NamesIn(home), (std::set<std::string>{"bin", "Resources"}));
    EXPECT_EQ(NamesIn(home / "bin"), std::set<std::string>{"Velnora"});
    EXPECT_EQ(access((home / "bin/Velnora").c_str(), X_OK), 0);
    EXPECT_EQ(FilesBelow(home / "Resources"), FilesBelow(fs::path(VELNORA_BUILD_DIR) / "Resources"));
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
