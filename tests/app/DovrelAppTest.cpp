/*
 * Builds the application over a recording user-interface side and checks its life from
 * construction through start-up to destruction, along with the page and style sheet text it makes.
 * Plain tests construct the application themselves and look mostly at what holds before start-up,
 * while the fixtures supply one that is fully started or one with just its language table filled.
 * What the application asks of the user interface is recorded as text such as "EnableTabs(0)", and
 * tests compare those strings after delivering or pumping. Pool tasks, form handlers and message
 * boxes finish on their own time, so tests wait for an event, a future or a count before reading
 * results.
 */
#include "app/DovrelApp.h"
#include "app/ProductSite.h"
#include "shell/app/TabNumbers.h"

#include "core/config/AppConfig.h"
#include "core/containers/Map.h"
#include "core/text/Translate.h"
#include "shell/app/AppEntry.h"
#include "shell/forms/WebFormHandler.h"
#include "speech/tts/TTS.h"
#include "tests/app/StartUpSupport.h"
#include "tests/app/StartedApp.h"
#include "tests/shell/app/AppTestSupport.h"
#include "tests/support/ErrorText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <future>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace DovrelAppTestCases
{

using namespace AppTest;

namespace
{

/** A handler that only counts what reaches it. */
class CountingHandler : public Tesk::WebFormHandler
{
public:
    // The navigation test's address carries both names, the first as its host and the second as
    // its src field, so a change here has to be made there too.
    CountingHandler() : Tesk::WebFormHandler(L"action_placeholder.htm", L"home.htm") {}
    Tesk::ErrorInfo* Handle(const FieldMap& fields) override
    {
        decision = Narrow(fields[L"Decision"]);
        // Set after decision is stored, so that a test woken by the event reads the finished text
        // and not a half-written one.
        handled.Set();
        return nullptr;
    }
    std::string decision;
    Tesk::Event handled{true};
};

// Ends each line with a carriage return and line feed, the last one included: {"a", "b"} gives
// "a\r\nb\r\n", and an empty list gives an empty text.
std::string Crlf(std::initializer_list<const char*> lines)
{
    std::string text;
    for (const char* line : lines)
        text += std::string(line) + "\r\n";
    return text;
}

/** An application over a recording user-interface side, started up to its start page. */
class DovrelAppTest : public StartedAppTest
{
};

} // namespace

TEST(DovrelApp, ConstructionNamesTheAppAndSetsUpItsTabsAndWindow)
{
    // The test keeps this pointer to read the recorded calls and does not delete it; it is used
    // only while the application is alive.
    auto* imp = new RecordingImp;
    {
        // The inner block ends the application's life before the test does, so that the check
        // after it can see the global pointer cleared.
        DovrelApp app(imp, new QuietNotifier);
        EXPECT_EQ(DovrelApp::GetApp(), &app);
        EXPECT_EQ(Narrow(app.GetAppName()), Narrow(GetApplicationName()));

        // The buttons show the names in this order, and DisableTab counts them from one.
        ASSERT_EQ(app.tabNames.GetCount(), static_cast<std::uint64_t>(Tesk::TabNumbers::moreTab));
        // Tab numbers start at one and the array at zero, hence the subtraction. With the count
        // equal to moreTab, More is the last tab.
        EXPECT_EQ(Narrow(app.tabNames[Tesk::TabNumbers::speakTab - 1]), "Speak");
        EXPECT_EQ(Narrow(app.tabNames[Tesk::TabNumbers::helpTab - 1]), "Help");
        EXPECT_EQ(Narrow(app.tabNames[Tesk::TabNumbers::courseTab - 1]), "Course");
        EXPECT_EQ(Narrow(app.tabNames[Tesk::TabNumbers::moreTab - 1]), "More");

        // The window opens at a size its own limits allow, and the limits it reports are the ones
        // the user-interface side was given.
        int size[2] = {};
        int given[4] = {};
        const std::vector<std::string> calls = imp->Calls();
        // Construction makes exactly two calls, size first and limits second. The assertion stops
        // the test here because both are indexed below.
        ASSERT_EQ(calls.size(), 2u);
        // sscanf returns how many numbers it converted, so 2 here and 4 below show that each call
        // had the expected name and shape before its values are used.
        ASSERT_EQ(std::sscanf(calls[0].c_str(), "SetWindowSize(%d,%d)", &size[0], &size[1]), 2) << calls[0];
        ASSERT_EQ(std::sscanf(calls[1].c_str(), "SetWindowLimits(%d,%d,%d,%d)", &given[0], &given[1],
                              &given[2], &given[3]),
                  4)
            << calls[1];
        int limits[4] = {};
        app.GetWindowLimits(&limits[0], &limits[1], &limits[2], &limits[3]);
        EXPECT_EQ(std::vector<int>(limits, limits + 4), std::vector<int>(given, given + 4));
        // The four values run smallest width, largest width, smallest height, largest height: the
        // opening width is held between the first two and the opening height between the last two.
        EXPECT_GT(limits[0], 0);
        EXPECT_LE(limits[0], size[0]);
        EXPECT_LE(size[0], limits[1]);
        EXPECT_GT(limits[2], 0);
        EXPECT_LE(limits[2], size[1]);
        EXPECT_LE(size[1], limits[3]);

        // Nothing runs before start-up.
        EXPECT_FALSE(app.GetTimerThread().IsRunning());
        EXPECT_FALSE(app.IsStarted());
    }
    EXPECT_EQ(DovrelApp::GetApp(), nullptr);
}

TEST(DovrelApp, AFullScreenWindowGetsNoSizeOrLimits)
{
    auto* imp = new RecordingImp;
    // Set before the application is made, since its constructor is what sends the size and the
    // limits; setting it later would change nothing here.
    imp->fullScreen = true;
    DovrelApp app(imp, new QuietNotifier);
    EXPECT_TRUE(imp->Calls().empty());
}

TEST(DovrelApp, TheServerLinkIsMadeWithTheApplicationsSettings)
{
    DovrelApp app(new RecordingImp, new QuietNotifier);
    for (const bool https : {true, false})
    {
        // The caller owns the returned client, and the cast below checks that it is the
        // application's own class and not the general one.
        std::unique_ptr<Tesk::HttpClient> client(app.CreateHttpClient(L"Velnora", L"server.example", https));
        ASSERT_NE(dynamic_cast<DovrelHttpClient*>(client.get()), nullptr);
        EXPECT_EQ(Narrow(client->GetHost()), "server.example");
        EXPECT_EQ(client->IsHttps(), https);
        // Waits of whole seconds, counted in milliseconds; the retry waits no longer than the first try.
        EXPECT_GE(client->GetSecondTimeOut(), 1000u);
        EXPECT_LE(client->GetSecondTimeOut(), client->GetFirstTimeOut());
        EXPECT_FALSE(client->GetDatabaseName().IsEmpty()) << "the server needs to be told its database";
    }

    std::unique_ptr<Tesk::SoapQueue> queue(app.CreateSoapQueue());
    EXPECT_NE(dynamic_cast<DovrelSoapQueue*>(queue.get()), nullptr);
    // Making the queue does not start it; it comes back idle.
    EXPECT_FALSE(queue->IsRunning());
}

TEST_F(DovrelAppTest, StartUpBuildsTheLanguageTableAndEndsOnTheFirstRunPage)
{
    EXPECT_TRUE(app->IsStarted());
    EXPECT_EQ(app->GetLanguageData().GetCount(), 6u);
    imp->Deliver(*app);
    EXPECT_EQ(imp->CallsStartingWith("EnableTabs("), std::vector<std::string>{"EnableTabs(0)"});
    // Just the last page counts, so pages shown on the way through start-up do not disturb the
    // check.
    EXPECT_EQ(imp->CallsStartingWith("DisplayTempPage(").back(),
              "DisplayTempPage(" + InPages("opening1.htm") + ")");
    EXPECT_TRUE(Exists(InPages("native.htm")));
    EXPECT_TRUE(Exists(InPages("styles.css")));
}

// A failed translations download reads the same whichever part reports it: the first-run steps
// before start-up has filled the language table, or after, and the download itself.
TEST(DovrelApp, TheConnectionFailureHasOneTextInEachLanguageBeforeAndAfterStartUp)
{
    // The fallback for a language without a text of its own. It is spelled out because both halves
    // of the test, with the table empty and with it filled, have to arrive at the same words.
    const std::string english = "There was a problem. Please check your Internet connection. (6)";
    struct Case
    {
        const wchar_t* language;
        bool own; // one of the six: its own text, else the English one
    } cases[] = {{L"English", true}, {L"French", true}, {L"German", true}, {L"Korbish", false}, {L"", false}};

    WipeDataFolder();
    std::vector<std::string> before;
    {
        // This application goes at the end of the block, before the second one is made, because
        // GetApp names a single application.
        DovrelApp app(new RecordingImp, new QuietNotifier);
        // With the table empty, the texts collected below cannot have come from it.
        ASSERT_EQ(app.GetLanguageData().GetCount(), 0u);
        for (const Case& c : cases)
            before.push_back(Narrow(app.GetConnectionFailure().GetConnectionErrorText(c.language)));
        EXPECT_EQ(Tesk::Testing::ErrorText(app.GetContentManager().DownloadTranslations(L"Korbish")),
                  english);
    }

    auto* imp = new RecordingImp;
    DovrelApp app(imp, new QuietNotifier);
    // The returned error object belongs to the caller and is dropped unread, which is harmless for
    // null. Whether start-up worked is decided by the pumping below.
    delete app.Initialise();
    ASSERT_TRUE(PumpUntilStartedUp(*imp, app));
    // The index pairs each case with its entry in before, which was filled in the same order.
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        SCOPED_TRACE(Narrow(cases[i].language));
        const std::string after =
            Narrow(app.GetConnectionFailure().GetConnectionErrorText(cases[i].language));
        EXPECT_EQ(before[i], after);
        // The table is indexed just for the languages marked as its own; Korbish and the empty
        // name have no entry, so they are compared with the English text.
        const std::string expected =
            cases[i].own ? Narrow(app.GetLanguageData()[cases[i].language].GetConnectionErrorText())
                         : english;
        EXPECT_EQ(after, expected);
    }
    EXPECT_EQ(Tesk::Testing::ErrorText(app.GetContentManager().DownloadTranslations(L"Korbish")), english);
}

