// The tabs, the hint popup and the level screen, end to end: the real application and browser,
// the content server on loopback and a data folder as a finished first run leaves it (English
// speaker learning Spanish, a voice for each). Tabs are clicked on the window's own buttons; every
// other button goes out as its page's placeholder address, put to the browser, so each takes the
// road a click takes.
//
// For the level screen the server's course gets a second level (grade 1, level 2, module 2001,
// "Second steps"), installed in the data folder as an unpacked module is, so that "Go To Level"
// has somewhere new to go. The hint clock runs 20 minutes behind until the walk sets it right: the
// popup's first call only starts the clock, and the next one finds the 15 minutes passed.

#include "app/DovrelApp.h"
#include "app/metrics/MetricEvent.h"
#include "core/time/PortableTime.h"
#include "core/time/TimeSpan.h"
#include "shell/app/TabNumbers.h"
#include "shell/toolkit/JUCEApp.h"
#include "shell/toolkit/JUCEMainAppWindow.h"
#include "speech/player/PhrasePlayer.h"
#include "tests/server/ServerTestSupport.h"
#include "tests/support/Bytes.h"
#include "tests/support/ScratchFolder.h"
#include "tests/window/support/FreshWalk.h"
#include "tests/window/support/PageWalk.h"
#include "tests/window/support/WindowHarness.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

namespace TabsWindowTestCases
{

namespace
{

using namespace Tesk;
using namespace Tesk::Testing;

// The window's tab buttons, left to right.
constexpr int speakButton = 0;
constexpr int helpButton = 1;
constexpr int courseButton = 2;
constexpr int moreButton = 3;

/** The walk's application: short waits, and the tab buttons at hand. */
class TabsWalkApp : public PageWalkApp
{
public:
    explicit TabsWalkApp(Outcome& outcome) : PageWalkApp(outcome, true) {}

    void ClickTab(int button)
    {
        JUCEApp::GetInstance()->GetMainWindow()->GetTabButton(button)->triggerClick();
    }

    bool PoolIdle() { return GetThreadPool().GetBusyCount() == 0; }

    bool PlaysContinuously()
    {
        const PhrasePlayer::PlayerState state = GetPhrasePlayer().GetState();
        return state.active && state.mode == PhrasePlayer::continuousMode;
    }
};

bool IsHomePage(const std::string& page)
{
    return IsFormOf(page, "home.htm");
}

/** The topic help: the help manager's page of the module's selected topics. */
bool IsTopicHelpPage(const std::string& page)
{
    return Has(page, "<title>Help with this topic</title>");
}

bool IsSettingsPage(const std::string& page)
{
    return IsFormOf(page, "course.htm") && Has(page, "name=\"Minutes\"") &&
           Has(page, "value=\"Course Index\"");
}

bool IsMorePage(const std::string& page)
{
    return IsFormOf(page, "customise.htm");
}

bool IsLevelScreen(const std::string& page)
{
    return Has(page, "value=\"changelevel.htm\"") && Has(page, "value=\"Go To Level\"");
}

bool IsPopup(const std::string& page)
{
    return Has(page, "value=\"mypopup.htm") && Has(page, "<div class=\"content\">");
}

/** The part of the page from the form that holds part to the page's end, or empty. */
std::string FormHolding(const std::string& page, const std::string& part)
{
    const size_t at = page.find(part);
    if (at == std::string::npos)
        return {};
    const size_t form = page.rfind("<form ", at);
    return form == std::string::npos ? std::string() : page.substr(form);
}

//==============================================================================
// The hint clock: the real clock, less the walk's offset.

std::atomic<int> clockOffsetMinutes{0};
PortableTime clockBase;
std::chrono::steady_clock::time_point clockStart;

PortableTime WalkClock()
{
    const auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - clockStart)
            .count();
    return clockBase + TimeSpan(0, 0, clockOffsetMinutes.load(), static_cast<int>(seconds));
}

/** The walk's clock for the test's life. */
struct WalkClockInUse
{
    explicit WalkClockInUse(int offsetMinutes)
    {
        clockOffsetMinutes = offsetMinutes;
        clockBase = PortableTime::GetClockTime();
        clockStart = std::chrono::steady_clock::now();
        PortableTime::AddClockProvider(WalkClock);
    }
    ~WalkClockInUse() { PortableTime::RemoveClockProvider(WalkClock); }
    WalkClockInUse(const WalkClockInUse&) = delete;
    WalkClockInUse& operator=(const WalkClockInUse&) = delete;
};

const char* const tip = "<div id=\"formatable\" class=\"phrase\">\r\n"
                        "The tabs above the page lead to help, the course and more.\r\n<br />\r\n</div>\r\n";

/** A tip of kind ready for the next popup, as the hint pass leaves one. */
void PrepareTip(const wchar_t* kind)
{
    MetricEvent::SharedMetrics& shared = MetricEvent::GetSharedMetrics();
    CritSectionLock held(shared.MetricSection());
    shared.hintText = tip;
    shared.hintKind = kind;
}

void ClearTip()
{
    MetricEvent::SharedMetrics& shared = MetricEvent::GetSharedMetrics();
    CritSectionLock held(shared.MetricSection());
    shared.hintText.Clear();
    shared.hintKind.Clear();
    shared.excludedKinds.RemoveAll();
}

//==============================================================================
/** The walk's common start: the data folder of a finished first run, the help seen; with a
    second level, the server's content copied and the level added to it and to the data folder. */
struct TabsWalk : FinishedWalk
{
    TabsWalk() : FinishedWalk("velnora-tabs-walk") {}

