/*
 * Exercises the message queue, the temporary pages and the ask box of a started application. Calls
 * such as DisplayTempPage only post a message; the test thread plays the message thread, and
 * Deliver or PumpUntil carries the messages out on the RecordingImp, whose list of calls is then
 * compared. Calls that wait for an answer, such as AskBox and GetBrowserSize, therefore run on a
 * worker thread while the test thread keeps delivering. The page tests compare the file names and
 * contents of the page folder, which start-up leaves empty here.
 */
#include "shell/app/ProxyApp.h"

#include "core/containers/Map.h"
#include "core/text/Translate.h"
#include "shell/app/AppMessage.h"
#include "shell/notifications/NotificationManager.h"
#include "shell/notifications/NotifierImp.h"
#include "tests/shell/app/TestApplication.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/SmallDisc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace ProxyAppTestCases
{

using namespace AppTest;

namespace
{

/** A message of the program's own that the frame does not know; counts its deletions. */
class CountedMessage : public Tesk::AppMessage
{
public:
    explicit CountedMessage(std::atomic<int>& deletionCount)
        : AppMessage(L"CountedMessage"), deletions(deletionCount)
    {
    }
    // Runs whether the message was delivered or thrown away, so a count of 1 shows that it was
    // deleted once and not leaked.
    ~CountedMessage() override { ++deletions; }

private:
    // Refers to a counter in the test, which must outlive the message. It is atomic, so it can be
    // counted up on one thread and read on another.
    std::atomic<int>& deletions;
};

// Derives from a message that the frame knows but is a class of its own. It must reach
// HandleOtherMessage and not be shown as a temporary page.
class OwnTempPageMessage : public Tesk::DisplayTempPageMessage
{
public:
    OwnTempPageMessage() : DisplayTempPageMessage(L"/somewhere/tmp1.htm") { name = L"OwnTempPageMessage"; }
};

// Puts notifications into the same list as the user-interface calls, so that their order among the
// other messages can be checked.
class RecordingNotifier : public Tesk::NotifierImp
{
public:
    explicit RecordingNotifier(RecordingImp* recording) : NotifierImp(L"icon"), imp(recording) {}
    Tesk::ErrorInfo* RequestPermission() override { return nullptr; }
    void Show(const Tesk::String& identifier, const Tesk::String& title, const Tesk::String& body) override
    {
        imp->Record("Notify(" + Narrow(identifier) + "," + Narrow(title) + "," + Narrow(body) + ")");
    }

private:
    // Borrowed from the application, so the notifier must be gone before the fixture destroys the
    // application.
    RecordingImp* imp;
};

// Supplies no text of its own; the text that the test sees shown is the one carried by its
// NotificationMessage.
class SilentManager : public Tesk::NotificationManager
{
public:
    using NotificationManager::NotificationManager;
    Tesk::String GetNotificationText() override { return Tesk::String(); }
};

/** A started application over a recording user-interface side; the test thread is its message
    thread. */
class ProxyAppTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        WipeDataFolder();
        imp = new RecordingImp;
        imp->skipTemplateCopy = true; // the page folder holds only what a test puts there
        app = std::make_unique<TestApplication>(imp);
        ASSERT_TRUE(StartAndWait(*app));
        // Start-up has recorded calls too. Dropping them lets a test compare the complete list
        // with just what it caused.
        imp->ClearCalls();
    }
    void TearDown() override
    {
        // Destroying the application also deletes imp, and it has to happen before the folder it
        // works in is wiped.
        app.reset();
        WipeDataFolder();
    }

    // AskBox blocks until the question is answered, and the answer comes from the test thread, so
    // it needs a real thread of its own; a deferred call would run inside get and wait for good.
    // The text is captured as a pointer and must outlive the call, as a literal does.
    std::future<int> AskOnWorker(const wchar_t* text, bool okOnly)
    {
        return std::async(std::launch::async, [this, text, okOnly] { return app->AskBox(text, okOnly); });
    }

    /** Delivers messages until the nth temporary page (counting from 1) has been shown; its path. */
    std::string WaitForShownPage(size_t n)
    {
        std::vector<std::string> shown;
        const ::testing::AssertionResult arrived = imp->PumpUntil(
            *app,
            [&]
            {
                // Collected afresh on each check, since delivering messages adds to the recorded
                // calls. The last result stays in shown for use after the wait.
                shown = imp->CallsStartingWith("DisplayTempPage(");
                return shown.size() >= n;
            },
            "page " + std::to_string(n));
        EXPECT_TRUE(arrived);
        // A failed wait leaves fewer than n entries, so the indexing below must not be reached.
        if (!arrived)
            return std::string();
        const std::string& call = shown[n - 1];
        // The prefix DisplayTempPage( has 16 characters and the closing bracket is one more. For
        // DisplayTempPage(/a.htm), 23 characters long, this takes 6 characters from position 16:
        // /a.htm.
        return call.substr(16, call.size() - 17);
    }

    /** The browser follows a button of the ask page. */
    void Press(const char* decision)
    {
        // The form's action, its hidden src field and the Decision button, put together as a
        // browser does when it submits the ask page by GET.
        const std::string address =
            std::string("http://askbox_placeholder.htm/?src=askbox.htm&Decision=") + decision;
        EXPECT_FALSE(app->CheckNavigation(Tesk::String(address.c_str())));
    }

    // Keeps delivering messages while it waits, because the worker may depend on them. The zero
    // wait only asks whether the result is there. A timeout gives -2, which differs from the
    // answers 0 and 1 and from the -1 of a box ended by quitting.
    int Answer(std::future<int>& asked)
    {
        const ::testing::AssertionResult ended = imp->PumpUntil(
            *app, [&] { return asked.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
            "the ask box's return");
        EXPECT_TRUE(ended);
        return ended ? asked.get() : -2;
    }

    // Starts from an empty name, because MakeTempPageName appends to what the string already
    // holds.
    std::string NewPage(const wchar_t* base, const wchar_t* extension = L".htm")
    {
        Tesk::String name;
        app->MakeTempPageName(base, name, extension);
        return Narrow(name);
    }

    // The pages share one dummy text, since the purge tests look only at names.
    void MakePages(std::initializer_list<const char*> names)
    {
        for (const char* name : names)
            WriteBytes(InPages(name), "page");
    }

    RecordingImp* imp = nullptr; // owned by the application
    std::unique_ptr<TestApplication> app;
};

} // namespace