TEST_F(DovrelAppTest, TheNativeLanguageIsStoredAndComesBackAtTheNextStart)
{
    // No language has been chosen yet on a first run, so the name starts empty.
    EXPECT_EQ(Narrow(app->GetLanguagePair().GetNativeLanguage()), "");
    app->GetLanguagePair().SetNativeLanguage(L"Dutch");
    EXPECT_EQ(Narrow(app->GetLanguagePair().GetNativeLanguage()), "Dutch");
    EXPECT_EQ(Narrow(app->GetConfig()->ReadValue(L"Application", L"Native")), "Dutch");

    // Only the six languages: the name becomes part of page-template paths.
    for (const wchar_t* name : {L"../Dutch", L"dutch", L""})
        app->GetLanguagePair().SetNativeLanguage(name);
    // A path prefix, a lower-case initial and an empty name are each turned down, because a name
    // has to match one of the six exactly. Both the value in memory and the stored one stay at the
    // last accepted name.
    EXPECT_EQ(Narrow(app->GetLanguagePair().GetNativeLanguage()), "Dutch");
    EXPECT_EQ(Narrow(app->GetConfig()->ReadValue(L"Application", L"Native")), "Dutch");
    EXPECT_NE(ReadLog().find("Not a course language: ../Dutch"), std::string::npos);

    // Read back once the first run has passed the native-language page.
    delete app->GetConfig()->SetValue(L"Application", L"Opening Screen", L"1");
    // A second start, so that the name checked below has to come from the stored configuration.
    ASSERT_TRUE(StartApp());
    EXPECT_EQ(Narrow(app->GetLanguagePair().GetNativeLanguage()), "Dutch");
}

