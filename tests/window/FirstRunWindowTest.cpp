// A new user's first run, end to end: the real application and browser, a fresh data folder and
// the content server on loopback. The user picks English, then Spanish, passes the title page,
// quits at the personal-details page, starts again (the page comes back), sends the details,
// quits at the terms page, starts again (that page comes back), accepts the terms and reaches
// the start page. Every form goes out as the page's own placeholder address, put to the browser,
// so each submission takes the road a pressed button takes: the browser asks the application,
// the dispatcher queues it and the handler shows the next page.
//
// A quit and a restart are a new process: the test starts this program once for each of the
// three starts, sharing one data folder, while it keeps the content server for all three.

#include "shell/toolkit/JUCEApp.h"
#include "tests/server/ServerTestSupport.h"
#include "tests/support/Bytes.h"
#include "tests/support/ScratchFolder.h"
#include "tests/window/support/PageWalk.h"
#include "tests/window/support/WindowHarness.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <signal.h>

namespace FirstRunWindowTestCases
{

namespace
{

using namespace Tesk;
using namespace Tesk::Testing;

// Which start a started program is: "fresh", "personal" or "terms". Unset, the start is skipped.
const char* const startVariable = "VELNORA_FIRST_RUN_START";

/** Whether the page the browser was last sent to holds text. */
bool ShowingText(PageWalkApp& app, const std::string& text)
{
    return Has(app.LastPage(), text);
}

/** Runs one start of the application: steps adds what the user does in it; once it has quit,
    the pages the browser was sent to. */
std::vector<Load> RunStart(const std::function<void(PageWalkApp&)>& steps, std::vector<std::string>& sent)
{
    Outcome outcome;
    PageWalkApp* app = nullptr; // deleted by the toolkit when the application ends
    std::vector<Load> pages;
    juce::int64 loadedAt = 0;
    const int code = RunApplication(
        [&]() -> ProxyAppInterface*
        {
            app = new PageWalkApp(outcome);
            app->steps.Then("start-up and the window",
                            [&] { return app->IsStarted() && app->IsWindowShowing(); });
            steps(*app);
            // The user closes the window, as the window's close button asks, once the page is up.
            // (A quit while the browser still embeds the page can let JUCE 7.0.5's embedding run
            // a queued resize on the browser after it has gone: a use after free that the shell's
            // end of the browser has yet to rule out.)
            app->steps.Then(
                "the last page loaded", [&] { return app->LastPageLoaded(); },
                [&] { loadedAt = juce::Time::currentTimeMillis(); });
            app->steps.Then(
                "the quit", [&] { return juce::Time::currentTimeMillis() > loadedAt + 500; },
                [] { JUCEApp::GetInstance()->systemRequestedQuit(); });
            app->ended = [&]
            {
                pages = app->Pages();
                sent = app->Sent();
            };
            return app;
        });
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(outcome.finished) << outcome.failure << "; the pages shown:" << Walk(pages)
                                  << "\nthe last one:\n"
                                  << (pages.empty() ? std::string() : pages.back().content);
    return pages;
}

/** The first page of the walk that one of the starts showed, by source; nullptr when none. */
const Load* FirstShowing(const std::vector<Load>& pages, const std::string& src)
{
    for (const Load& page : pages)
        if (IsFormOf(page.content, src))
            return &page;
    return nullptr;
}

//==============================================================================
// One start of the application, run by the test below in a process of its own.

void CheckNativeLearningAndTitlePages(const std::vector<Load>& pages)
{
    ASSERT_FALSE(pages.empty());
    // The fresh user's first page is the native-language choice, with a button for English.
    EXPECT_TRUE(IsFormOf(pages.front().content, "native.htm")) << pages.front().address;
    EXPECT_TRUE(Has(pages.front().content, "<form action=\"http://learning.htm/\""));
    EXPECT_TRUE(Has(pages.front().content, "name=\"Decision\" value=\"English\""));

    const Load* learning = FirstShowing(pages, "learning.htm");
    ASSERT_NE(learning, nullptr);
    EXPECT_TRUE(Has(learning->content, "<form action=\"http://title.htm/\""));
    EXPECT_TRUE(Has(learning->content, "value=\"Learn Spanish\""));
    EXPECT_TRUE(Has(learning->content, "href=\"styles.css"));

    const Load* title = FirstShowing(pages, "title.htm");
    ASSERT_NE(title, nullptr);
    EXPECT_TRUE(Has(title->content, "<button type=\"submit\" name=\"Decision\" value=\"Continue\">"));
}

/** The personal-details page of the first run: one country list, Customising "no", the fields. */
void CheckPersonalPage(const Load& personal)
{
    const std::string& page = personal.content;
    EXPECT_TRUE(Has(page, "<form action=\"http://tandc.htm/\""));
    EXPECT_EQ(HiddenValue(page, "Customising"), "no") << page;
    EXPECT_TRUE(Has(page, "name=\"Name\""));
    EXPECT_TRUE(Has(page, "value=\"Female\""));
    EXPECT_TRUE(Has(page, "value=\"18\""));
    EXPECT_TRUE(Has(page, "name=\"OptIn\""));
    const std::string marker = "<select name=\"Country\" id=\"countries_selector\" size=\"1\" >";
    const size_t list = page.find(marker);
    ASSERT_NE(list, std::string::npos) << page;
    EXPECT_EQ(page.find(marker, list + 1), std::string::npos) << "two country lists";
    const std::string options = page.substr(list, page.find("</select>", list) - list);
    EXPECT_TRUE(Has(options, "<option")) << "no countries in the list";
    EXPECT_TRUE(Has(options, "\"ES\"")) << options.substr(0, 400);
}

void CheckTermsPage(const Load& terms)
{
    EXPECT_TRUE(Has(terms.content, "<form action=\"http://home.htm/\""));
    EXPECT_TRUE(Has(terms.content, "name=\"Accept T&C\""));
}

const char* const refusedDetails = "The name is too long. Please shorten it.";
// Far longer than any name: the content server refuses it by name.
const std::string longName = "Ana " + std::string(100, 'a');
// Markup in a name is only text: it is kept as typed.
const char* const typedName = "Ana Mar\xc3\xad"
                              "a <b> & \"Co\""; // María

/** The personal details as the user fills them in, with the name given. */
Fields Details(const std::string& name)
{
    return {{"Name", name},     {"Gender", "Female"}, {"Country", "ES"},
            {"AgeGroup", "18"}, {"OptIn", "y"},       {"Decision", "Continue"}};
}

TEST(FirstRunStart, DISABLED_OneStartOfTheApplication)
{
    const char* start = std::getenv(startVariable);
    if (start == nullptr)
        GTEST_SKIP() << "run by FirstRunWindow";
    ::setenv("VELNORA_AUDIO", "none", 1); // there is no sound device
    const std::string loads = std::string(std::getenv("HOME")) + "/loaded-pages.txt";
    ::setenv("VELNORA_PAGE_SIGNAL", loads.c_str(), 1);
    const std::string which = start;
    std::vector<std::string> sent;

    if (which == "fresh")
    {
        const std::vector<Load> pages = RunStart(
            [](PageWalkApp& app)
            {
                app.steps.Then(
                    "the native-language page", [&] { return app.Showing("native.htm"); },
                    [&] {
                        app.Send({{"Decision", "English"}});
                    });
                app.steps.Then(
                    "the learning-language page", [&] { return app.Showing("learning.htm"); },
                    [&] {
                        app.Send({{"Decision", "Learn Spanish"}});
                    });
                app.steps.Then(
                    "the title page", [&] { return app.Showing("title.htm"); },
                    [&] {
                        app.Send({{"Decision", "Continue"}});
                    });
                app.steps.Then("the personal-details page", [&] { return app.Showing("personal.htm"); });
            },
            sent);
        CheckNativeLearningAndTitlePages(pages);
        ASSERT_FALSE(pages.empty());
        EXPECT_TRUE(IsFormOf(pages.back().content, "personal.htm"));
        CheckPersonalPage(pages.back());
        ASSERT_EQ(sent.size(), 3u);
        EXPECT_TRUE(Has(sent[0], "http://learning.htm/?src=native.htm&Decision=English")) << sent[0];
    }
    else if (which == "personal")
    {
        // Kept beside the other window tests' screenshots, in the folder the tests run in.
        const std::string refusedShot = juce::File::getCurrentWorkingDirectory()
                                            .getChildFile("refused-details.png")
                                            .getFullPathName()
                                            .toStdString();
        // The first try is refused for its name's length, and the page comes back filled with what
        // was typed, the message at the name.
        const std::vector<Load> pages = RunStart(
            [&refusedShot](PageWalkApp& app)
            {
                app.steps.Then(
                    "the personal-details page again", [&] { return app.Showing("personal.htm"); },
                    [&] { app.Send(Details(longName)); });
                app.steps.Then(
                    "the refused details", [&] { return ShowingText(app, refusedDetails); },
                    [&] { app.TakeScreenshot(refusedShot); });
                app.steps.Then(
                    "the screenshot of the refused details", [&] { return app.Shot(); },
                    [&] { app.Send(Details(typedName)); });
                app.steps.Then("the terms page", [&] { return app.Showing("tandc.htm"); });
            },
            sent);
        // The restart's first page of the walk is the personal-details page itself.
        ASSERT_FALSE(pages.empty());
        EXPECT_TRUE(IsFormOf(pages.front().content, "personal.htm")) << pages.front().content;
        CheckPersonalPage(pages.front());
        EXPECT_EQ(FirstShowing(pages, "native.htm"), nullptr);
        EXPECT_EQ(FirstShowing(pages, "title.htm"), nullptr);

        const Load* refused = nullptr;
        for (const Load& page : pages)
            if (Has(page.content, refusedDetails) && refused == nullptr)
                refused = &page;
        ASSERT_NE(refused, nullptr);
        CheckPersonalPage(*refused);
        EXPECT_TRUE(Has(refused->content, "name=\"Name\" id=\"personal_name\" value=\"" + longName + "\""));
        EXPECT_FALSE(Has(refused->content, "Internet connection"));
        // For a reader of the run: the message at the name, as the window showed it.
        EXPECT_TRUE(juce::ImageFileFormat::loadFrom(juce::File(refusedShot)).isValid()) << refusedShot;

        EXPECT_EQ(Name(pages.back().address), "tandc_English.htm") << pages.back().address;
        CheckTermsPage(pages.back());
        ASSERT_EQ(sent.size(), 2u);
        EXPECT_TRUE(Has(sent[1], "src=personal.htm&Customising=no&Name=")) << sent[1];
    }
    else if (which == "terms")
    {
        const std::vector<Load> pages = RunStart(
            [](PageWalkApp& app)
            {
                app.steps.Then(
                    "the terms page again", [&] { return app.Showing("tandc.htm"); },
                    [&] {
                        app.Send({{"Accept T&C", "yes"}, {"Decision", "Continue"}});
                    });
                app.steps.Then("the start page", [&] { return app.Showing("startlearning.htm"); });
            },
            sent);
        ASSERT_FALSE(pages.empty());
        EXPECT_TRUE(IsFormOf(pages.front().content, "tandc.htm")) << pages.front().content;
        CheckTermsPage(pages.front());
        EXPECT_EQ(FirstShowing(pages, "personal.htm"), nullptr);
        EXPECT_EQ(Name(pages.back().address), "startlearning.htm") << pages.back().address;
        EXPECT_TRUE(Has(pages.back().content, "<form action=\"http://home.htm/\""));
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_TRUE(Has(sent[0], "src=tandc.htm&Accept+T%26C=yes&Decision=Continue")) << sent[0];
    }
    else
        FAIL() << "no such start: " << which;
}

//==============================================================================
// The walk: three starts of the program over one data folder, with the content server.

/** The text of the one file of this name below folder, or "(missing)". */
std::string StoredValue(const std::string& folder, const std::string& fileName)
{
    std::error_code ignored;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, ignored))
        if (entry.path().filename() == fileName)
        {
            std::string text = ReadBytes(entry.path().string());
            return text.substr(0, text.find_first_of("\r\n"));
        }
    return "(missing)";
}