//==============================================================================
// Messages

TEST_F(ProxyAppTest, PagesPostedFromTwoThreadsAreShownInPostingOrder)
{
    std::thread first([this] { app->DisplayTempPage(L"/pages/tmp1.htm"); });
    // Joining the first thread before the second one starts fixes the order of the two posts;
    // without it either page could come first.
    first.join();
    std::thread second([this] { app->DisplayTempPage(L"/pages/tmp2.htm"); });
    second.join();
    EXPECT_EQ(imp->Deliver(*app), 2);
    EXPECT_EQ(imp->Calls(),
              (std::vector<std::string>{"DisplayTempPage(/pages/tmp1.htm)", "OnPageDisplayed",
                                        "DisplayTempPage(/pages/tmp2.htm)", "OnPageDisplayed"}));
}

// Posts twelve messages and expects fourteen calls, because showing the local page and showing the
// URL each record an OnPageDisplayed as well.
TEST_F(ProxyAppTest, EachMessageIsCarriedOutByItsExactClass)
{
    imp->browserWidth = 3;
    imp->browserHeight = 4;
    // The notification message holds a pointer to this manager, so it has to stay alive until
    // Deliver has run.
    SilentManager manager(app.get(), new RecordingNotifier(imp));
    auto answer = std::make_shared<Tesk::BrowserSizeAnswer>();

    app->ShowCursor(true);
    app->HandoverToApp(L"https://www.example.org/");
    app->DisableTab(3);
    app->DisplayLocalPage(L"home.htm");
    app->PostMessage(new Tesk::DisplayUrlMessage(L"file:///x/y.htm"));
    app->PostMessage(new Tesk::RefreshBrowserMessage());
    app->PostMessage(new Tesk::GetBrowserSizeMessage(answer));
    app->PostMessage(new Tesk::NotificationMessage(&manager, L"Time for a lesson"));
    app->PostMessage(new Tesk::TabButtonsUpdateMessage());
    app->PostMessage(new OwnTempPageMessage());
    std::atomic<int> deletions{0};
    app->PostMessage(new CountedMessage(deletions));
    // Posted last, because posts made once the application is quitting are deleted undelivered.
    app->PostMessage(new Tesk::QuitAppMessage());
    EXPECT_EQ(imp->Deliver(*app), 12);

    const std::vector<std::string> expected = {
        "ShowWaitCursor(1)",
        "OpenInDefaultBrowser(https://www.example.org/)",
        "EnableTabs(3)",
        "DisplayLocalPage(home.htm)",
        "OnPageDisplayed",
        "DisplayUrl(file:///x/y.htm)",
        "OnPageDisplayed",
        "ReloadBrowser",
        "GetBrowserSize",
        "Notify(Velnora,Velnora,Time for a lesson)",
        "RefreshTabTexts",
        "HandleOtherMessage(OwnTempPageMessage)",
        "HandleOtherMessage(CountedMessage)",
        "Quit",
    };
    EXPECT_EQ(imp->Calls(), expected);
    EXPECT_TRUE(answer->done.IsSet());
    // The width is in the lower 16 bits and the height above them: 3 + 4 * 65536 = 262147.
    EXPECT_EQ(answer->packed, 3u + 4u * 65536u);
    EXPECT_EQ(deletions.load(), 1);
    EXPECT_TRUE(app->IsQuitting());
}