TEST_F(DovrelAppTest, ALanguageIsNamedInTheNativeLanguage)
{
    // The first argument is the language to be named, the second the language to name it in.
    EXPECT_EQ(Narrow(app->GetLanguagePair().GetLocalLanguageName(L"Spanish", L"Dutch")), "Spaans");
    EXPECT_EQ(Narrow(app->GetLanguagePair().GetLocalLanguageName(L"Spanish", L"English")), "Spanish");
    // The two arguments fail differently. An unknown language to be named gives an empty text,
    // while an unknown native language throws, since there is no record to look the name up in.
    EXPECT_EQ(Narrow(app->GetLanguagePair().GetLocalLanguageName(L"Korbish", L"Dutch")), "");
    const std::string thrown = Tesk::Testing::ThrownErrorText(
        [&] { app->GetLanguagePair().GetLocalLanguageName(L"Spanish", L"Korbish"); });
    EXPECT_NE(thrown.find("Unable to find keyed item in map"), std::string::npos) << thrown;
}

TEST_F(DovrelAppTest, SpeechRunsFromStartUpUntilTheApplicationGoes)
{
    EXPECT_TRUE(Tesk::TTS::IsRunning());
    // Destroying the application has to stop speech before reset returns, as the check follows at
    // once with no waiting.
    app.reset();
    EXPECT_FALSE(Tesk::TTS::IsRunning());
}

TEST_F(DovrelAppTest, SpeechTraceLinesFromManyThreadsLandWholeInTheirFile)
{
    // Holding the futures lets the four writers run side by side; a future dropped at once would
    // wait in its destructor and make them run one after another.
    std::vector<std::future<void>> writers;
    for (int t = 0; t < 4; ++t)
        writers.push_back(std::async(
            std::launch::async,
            [t]
            {
                for (int i = 0; i < 50; ++i)
                    DovrelApp::WriteSpeechTrace(Tesk::String(
                        ("line " + std::to_string(t) + " " + std::to_string(i) + " of the trace").c_str()));
            }));
    // Waits for each writer, so the file is complete when it is read, and passes on an exception
    // thrown in a writer.
    for (auto& writer : writers)
        writer.get();

    const std::string trace = ReadBytes(InData("speechtrace.txt"));
    size_t lines = 0;
    // Steps from one line end to the next, with at moved past the two end characters. Two writers
    // mixed into one line would leave a piece that does not begin with "line ", or would change
    // the count.
    for (size_t at = 0, end; (end = trace.find("\r\n", at)) != std::string::npos; at = end + 2, ++lines)
        EXPECT_EQ(trace.compare(at, 5, "line "), 0) << trace.substr(at, end - at);
    // Four writers of 50 lines each.
    EXPECT_EQ(lines, 200u);
    // The order between threads is open, so the line is searched for anywhere instead of being
    // expected at the end.
    EXPECT_NE(trace.find("line 3 49 of the trace\r\n"), std::string::npos);
}

TEST_F(DovrelAppTest, TheSpeechTraceKeepsItsNewestPartUnderItsBound)
{
    // Three times the bound in numbered lines: the file never passes the bound, starts at a whole
    // line and holds the newest lines, in order, up to the last one.
    const std::uint64_t limit = DovrelApp::speechTraceLimit;
    // The number makes each line distinct and lets the expected file be rebuilt below from nothing
    // but its first number.
    const auto Line = [](int i) { return "spoken text number " + std::to_string(i) + " of the practice"; };
    int count = 0;
    // When the loop ends, count is the number of lines written, so the newest line carries the
    // number count - 1.
    for (std::uint64_t written = 0; written < 3 * limit; ++count)
    {
        const std::string line = Line(count);
        DovrelApp::WriteSpeechTrace(Tesk::String(line.c_str()));
        // The two extra bytes are the line end the trace adds to each text.
        written += line.size() + 2;
        if (count % 1000 == 0)
        {
            ASSERT_LE(std::filesystem::file_size(InData("speechtrace.txt")), limit) << "after line " << count;
        }
    }
    const std::string trace = ReadBytes(InData("speechtrace.txt"));
    EXPECT_LE(trace.size(), limit);
    // Trimming may drop old lines but has to leave at least a quarter of the bound, so emptying
    // the file and starting again just before the end would fail here.
    EXPECT_GE(trace.size(), limit / 4) << "the newest part stays";
    // rfind with position 0 looks only at the start of the text. A file cut in the middle of a
    // line would begin with something else.
    ASSERT_EQ(trace.rfind("spoken text number ", 0), 0u) << trace.substr(0, 80);
    // stoi stops at the first character that is not a digit, so "5321 of the practice" gives 5321.
    const int first = std::stoi(trace.substr(std::strlen("spoken text number ")));
    EXPECT_GT(first, 0) << "the oldest lines went";
    // Rebuilds the lines from first to count - 1 and compares the whole file, which shows a gap, a
    // repeated line or a changed order anywhere in it.
    std::string expected;
    for (int i = first; i < count; ++i)
        expected += Line(i) + "\r\n";
    EXPECT_EQ(trace, expected);
    // The dot at the end of the prefix passes over the trace itself and catches a longer name such
    // as "speechtrace.txt.new" that trimming might have left behind.
    for (const auto& entry : std::filesystem::directory_iterator(DataFolder()))
        EXPECT_NE(entry.path().filename().string().rfind("speechtrace.txt.", 0), 0u)
            << "left beside the trace: " << entry.path();
}

