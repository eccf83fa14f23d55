/*
 * Starts and stops a whole application on a real data folder and checks what that leaves behind:
 * the calls its user-interface side received, the files and rights on disc, and the text of the
 * log. A TestApplication is built over a RecordingImp, StartAndWait or Initialise with
 * WaitForStartUp runs its start-up thread to the end, and only then are the recorded calls and
 * files compared. The data folder is state shared by the tests, so the fixture wipes it around
 * each one, and tests that loop over cases wipe it again themselves. The list file tests at the
 * end use the same fixture with an application that has already started.
 */
#include "shell/app/BasicApplication.h"

#include "core/threads/Thread.h"
#include "tests/core/threads/ThreadTestSupport.h"
#include "tests/shell/app/TestApplication.h"
#include "tests/support/SmallDisc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace BasicApplicationTestCases
{

using namespace AppTest;

namespace
{

// Wiping before as well as after means that a test also starts clean when an earlier run was
// broken off before its TearDown.
class StartUpTest : public ::testing::Test
{
protected:
    void SetUp() override { WipeDataFolder(); }
    void TearDown() override { WipeDataFolder(); }
};

// Gives false, without throwing, for a path that does not exist, so a folder that start-up failed
// to make shows up as a plain failed expectation.
bool IsFolder(const std::string& path)
{
    return std::filesystem::is_directory(path);
}

/** The shipped templates' files, by their paths below the templates folder, sorted: those of
    the folders in it (a language's FAQs) are copied too. */
std::vector<std::string> ShippedFiles()
{
    std::vector<std::string> names;
    const std::filesystem::path root(ShippedTemplates());
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
        if (entry.is_regular_file())
            names.push_back(std::filesystem::relative(entry.path(), root).string());
    // Directory iteration has no fixed order. Sorting makes templates.front() a repeatable choice
    // for the tests that tamper with the first template and expect the rest to be untouched.
    std::sort(names.begin(), names.end());
    return names;
}

using ThreadTestSupport::MakeUnstartable; // for a request queue whose worker fails

// The failing factory is installed only while the queue is constructed, as that is when the queue
// gets its worker. The previous factory must be put back before returning, or threads started
// later would fail as well.
Tesk::SoapQueue* MakeQueueThatCannotStart(CommsLog& log)
{
    Tesk::ThreadImpFactory previous = Tesk::SetThreadImpFactory(&MakeUnstartable);
    auto* queue = new LoggedQueue(log);
    Tesk::SetThreadImpFactory(previous);
    return queue;
}

int Mode(const std::string& path)
{
    // lstat looks at a link itself and not at its target. The mask drops the file type but keeps
    // the set-id and sticky bits, so a comparison with 0700 also demands that those are clear. A
    // path that cannot be examined gives -1, which equals no mode.
    struct stat status;
    return ::lstat(path.c_str(), &status) == 0 ? static_cast<int>(status.st_mode & 07777) : -1;
}

/** How many of paths another user (nobody) can open for reading: a child that gives up root
    tries each. -1 when the child could not be run as that user. */
int OpenedByAnotherUser(const std::vector<std::string>& paths)
{
    const pid_t child = ::fork();
    if (child < 0)
        return -1;
    // The child must leave through _exit: a normal exit would run the parent's exit handlers and
    // flush its copied output buffers a second time.
    if (child == 0)
    {
        // The group has to be given up first, because a process that is no longer root may not
        // change it. Exit code 255 is kept for failure here, so the count carried in the exit
        // status works for at most 254 paths.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(255);
        int opened = 0;
        for (const std::string& path : paths)
        {
            const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
            if (fd >= 0)
            {
                ++opened;
                ::close(fd);
            }
        }
        ::_exit(opened);
    }
    int status = 0;
    // A child ended by a signal has no exit code to read, so it counts as a failure along with
    // code 255.
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) == 255)
        return -1;
    return WEXITSTATUS(status);
}

} // namespace