TEST_F(ProxyAppTest, TheBrowserSizeTravelsPackedAndIsReadBack)
{
    imp->browserWidth = 700;
    imp->browserHeight = 820;
    auto answer = std::make_shared<Tesk::BrowserSizeAnswer>();
    // This message lives on the stack and is handled directly, so HandleMessage must not delete
    // what it is given; deletion belongs to the delivery of posted messages.
    Tesk::GetBrowserSizeMessage message(answer);
    app->HandleMessage(&message);
    EXPECT_EQ(answer->packed, 700u + 820u * 65536u);

    // GetBrowserSize waits until the message thread has answered. Called on the test thread it
    // would wait for itself, so a worker asks while this thread delivers.
    auto asked = std::async(std::launch::async,
                            [this]
                            {
                                // The starting values of 1 differ from the expected sizes, so
                                // results that were not written would be noticed.
                                unsigned width = 1;
                                unsigned height = 1;
                                app->GetBrowserSize(&width, &height);
                                return std::make_pair(width, height);
                            });
    ASSERT_TRUE(imp->PumpUntil(
        *app, [&] { return asked.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
        "the browser size's answer"));
    EXPECT_EQ(asked.get(), std::make_pair(700u, 820u));
}

// After RequestQuit a post must neither queue nor leak its message. The counted message proves the
// deletion, and the empty queue covers the page and tab posts as well.
TEST_F(ProxyAppTest, AfterRequestQuitEveryPostIsDeletedUndelivered)
{
    std::atomic<int> deletions{0};
    app->RequestQuit();
    app->PostMessage(new CountedMessage(deletions));
    app->DisplayTempPage(L"/pages/tmp1.htm");
    app->DisableTab(2);
    EXPECT_EQ(deletions.load(), 1);
    EXPECT_EQ(imp->QueuedCount(), 0u);
    EXPECT_EQ(imp->Deliver(*app), 0);
    EXPECT_TRUE(imp->Calls().empty());
    EXPECT_TRUE(app->GetQuitEvent().IsSet());
}

// Two workers are left waiting on the message thread, which then handles a quit without delivering
// their messages. Both have to return with the values that mean no answer.
TEST_F(ProxyAppTest, AQuitMessageReleasesTheThreadsThatWaitForTheMessageThread)
{
    app->DisableTab(3);
    std::future<int> asked = AskOnWorker(L"Really?", false);
    auto sized = std::async(std::launch::async,
                            [this]
                            {
                                unsigned width = 1;
                                unsigned height = 1;
                                app->GetBrowserSize(&width, &height);
                                return std::make_pair(width, height);
                            });
    // Both have posted (the size question among them) and wait; nothing has been delivered.
    ASSERT_TRUE(Eventually([&] { return imp->QueuedCount() >= 4; }, "four queued messages"));

    // Handled directly and not posted, so it overtakes the four messages, which stay in the queue.
    Tesk::QuitAppMessage quit;
    app->HandleMessage(&quit);

    EXPECT_EQ(asked.get(), -1);
    // Zeros have replaced the starting values of 1, so a caller can tell that no size was
    // obtained.
    EXPECT_EQ(sized.get(), std::make_pair(0u, 0u));
    EXPECT_EQ(app->GetDisabledTab(), 0); // the ask box did not restore the tab
    EXPECT_TRUE(app->IsQuitting());
    std::atomic<int> deletions{0};
    app->PostMessage(new CountedMessage(deletions));
    EXPECT_EQ(deletions.load(), 1);

    // The size question posted before quitting may still arrive; its answer has somewhere to go.
    imp->browserWidth = 5;
    imp->Deliver(*app);
    EXPECT_EQ(imp->CallsStartingWith("Quit").size(), 1u);
    // This call is made on the test thread itself, so it returns at all only because a quitting
    // application does not wait for an answer.
    EXPECT_EQ(app->AskBox(L"Once more?", true), -1);
}

//==============================================================================
// Tabs and pages

TEST_F(ProxyAppTest, TabButtonsTakeTheTranslatedNames)
{
    Tesk::VArray<Tesk::String, Tesk::String> names;
    names.AppendPointer(new Tesk::String(L"Speak"));
    names.AppendPointer(new Tesk::String(L"Help"));
    app->SetTabNames(names);
    EXPECT_EQ(app->tabNames.growStep, 4u);

    Tesk::Map<Tesk::String, Tesk::String> french;
    french.Add(L"Speak", L"Parler");
    // The translations are used through a pointer to a local map, so they must be withdrawn again
    // before the map goes out of scope. UpdateTabButtons has to run in between.
    Tesk::UseTranslations(&french);
    app->UpdateTabButtons();
    Tesk::UseTranslations(nullptr);

    ASSERT_EQ(app->tabNames.GetCount(), 2u);
    EXPECT_EQ(Narrow(app->tabNames[0]), "Parler");
    // A name without a translation stays as it was.
    EXPECT_EQ(Narrow(app->tabNames[1]), "Help");
    imp->Deliver(*app);
    EXPECT_EQ(imp->Calls(), std::vector<std::string>{"RefreshTabTexts"});
}

TEST_F(ProxyAppTest, ALocalPageBecomesTheCurrentPage)
{
    app->DisplayLocalPage(L"home.htm");
    // Both names are checked before Deliver: the page becomes the current one when it is posted,
    // not when it is shown.
    EXPECT_EQ(Narrow(app->GetCurrentPage()), InPages("home.htm"));
    EXPECT_EQ(Narrow(app->GetCurrentLocalPage()), "home.htm");
    imp->Deliver(*app);
    EXPECT_EQ(imp->Calls(), (std::vector<std::string>{"DisplayLocalPage(home.htm)", "OnPageDisplayed"}));
}

// The numbers run separately for each base name, so opening and http start at 1 although tmp has
// already reached 2.
TEST_F(ProxyAppTest, TemporaryPagesAreNumberedFromOnePerBaseName)
{
    EXPECT_EQ(NewPage(L"tmp"), "tmp1.htm");
    EXPECT_EQ(NewPage(L"tmp"), "tmp2.htm");
    EXPECT_EQ(NewPage(L"opening"), "opening1.htm");
    EXPECT_EQ(NewPage(L"http", L".dat"), "http1.dat");
    EXPECT_EQ(NewPage(L"tmp"), "tmp3.htm");

    // The new name is appended to what the string holds, and the number still counts on for its
    // base: opening1 was given out above, so this is x_opening2.htm.
    Tesk::String name(L"x_");
    app->MakeTempPageName(L"opening", name, L".htm");
    EXPECT_EQ(Narrow(name), "x_opening2.htm");
}

TEST_F(ProxyAppTest, ATemporaryPageIsWrittenExactlyAndRewrittenInPlace)
{
    Tesk::String name;
    Tesk::String path;
    app->WriteTempPage(L"<p>caf\u00e9</p>\r\n", L"tmp", name, path);
    EXPECT_EQ(Narrow(name), "tmp1.htm");
    EXPECT_EQ(Narrow(path), InPages("tmp1.htm"));
    EXPECT_EQ(ReadBytes(InPages("tmp1.htm")), "<p>caf\xC3\xA9</p>\r\n");

    // The name from the first write is passed in again, which rewrites that page and uses up no
    // new number; the next new page is tmp2.htm. The text is shorter than before, so leftover
    // bytes of the old page would show.
    app->WriteTempPage(L"shorter", L"tmp", name, path);
    EXPECT_EQ(Narrow(name), "tmp1.htm");
    EXPECT_EQ(ReadBytes(InPages("tmp1.htm")), "shorter");
    EXPECT_EQ(NewPage(L"tmp"), "tmp2.htm");
}

TEST_F(ProxyAppTest, APageTheFullDiscCannotTakeIsToldOnceInTheSystemsBox)
{
    // Mounted over the page folder after start-up, so just the pages written from here on meet the
    // full disc.
    Tesk::Testing::SmallDisc disc(64, InData("Local Web"));
    if (!disc.IsMounted())
        GTEST_SKIP() << disc.Refusal();
    ASSERT_TRUE(disc.Fill());
    // The name is empty in both rounds, so these are two separate new pages that fail, and yet one
    // box is expected.
    for (int i = 0; i < 2; ++i)
    {
        Tesk::String name;
        Tesk::String path;
        app->WriteTempPage(Tesk::String(std::string(10000, 'p').c_str()), L"tmp", name, path);
    }
    imp->Deliver(*app);
    const std::vector<std::string> boxes = imp->CallsStartingWith("InfoBox(");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find(InData("Local Web")), std::string::npos) << boxes[0];
    EXPECT_NE(boxes[0].find("No space left on device"), std::string::npos) << boxes[0];
}