TEST_F(DovrelAppTest, AFailedStartUpQuitsTheApplication)
{
    // Clearing first leaves just what the failed result causes, so the whole record can be
    // compared with the single call Quit.
    imp->ClearCalls();
    // Reports a failed outcome directly, although the fixture's own start-up succeeded.
    app->Initialised(false);
    EXPECT_EQ(imp->Deliver(*app), 1);
    EXPECT_EQ(imp->Calls(), std::vector<std::string>{"Quit"});
    EXPECT_TRUE(app->IsQuitting());
}

TEST_F(DovrelAppTest, ClearingTemporaryPagesRemovesItsFamiliesAndNothingElse)
{
    // One name from each family: a fixed beginning, a number and an extension. The extension
    // matters, as http2.dat goes while http2.htm in the next list stays.
    const char* families[] = {"homescreen3.htm", "opening7.htm",   "progress12.htm", "tmp7.htm",
                              "http2.dat",       "tabchange1.htm", "Animate4.htm",   "displaywait2.htm"};
    // Near misses that have to stay: tmp.txt has no number and another extension, mytmp1.htm has
    // the family's name in its middle and not at its start, and home.htm shares just its first
    // letters with homescreen3.htm.
    const char* others[] = {"home.htm", "http2.htm", "tmp.txt", "mytmp1.htm", "course.htm"};
    for (const char* name : families)
        WriteBytes(InPages(name), "page");
    for (const char* name : others)
        WriteBytes(InPages(name), "page");

    app->ClearTempPages();
    for (const char* name : families)
        EXPECT_FALSE(Exists(InPages(name))) << name;
    for (const char* name : others)
        EXPECT_TRUE(Exists(InPages(name))) << name;
    // Start-up itself put these two into the page folder, and later pages still need them.
    EXPECT_TRUE(Exists(InPages("styles.css")));
    EXPECT_TRUE(Exists(InPages("native.htm")));
}

TEST_F(DovrelAppTest, TemporaryPagesGoAtExitToo)
{
    WriteBytes(InPages("displaywait3.htm"), "page");
    WriteBytes(InPages("tmp2.htm"), "page");
    // No explicit clearing here: the destructor has to do it. The last check shows that it is as
    // selective as ClearTempPages and leaves the native-language page.
    app.reset();
    EXPECT_FALSE(Exists(InPages("displaywait3.htm")));
    EXPECT_FALSE(Exists(InPages("tmp2.htm")));
    EXPECT_TRUE(Exists(InPages("native.htm")));
}

TEST_F(DovrelAppTest, QuittingIsRefusedWhileAPoolTaskRuns)
{
    Tesk::Event release;
    Tesk::Event done;
    // The task's function captures nothing and gets its event through the pointer argument. The
    // task holds its thread until the test sets release. A null result means that the pool took
    // the task.
    ASSERT_EQ(app->GetThreadPool().RunTask(
                  L"Waiting task",
                  [](void* event)
                  {
                      Tesk::SVArray<Tesk::Event*, Tesk::Event*> events;
                      events.Append(static_cast<Tesk::Event*>(event));
                      Tesk::WaitForEvents(events, -1);
                  },
                  &release, &done),
              nullptr);
    // The task begins on another thread, so the count is polled; asking CanQuit at once could come
    // before the pool is busy.
    ASSERT_TRUE(Eventually([&] { return app->GetThreadPool().GetBusyCount() == 1; }, "the held task to run"));
    EXPECT_FALSE(app->CanQuit());

    // Both events live on this test's stack and the task uses them, so it is released and waited
    // for before the test goes on to its end.
    release.Set();
    Tesk::SVArray<Tesk::Event*, Tesk::Event*> events;
    events.Append(&done);
    ASSERT_EQ(Tesk::WaitForEvents(events, Tesk::Testing::PatienceMilliseconds()), 0) << "the held task's end";
    // The end event and the busy count are separate signals, and the count may still stand at one
    // when the event arrives, so it gets its own wait.
    ASSERT_TRUE(Eventually([&] { return app->GetThreadPool().GetBusyCount() == 0; }, "an idle pool"));
    EXPECT_TRUE(app->CanQuit());
}

TEST_F(DovrelAppTest, TheNavigationCheckIsTheFormDispatchers)
{
    // The handler is not passed to the application anywhere; making it is enough for the
    // dispatcher to find it.
    CountingHandler handler;
    // True lets the browser go to the page. False, as for the form address below, means that the
    // address was taken as a submission and no page is to be loaded.
    EXPECT_TRUE(app->CheckNavigation(L"file:///pages/home.htm"));
    EXPECT_FALSE(app->CheckNavigation(L"http://action_placeholder.htm/?src=home.htm&Decision=Play"));
    Tesk::SVArray<Tesk::Event*, Tesk::Event*> events;
    events.Append(&handler.handled);
    // CheckNavigation may return before the handler has run, so the field is read after the
    // handler's own event.
    ASSERT_EQ(Tesk::WaitForEvents(events, Tesk::Testing::PatienceMilliseconds()), 0) << "the handler's call";
    EXPECT_EQ(handler.decision, "Play");
}

