// A headless application suspended and resumed by the window system, and its window resized: a
// suspension stops the player unless just installed, the resumption's page (home page after
// continuous play, course help after a timed course) is built on the form-query thread, and a
// settled burst of resizes reads the browser's size once, never keeping a width of 0.

#include "app/DovrelApp.h"
#include "core/config/AppConfig.h"
#include "core/threads/Event.h"
#include "core/threads/Thread.h"
#include "shell/app/TabNumbers.h"
#include "shell/forms/WebFormHandler.h"
#include "speech/player/PhrasePlayer.h"
#include "tests/app/content/ContentTestSupport.h"
#include "tests/shell/forms/FormWorkerGate.h"
#include "tests/support/Gate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace SuspendResumeTestCases
{

using namespace ContentTest;
using Tesk::Testing::WorkerCaughtUp;
using Tesk::Testing::WorkerGate;

namespace
{

bool Has(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

enum class Page
{
    none,
    home,
    courseHelp
};

//==============================================================================
class SuspendResumeTest : public StartedSpanishForEnglishTest
{
protected:
    void SetJustInstalled(const wchar_t* value)
    {
        delete app->GetConfig()->SetValue(L"Application", L"JustInstalled", value);
    }
    /** A player in mode, running, with help asked for, and tab as the disabled tab. */
    void Play(int mode, int tab)
    {
        PhrasePlayer& player = app->GetPhrasePlayer();
        player.SetMode(mode);
        player.SetActive(true);
        player.SetHelpRequested(true);
        app->DisableTab(tab);
    }
    /** The temporary pages shown since the last ClearCalls, once the worker has caught up. */
    std::vector<std::string> PagesShown()
    {
        EXPECT_TRUE(WorkerCaughtUp());
        imp->Deliver(*app);
        std::vector<std::string> pages;
        for (const std::string& call : imp->CallsStartingWith("DisplayTempPage("))
            pages.push_back(ReadBytes(call.substr(16, call.size() - 17)));
        return pages;
    }
    static Page Kind(const std::string& page)
    {
        if (Has(page, "value=\"home.htm\""))
            return Page::home;
        if (Has(page, "Quit Course"))
            return Page::courseHelp;
        return Page::none;
    }
};

struct SuspendCase
{
    const wchar_t* justInstalled;
    int tab;
    int mode;
    bool stopped;
    Page page;
};

TEST_F(SuspendResumeTest, SuspensionStopsPlayUnlessJustInstalledAndResumptionReturnsToAPageToGoOnFrom)
{
    const SuspendCase cases[] = {
        // Just installed: the first help plays on, and nothing changes on return.
        {L"yes", Tesk::TabNumbers::allTabs, PhrasePlayer::continuousMode, false, Page::none},
        {L"yes", Tesk::TabNumbers::allTabs, PhrasePlayer::timedCourseMode, false, Page::none},
        {L"yes", Tesk::TabNumbers::moreTab, PhrasePlayer::continuousMode, false, Page::none},
        // All tabs disabled: continuous play goes home, a timed course to its help.
        {L"no", Tesk::TabNumbers::allTabs, PhrasePlayer::continuousMode, true, Page::home},
        {L"no", Tesk::TabNumbers::allTabs, PhrasePlayer::timedCourseMode, true, Page::courseHelp},
        {L"no", Tesk::TabNumbers::allTabs, PhrasePlayer::singlePhraseMode, true, Page::none},
        // A tab enabled: no play or course ran, the page shown is still good.
        {L"no", Tesk::TabNumbers::speakTab, PhrasePlayer::continuousMode, true, Page::none},
        {L"no", Tesk::TabNumbers::moreTab, PhrasePlayer::timedCourseMode, true, Page::none},
    };
    for (const SuspendCase& c : cases)
    {
        SCOPED_TRACE("JustInstalled " + Narrow(c.justInstalled) + ", tab " + std::to_string(c.tab) +
                     ", mode " + std::to_string(c.mode));
        SetJustInstalled(c.justInstalled);
        Play(c.mode, c.tab);
        imp->Deliver(*app);

        app->OnSuspended();
        const PhrasePlayer::PlayerState state = app->GetPhrasePlayer().GetState();
        EXPECT_EQ(state.stopRequested, c.stopped);
        EXPECT_EQ(state.active, !c.stopped);

        imp->ClearCalls();
        app->OnResumed();
        const std::vector<std::string> pages = PagesShown();
        if (c.page == Page::none)
            EXPECT_TRUE(pages.empty()) << pages.size() << " pages";
        else
        {
            ASSERT_EQ(pages.size(), 1u);
            EXPECT_EQ(Kind(pages[0]), c.page) << pages[0];
        }
        if (c.page == Page::home)
        {
            EXPECT_FALSE(app->GetPhrasePlayer().GetState().helpRequested) << "the play page would come back";
        }
        app->GetPhrasePlayer().SetActive(false);
        app->GetPhrasePlayer().SetHelpRequested(false);
    }
}

TEST_F(SuspendResumeTest, TheResumptionsPageIsBuiltOnTheFormQueryThread)
{
    SetJustInstalled(L"no");
    Play(PhrasePlayer::continuousMode, Tesk::TabNumbers::allTabs);
    app->OnSuspended();

    WorkerGate gate;
    ASSERT_TRUE(gate.Reached());
    imp->Deliver(*app);
    imp->ClearCalls();
    app->OnResumed();
    // The worker is held: the resumption came back at once and built nothing on this thread.
    imp->Deliver(*app);
    EXPECT_TRUE(imp->CallsStartingWith("DisplayTempPage(").empty());

    gate.Open();
    const std::vector<std::string> pages = PagesShown();
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(Kind(pages[0]), Page::home) << pages[0];
}

TEST_F(SuspendResumeTest, OnlyTheFirstOfTwoSuspensionsSavesAndAResumptionWithoutOneDoesNothing)
{
    SetJustInstalled(L"no");
    // Nothing suspended yet: a resumption finds nothing saved, whatever plays.
    Play(PhrasePlayer::continuousMode, Tesk::TabNumbers::allTabs);
    imp->ClearCalls();
    app->OnResumed();
    EXPECT_TRUE(PagesShown().empty());

    // The second notice comes with another state, which must not replace the saved one.
    app->OnSuspended();
    Play(PhrasePlayer::singlePhraseMode, Tesk::TabNumbers::moreTab);
    app->OnSuspended();
    EXPECT_FALSE(app->GetPhrasePlayer().GetState().stopRequested) << "the second notice stopped the player";
    imp->ClearCalls();
    app->OnResumed();
    std::vector<std::string> pages = PagesShown();
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(Kind(pages[0]), Page::home) << pages[0];

    // A second resumption does nothing either.
    Play(PhrasePlayer::continuousMode, Tesk::TabNumbers::allTabs);
    imp->ClearCalls();
    app->OnResumed();
    EXPECT_TRUE(PagesShown().empty());
}

//==============================================================================
class WindowResizeTest : public SuspendResumeTest
{
protected:
    /** Delivers messages until no resize task is left. */
    ::testing::AssertionResult Settled()
    {
        return imp->PumpUntil(
            *app, [&] { return app->GetPendingResizes() == 0 && app->GetThreadPool().GetBusyCount() == 0; },
            "the resize tasks' end");
    }
};

/** An application whose resize tasks settle when the test opens their gate, not after a time. */
class SettleOnCueApp : public DovrelApp
{
public:
    using DovrelApp::DovrelApp;
    ~SettleOnCueApp() override
    {
        // No resize task may be left inside this class's wait once it is gone.
        settled.Open();
        GetThreadPool().WaitUntilIdle(Tesk::Testing::PatienceMilliseconds());
    }

    Tesk::Testing::Gate settled;

protected:
    void WaitForResizeToSettle() override { settled.Pass(); }
};

class ResizeBurstTest : public WindowResizeTest
{
protected:
    std::unique_ptr<DovrelApp> MakeApp(RecordingImp* ui) override
    {
        auto made = std::make_unique<SettleOnCueApp>(ui, new QuietNotifier);
        cue = made.get();
        return made;
    }

    SettleOnCueApp* cue = nullptr; // the application
};

TEST_F(ResizeBurstTest, ABurstOfResizesReadsTheBrowserSizeOnceAndKeepsItsWidth)
{
    imp->browserWidth = 700;
    imp->browserHeight = 900;
    imp->Deliver(*app);
    imp->ClearCalls();
    ASSERT_EQ(app->GetCharsPerLine(), 27);

    // All three come within the settling time: no task settles before the last resize.
    for (int i = 0; i < 3; ++i)
        app->WindowResized();
    EXPECT_EQ(app->GetPendingResizes(), 3);
    cue->settled.Open();
    ASSERT_TRUE(Settled());
    EXPECT_EQ(imp->CallsStartingWith("GetBrowserSize").size(), 1u);
    EXPECT_EQ(app->GetBrowserWidth(), 700);
    EXPECT_EQ(app->GetCharsPerLine(), 54) << "(700 - 100) * 0.9 / 10";
}

TEST_F(WindowResizeTest, AWidthOf0KeepsTheOldWidth)
{
    app->SetPageMetrics(640, 10.0);
    // 0 x 0 is also the answer once quitting has begun; 0 wide with a height, a browser not laid
    // out yet.
    const unsigned heights[] = {0, 900};
    for (unsigned height : heights)
    {
        SCOPED_TRACE("height " + std::to_string(height));
        imp->browserWidth = 0;
        imp->browserHeight = height;
        imp->ClearCalls();
        app->WindowResized();
        ASSERT_TRUE(Settled());
        EXPECT_EQ(imp->CallsStartingWith("GetBrowserSize").size(), 1u);
        EXPECT_EQ(app->GetBrowserWidth(), 640);
        EXPECT_EQ(app->GetCharsPerLine(), 48);
    }
}

TEST(WindowResizeBeforeStartTest, AResizeBeforeStartUpQueuesNothing)
{
    WipeDataFolder();
    auto* imp = new RecordingImp;
    imp->browserWidth = 700;
    auto app = std::make_unique<DovrelApp>(imp, new QuietNotifier);
    ASSERT_FALSE(app->IsStarted());
    ASSERT_TRUE(app->GetThreadPool().WaitUntilIdle(Tesk::Testing::PatienceMilliseconds()))
        << "the workers never began";
    app->WindowResized();
    EXPECT_EQ(app->GetPendingResizes(), 0);
    EXPECT_EQ(app->GetThreadPool().GetBusyCount(), 0) << "a resize task was queued";
    app.reset();
    WipeDataFolder();
}

} // namespace

} // namespace SuspendResumeTestCases