TEST_F(ProxyAppTest, ANewPageTheDiscCannotTakeLeavesNoFileOfItsNameAndIsTold)
{
    // The first please-wait page of a first start on a full disc: no empty page is left for the
    // window to show.
    const std::vector<std::string> before = FileNames(InData("Local Web"));
    Tesk::String name;
    Tesk::String path;
    {
        // The page has 10000 bytes and the limit is 4096, so the write fails although the disc
        // itself has room. The limit object is confined to this block, before the messages are
        // delivered.
        Tesk::Testing::FileSizeLimit full(4096);
        ASSERT_TRUE(full.IsSet()) << full.Refusal();
        app->WriteTempPage(Tesk::String(std::string(10000, 'p').c_str()), L"displaywait", name, path);
    }
    EXPECT_EQ(Narrow(name), "displaywait1.htm");
    // The name was given out, but the folder's listing must equal the one taken before, with
    // neither a page nor a partial file added.
    EXPECT_EQ(FileNames(InData("Local Web")), before);
    imp->Deliver(*app);
    const std::vector<std::string> boxes = imp->CallsStartingWith("InfoBox(");
    ASSERT_EQ(boxes.size(), 1u) << "the user is told";
    EXPECT_NE(boxes[0].find(InData("Local Web")), std::string::npos) << boxes[0];
}