TEST_F(DovrelAppTest, AMessageBoxIsAnsweredThroughTheNavigationOfItsButton)
{
    imp->ClearCalls(); // start-up's own pages
    // MessageBox does not return until it is answered, so it is asked on another thread while this
    // one keeps the user-interface side moving.
    std::future<int> asked =
        std::async(std::launch::async, [this] { return app->MessageBox(L"Your details were saved."); });
    std::string path;
    ASSERT_TRUE(imp->PumpUntil(
        *app,
        [&]
        {
            const std::vector<std::string> shown = imp->CallsStartingWith("DisplayTempPage(");
            // "DisplayTempPage(" is 16 characters long, and 17 also takes off the closing bracket:
            // "DisplayTempPage(a.htm)" has 22 characters, which leaves the 5 of "a.htm".
            if (!shown.empty())
                path = shown.back().substr(16, shown.back().size() - 17);
            return !path.empty();
        },
        "the message box's page"));
    EXPECT_EQ(path, InPages("tmp1.htm"));
    const std::string page = ReadBytes(path);
    const std::string head = Narrow(app->GetPageHead(L"Velnora"));
    const std::string foot = Narrow(app->GetPageFoot());
    // The page has to begin with the exact head and end with the exact foot, so the message stands
    // between the same two parts as on other pages.
    EXPECT_EQ(page.compare(0, head.size(), head), 0);
    EXPECT_EQ(page.compare(page.size() - foot.size(), foot.size(), foot), 0);

    // The address the OK button would send; it is swallowed as a form and becomes the answer.
    EXPECT_FALSE(app->CheckNavigation(L"http://askbox_placeholder.htm/?src=askbox.htm&Decision=OK"));
    // Pumping goes on until the answer is there. A wait of zero seconds just asks whether the
    // future is ready, so the pump is not held up.
    ASSERT_TRUE(imp->PumpUntil(
        *app, [&] { return asked.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
        "the message box's answer"));
    // OK is answered as 1.
    EXPECT_EQ(asked.get(), 1);
}

//==============================================================================
// Page head and foot

namespace
{

/** The value of the first attribute name="…" after from in text, or "" for none. */
std::string Attribute(const std::string& text, const std::string& name, size_t from = 0)
{
    // The leading blank keeps a longer name that merely ends in this one, such as "data-href" for
    // "href", from matching.
    const std::string opening = " " + name + "=\"";
    // The search runs on to the end of the text and not just to the end of one tag, so a caller
    // passes the start of the tag it means.
    const size_t start = text.find(opening, from);
    if (start == std::string::npos)
        return std::string();
    const size_t valueStart = start + opening.size();
    const size_t end = text.find('"', valueStart);
    // A value without its closing quote counts as missing and gives an empty text.
    return end == std::string::npos ? std::string() : text.substr(valueStart, end - valueStart);
}

/** Where each of parts first stands in text, in order; npos for a missing one. */
std::vector<size_t> Positions(const std::string& text, std::initializer_list<const char*> parts)
{
    // Each part is searched for from the start of text, so the result shows the order of the parts
    // only when the caller compares neighbouring positions.
    std::vector<size_t> at;
    for (const char* part : parts)
        at.push_back(text.find(part));
    return at;
}

} // namespace

TEST(DovrelAppPages, HeadAndFootMakeOnePageOfCrLfLines)
{
    DovrelApp app(new RecordingImp, new QuietNotifier);
    const std::string page =
        Narrow(app.GetPageHead(L"Velnora")) + "<p>body</p>\r\n" + Narrow(app.GetPageFoot());

    EXPECT_EQ(page.rfind("<!DOCTYPE html>\r\n", 0), 0u);
    const std::vector<size_t> at = Positions(
        page, {"<html", "<head>", "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=UTF-8\"",
               "</head>", "<body", "<p>body</p>", "</body>", "</html>"});
    for (size_t i = 0; i < at.size(); ++i)
    {
        // Checked before the order, because npos is the largest value there is and a missing part
        // would otherwise pass as standing after the one before it.
        ASSERT_NE(at[i], std::string::npos) << "part " << i;
        if (i > 0)
        {
            EXPECT_LT(at[i - 1], at[i]) << "part " << i;
        }
    }
    // The closing tag's seven characters and the two of its line end make nine, so nothing may
    // follow them.
    EXPECT_EQ(page.substr(page.size() - 9), "</html>\r\n");
    for (size_t lf = page.find('\n'); lf != std::string::npos; lf = page.find('\n', lf + 1))
        ASSERT_EQ(page[lf - 1], '\r') << "a bare line feed at " << lf;
}

TEST(DovrelAppPages, TheTitleStandsEscapedInTheTitleAndTheSubtitle)
{
    DovrelApp app(new RecordingImp, new QuietNotifier);
    const struct
    {
        const wchar_t* title;
        const char* shown;
    } cases[] = {
        {L"Velnora", "Velnora"},
        {L"", ""},
        {L"Tom & Jerry <b>\"1\"</b>", "Tom &amp; Jerry &lt;b&gt;&quot;1&quot;&lt;/b&gt;"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.shown);
        const std::string head = Narrow(app.GetPageHead(c.title));
        EXPECT_NE(head.find(std::string("<title>") + c.shown + "</title>\r\n"), std::string::npos) << head;
        // The second search starts from the subtitle, so the same words in the title element
        // further up cannot satisfy it.
        const size_t subtitle = head.find("id=\"subtitle-text\"");
        ASSERT_NE(subtitle, std::string::npos) << head;
        EXPECT_NE(head.find(std::string(c.shown) + "</p>\r\n", subtitle), std::string::npos) << head;
        EXPECT_EQ(head.find("<b>"), std::string::npos) << "the title's markup is shown, not obeyed";
    }
}

TEST_F(DovrelAppTest, TheHeadLinksTheStyleSheetOfThePageFolderInAFormThatGetsVersioned)
{
    // Kept as a changeable string because the versioning below rewrites it in place.
    Tesk::String head = app->GetPageHead(L"Velnora");
    const std::string text = Narrow(head);
    const size_t link = text.find("<link rel=\"stylesheet\"");
    ASSERT_NE(link, std::string::npos) << text;
    const std::string sheet = Attribute(text, "href", link);
    ASSERT_FALSE(sheet.empty()) << text;
    // The link holds a name relative to the page folder, so it has to name a file that start-up
    // put there.
    EXPECT_TRUE(Exists(InPages(sheet))) << sheet;

    // A changed style sheet reaches the browser past its cache only if the link is the one that
    // gets a version.
    app->GetStyleSheet().VersionStyleSheetLink(head, L"French");
    // The position found earlier still fits, because the version goes in behind it, inside the
    // address. A link without a version gets 1.
    EXPECT_EQ(Attribute(Narrow(head), "href", link), sheet + "?v=1");
}

TEST(DovrelAppPages, TheFootNamesTheWebSiteUnderATranslatedLabel)
{
    DovrelApp app(new RecordingImp, new QuietNotifier);
    const std::string site = Narrow(ProductSite::address);
    // An empty address would let the searches below succeed without showing anything.
    ASSERT_FALSE(site.empty());
    // The address stands as plain text, not as a link.
    EXPECT_NE(Narrow(app.GetPageFoot()).find(">Info and help at: " + site + "</div>"), std::string::npos);

    Tesk::Map<Tesk::String, Tesk::String> french;
    // The key is the English label with its trailing blank, just as the foot shows it above.
    french.Add(L"Info and help at: ", L"Infos et aide : ");
    Tesk::UseTranslations(&french);
    const std::string foot = Narrow(app.GetPageFoot());
    // Translations are held by pointer, so the local map is taken out again before it goes out of
    // scope. No assertion stands between the two calls, so a failure cannot leave the map in use
    // for later tests.
    Tesk::UseTranslations(nullptr);
    EXPECT_NE(foot.find(">Infos et aide : " + site + "</div>"), std::string::npos) << foot;
    EXPECT_EQ(foot.find("Info and help"), std::string::npos) << foot;
}

//==============================================================================
// Style sheet helpers

namespace
{

// Runs start-up just far enough to fill the language table, which the style sheet helpers read
// their colours from; it does not go on to a start page.
class StyleTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        app = std::make_unique<DovrelApp>(new RecordingImp, new QuietNotifier);
        // The table start-up fills.
        app->Initialised(true);
        // Without this wait a test could read the table before the start-up task has finished
        // filling it.
        app->WaitForStartUpTask();
    }
    std::unique_ptr<DovrelApp> app;
};

} // namespace