    std::string SetUp(bool secondLevel)
    {
        if (!scratch.IsValid())
            return "no scratch folder";
        std::string content = ServerTest::ContentFolder();
        if (secondLevel)
        {
            content = scratch.Path("content");
            const std::string failure = AddSecondLevel(content);
            if (!failure.empty())
                return failure;
        }
        const std::string failure = FinishedWalk::SetUp(content);
        if (!failure.empty())
            return failure;
        if (secondLevel)
        {
            // Unpacked as a downloaded module is, beside the shared includes its script names.
            const std::string scripts = data + "/SpanishEnglish/Scripts/Spanish";
            std::filesystem::create_directories(scripts + "/Module2001");
            std::filesystem::create_directories(scripts + "/SpanishIncludes");
            WriteBytes(scripts + "/Module2001/script.txt", ReadBytes(content + secondScript));
            WriteBytes(scripts + "/SpanishIncludes/common.txt", ReadBytes(content + includes));
        }
        return {};
    }

    static constexpr const char* firstScript =
        "/courses/SpanishEnglish/Scripts/Spanish/Module1001/script.txt";
    static constexpr const char* secondScript =
        "/courses/SpanishEnglish/Scripts/Spanish/Module2001/script.txt";
    static constexpr const char* includes =
        "/courses/SpanishEnglish/Scripts/Spanish/SpanishIncludes/common.txt";

    static bool Replace(std::string& text, const std::string& from, const std::string& to)
    {
        const size_t at = text.find(from);
        if (at == std::string::npos)
            return false;
        text.replace(at, from.size(), to);
        return true;
    }