TEST_F(ProxyAppTest, APageWrittenAgainUnderItsNameKeepsItsOldTextWhenTheDiscIsFull)
{
    Tesk::Testing::SmallDisc disc(64, InData("Local Web"));
    if (!disc.IsMounted())
        GTEST_SKIP() << disc.Refusal();
    // A name that is already filled in is used as it stands, so both writes go to the same page.
    Tesk::String name(L"opening1.htm");
    Tesk::String path;
    app->WriteTempPage(L"<p>the first opening page</p>", L"opening", name, path);
    ASSERT_EQ(ReadBytes(InPages("opening1.htm")), "<p>the first opening page</p>");
    ASSERT_TRUE(disc.Fill());

    app->WriteTempPage(Tesk::String(std::string(10000, 'p').c_str()), L"opening", name, path);
    // The old text is still complete after the failure, so the page cannot have been cut short
    // before the new text was known to fit.
    EXPECT_EQ(ReadBytes(InPages("opening1.htm")), "<p>the first opening page</p>");
    EXPECT_EQ(FileNames(InData("Local Web")), (std::vector<std::string>{".filler", "opening1.htm"}));
    imp->Deliver(*app);
    EXPECT_EQ(imp->CallsStartingWith("InfoBox(").size(), 1u) << "the user is told";
}

