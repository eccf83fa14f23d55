// The "Did you know" popup on a headless application with the clock under the test's control: at
// most one popup in 15 minutes, the page made from the shipped template, the wait that a
// dismissal or a quit ends, the dismissal's target and kind, and a template that cannot serve.

#include "app/DovrelApp.h"

#include "app/metrics/MetricEvent.h"
#include "core/time/TimeSpan.h"
#include "tests/app/StartUpSupport.h"
#include "tests/app/StartedApp.h"
#include "tests/shell/app/AppTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace HintPopupTestCases
{

using namespace AppTest;

namespace
{

std::atomic<int> clockMinutes{0};

Tesk::PortableTime TestClock()
{
    return Tesk::PortableTime(2026, 3, 10, 9, 0, 0) + Tesk::TimeSpan(0, 0, clockMinutes.load(), 0);
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t at = 0;
    for (size_t end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2)
        lines.push_back(text.substr(at, end - at));
    return lines;
}

const char* const tip = "<div id=\"formatable\" class=\"phrase\">\r\n"
                        "First sentence.<br /> <br />Second sentence.\r\n<br />\r\n</div>\r\n";

class HintPopupTest : public StartedAppTest
{
protected:
    void AfterStartUp() override
    {
        app->GetLanguagePair().SetNativeLanguage(L"English");
        MetricEvent::LoadHintExclusions();
        SetCandidates({}); // the passes a taken tip queues prepare nothing
        clockMinutes = 0;
        Tesk::PortableTime::AddClockProvider(TestClock);
    }
    void TearDown() override
    {
        if (popup.joinable())
        {
            app->PopupDismissed(L"dismissal_placeholder.htm", L"");
            popup.join();
        }
        Tesk::PortableTime::RemoveClockProvider(TestClock);
        StartedAppTest::TearDown();
        MetricEvent::SharedMetrics& shared = MetricEvent::GetSharedMetrics();
        Tesk::CritSectionLock held(shared.MetricSection());
        shared.excludedKinds.RemoveAll();
        shared.candidateKinds.RemoveAll();
        shared.hintText.Clear();
        shared.hintKind.Clear();
    }

    /** A tip of kind ready, once any pass a taken tip queued has ended. */
    void Prepare(const wchar_t* kind)
    {
        ASSERT_TRUE(Eventually([&] { return app->GetThreadPool().GetBusyCount() == 0; }, "an idle pool"));
        MetricEvent::SharedMetrics& shared = MetricEvent::GetSharedMetrics();
        Tesk::CritSectionLock held(shared.MetricSection());
        shared.hintText = tip;
        shared.hintKind = kind;
    }

    std::string PreparedText()
    {
        MetricEvent::SharedMetrics& shared = MetricEvent::GetSharedMetrics();
        Tesk::CritSectionLock held(shared.MetricSection());
        return shared.hintText.ToStdString();
    }
    bool Prepared() { return !PreparedText().empty(); }

    /** The excluded kinds in memory, one a line as the file holds them. */
    std::string ExcludedNow()
    {
        MetricEvent::SharedMetrics& shared = MetricEvent::GetSharedMetrics();
        Tesk::CritSectionLock held(shared.MetricSection());
        std::string out;
        for (std::uint64_t i = 0; i < shared.excludedKinds.GetCount(); ++i)
            out += shared.excludedKinds[i].ToStdString() + "\r\n";
        return out;
    }

    void SetCandidates(std::initializer_list<const wchar_t*> kinds)
    {
        MetricEvent::SharedMetrics& shared = MetricEvent::GetSharedMetrics();
        Tesk::CritSectionLock held(shared.MetricSection());
        shared.candidateKinds.RemoveAll();
        for (const wchar_t* kind : kinds)
            shared.candidateKinds.Add(kind);
    }

    /** Runs the popup at minute; true once it has returned or shown its page (page then holds
        the page's path), false when it did neither. */
    ::testing::AssertionResult Popup(int minute, std::string& page)
    {
        clockMinutes = minute;
        imp->ClearCalls();
        returned = false;
        popup = std::thread(
            [this]
            {
                app->ShowHintPopup();
                returned = true;
            });
        ::testing::AssertionResult settled = imp->PumpUntil(
            *app, [&] { return returned.load() || !imp->CallsStartingWith("DisplayTempPage(").empty(); },
            "the popup's page or its return at minute " + std::to_string(minute));
        const std::vector<std::string> shown = imp->CallsStartingWith("DisplayTempPage(");
        page = shown.empty() ? std::string() : shown[0].substr(16, shown[0].size() - 17);
        if (returned)
            popup.join();
        return settled;
    }

    /** Whether the popup still waits a while after its page was shown. */
    bool StillWaiting()
    {
        Tesk::Thread::Sleep(50);
        return !returned;
    }

    ::testing::AssertionResult Ends()
    {
        ::testing::AssertionResult ended = Eventually([&] { return returned.load(); }, "the popup's return");
        if (ended)
            popup.join();
        return ended;
    }

    std::thread popup;
    std::atomic<bool> returned{false};
};

//==============================================================================
TEST_F(HintPopupTest, OnePopupIn15MinutesWithTheTipAndTheKindInTheTemplate)
{
    Prepare(L"TabChange");
    std::string page;
    // The first call of the run only starts the clock; 14 minutes later it is still too soon.
    ASSERT_TRUE(Popup(0, page));
    EXPECT_EQ(page, "");
    ASSERT_TRUE(Popup(14, page));
    EXPECT_EQ(page, "");
    EXPECT_TRUE(Prepared());

    SetCandidates({L"GetHelp"});
    ASSERT_TRUE(Popup(15, page));
    ASSERT_NE(page, "");
    EXPECT_NE(page.find("/Local Web/tmp"), std::string::npos) << page;
    EXPECT_FALSE(imp->CallsStartingWith("EnableTabs(0)").empty());
    // Taken, and the next pass prepares the next tip while the popup is up.
    EXPECT_TRUE(Eventually([&] { return PreparedText().find("Get Help buttons") != std::string::npos; },
                           "the hint about the Get Help buttons"));

    const std::vector<std::string> lines = Lines(ReadBytes(page));
    std::vector<std::string> sources;
    size_t content = 0;
    for (size_t i = 0; i < lines.size(); ++i)
    {
        if (lines[i].find("mypopup.htm") != std::string::npos)
            sources.push_back(lines[i]);
        if (lines[i].find("<div class=\"content\">") != std::string::npos)
            content = i;
    }
    ASSERT_EQ(sources.size(), 2u);
    EXPECT_NE(sources[0].find("value=\"mypopup.htm\""), std::string::npos) << sources[0];
    EXPECT_NE(sources[1].find("value=\"mypopup.htmTabChange\""), std::string::npos) << sources[1];
    ASSERT_LT(content + 4, lines.size());
    EXPECT_EQ(lines[content + 1], "<div id=\"formatable\" class=\"phrase\">");
    const std::string afterContent = ReadBytes(page).substr(ReadBytes(page).find(lines[content + 1]));
    EXPECT_LT(afterContent.find("First sentence."), afterContent.find("Second sentence."));
    EXPECT_LT(afterContent.find("Second sentence."), afterContent.find("</div>"));

    EXPECT_TRUE(StillWaiting());
    app->PopupDismissed(L"dismissal_placeholder.htm", L"");
    EXPECT_TRUE(Ends());

    // The clock restarts at the dismissal.
    Prepare(L"FAQ");
    ASSERT_TRUE(Popup(29, page));
    EXPECT_EQ(page, "");
    ASSERT_TRUE(Popup(30, page));
    EXPECT_NE(page, "");
    app->PopupDismissed(L"dismissal_placeholder.htm", L"");
    EXPECT_TRUE(Ends());
}

TEST_F(HintPopupTest, QuittingEndsTheWait)
{
    Prepare(L"FAQ");
    std::string page;
    ASSERT_TRUE(Popup(0, page));
    ASSERT_TRUE(Popup(20, page));
    ASSERT_NE(page, "");
    EXPECT_TRUE(StillWaiting());

    app->RequestQuit();
    EXPECT_TRUE(Ends());
}

TEST_F(HintPopupTest, NoTipReadyRestartsTheClock)
{
    std::string page;
    ASSERT_TRUE(Popup(0, page));
    ASSERT_TRUE(Eventually([&] { return app->GetThreadPool().GetBusyCount() == 0; }, "an idle pool"));
    MetricEvent::ClearHint();
    ASSERT_TRUE(Popup(20, page));
    EXPECT_EQ(page, "");

    Prepare(L"FAQ");
    ASSERT_TRUE(Popup(34, page));
    EXPECT_EQ(page, "");
    ASSERT_TRUE(Popup(35, page));
    EXPECT_NE(page, "");
    app->PopupDismissed(L"dismissal_placeholder.htm", L"");
    EXPECT_TRUE(Ends());
}

TEST_F(HintPopupTest, ATemplateThatCannotServeIsLoggedAndNothingWaits)
{
    const std::string shipped = ReadBytes(InPages("hint_English.htm"));
    Prepare(L"FAQ");
    std::string page;
    ASSERT_TRUE(Popup(0, page));

    struct Case
    {
        const char* what;
        bool present;
        std::string text;
        const char* logged;
    };
    const std::vector<Case> cases = {
        {"missing", false, "", "hint_English.htm"},
        {"without a dismissal", true, "<div class=\"content\">\r\n</div>\r\n", "has no dismissal"},
    };
    int minute = 0;
    for (const Case& bad : cases)
    {
        SCOPED_TRACE(bad.what);
        std::filesystem::remove(InPages("hint_English.htm"));
        if (bad.present)
            WriteBytes(InPages("hint_English.htm"), bad.text);
        minute += 20;
        ASSERT_TRUE(Popup(minute, page));
        EXPECT_TRUE(returned);
        EXPECT_EQ(page, "");
        EXPECT_TRUE(imp->CallsStartingWith("EnableTabs(").empty());
        EXPECT_TRUE(Prepared()); // kept for a popup that can show it
        EXPECT_NE(ReadLog().find(bad.logged), std::string::npos) << ReadLog();
    }

    // The failed try restarted the clock.
    WriteBytes(InPages("hint_English.htm"), shipped);
    ASSERT_TRUE(Popup(minute + 14, page));
    EXPECT_EQ(page, "");
    ASSERT_TRUE(Popup(minute + 15, page));
    EXPECT_NE(page, "");
    app->PopupDismissed(L"dismissal_placeholder.htm", L"");
    EXPECT_TRUE(Ends());
}

TEST_F(HintPopupTest, TheDismissalOpensWebTargetsRetiresRealKindsAndAlwaysEndsThePopup)
{
    struct Case
    {
        const wchar_t* target;
        const wchar_t* kind;
        std::string opened;   // the address handed to the default browser; empty for none
        std::string excluded; // "HintExclusions.txt" afterwards
    };
    const std::vector<Case> cases = {
        {L"dismissal_placeholder.htm", L"", "", ""},
        {L"dismissal_placeholder.htm", L"TabChange", "", "TabChange\r\n"},
        {L"https://www.velnora.example/tips.htm", L"", "https://www.velnora.example/tips.htm",
         "TabChange\r\n"},
        {L"tips.htm", L"", "", "TabChange\r\n"},
        {L"dismissal_placeholder.htm", L"FAQ\r\nPlay", "", "TabChange\r\n"},
        {L"dismissal_placeholder.htm", L"Play", "", "Play\r\nTabChange\r\n"},
    };
    TabChangeMetric(2).Record();
    PlayMetric().Record();
    std::string page;
    ASSERT_TRUE(Popup(0, page));
    int minute = 0;
    for (const Case& dismissal : cases)
    {
        SCOPED_TRACE(Narrow(Tesk::String(dismissal.target) + L" " + dismissal.kind));
        Prepare(L"SpeakingOrder");
        minute += 15;
        ASSERT_TRUE(Popup(minute, page));
        ASSERT_NE(page, "");
        imp->ClearCalls();

        app->PopupDismissed(dismissal.target, dismissal.kind);
        // In memory at once; the files follow on the pool.
        EXPECT_EQ(ExcludedNow(), dismissal.excluded);
        EXPECT_TRUE(Ends());
        imp->Deliver(*app);
        const std::vector<std::string> opened = imp->CallsStartingWith("OpenInDefaultBrowser(");
        EXPECT_EQ(opened.size(), dismissal.opened.empty() ? 0u : 1u);
        if (!opened.empty())
        {
            EXPECT_EQ(opened[0], "OpenInDefaultBrowser(" + dismissal.opened + ")");
        }
        ASSERT_TRUE(Eventually([&] { return app->GetThreadPool().GetBusyCount() == 0; }, "an idle pool"));
        const std::string path = InData("HintExclusions.txt");
        EXPECT_EQ(Exists(path) ? ReadBytes(path) : std::string(), dismissal.excluded);
    }

    // A retired kind's records left the diary, and new ones are no longer written.
    TabChangeMetric(3).Record();
    EXPECT_EQ(ReadBytes(InData("HintEventsDiary.txt")), "");
    EXPECT_NE(ReadLog().find("Hint popup target not opened: tips.htm"), std::string::npos);
}

TEST_F(HintPopupTest, TheRetiringFormOfTheShownPageReachesTheDismissalThroughTheDispatcher)
{
    Prepare(L"TabChange");
    std::string page;
    ASSERT_TRUE(Popup(0, page));
    ASSERT_TRUE(Popup(15, page));
    ASSERT_NE(page, "");

    // The browser loads the popup page, then its second form navigates as the browser sends it.
    EXPECT_TRUE(app->CheckNavigation(Tesk::String(("file://" + page).c_str())));
    EXPECT_FALSE(app->CheckNavigation(
        L"http://dismissal_placeholder.htm/?src=mypopup.htmTabChange&Decision=Retire+Tip"));
    EXPECT_TRUE(Ends());
    EXPECT_EQ(ExcludedNow(), "TabChange\r\n");
    imp->Deliver(*app);
    EXPECT_TRUE(imp->CallsStartingWith("OpenInDefaultBrowser(").empty());
}

TEST_F(HintPopupTest, APageThatCannotBeWrittenIsNotWaitedFor)
{
    // Folders where the next popup pages would go.
    for (int number = 1; number <= 60; ++number)
        std::filesystem::create_directory(InPages("tmp" + std::to_string(number) + ".htm"));
    Prepare(L"FAQ");
    std::string page;
    ASSERT_TRUE(Popup(0, page));
    ASSERT_TRUE(Popup(15, page));
    EXPECT_TRUE(returned);
    EXPECT_EQ(page, "");
    EXPECT_TRUE(imp->CallsStartingWith("EnableTabs(").empty());
}

} // namespace

} // namespace HintPopupTestCases