// Start-up has to tighten the rights of what it finds as well as of what it makes. The test leaves
// files with open rights, runs one start, then checks the mode of each entry and, when run as
// root, tries the files as another user.
TEST_F(StartUpTest, TheDataFolderBecomesTheUsersAloneWithWhatAnOlderVersionLeftInIt)
{
    namespace fs = std::filesystem;
    // What an older version left with the usual rights: personal details, the own server's key.
    const std::vector<std::string> left = {"VelnoraLanguages/Velnora/Configuration/UserDetails/Email.cfg",
                                           "VelnoraLanguages/Velnora/Configuration/UserDetails/DeviceID.cfg",
                                           "LocalServer/client.key", "LocalServer/state/state.sqlite",
                                           "Downloads/Spanish_English.dat"};
    for (const std::string& name : left)
        ASSERT_TRUE(WriteBytes(InData(name), "the user's"));
    // A link out of the folder is not the folder's: neither it nor what it names is changed.
    Tesk::Testing::ScratchFolder outside("velnora-outside");
    const std::string named = outside.Path("shared.txt");
    ASSERT_TRUE(WriteBytes(named, "not the user's data"));
    // Set outright, so that the later check for 0644 does not depend on the umask under which the
    // file was written.
    ASSERT_EQ(::chmod(named.c_str(), 0644), 0);
    fs::create_symlink(named, InData("Downloads/link.txt"));
    for (const auto& entry : fs::recursive_directory_iterator(DataFolder()))
    {
        // chmod follows links, so calling it on the link would change the file outside the folder,
        // the very file that must stay as it is.
        if (!entry.is_symlink())
        {
            ASSERT_EQ(::chmod(entry.path().c_str(), entry.is_directory() ? 0755 : 0644), 0);
        }
    }
    // The recursive iterator yields what is in the folder but not the folder itself.
    ASSERT_EQ(::chmod(DataFolder().c_str(), 0755), 0);
    // The scratch folder above is opened to all for the test, so that only the data folder's own
    // rights stand in the way.
    const std::string base = Tesk::Testing::ScratchBase();
    const int baseMode = Mode(base);
    ASSERT_EQ(::chmod(base.c_str(), 0755), 0);
    std::vector<std::string> paths;
    for (const std::string& name : left)
        paths.push_back(InData(name));
    // Only root can switch to another user. Without root the test still checks the modes, but does
    // not try to open the files.
    const bool asAnotherUser = ::geteuid() == 0;
    if (asAnotherUser)
    {
        // The counter-check: the other user can open all five files now, so the 0 expected after
        // the start is due to the start and not to some obstacle higher up the path.
        ASSERT_EQ(OpenedByAnotherUser(paths), static_cast<int>(paths.size())) << "readable before the start";
    }

    // Under umask 022 folders and files made with the usual modes come out as 0755 and 0644, so
    // the stricter modes expected below cannot be owed to the umask. It is put back at the end, as
    // it applies to the whole process.
    const mode_t mask = ::umask(022);
    {
        // The application lives only in this block, so its shutdown is over before the rights are
        // read and files written during it are checked too.
        TestApplication app(new RecordingImp);
        EXPECT_TRUE(StartAndWait(app));
    }
    // Everything, older or made by this start, is the user's alone.
    EXPECT_EQ(Mode(DataFolder()), 0700);
    int checked = 0;
    for (const auto& entry : fs::recursive_directory_iterator(DataFolder()))
    {
        if (entry.is_symlink())
            continue;
        ++checked;
        EXPECT_EQ(Mode(entry.path().string()), entry.is_directory() ? 0700 : 0600) << entry.path();
    }
    EXPECT_GT(checked, static_cast<int>(left.size()) + 5) << "the start made folders and files of its own";
    EXPECT_EQ(Mode(named), 0644);
    EXPECT_EQ(ReadBytes(InData("VelnoraLanguages/Velnora/Configuration/UserDetails/Email.cfg")),
              "the user's");
    if (asAnotherUser)
    {
        // Opening a folder for reading works like opening a file when its rights allow it, so the
        // data folder can be tried along with the files in it.
        paths.push_back(DataFolder());
        EXPECT_EQ(OpenedByAnotherUser(paths), 0);
    }
    ::umask(mask);
    ::chmod(base.c_str(), static_cast<mode_t>(baseMode));
}