TEST_F(ProxyAppTest, TheNinetiethPageThinsItsBaseNameToTheNewestThirty)
{
    Tesk::String name;
    Tesk::String path;
    for (int i = 1; i <= 89; ++i)
    {
        // Without clearing it, the name from the last round would be taken again and a single page
        // rewritten 89 times.
        name.Clear();
        app->WriteTempPage(L"page", L"tmp", name, path);
    }
    // A page with another base name, there to show that thinning out the tmp pages leaves it
    // alone.
    MakePages({"opening3.htm"});
    name.Clear();
    app->WriteTempPage(L"page", L"tmp", name, path);
    EXPECT_EQ(Narrow(name), "tmp90.htm");

    std::vector<std::string> expected;
    // Pages 60 to 89 are the thirty kept, and the new page 90 comes on top of them, which makes 31
    // files.
    for (int i = 60; i <= 90; ++i)
        expected.push_back("tmp" + std::to_string(i) + ".htm");
    expected.push_back("opening3.htm");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(FileNames(InData("Local Web")), expected);
}

// The highest number is 40 and 30 are kept, so 5 and 6 fall too far behind and go, while 11 is
// close enough to stay. It is the distance between numbers that counts, not how many files there
// are. The page without a number stays as well.
TEST_F(ProxyAppTest, APurgeKeepsTheNewestNumbersAndANameWithoutOneCountsAsNought)
{
    MakePages({"tmpx.htm", "tmp5.htm", "tmp6.htm", "tmp40.htm", "tmp11.htm"});
    app->PurgeTempPages(L"tmp", L".htm", 30);
    EXPECT_EQ(FileNames(InData("Local Web")),
              (std::vector<std::string>{"tmp11.htm", "tmp40.htm", "tmpx.htm"}));

    // Nothing goes while the span of numbers is below the count kept.
    app->PurgeTempPages(L"tmp", L".htm", 41);
    EXPECT_EQ(FileNames(InData("Local Web")).size(), 3u);
}