namespace
{

/** The declarations of the shipped style sheet's rule for selector, or empty. */
std::string Rule(const std::string& sheet, const std::string& selector)
{
    // The line feed in front and the brace behind make the whole selector match: ".content" does
    // not find a rule for "body .content". A rule on the very first line of the sheet is not
    // found.
    const size_t at = sheet.find("\n" + selector + " {");
    if (at == std::string::npos)
        return {};
    const size_t open = sheet.find('{', at);
    return sheet.substr(open + 1, sheet.find('}', open) - open - 1);
}

/** The relative luminance of a colour given as "#rrggbb" or "white", or -1. */
double Luminance(const std::string& colour)
{
    // Only six-digit colours and the word "white" are read. Anything else, "#fff" included, gives
    // -1, which lies outside the range from 0 to 1 and so is caught by the callers' checks.
    const std::string hex = colour == "white" ? "#ffffff" : colour;
    if (hex.size() != 7 || hex[0] != '#')
        return -1;
    double sum = 0;
    // The shares of red, green and blue in perceived brightness. They add up to 1, so white gives
    // 1 and black gives 0.
    const double weights[] = {0.2126, 0.7152, 0.0722};
    for (int c = 0; c < 3; ++c)
    {
        // Takes two hex digits past the "#" for each channel: for c = 1 these are characters 3 and
        // 4, the green part, scaled from 0..255 to 0..1.
        const double value = std::stoi(hex.substr(1 + 2 * c, 2), nullptr, 16) / 255.0;
        // Undoes the sRGB curve before weighting: dark values lie on a straight line, the others
        // on a power curve.
        sum += weights[c] * (value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4));
    }
    return sum;
}

/** The value of property in declarations, or empty. */
std::string Value(const std::string& declarations, const std::string& property)
{
    // The tab and the colon hold the name on both sides, so "color" does not match inside
    // "background-color", nor "margin" in "margin-left".
    const size_t at = declarations.find("\t" + property + ":");
    if (at == std::string::npos)
        return {};
    // The 2 stands for the tab and the colon. In "\tmargin-left: 8px;" the search starts at
    // position 13, the blank, and the value runs from 14 up to the semicolon.
    const size_t start = declarations.find_first_not_of(' ', at + property.size() + 2);
    return declarations.substr(start, declarations.find(';', start) - start);
}

} // namespace