TEST_F(StartUpTest, MakesItsFoldersAndRunsItsStepsInOrderOnAThreadOfItsOwn)
{
    // The application owns imp and deletes it, so this pointer may be used only while app exists.
    auto* imp = new RecordingImp;
    TestApplication app(imp);
    ASSERT_TRUE(StartAndWait(app));

    EXPECT_NE(app.StartUpThread(), std::this_thread::get_id());
    // The whole list is compared, so a step that is added, dropped or moved fails the test.
    // SkipTemplateCopy is asked with the target folder before templates are copied into it, and
    // the 1 in Initialised(1) stands for a successful start.
    const std::vector<std::string> expected = {"CreateMainWindow",
                                               "CheckPlatform",
                                               "ClearTempPages",
                                               "AfterTempPagesCleared",
                                               "OnInitialising(Velnora)",
                                               "CopyPageTemplates",
                                               "SkipTemplateCopy(" + InData("Local Web") + ")",
                                               "OnInitialisationDone",
                                               "Initialised(1)"};
    EXPECT_EQ(imp->Calls(), expected);

    for (const char* folder :
         {"ErrLogs", "Snapshots", "Local Web", "Downloads", "VelnoraLanguages/Velnora/Configuration"})
        EXPECT_TRUE(IsFolder(InData(folder))) << folder;
    EXPECT_EQ(Narrow(app.GetDataFolder()), DataFolder());
    EXPECT_EQ(Narrow(app.GetPageFolder()), InData("Local Web"));
    EXPECT_NE(app.GetConfig(), nullptr);

    // Without a server host there are no communications at all.
    EXPECT_EQ(app.GetHttpClient(), nullptr);
    EXPECT_EQ(app.GetSoapQueue(), nullptr);

    const std::vector<std::string> templates = ShippedFiles();
    ASSERT_FALSE(templates.empty());
    // Makes sure that the shipped set has a file inside a subfolder; without one the loop below
    // would pass even if only the top folder were copied.
    EXPECT_NE(std::find(templates.begin(), templates.end(), "German/faq1.txt"), templates.end());
    for (const std::string& name : templates)
        EXPECT_EQ(ReadBytes(InPages(name)), ReadBytes(ShippedTemplates() + "/" + name)) << name;
}