// With none to keep, a number in the name no longer matters: tmp.htm and tmpfoo.htm go too. The
// extension matches in either case, as tmp2.HTM shows, while the base name has to stand at the
// start, so xtmp1.htm stays.
TEST_F(ProxyAppTest, KeepingNoneDeletesEveryMatchOfTheBaseNameAndExtension)
{
    MakePages({"tmp1.htm", "tmp.htm", "tmpfoo.htm", "tmp2.HTM", "tmp3.txt", "xtmp1.htm", "home.htm",
               "opening1.htm"});
    app->PurgeTempPages(L"tmp", L".htm", 0);
    EXPECT_EQ(FileNames(InData("Local Web")),
              (std::vector<std::string>{"home.htm", "opening1.htm", "tmp3.txt", "xtmp1.htm"}));
    EXPECT_EQ(ReadLog(), "");
}

// Two pages are protected at once here: tmp2 has been shown, and tmp3 is posted but still waiting
// in the queue. Deleting either would leave the browser with a missing file.
TEST_F(ProxyAppTest, ThePageOnScreenOrOnItsWayThereIsNeverPurged)
{
    MakePages({"tmp1.htm", "tmp2.htm", "tmp3.htm"});
    app->DisplayTempPage(Tesk::String(InPages("tmp2.htm").c_str()));
    imp->Deliver(*app);
    app->DisplayTempPage(Tesk::String(InPages("tmp3.htm").c_str())); // posted, not yet shown
    app->PurgeTempPages(L"tmp", L".htm", 0);
    EXPECT_EQ(FileNames(InData("Local Web")), (std::vector<std::string>{"tmp2.htm", "tmp3.htm"}));

    // The same holds when the ninetieth page thins the older ones out.
    Tesk::String name;
    Tesk::String path;
    for (int i = 1; i <= 10; ++i)
    {
        name.Clear();
        app->WriteTempPage(L"page", L"opening", name, path);
    }
    // Page 10 is on screen while pages 11 to 90 are written. The thinning at the ninetieth removes
    // page 11 but has to pass over page 10, although it is older.
    app->DisplayTempPage(Tesk::String(InPages("opening10.htm").c_str()));
    imp->Deliver(*app);
    for (int i = 11; i <= 90; ++i)
    {
        name.Clear();
        app->WriteTempPage(L"page", L"opening", name, path);
    }
    EXPECT_TRUE(Exists(InPages("opening10.htm")));
    EXPECT_FALSE(Exists(InPages("opening11.htm")));
    EXPECT_TRUE(Exists(InPages("opening60.htm")));
}

//==============================================================================
// The ask box

TEST_F(ProxyAppTest, TheAskBoxAnswersWithTheButtonPressed)
{
    struct Case
    {
        bool okOnly;
        const char* decision;
        int answer;
    };
    const Case cases[] = {{true, "OK", 1}, {false, "Yes", 1}, {false, "No", 0}};
    // Recorded calls add up over the cases, so the second case has to wait for the second page and
    // the third for the third.
    size_t pages = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.decision);
        std::future<int> asked = AskOnWorker(L"Shall we go on?", c.okOnly);
        const std::string page = ReadBytes(WaitForShownPage(++pages));

        // The page is compared whole, tabs and line ends included, so a change to the markup of
        // the ask box has to be made here as well.
        std::string expected = "<head>Velnora\r\n"
                               "\t\t\t<div class=\"content\">\r\n"
                               "\t\t\t<p><br />Shall we go on?</p>\r\n"
                               "\t\t\t</div>\r\n"
                               "\t\t\t<div class=\"form\">\r\n"
                               "\t\t\t<form  method=\"get\" action=\"http://askbox_placeholder.htm\" >\r\n"
                               "\t\t\t\t<input type=\"hidden\" name=\"src\" value=\"askbox.htm\" />\r\n";
        if (c.okOnly)
            expected += "\t\t\t\t<input class=\"standardbutton\" type=\"submit\" name=\"Decision\" "
                        "value=\"OK\" />\r\n";
        else
            expected += "\t\t\t\t<input class=\"standardbutton\" type=\"submit\" name=\"Decision\" "
                        "value=\"Yes\" />\r\n"
                        "\t\t\t\t<br /><br />\r\n"
                        "\t\t\t\t<input class=\"standardbutton\" type=\"submit\" name=\"Decision\" "
                        "value=\"No\" />\r\n";
        expected += "\t\t\t</form>\r\n\t\t\t</div>\r\n<foot>\r\n";
        EXPECT_EQ(page, expected);

        // The worker is still inside AskBox at this point; the press on the test thread is what
        // lets it return.
        Press(c.decision);
        EXPECT_EQ(Answer(asked), c.answer);
    }
}