    static std::string AddSecondLevel(const std::string& content)
    {
        std::error_code error;
        std::filesystem::copy(ServerTest::ContentFolder(), content, std::filesystem::copy_options::recursive,
                              error);
        if (error)
            return "cannot copy the server's content: " + error.message();

        std::string script = ReadBytes(content + firstScript);
        if (!Replace(script, "LEVEL 1 \"Beginners\" \"Principiantes\"",
                     "LEVEL 2 \"Travellers\" \"Viajeros\"") ||
            !Replace(script, "MODULE \"First steps\" \"Primeros pasos\"",
                     "MODULE \"Second steps\" \"Segundos pasos\""))
            return "the sample script's heading has changed";
        std::filesystem::create_directories(content + "/courses/SpanishEnglish/Scripts/Spanish/Module2001");
        WriteBytes(content + secondScript, script);

        const std::string catalogueFile = content + "/catalogue/Spanish_English.xml";
        std::string catalogue = ReadBytes(catalogueFile);
        const std::string level =
            "\t\t\t\t\t<Level levelnumber=\"2\">\n"
            "\t\t\t\t\t\t<learningtitle>Viajeros</learningtitle>\n"
            "\t\t\t\t\t\t<learningdescription>Para ir por ahí</learningdescription>\n"
            "\t\t\t\t\t\t<nativetitle>Travellers</nativetitle>\n"
            "\t\t\t\t\t\t<nativedescription>Getting about</nativedescription>\n"
            "\t\t\t\t\t\t<Modules>\n"
            "\t\t\t\t\t\t\t<Module modulenumber=\"2001\" moduleversion=\"1\">\n"
            "\t\t\t\t\t\t\t\t<learningtitle>Segundos pasos</learningtitle>\n"
            "\t\t\t\t\t\t\t\t<learningdescription>Más de lo mismo</learningdescription>\n"
            "\t\t\t\t\t\t\t\t<nativetitle>Second steps</nativetitle>\n"
            "\t\t\t\t\t\t\t\t<nativedescription>More of the same</nativedescription>\n"
            "\t\t\t\t\t\t\t\t<Topics>\n"
            "\t\t\t\t\t\t\t\t\t<Topic topicnumber=\"1\">\n"
            "\t\t\t\t\t\t\t\t\t\t<learningtitle>Saludos</learningtitle>\n"
            "\t\t\t\t\t\t\t\t\t\t<nativetitle>Greetings</nativetitle>\n"
            "\t\t\t\t\t\t\t\t\t</Topic>\n"
            "\t\t\t\t\t\t\t\t</Topics>\n"
            "\t\t\t\t\t\t\t</Module>\n"
            "\t\t\t\t\t\t</Modules>\n"
            "\t\t\t\t\t</Level>\n";
        if (!Replace(catalogue, "\t\t\t\t</Levels>", level + "\t\t\t\t</Levels>"))
            return "the sample catalogue has no level list";
        WriteBytes(catalogueFile, catalogue);
        return {};
    }
};

//==============================================================================
struct SeenTabs
{
    ShownPage help;
    ShownPage homeAgain;
    ShownPage settings;
    ShownPage more;
    std::string tabsDuringPlay;
    std::string tabsAtRefusal;
    bool settingsDuringPlay = false;
    std::string homeAfterStop;
};

TEST(TabsWindow, HelpCourseAndMoreTabsShowTheirPagesAndCourseIsRefusedDuringContinuousPlay)
{
    TabsWalk walk;
    ASSERT_EQ(walk.SetUp(false), "");

    Outcome outcome;
    TabsWalkApp* app = nullptr; // deleted by the toolkit when the application ends
    SeenTabs seen;
    std::vector<Load> pages;
    juce::int64 refusedAt = 0;

    const int code = RunApplication(
        [&]() -> ProxyAppInterface*
        {
            app = new TabsWalkApp(outcome);
            app->ThenPastStartPage();
            app->steps.Then(
                "the home page", [&] { return app->Showing("home.htm") && app->EnabledTabs() == "0111"; },
                [&]
                {
                    app->MarkPages();
                    app->ClickTab(helpButton);
                });
            // Each tab's page, as its button brings it, with the buttons enabled there.
            const struct
            {
                const char* what;
                PageTest is;
                ShownPage& kept;
                int next;
            } tabPages[] = {{"the Help tab's page", IsTopicHelpPage, seen.help, speakButton},
                            {"the Speak tab's home page", IsHomePage, seen.homeAgain, courseButton},
                            {"the Course tab's settings page", IsSettingsPage, seen.settings, moreButton},
                            {"the More tab's page", IsMorePage, seen.more, speakButton}};
            for (const auto& tab : tabPages)
                app->ThenNewPage(tab.what, tab.is,
                                 [&, &kept = tab.kept, next = tab.next]
                                 {
                                     kept = app->Current();
                                     app->ClickTab(next);
                                 });
            app->ThenNewPage(
                "home for the play", IsHomePage,
                [&] {
                    app->Send({{"TranslationMode", "Learning To Native"}, {"Decision", "Continuous Play"}});
                });
            app->steps.Then(
                "the continuous play",
                [&] {
                    return IsPhrasePlayPage(app->LastPage()) && app->LastPageLoaded() &&
                           app->PlaysContinuously();
                },
                [&]
                {
                    // The play page disables the tab buttons; a click that still gets through
                    // (one queued before the page came) reaches the application as this.
                    seen.tabsDuringPlay = app->EnabledTabs();
                    app->MarkPages();
                    app->TabSelected(Tesk::TabNumbers::courseTab);
                    refusedAt = juce::Time::currentTimeMillis();
                });
            // The refusal is decided on the message thread: the buttons are back by the next
            // message, and no settings page follows.
            app->steps.Then(
                "the tabs after the refused click", [&] { return app->EnabledTabs() == "0111"; },
                [&] { seen.tabsAtRefusal = app->EnabledTabs(); });
            app->steps.Then(
                "two seconds after the refused click",
                [&] { return juce::Time::currentTimeMillis() > refusedAt + 2000; },
                [&]
                {
                    for (const Load& load : app->NewPages())
                        seen.settingsDuringPlay = seen.settingsDuringPlay || IsSettingsPage(load.content);
                    app->MarkPages();
                    app->Send({{"Decision", "Stop"}});
                });
            app->ThenNewPage(
                "home after the stop", IsHomePage, [&] { seen.homeAfterStop = app->LastPage(); },
                [&] { return app->GetPhrasePlayer().IsIdle(); });
            app->ended = [&]
            {
                pages = app->Pages();
                // Said here too: a fault of the application's end would hide it.
                if (!outcome.failure.empty())
                    std::cerr << outcome.failure << Walk(pages) << "\n";
            };
            return app;
        });

    EXPECT_EQ(code, 0);
    const std::string log = ErrorLog(walk.data);
    SCOPED_TRACE("the error log:\n" + log);
    ASSERT_TRUE(outcome.finished) << WalkFailure(outcome, pages);

    // Help: the help of the current module's selected topic (a fresh pair selects its first), the
    // Help tab the current one.
    EXPECT_TRUE(Has(seen.help.page, "<h2>Greetings</h2>")) << seen.help.page;
    EXPECT_EQ(seen.help.tabs, "1011");
    // Speak: home.
    EXPECT_TRUE(IsHomePage(seen.homeAgain.page));
    EXPECT_EQ(seen.homeAgain.tabs, "0111");
    // Course: the settings page of the guided course.
    for (const char* button : {"Start", "Practise", "Course Index", "Later"})
        EXPECT_TRUE(Has(seen.settings.page, std::string("value=\"") + button + "\"")) << button << "\n"
                                                                                      << seen.settings.page;
    EXPECT_TRUE(Has(seen.settings.page, "action=\"http://coursehandler_placeholder.htm"))
        << seen.settings.page;
    EXPECT_EQ(seen.settings.tabs, "1101");
    // More: its buttons, one language pair so no switch.
    EXPECT_EQ(Buttons(seen.more.page),
              (std::vector<std::string>{"Learn Another Language", "App Help", "FAQs", "Choose Voices",
                                        "Account Details", "Report Bad Translation"}))
        << seen.more.page;
    EXPECT_EQ(seen.more.tabs, "1110");

    // During continuous play the Course tab is refused: Speak current again, no settings page.
    EXPECT_EQ(seen.tabsDuringPlay, "0000");
    EXPECT_EQ(seen.tabsAtRefusal, "0111");
    EXPECT_FALSE(seen.settingsDuringPlay) << Walk(pages);
    EXPECT_TRUE(IsHomePage(seen.homeAfterStop));
}

//==============================================================================
struct SeenLevels
{
    std::string levelScreen;
    std::string cancelAddress;
    std::string homeAfterFirstCancel;
    bool popupAtFirstCancel = false;
    ShownPage popup;
    std::string retireAddress;
    std::string homeAfterRetire;
    std::string excludedAfterRetire;
    std::string secondLevelScreen;
    std::string goAddress;
    std::string newLevelHome;
    std::string storedModule;
};

TEST(TabsWindow, CancelChangeShowsTheHintWhoseRetiringDismissalGoesHomeAndGoToLevelShowsTheNewLevel)
{
    TabsWalk walk;
    ASSERT_EQ(walk.SetUp(true), "");
    const WalkClockInUse clock(-20);

    Outcome outcome;
    TabsWalkApp* app = nullptr; // deleted by the toolkit when the application ends
    SeenLevels seen;
    std::vector<Load> pages;
    const std::string exclusions = walk.data + "/HintExclusions.txt";
    const Fields changeLevel = {{"TranslationMode", "Learning To Native"}, {"Decision", "Change Level"}};

    const int code = RunApplication(
        [&]() -> ProxyAppInterface*
        {
            app = new TabsWalkApp(outcome);
            app->ThenPastStartPage();
            app->steps.Then(
                "the home page", [&] { return app->Showing("home.htm"); }, [&] { app->Send(changeLevel); });
            app->ThenNewPage("the level screen", IsLevelScreen,
                             [&]
                             {
                                 seen.levelScreen = app->LastPage();
                                 seen.cancelAddress = app->Send({{"Decision", "Cancel Change"}});
                             });
            // The popup's first call of the run only starts its clock: home at once.
            app->ThenNewPage(
                "home after the first Cancel Change", IsHomePage,
                [&]
                {
                    seen.homeAfterFirstCancel = app->LastPage();
                    for (const Load& load : app->Pages())
                        seen.popupAtFirstCancel = seen.popupAtFirstCancel || IsPopup(load.content);
                    clockOffsetMinutes = 0; // 20 minutes on
                    PrepareTip(L"TabChange");
                    app->Send(changeLevel);
                },
                [&] { return app->PoolIdle(); });
            app->ThenNewPage("the level screen again", IsLevelScreen,
                             [&] {
                                 app->Send({{"Decision", "Cancel Change"}});
                             });
            app->ThenNewPage("the hint popup", IsPopup,
                             [&]
                             {
                                 seen.popup = app->Current();
                                 // The retiring form, as the browser sends it.
                                 seen.retireAddress = FormAddress(
                                     FormHolding(seen.popup.page, "value=\"mypopup.htmTabChange\""),
                                     {{"Decision", "Retire Tip"}});
                                 app->GoTo(seen.retireAddress);
                             });
            app->ThenNewPage(
                "home after the retiring dismissal", IsHomePage,
                [&]
                {
                    seen.homeAfterRetire = app->LastPage();
                    seen.excludedAfterRetire = ReadBytes(exclusions);
                    app->Send(changeLevel);
                },
                [&] { return app->PoolIdle() && Exists(exclusions); });
            app->ThenNewPage("the level screen a third time", IsLevelScreen,
                             [&]
                             {
                                 seen.secondLevelScreen = app->LastPage();
                                 seen.goAddress = FormAddress(
                                     FormHolding(seen.secondLevelScreen, "name=\"level\" value=\"2\""),
                                     {{"Decision", "Go To Level"}});
                                 app->GoTo(seen.goAddress);
                             });
            app->ThenNewPage("the new level's home page", IsHomePage,
                             [&]
                             {
                                 seen.newLevelHome = app->LastPage();
                                 seen.storedModule = app->Stored(L"ModuleSelected_SpanishEnglish");
                             });
            app->ended = [&] { pages = app->Pages(); };
            return app;
        });
    ClearTip();

    EXPECT_EQ(code, 0);
    const std::string log = ErrorLog(walk.data);
    SCOPED_TRACE("the error log:\n" + log);
    ASSERT_TRUE(outcome.finished) << WalkFailure(outcome, pages);

    // The level screen lists both levels; its first form cancels.
    EXPECT_TRUE(Has(seen.levelScreen, "Beginners")) << seen.levelScreen;
    EXPECT_TRUE(Has(seen.levelScreen, "Travellers")) << seen.levelScreen;
    EXPECT_EQ(seen.cancelAddress,
              "http://anysource_placeholder.htm/?src=changelevel.htm&Decision=Cancel+Change");
    EXPECT_FALSE(seen.popupAtFirstCancel) << Walk(pages);
    EXPECT_TRUE(IsHomePage(seen.homeAfterFirstCancel));

    // Fifteen minutes on, Cancel Change shows the tip: after the content line, the kind on the
    // retiring form only, every tab disabled while it waits.
    const std::string& popup = seen.popup.page;
    const size_t content = popup.find("<div class=\"content\">");
    ASSERT_NE(content, std::string::npos) << popup;
    EXPECT_GT(popup.find("The tabs above the page lead to help"), content) << popup;
    EXPECT_TRUE(Has(popup, "name=\"src\" value=\"mypopup.htm\" />")) << popup;
    EXPECT_TRUE(Has(popup, "name=\"src\" value=\"mypopup.htmTabChange\" />")) << popup;
    EXPECT_EQ(seen.popup.tabs, "0000");

    // The retiring dismissal ends the popup, brings home and writes the kind.
    EXPECT_EQ(seen.retireAddress,
              "http://dismissal_placeholder.htm/?src=mypopup.htmTabChange&Decision=Retire+Tip");
    EXPECT_TRUE(IsHomePage(seen.homeAfterRetire));
    EXPECT_EQ(seen.excludedAfterRetire, "TabChange\r\n");

    // Go To Level makes level 2's first module current and shows its home page.
    EXPECT_EQ(seen.goAddress,
              "http://anysource_placeholder.htm/?src=changelevel.htm&grade=1&level=2&Decision=Go+To+Level");
    EXPECT_EQ(seen.storedModule, "2001");
    EXPECT_TRUE(Has(seen.newLevelHome, "Second steps")) << seen.newLevelHome;
    EXPECT_FALSE(Has(seen.newLevelHome, "First steps")) << seen.newLevelHome;
}

/** What the learner on the hint rules' road saw. */
struct SeenHint
{
    bool popupAtFirstPlay = false;
    ShownPage popup;
    std::string kindSent;
    std::string afterDismissal;
    std::string excluded;
};

TEST(TabsWindow, ALearnerWhoPlaysAgainAfterFifteenMinutesMeetsTheFirstTipTheEngineMade)
{
    // Nobody prepares the tip here: the start page's handler starts the engine, which makes the
    // first candidate's tip from a diary that holds nothing yet, and Play is where the home page
    // offers the popup its moment.
    TabsWalk walk;
    ASSERT_EQ(walk.SetUp(false), "");
    const WalkClockInUse clock(-20);
    ClearTip();

    Outcome outcome;
    TabsWalkApp* app = nullptr; // deleted by the toolkit when the application ends
    SeenHint seen;
    std::vector<Load> pages;
    const Fields play = {{"TranslationMode", "Learning To Native"}, {"Decision", "Play Phrases"}};
    const auto isPlayPage = [](const std::string& page)
    { return IsFormOf(page, "anysource_placeholder.htm") && Has(page, "value=\"Get Help\""); };

    const int code = RunApplication(
        [&]() -> ProxyAppInterface*
        {
            app = new TabsWalkApp(outcome);
            app->ThenPastStartPage();
            app->steps.Then(
                "the home page", [&] { return app->Showing("home.htm"); }, [&] { app->Send(play); });
            // The first call of the run starts the popup's clock and shows nothing.
            app->ThenNewPage("the play page", isPlayPage,
                             [&]
                             {
                                 for (const Load& load : app->Pages())
                                     seen.popupAtFirstPlay = seen.popupAtFirstPlay || IsPopup(load.content);
                                 app->Send({{"Decision", "Stop"}});
                             });
            app->ThenNewPage(
                "home after practice", IsHomePage,
                [&]
                {
                    clockOffsetMinutes = 0; // twenty minutes of practice later
                    app->Send(play);
                },
                [&] { return app->PoolIdle(); });
            app->ThenNewPage("the hint popup", IsPopup,
                             [&]
                             {
                                 seen.popup = app->Current();
                                 const std::string marker = "value=\"mypopup.htm";
                                 const size_t second = seen.popup.page.find(
                                     marker, seen.popup.page.find(marker) + marker.size());
                                 if (second != std::string::npos)
                                 {
                                     const size_t from = second + marker.size();
                                     seen.kindSent =
                                         seen.popup.page.substr(from, seen.popup.page.find('"', from) - from);
                                 }
                                 app->GoTo(FormAddress(FormHolding(seen.popup.page, "value=\"mypopup.htm\""),
                                                       {{"Decision", "Close"}}));
                             });
            app->ThenNewPage("the play page after the tip", isPlayPage,
                             [&]
                             {
                                 seen.afterDismissal = app->LastPage();
                                 seen.excluded = ReadBytes(walk.data + "/HintExclusions.txt");
                             });
            app->ended = [&] { pages = app->Pages(); };
            return app;
        });
    ClearTip();

    EXPECT_EQ(code, 0);
    const std::string log = ErrorLog(walk.data);
    SCOPED_TRACE("the error log:\n" + log);
    ASSERT_TRUE(outcome.finished) << WalkFailure(outcome, pages);
    EXPECT_FALSE(seen.popupAtFirstPlay) << Walk(pages);

    // The tip of a kind whose rule makes one for a new learner: one of the nine besides Play and
    // LessonChange, named on the retiring form, in the reflowed block after the content line.
    const std::vector<std::string> tipKinds = {"FAQ",          "VoiceChange", "Account",
                                               "ButtonPress",  "TabChange",   "SpeakingSpeed",
                                               "ThinkingTime", "GetHelp",     "SpeakingOrder"};
    EXPECT_NE(std::find(tipKinds.begin(), tipKinds.end(), seen.kindSent), tipKinds.end()) << seen.kindSent;
    const std::string& popup = seen.popup.page;
    EXPECT_GT(popup.find("<div id=\"formatable\" class=\"phrase\">"), popup.find("<div class=\"content\">"))
        << popup;
    EXPECT_EQ(seen.popup.tabs, "0000");
    // A plain dismissal goes on to the play page and excludes nothing.
    EXPECT_TRUE(isPlayPage(seen.afterDismissal));
    EXPECT_EQ(seen.excluded, "");
    // A data folder that never excluded anything has no exclusions file: no error for it.
    EXPECT_FALSE(Has(log, "HintExclusions.txt")) << log;
}

} // namespace

} // namespace TabsWindowTestCases