/** Starts this program for one start of the application; its exit code, and in log its output. */
int StartOnce(const std::string& which, const std::string& configFolder, const std::string& host,
              std::string& log)
{
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const std::string logFile = configFolder + "/../" + which + ".log";
    const int pid = Spawn({self, "--gtest_filter=FirstRunStart.DISABLED_OneStartOfTheApplication",
                           "--gtest_also_run_disabled_tests"},
                          logFile,
                          {std::string(startVariable) + "=" + which, "XDG_CONFIG_HOME=" + configFolder,
                           "VELNORA_SERVER_HOST=" + host});
    if (pid <= 0)
        return -1;
    int code = WaitForExit(pid, 8 * 60 * 1000);
    if (code == -1)
    {
        kill(pid, SIGKILL);
        WaitForExit(pid, 10000);
    }
    log = ReadBytes(logFile);
    return code;
}

TEST(FirstRunWindow, ANewUserReachesTheStartPageAndEachRestartResumesWhereTheyQuit)
{
    ServerTest::LocalServer server;
    ASSERT_EQ(server.failure, "");
    const ScratchFolder data("velnora-first-run");
    ASSERT_TRUE(data.IsValid());
    const std::string config = data.Path("config");
    std::filesystem::create_directories(config);
    const std::string host = server.Host().ToStdString();

    struct Start
    {
        const char* which;
        const char* stageAfter; // the stored stage once the application has quit
    };
    const Start starts[] = {{"fresh", "5"}, {"personal", "7"}, {"terms", "8"}};
    for (const Start& start : starts)
    {
        SCOPED_TRACE(start.which);
        std::string log;
        const int code = StartOnce(start.which, config, host, log);
        ASSERT_EQ(code, 0) << log;
        ASSERT_TRUE(Has(log, "[  PASSED  ] 1 test")) << log;
        EXPECT_EQ(StoredValue(config, "Opening Screen.cfg"), start.stageAfter);
    }
    EXPECT_EQ(StoredValue(config, "Native.cfg"), "English");
    EXPECT_EQ(StoredValue(config, "Learning.cfg"), "Spanish");
    EXPECT_EQ(StoredValue(config, "Gender.cfg"), "Female");

    // The details reached the server once, for this installation, as the user typed them.
    const std::string device = StoredValue(config, "DeviceID.cfg");
    EXPECT_EQ(device.size(), 32u) << device;
    int sentDetails = 0;
    for (const Tesk::Server::ServerRequest& request : server.server.GetRequests())
    {
        if (request.uri.find("/php/personal.php") == std::string::npos)
            continue;
        if (request.Field("Name") == longName)
            continue; // refused
        ++sentDetails;
        EXPECT_EQ(request.Field("DeviceID"), device);
        EXPECT_EQ(request.Field("Name"), typedName);
        EXPECT_EQ(request.Field("Gender"), "Female");
        EXPECT_EQ(request.Field("Country"), "ES");
        EXPECT_EQ(request.Field("AgeGroup"), "18");
        EXPECT_EQ(request.Field("OptIn"), "y");
    }
    EXPECT_EQ(sentDetails, 1);
}

} // namespace

} // namespace FirstRunWindowTestCases