TEST_F(ProxyAppTest, TheAskTextIsEscapedWhereItEntersThePage)
{
    std::future<int> asked = std::async(std::launch::async, [this]
                                        { return app->MessageBox(L"Server: <b>busy</b> & \"down\" 'now'"); });
    const std::string page = ReadBytes(WaitForShownPage(1));
    // The five special characters become entities, and just once: the ampersand of &lt; is not
    // escaped again.
    EXPECT_NE(page.find("<p><br />Server: &lt;b&gt;busy&lt;/b&gt; &amp; &quot;down&quot; &#39;now&#39;</p>"),
              std::string::npos)
        << page;
    EXPECT_EQ(page.find("<b>"), std::string::npos);
    EXPECT_EQ(page.find("value=\"Yes\""), std::string::npos); // a message box has only OK
    Press("OK");
    EXPECT_EQ(Answer(asked), 1);
}

TEST_F(ProxyAppTest, TheAskBoxDisablesEveryTabAndRestoresTheDisabledOne)
{
    app->DisableTab(3);
    std::future<int> asked = AskOnWorker(L"Continue?", true);
    WaitForShownPage(1);
    Press("OK");
    EXPECT_EQ(Answer(asked), 1);
    // The message that restores the tab may still be queued when the box returns, so it has to be
    // delivered before the calls are compared.
    imp->Deliver(*app);
    // The first call comes from the test's own DisableTab, the 0 from the box opening and the last
    // 3 from the box closing.
    EXPECT_EQ(imp->CallsStartingWith("EnableTabs("),
              (std::vector<std::string>{"EnableTabs(3)", "EnableTabs(0)", "EnableTabs(3)"}));
    EXPECT_EQ(app->GetDisabledTab(), 3);
}

// The stale answer 0 is in place before the question is asked. The box must discard it on opening
// and wait for the press; if it were taken, the result would be 0 and not 1.
TEST_F(ProxyAppTest, ALateAnswerToAnEarlierQuestionDoesNotAnswerTheNextOne)
{
    app->SetAskAnswer(0); // a second click on a page that was already answered
    std::future<int> asked = AskOnWorker(L"Next question?", false);
    WaitForShownPage(1);
    Press("Yes");
    EXPECT_EQ(Answer(asked), 1);
}

// Two workers ask at the same moment, and the second page is answered separately from the first.
// If a press could release both boxes, the two results would not be one Yes and one No.
TEST_F(ProxyAppTest, OnlyOneAskBoxIsOpenAtATime)
{
    std::future<int> first = AskOnWorker(L"First?", false);
    std::future<int> second = AskOnWorker(L"Second?", false);

    WaitForShownPage(1);
    Press("Yes");
    WaitForShownPage(2);
    Press("No");
    const int a = Answer(first);
    const int b = Answer(second);
    // Either worker may get its box first, so the test checks that the results are one 0 and one 1
    // without saying which question got which.
    EXPECT_EQ(std::min(a, b), 0);
    EXPECT_EQ(std::max(a, b), 1);
    EXPECT_EQ(imp->CallsStartingWith("DisplayTempPage(").size(), 2u);
}

} // namespace ProxyAppTestCases