TEST_F(StyleTest, FormErrorsAreReadableOnTheirOwnBackgroundAndTheCurrentLessonIsMarked)
{
    std::string sheet = ReadBytes(VELNORA_RESOURCES_SOURCE "/Local Web/styles.css");
    // Leaves bare line feeds, so that the text looked up below does not depend on how the sheet's
    // line ends were stored.
    sheet.erase(std::remove(sheet.begin(), sheet.end(), '\r'), sheet.end());
    // The error block under a form and the mark at a refused field, both in the error colour.
    const double text = Luminance(Narrow(app->GetErrorColour()));
    ASSERT_GE(text, 0.0) << Narrow(app->GetErrorColour());
    for (const char* selector : {"#webformerror", "font[color]"})
    {
        SCOPED_TRACE(selector);
        const double background = Luminance(Value(Rule(sheet, selector), "background-color"));
        ASSERT_GE(background, 0.0) << Rule(sheet, selector);
        const double lighter = std::max(text, background);
        const double darker = std::min(text, background);
        // The contrast ratio of the web accessibility guidelines, from 1 for equal colours to 21
        // for black on white; 4.5 is their minimum for text of normal size. Dividing the lighter
        // by the darker lets either of them be the text.
        EXPECT_GE((lighter + 0.05) / (darker + 0.05), 4.5);
    }
    // The course index marks the current lesson with the block "target".
    EXPECT_FALSE(Value(Rule(sheet, "#target h3"), "background-color").empty()) << Rule(sheet, "#target h3");
    // A handler's error written after a form outside the panels keeps the panels' sides: the second
    // of the content panel's four margins.
    std::istringstream margins(Value(Rule(sheet, ".content"), "margin"));
    std::string top;
    std::string side;
    // Reading splits at blanks: "8px 12px 0 12px" gives 8px as top and 12px as side. A margin of a
    // single value leaves side empty, which the next check reports.
    margins >> top >> side;
    ASSERT_FALSE(side.empty()) << Rule(sheet, ".content");
    EXPECT_EQ(Value(Rule(sheet, "body > #webformerror"), "margin-left"), side)
        << Rule(sheet, "body > #webformerror");
    EXPECT_EQ(Value(Rule(sheet, "body > #webformerror"), "margin-right"), side);
}

TEST_F(StyleTest, BackgroundsComeFromTheLanguagesFlagColours)
{
    // Starts with text in it to show that the style is added after what is already there.
    Tesk::String content(L"kept\r\n");
    app->GetStyleSheet().MakeBackgroundStyle(L"Dutch", true, content);
    // A browser uses the last declaration it understands, so the plain colour comes first and the
    // gradients follow it. The comparison is exact, down to the blank after each semicolon.
    EXPECT_EQ(Narrow(content), "kept\r\n" + Crlf({"\tbackground: hsla(218, 85%, 60%, 1); ",
                                                  "\tbackground: linear-gradient(270deg, hsla(218, 85%, 60%, "
                                                  "1) 0%, hsla(67, 87%, 82%, 1) 100%); ",
                                                  "\tbackground: -moz-linear-gradient(270deg, hsla(218, 85%, "
                                                  "60%, 1) 0%, hsla(67, 87%, 82%, 1) 100%); ",
                                                  "\tbackground: -webkit-linear-gradient(270deg, hsla(218, "
                                                  "85%, 60%, 1) 0%, hsla(67, 87%, 82%, 1) 100%); "}));

    Tesk::String form;
    app->GetStyleSheet().MakeBackgroundStyle(L"Spanish", false, form);
    EXPECT_EQ(
        Narrow(form),
        Crlf({"\tbackground: hsla(2, 83%, 56%, 1); ",
              "\tbackground: linear-gradient(270deg, hsla(2, 83%, 56%, 1) 31%, hsla(68, 48%, 68%, 1) 100%); ",
              "\tbackground: -moz-linear-gradient(270deg, hsla(2, 83%, 56%, 1) 31%, hsla(68, 48%, 68%, 1) "
              "100%); ",
              "\tbackground: -webkit-linear-gradient(270deg, hsla(2, 83%, 56%, 1) 31%, hsla(68, 48%, 68%, 1) "
              "100%); "}));

    Tesk::String none;
    // No default colours stand in for a language without data: the lookup throws.
    EXPECT_EQ(Tesk::Testing::ThrownErrorText(
                  [&] { app->GetStyleSheet().MakeBackgroundStyle(L"Korbish", true, none); }),
              "Unable to find keyed item in map")
        << "a language without data";
}