// Runs start-up with a server host for each combination of a client and a queue that can or cannot
// be made. The queue is asked for only once there is a client, and both are gone after shutdown.
TEST_F(StartUpTest, CommunicationsNeedAClientAndAQueueNeedsAClient)
{
    struct Case
    {
        bool makeClient;
        bool makeQueue;
        // Whether CreateSoapQueue should be called at all. It differs from makeQueue in the second
        // row, where the queue is asked for but not made, and in the third, where it could be made
        // but is not asked for.
        bool queueAsked;
    };
    const Case cases[] = {
        {true, true, true}, {true, false, true}, {false, true, false}, {false, false, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE("client " + std::to_string(c.makeClient) + ", queue " + std::to_string(c.makeQueue));
        // The fixture wipes between tests only, so each case has to clear the files of the one
        // before.
        WipeDataFolder();
        // Declared outside the application's block because the client and queue report their
        // deletion here while the application is being destroyed.
        CommsLog comms;
        auto* imp = new RecordingImp;
        {
            TestApplication app(imp, L"server.example");
            app.comms = &comms;
            app.makeClient = c.makeClient;
            app.makeQueue = c.makeQueue;
            ASSERT_TRUE(StartAndWait(app));

            // The prefix also matches CreateMainWindow, which is why that call heads the expected
            // list.
            const std::vector<std::string> commsCalls = imp->CallsStartingWith("Create");
            std::vector<std::string> expected = {"CreateMainWindow",
                                                 "CreateHttpClient(Velnora,server.example,1)"};
            if (c.queueAsked)
                expected.push_back("CreateSoapQueue");
            EXPECT_EQ(commsCalls, expected);

            EXPECT_EQ(app.GetHttpClient() != nullptr, c.makeClient);
            EXPECT_EQ(app.GetSoapQueue() != nullptr, c.makeClient && c.makeQueue);
            if (app.GetSoapQueue() != nullptr)
            {
                EXPECT_TRUE(app.GetSoapQueue()->IsRunning());
                EXPECT_EQ(app.GetSoapQueue()->GetClient(), app.GetHttpClient());
            }
        }
        // Shutdown stops the queue before it deletes it, and deletes the client last.
        std::vector<std::string> expectedDeletions;
        if (c.makeClient && c.makeQueue)
            expectedDeletions.push_back("queue");
        if (c.makeClient)
            expectedDeletions.push_back("client");
        EXPECT_EQ(comms.deleted, expectedDeletions);
    }
}

// After StopComms both pointers read as null, so a second call and the shutdown at the end of the
// block find nothing left to delete. The count of 2 after the block shows that neither deleted
// anything twice.
TEST_F(StartUpTest, StopCommsShutsTheLinkDownOnce)
{
    CommsLog comms;
    auto* imp = new RecordingImp;
    {
        TestApplication app(imp, L"server.example");
        app.comms = &comms;
        app.makeClient = app.makeQueue = true;
        ASSERT_TRUE(StartAndWait(app));
        app.StopComms();
        EXPECT_EQ(app.GetHttpClient(), nullptr);
        EXPECT_EQ(app.GetSoapQueue(), nullptr);
        EXPECT_EQ(comms.deleted, (std::vector<std::string>{"queue", "client"}));
        app.StopComms();
    }
    EXPECT_EQ(comms.deleted.size(), 2u);
}

// Each row makes start-up fail at one step and gives the calls made up to there, ending with
// Initialised(0), together with the text expected in the log.
TEST_F(StartUpTest, FailuresEndStartUpAndAreLoggedOnceTheLogHasAFolder)
{
    struct Case
    {
        const char* what;
        const char* blocker; // a file made where start-up wants a folder
        bool platformRefuses;
        bool queueCannotStart;
        // The complete list of recorded calls, so it also shows that no later step ran after the
        // failure.
        std::vector<std::string> calls;
        std::string logged; // empty: nothing may be logged
    };
    // The queue is made after the client and before OnInitialising, so a queue that fails lets the
    // earlier steps run and stops the rest, the template copy among them.
    const std::vector<std::string> tillComms = {"CreateMainWindow",
                                                "CheckPlatform",
                                                "ClearTempPages",
                                                "AfterTempPagesCleared",
                                                "CreateHttpClient(Velnora,server.example,1)",
                                                "CreateSoapQueue",
                                                "Initialised(0)"};
    // Folders are made before the platform is checked, so the blocked rows lack CheckPlatform. In
    // the configuration row the blocker stands at the top of a nested path, and the logged message
    // names that top folder and not the full path.
    const Case cases[] = {
        {"log folder", "ErrLogs", false, false, {"CreateMainWindow", "Initialised(0)"}, ""},
        {"snapshots",
         "Snapshots",
         false,
         false,
         {"CreateMainWindow", "Initialised(0)"},
         "Cannot create directory : " + InData("Snapshots")},
        {"page folder",
         "Local Web",
         false,
         false,
         {"CreateMainWindow", "Initialised(0)"},
         "Cannot create directory : " + InData("Local Web")},
        {"downloads",
         "Downloads",
         false,
         false,
         {"CreateMainWindow", "Initialised(0)"},
         "Cannot create directory : " + InData("Downloads")},
        {"configuration",
         "VelnoraLanguages",
         false,
         false,
         {"CreateMainWindow", "Initialised(0)"},
         "Cannot create directory : " + InData("VelnoraLanguages")},
        {"platform", nullptr, true, false, {"CreateMainWindow", "CheckPlatform", "Initialised(0)"}, ""},
        {"request queue", nullptr, false, true, tillComms, "No threads left SoapQueue :: QueueThread"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        WipeDataFolder();
        // An ordinary file under the folder's name makes creating the folder fail even for root,
        // whom missing rights would not stop.
        if (c.blocker != nullptr)
            WriteBytes(InData(c.blocker), "not a folder");
        CommsLog comms;
        auto* imp = new RecordingImp;
        // True means that the platform is refused: the platform row sets it and expects start-up
        // to end right after CheckPlatform.
        imp->checkPlatform = c.platformRefuses;
        TestApplication app(imp, L"server.example");
        app.comms = &comms;
        app.makeClient = true;
        // Only the last row gets as far as making a queue; the others end before that and need no
        // maker.
        app.queueMaker = c.queueCannotStart ? &MakeQueueThatCannotStart : nullptr;

        // Initialise hands its result to the caller to delete, and deleting a null pointer does
        // nothing. The outcome is read from StartUpResult instead, which has to wait until the
        // start-up thread has ended.
        delete app.Initialise();
        ASSERT_TRUE(app.WaitForStartUp());
        EXPECT_FALSE(app.StartUpResult());
        EXPECT_EQ(imp->Calls(), c.calls);
        const std::string log = ReadLog();
        if (c.logged.empty())
            EXPECT_EQ(log, "");
        else
            EXPECT_NE(log.find(c.logged), std::string::npos) << log;
    }
}

TEST_F(StartUpTest, AFolderStartUpCannotMakeIsToldInABoxThatEndsTheProgramOnceClosed)
{
    // The folder, the system's reason and what to do; the end waits for the box.
    for (const char* blocker : {"Local Web", "ErrLogs"})
    {
        SCOPED_TRACE(blocker);
        WipeDataFolder();
        WriteBytes(InData(blocker), "not a folder");
        auto* imp = new RecordingImp;
        TestApplication app(imp);
        delete app.Initialise();
        ASSERT_TRUE(app.WaitForStartUp());
        EXPECT_FALSE(app.StartUpResult());
        // Checked before Deliver: the application already knows that it will end, while the box
        // itself is still waiting in the message queue. Nothing is shown until Deliver carries it
        // out.
        EXPECT_TRUE(app.IsEndingAfterBox());
        imp->Deliver(app);
        const std::vector<std::string> boxes = imp->CallsStartingWith("InfoBox(");
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_NE(boxes[0].find("Velnora cannot write its files in this folder: " + InData(blocker)),
                  std::string::npos)
            << boxes[0];
        EXPECT_NE(boxes[0].find("Please make room on the disc"), std::string::npos) << boxes[0];
        // Told as the box that ends the program: InfoBoxThenQuit, whose stand-in quits after it.
        EXPECT_EQ(imp->CallsStartingWith("Quit"), std::vector<std::string>{"Quit"});
    }
}

// The second start must accept folders that exist, replace a template that was changed, and leave
// alone a page that is not among the templates. The empty log shows that finding the folders there
// is not treated as an error.
TEST_F(StartUpTest, ASecondStartFindsItsFoldersAndCopiesTheTemplatesAgain)
{
    const std::vector<std::string> templates = ShippedFiles();
    ASSERT_FALSE(templates.empty());
    const std::string& first = templates.front();
    {
        // The first application is destroyed at the end of its block, so the two do not share the
        // data folder and the changes below are made between runs.
        TestApplication app(new RecordingImp);
        ASSERT_TRUE(StartAndWait(app));
    }
    WriteBytes(InPages(first), "changed since the last run");
    WriteBytes(InPages("generated.htm"), "a page of the last run");
    {
        TestApplication app(new RecordingImp);
        ASSERT_TRUE(StartAndWait(app));
    }
    EXPECT_EQ(ReadBytes(InPages(first)), ReadBytes(ShippedTemplates() + "/" + first));
    EXPECT_EQ(ReadBytes(InPages("generated.htm")), "a page of the last run");
    EXPECT_EQ(ReadLog(), "");
}

TEST_F(StartUpTest, ATemplateThatCannotBeCopiedIsLoggedAndTheOthersAreCopied)
{
    const std::vector<std::string> templates = ShippedFiles();
    ASSERT_GE(templates.size(), 2u);
    // A folder in the place of the first template's target makes that one copy fail. Start-up is
    // still expected to succeed, so a failed copy is logged but does not end it.
    std::filesystem::create_directories(InPages(templates.front()));

    TestApplication app(new RecordingImp);
    ASSERT_TRUE(StartAndWait(app));

    EXPECT_NE(ReadLog().find("Copy failed for " + InPages(templates.front())), std::string::npos)
        << ReadLog();
    for (size_t i = 1; i < templates.size(); ++i)
        EXPECT_EQ(ReadBytes(InPages(templates[i])), ReadBytes(ShippedTemplates() + "/" + templates[i]));
}

TEST_F(StartUpTest, ACopyTheFullDiscCannotTakeIsToldInABoxAndTheEarlierCopyStaysWhole)
{
    // The small disc is mounted over the page folder, which therefore has to exist before the
    // first start.
    std::filesystem::create_directories(InData("Local Web"));
    Tesk::Testing::SmallDisc disc(4096, InData("Local Web"));
    // Mounting may be refused on the machine at hand, in which case the test is skipped with the
    // reason instead of failing.
    if (!disc.IsMounted())
        GTEST_SKIP() << disc.Refusal();
    const std::vector<std::string> templates = ShippedFiles();
    ASSERT_GE(templates.size(), 2u);
    {
        auto* imp = new RecordingImp;
        TestApplication app(imp);
        // The first start has room for the copies and must show no box, so the box expected later
        // can only come from the full disc.
        ASSERT_TRUE(StartAndWait(app));
        imp->Deliver(app);
        EXPECT_EQ(imp->CallsStartingWith("InfoBox("), std::vector<std::string>{});
    }
    // A copy of an earlier version, which this start replaces, on a disc that takes no more.
    WriteBytes(InPages(templates.front()), "a copy of an earlier version");
    ASSERT_TRUE(disc.Fill());

    auto* imp = new RecordingImp;
    TestApplication app(imp);
    ASSERT_TRUE(StartAndWait(app));
    imp->Deliver(app);
    const std::vector<std::string> boxes = imp->CallsStartingWith("InfoBox(");
    ASSERT_EQ(boxes.size(), 1u) << "told once, not once a file";
    EXPECT_NE(boxes[0].find(InData("Local Web")), std::string::npos) << boxes[0];
    EXPECT_NE(boxes[0].find("No space left on device"), std::string::npos) << boxes[0];
    // The old text survives whole, so the failed copy cannot have emptied or partly overwritten
    // the existing file.
    EXPECT_EQ(ReadBytes(InPages(templates.front())), "a copy of an earlier version");
    for (size_t i = 1; i < templates.size(); ++i)
        EXPECT_EQ(ReadBytes(InPages(templates[i])), ReadBytes(ShippedTemplates() + "/" + templates[i]));
    // The one extra file is the filler that takes up the disc. A half-written copy left behind
    // would raise the count.
    EXPECT_EQ(FileNames(InData("Local Web")).size(), FileNames(ShippedTemplates()).size() + 1)
        << "nothing but the filler beside the copies";
}

TEST_F(StartUpTest, TheUserInterfaceSideMaySkipTheTemplateCopy)
{
    auto* imp = new RecordingImp;
    imp->skipTemplateCopy = true;
    TestApplication app(imp);
    ASSERT_TRUE(StartAndWait(app));
    EXPECT_TRUE(FileNames(InData("Local Web")).empty());
}

//==============================================================================
namespace
{

// Gives each list test an application that has finished starting, since the list files are read
// and written through it.
class ListFileTest : public StartUpTest
{
protected:
    void SetUp() override
    {
        StartUpTest::SetUp();
        app = std::make_unique<TestApplication>(new RecordingImp);
        ASSERT_TRUE(StartAndWait(*app));
    }
    void TearDown() override
    {
        // The application goes first, so that its shutdown still finds the data folder and leaves
        // nothing there after the wipe.
        app.reset();
        StartUpTest::TearDown();
    }

    // Builds the array that the list calls take. With no texts it gives an array of no lines,
    // which the empty list test needs.
    static Tesk::VArray<Tesk::String, Tesk::String> Lines(std::initializer_list<const wchar_t*> texts)
    {
        Tesk::VArray<Tesk::String, Tesk::String> lines;
        for (const wchar_t* text : texts)
            lines.AppendPointer(new Tesk::String(text));
        return lines;
    }

    std::unique_ptr<TestApplication> app;
};

} // namespace

TEST_F(ListFileTest, AListIsItsLinesEachEndedByCrLfThenOneNul)
{
    ASSERT_EQ(app->WriteListFile(L"Installed", Lines({L"Spanish_English", L"caf\u00e9", L"", L"last"})),
              nullptr);
    // The accented letter is written as its two UTF-8 bytes, and the empty third line leaves just
    // its own CR LF. The final NUL is appended separately, because a string built from a literal
    // ends before it.
    std::string expected = "Spanish_English\r\ncaf\xC3\xA9\r\n\r\nlast\r\n";
    expected.push_back('\0');
    EXPECT_EQ(ReadBytes(InData("Installed.cfg")), expected);

    // A rewrite replaces the list, and reading appends the lines in order to what is there.
    ASSERT_EQ(app->WriteListFile(L"Installed", Lines({L"b", L"a"})), nullptr);
    Tesk::VArray<Tesk::String, Tesk::String> read = Lines({L"kept"});
    EXPECT_EQ(app->ReadListFile(L"Installed", read), nullptr);
    // One line was there and two were read: neither the CR LF after the last line nor the closing
    // NUL produces a further line.
    ASSERT_EQ(read.GetCount(), 3u);
    EXPECT_EQ(Narrow(read[0]), "kept");
    EXPECT_EQ(Narrow(read[1]), "b");
    EXPECT_EQ(Narrow(read[2]), "a");
}

// The list's name becomes a file name by replacing characters one for one, so the slashes and dots
// of a name cannot lead out of the data folder. In the fourth row the first letter gives x, ber
// stays, /../ gives four x and the last x stays: xberxxxxx.
TEST_F(ListFileTest, EveryCharacterButAsciiLettersAndDigitsBecomesX)
{
    const struct
    {
        const wchar_t* name;
        const char* file;
    } cases[] = {
        {L"a-b", "axb.cfg"},
        {L"a.b", "axb.cfg"},
        {L"Help pages 2", "Helpxpagesx2.cfg"},
        {L"\u00dcber/../x", "xberxxxxx.cfg"},
        {L"", ".cfg"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Narrow(app->GetListFilePath(c.name)), InData(c.file)) << c.file;

    // Different names can end up as the same file: a-b and a.b both become axb.cfg, so a list
    // written under one is read under the other.
    ASSERT_EQ(app->WriteListFile(L"a-b", Lines({L"shared"})), nullptr);
    Tesk::VArray<Tesk::String, Tesk::String> read;
    delete app->ReadListFile(L"a.b", read);
    ASSERT_EQ(read.GetCount(), 1u);
    EXPECT_EQ(Narrow(read[0]), "shared");
}

TEST_F(ListFileTest, AnEmptyListIsAnEmptyFileThatReadsBackWithoutAnError)
{
    ASSERT_EQ(app->WriteListFile(L"Nothing", Lines({})), nullptr);
    // No lines means no bytes at all, not even the NUL that ends a list with lines.
    ASSERT_EQ(ReadBytes(InData("Nothing.cfg")), "");
    // Reading a second time shows that the first read left the empty file just as readable, and
    // both leave the caller's own line in place.
    for (int read = 0; read < 2; ++read)
    {
        Tesk::VArray<Tesk::String, Tesk::String> lines = Lines({L"kept"});
        EXPECT_EQ(app->ReadListFile(L"Nothing", lines), nullptr);
        ASSERT_EQ(lines.GetCount(), 1u);
        EXPECT_EQ(Narrow(lines[0]), "kept");
    }
    EXPECT_EQ(ReadLog(), "");
}

// A list that was not written yet is an ordinary state: no error, no lines and nothing in the log.
// A failed write, in contrast, comes back as an ErrorInfo that the caller must delete.
TEST_F(ListFileTest, AMissingListIsEmptyAndAWriteErrorIsReturned)
{
    Tesk::VArray<Tesk::String, Tesk::String> read;
    EXPECT_EQ(app->ReadListFile(L"Nothing", read), nullptr);
    EXPECT_EQ(read.GetCount(), 0u);
    EXPECT_EQ(ReadLog(), "");

    // A folder that already has the list's file name makes the write fail whatever rights the test
    // runs with.
    std::filesystem::create_directories(InData("Blocked.cfg"));
    Tesk::ErrorInfo* error = app->WriteListFile(L"Blocked", Lines({L"x"}));
    ASSERT_NE(error, nullptr);
    delete error;
}

} // namespace BasicApplicationTestCases
