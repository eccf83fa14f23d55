#include "app/DisplayWait.h"
#include "app/DovrelApp.h"
#include "app/ProductSite.h"
#include "tests/shell/forms/FormTestSupport.h"
#include "tests/shell/support/QuietNotifier.h"

#include <chrono>
#include <functional>
#include <future>

namespace DisplayWaitTestCases
{

using namespace FormTest;
using Tesk::Testing::QuietNotifier;

namespace
{

size_t Count(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

class PleaseWaitPage : public ::testing::Test
{
protected:
    void SetUp() override
    {
        DataFolder();
        imp = new RecordingImp();
        app = std::make_unique<DovrelApp>(imp, new QuietNotifier);
        ASSERT_TRUE(app->DoInitialise());
        ClearPageFolder();
        ClearLog();
    }

    void TearDown() override { app.reset(); }

    DisplayWait& Wait() { return app->GetDisplayWait(); }

    /** The first page displayed from now on whose text holds part; empty (and a failure of the
        test) when the patience of a test runs out first. */
    std::string WaitForPageWith(const std::string& part, size_t from = 0)
    {
        std::string found;
        EXPECT_TRUE(Eventually(
            [&]
            {
                const std::vector<std::string> shown = imp->Displayed();
                for (size_t i = from; i < shown.size(); ++i)
                    if (ReadBytes(shown[i]).find(part) != std::string::npos)
                    {
                        found = shown[i];
                        return true;
                    }
                return false;
            },
            "a page showing " + part));
        return found;
    }

    RecordingImp* imp = nullptr; // owned by the application
    std::unique_ptr<DovrelApp> app;
};

TEST_F(PleaseWaitPage, CountsSecondsWithTheNewestEntriesOnTop)
{
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(Wait().Show(L"Downloading"), nullptr);
    const std::string third = WaitForPageWith("<p>3</p>");
    const auto elapsed = std::chrono::steady_clock::now() - start;
    Wait().Close();

    // Counts 1, 2 and 3 come with the ticks 0, 4 and 8: the ninth rewrite after the first page.
    EXPECT_EQ(third, InPages("displaywait10.htm"));
    EXPECT_GE(elapsed, std::chrono::milliseconds(2000));
    std::string block = "\t<div "
                        "class=\"form\"><p>3</p>\r\n\r\n\r\n\r\n<p>2</p>\r\n\r\n\r\n\r\n<p>1</"
                        "p>\r\n<p>Downloading</p>\r\n\r\n";
    // Four entries used up four empty paragraphs: the content block's and three of the lower block's.
    for (int i = 0; i < 3; ++i)
        block += "\t\t\r\n";
    for (int i = 0; i < 9; ++i)
        block += "\t\t<p>&nbsp;</p>\r\n";
    block += "\t</div>\r\n";
    const std::string page = ReadBytes(third);
    EXPECT_NE(page.find(block), std::string::npos) << page;
    EXPECT_NE(
        page.find("\t<div class=\"content\">\r\n\r\n\t\t\t<p>\t\t\tPlease wait . . . <br /> <br /></p>\r\n"),
        std::string::npos);
    EXPECT_EQ(Wait().GetDepth(), 0);
}

TEST_F(PleaseWaitPage, ShowsEachProgressTextOnceAndEscaped)
{
    EXPECT_EQ(Wait().Show(L"First"), nullptr);
    ASSERT_FALSE(WaitForPageWith("<p>First</p>").empty());
    DisplayWait::SetText(L"<b>Second</b>");
    const std::string second = WaitForPageWith("<p>&lt;b&gt;Second&lt;/b&gt;</p>");
    ASSERT_FALSE(second.empty());
    // Later rewrites keep both, the newer above the older, and show neither again.
    const std::string later = WaitForPageWith("<p>1</p>", imp->Displayed().size());
    Wait().Close();
    const std::string page = ReadBytes(later.empty() ? second : later);
    EXPECT_EQ(Count(page, "Second"), 1u);
    EXPECT_EQ(Count(page, "First"), 1u);
    EXPECT_LT(page.find("Second"), page.find("First"));
}

TEST_F(PleaseWaitPage, OnlyTheOutermostShowAndTheLastEndCount)
{
    Wait().End(); // no wait: nothing happens
    Wait().Close();
    EXPECT_EQ(imp->DisplayedCount(), 0u);

    EXPECT_EQ(Wait().Show(L"Outer"), nullptr);
    EXPECT_EQ(Wait().Show(L"Inner"), nullptr);
    EXPECT_EQ(Wait().GetDepth(), 2);
    Wait().End(); // returns at once: the page goes on
    EXPECT_EQ(Wait().GetDepth(), 1);
    const size_t shown = imp->DisplayedCount();
    ASSERT_FALSE(imp->WaitForDisplayAfter(shown).empty());
    Wait().End(); // the last: waits for the task
    EXPECT_EQ(Wait().GetDepth(), 0);
    const size_t after = imp->DisplayedCount();
    Wait().WaitForEnd(); // the task has ended: returns at once

    for (const std::string& path : imp->Displayed())
        EXPECT_EQ(ReadBytes(path).find("Inner"), std::string::npos) << path;
    EXPECT_EQ(imp->DisplayedCount(), after);
}

TEST_F(PleaseWaitPage, OpeningPageReplacesItAndBecomesCurrent)
{
    EXPECT_EQ(Wait().Show(L"Loading"), nullptr);
    Wait().SetOpeningPage(L"<p>Welcome</p>\r\n");
    Wait().WaitForEnd();
    EXPECT_EQ(imp->LastDisplayed(), InPages("opening1.htm"));
    EXPECT_EQ(ReadBytes(InPages("opening1.htm")), "<p>Welcome</p>\r\n");
    EXPECT_EQ(Narrow(Tesk::WebFormHandler::GetCurrentPage()), InPages("opening1.htm"));
    EXPECT_EQ(Wait().GetDepth(), 0);
}

TEST_F(PleaseWaitPage, ANewWaitWaitsForTheTaskThatIsStillEnding)
{
    EXPECT_EQ(Wait().Show(L"Old"), nullptr);
    Wait().SetOpeningPage(L"<p>Opened</p>\r\n");
    EXPECT_EQ(Wait().Show(L"New"), nullptr); // without WaitForEnd: the old task may still be in its last tick
    const std::vector<std::string> shown = imp->Displayed();
    const auto opened = std::find(shown.begin(), shown.end(), InPages("opening1.htm"));
    ASSERT_NE(opened, shown.end());
    // By the time the new page is up, the old task has shown its opening page and ended.
    ASSERT_NE(opened + 1, shown.end());
    EXPECT_NE(ReadBytes(*(opened + 1)).find("\t<div class=\"form\">\r\n\t\t<p>&nbsp;</p>"),
              std::string::npos);
    for (auto later = opened + 1; later != shown.end(); ++later)
        EXPECT_EQ(ReadBytes(*later).find("Old"), std::string::npos);

    const std::string first = WaitForPageWith("<p>New</p>", static_cast<size_t>(opened - shown.begin()) + 2);
    Wait().Close();
    // A fresh count: one task, starting from 1.
    EXPECT_NE(ReadBytes(first).find("\t<div class=\"form\"><p>1</p>\r\n<p>New</p>\r\n"), std::string::npos);
    for (size_t i = shown.size(); i < imp->Displayed().size(); ++i)
        EXPECT_EQ(ReadBytes(imp->Displayed()[i]).find("Old"), std::string::npos);
}

// With a tick longer than a test ever waits, the task is certainly between two rewrites when the
// wait ends: ending it must cut that wait short, and no page may follow but the opening page.
TEST_F(PleaseWaitPage, EndingTheWaitEndsTheTaskAtOnceWithoutAnotherRewrite)
{
    struct Case
    {
        const char* how;
        std::function<void(DisplayWait&)> end;
        bool opens;
    };
    const Case cases[] = {
        {"the last End", [](DisplayWait& wait) { wait.End(); }, false},
        {"Close", [](DisplayWait& wait) { wait.Close(); }, false},
        {"an opening page",
         [](DisplayWait& wait)
         {
             wait.SetOpeningPage(L"<p>Ready</p>\r\n");
             wait.WaitForEnd();
         },
         true},
    };
    DisplayWait wait(*app, app->GetThreadPool(), app->GetLanguagePair(), app->GetStyleSheet(),
                     2 * Tesk::Testing::PatienceMilliseconds());
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.how);
        const size_t before = imp->DisplayedCount();
        ASSERT_EQ(wait.Show(L"Working"), nullptr);
        std::future<void> ending = std::async(std::launch::async, [&] { c.end(wait); });
        ASSERT_TRUE(
            Eventually([&] { return ending.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
                       std::string("the end of the wait by ") + c.how + ", the next tick still far off"));
        ending.get();
        // Show's own page, then only the opening page when there is one.
        EXPECT_EQ(imp->DisplayedCount(), before + (c.opens ? 2 : 1));
        if (c.opens)
        {
            EXPECT_EQ(ReadBytes(imp->LastDisplayed()), "<p>Ready</p>\r\n");
        }
        EXPECT_EQ(wait.GetDepth(), 0);
    }
}

TEST_F(PleaseWaitPage, TakesItsColoursFromTheLearningLanguage)
{
    // The page that Show itself puts up, before any rewrite.
    size_t before = imp->DisplayedCount();
    EXPECT_EQ(Wait().Show(L""), nullptr);
    Wait().Close();
    const std::string grey = ReadBytes(imp->Displayed().at(before));
    EXPECT_NE(grey.find(".content{\r\n\tbackground-color: #CCCCCC;\r\n\tcolor:#000000;\r\n"),
              std::string::npos);
    EXPECT_NE(grey.find(".form{\r\n\tbackground-color: #888888;\r\n\tcolor:#FFFFFF;\r\n"), std::string::npos);
    EXPECT_EQ(grey.find("<link"), std::string::npos);
    EXPECT_NE(grey.find("\t<div id=\"footer\">" + Narrow(ProductSite::address) +
                        "</div>\r\n</body>\r\n</html>\r\n"),
              std::string::npos);
    EXPECT_EQ(Count(grey, "<p>&nbsp;</p>"), 13u);

    app->Initialised(true); // builds the language table
    app->WaitForStartUpTask();
    app->GetLanguagePair().SetLearningLanguage(L"French");
    Tesk::String content;
    Tesk::String form;
    app->GetStyleSheet().MakeBackgroundStyle(L"French", true, content);
    app->GetStyleSheet().MakeBackgroundStyle(L"French", false, form);
    before = imp->DisplayedCount();
    EXPECT_EQ(Wait().Show(L""), nullptr);
    Wait().Close();
    const std::string french = ReadBytes(imp->Displayed().at(before));
    EXPECT_NE(french.find(".content{\r\n" + Narrow(content) + "\tcolor:#000000;\r\n"), std::string::npos);
    EXPECT_NE(french.find(".form{\r\n" + Narrow(form) + "\tcolor:#FFFFFF;\r\n"), std::string::npos);
    EXPECT_EQ(french.find("#CCCCCC"), std::string::npos);
}

} // namespace

} // namespace DisplayWaitTestCases