TEST_F(StyleTest, TheFirstStyleSheetLinkOfEachLineGetsTheNextVersion)
{
    // A version is the number after "?v=" plus one, with no number counting as zero: 41 becomes 42
    // and an empty one becomes 1. A processed page comes back with each line ended in "\r\n", even
    // a last line that had no end. With no language or one outside the six, the page stays exactly
    // as it was, bare line feed included.
    const struct
    {
        const char* what;
        const char* page;
        const char* language;
        const char* versioned;
    } cases[] = {
        {"unversioned",
         "<head>\r\n<link rel=\"stylesheet\" type=\"text/css\" href=\"styles.css\" />\r\n</head>", "French",
         "<head>\r\n<link rel=\"stylesheet\" type=\"text/css\" href=\"styles.css?v=1\" />\r\n</head>\r\n"},
        {"versioned", "<link rel=\"stylesheet\" type=\"text/css\" href=\"styles.css?v=41\" />\n", "French",
         "<link rel=\"stylesheet\" type=\"text/css\" href=\"styles.css?v=42\" />\r\n"},
        {"no digits", "<link rel=\"stylesheet\" type=\"text/css\" href=\"styles.css?v=\" />", "German",
         "<link rel=\"stylesheet\" type=\"text/css\" href=\"styles.css?v=1\" />\r\n"},
        {"no closing quote", "<link rel=\"stylesheet\" type=\"text/css\" href=\"styles.css?v=3", "German",
         "<link rel=\"stylesheet\" type=\"text/css\" href=\"styles.css?v=3\r\n"},
        {"two links",
         "<link rel=\"stylesheet\" type=\"text/css\" href=\"styles.css\"><link rel=\"stylesheet\" "
         "type=\"text/css\" href=\"styles.css\">",
         "Italian",
         "<link rel=\"stylesheet\" type=\"text/css\" href=\"styles.css?v=1\"><link rel=\"stylesheet\" "
         "type=\"text/css\" href=\"styles.css\">\r\n"},
        {"no link", "<p>styles.css</p>\r\n<p>x</p>", "Dutch", "<p>styles.css</p>\r\n<p>x</p>\r\n"},
        {"no language", "<link rel=\"stylesheet\" type=\"text/css\" href=\"styles.css\" />\n", "",
         "<link rel=\"stylesheet\" type=\"text/css\" href=\"styles.css\" />\n"},
        {"unknown language", "<link rel=\"stylesheet\" type=\"text/css\" href=\"styles.css\" />\n", "spanish",
         "<link rel=\"stylesheet\" type=\"text/css\" href=\"styles.css\" />\n"},
    };
    for (const auto& c : cases)
    {
        // A new copy for each case, as the call rewrites its argument.
        Tesk::String page(c.page);
        app->GetStyleSheet().VersionStyleSheetLink(page, Tesk::String(c.language));
        EXPECT_EQ(Narrow(page), c.versioned) << c.what;
    }
}

TEST_F(StyleTest, TheLanguageTableHoldsEachLanguagesOwnNames)
{
    const Tesk::Map<HardCodedLanguageData, Tesk::String>& table = app->GetLanguageData();
    ASSERT_EQ(table.GetCount(), 6u);
    // Find gives a negative number for a missing key. Keys are matched with their capitals, so
    // "english" is not "English".
    EXPECT_LT(table.Find(L"english"), 0);
    EXPECT_LT(table.Find(L""), 0);

    // Each language's names of the six, in the table's order. A name stands alone (a heading, a
    // label, a list entry), so it begins with a capital in every language, Spanish too; the
    // German name of Dutch is Niederländisch, and French carries no blank.
    const struct
    {
        const wchar_t* record;
        // Accented letters are UTF-8 bytes in hex escapes. An escape swallows each hex digit that
        // follows, so a literal is split where the next letter is one: after "\xA9" the "e" of
        // "erlandais" would be read as part of the number. Before an "n" or "s" no split is
        // needed.
        const char* names[6]; // Dutch, English, French, German, Italian, Spanish
    } rows[] = {
        {L"Dutch", {"Nederlands", "Engels", "Frans", "Duits", "Italiaans", "Spaans"}},
        {L"English", {"Dutch", "English", "French", "German", "Italian", "Spanish"}},
        {L"French",
         {"N\xC3\xA9"
          "erlandais",
          "Anglais",
          "Fran\xC3\xA7"
          "ais",
          "Allemand", "Italien", "Espagnol"}},
        {L"German",
         {"Niederl\xC3\xA4ndisch", "Englisch", "Franz\xC3\xB6sisch", "Deutsch", "Italienisch", "Spanisch"}},
        {L"Italian", {"Olandese", "Inglese", "Francese", "Tedesco", "Italiano", "Spagnolo"}},
        {L"Spanish",
         {"Holand\xC3\xA9s", "Ingl\xC3\xA9s", "Franc\xC3\xA9s", "Alem\xC3\xA1n", "Italiano",
          "Espa\xC3\xB1ol"}},
    };
    // In the same order as the columns of names, so that one index picks both the language asked
    // for and its expected name.
    const wchar_t* const english[] = {L"Dutch", L"English", L"French", L"German", L"Italian", L"Spanish"};
    for (const auto& row : rows)
    {
        SCOPED_TRACE(Narrow(row.record));
        const HardCodedLanguageData& record = table[row.record];
        ASSERT_EQ(record.GetCount(), 6u);
        for (int named = 0; named < 6; ++named)
        {
            EXPECT_EQ(Narrow(app->GetLanguagePair().GetLocalLanguageName(english[named], row.record)),
                      row.names[named]);
            // Testing the first byte against plain A to Z is enough, as the accented letters in
            // these names all stand further in.
            EXPECT_TRUE(row.names[named][0] >= 'A' && row.names[named][0] <= 'Z') << row.names[named];
        }
    }

    const Tesk::String spanishError = table[L"Spanish"].GetConnectionErrorText();
    // Find gives -1 for a missing text; the accented letter shows that the message is the Spanish
    // one with its characters intact.
    EXPECT_NE(spanishError.Find(L"conexi\u00f3n"), -1);
    // Each sentence of each message is followed by a blank ("Problem. Bitte", never "Problem.Bitte").
    for (std::uint64_t i = 0; i < table.GetCount(); ++i)
    {
        const std::string text = Narrow(table.GetValue(i).GetConnectionErrorText());
        // Looks at each full stop in turn: it has to be the last character or have a blank after
        // it. In "problem. Please check your Internet connection. (6)" both stops pass.
        for (size_t at = text.find('.'); at != std::string::npos; at = text.find('.', at + 1))
            EXPECT_TRUE(at + 1 == text.size() || text[at + 1] == ' ') << text;
    }
    for (std::uint64_t i = 0; i < table.GetCount(); ++i)
        EXPECT_EQ(table.GetValue(i).secondFlagHex.Length(), 7u);
}

} // namespace DovrelAppTestCases
