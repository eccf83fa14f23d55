// The tab buttons of a headless application: a click is recorded in the usage diary every time,
// Help, Course and More are refused while a continuous or timed play runs, and a tab's page is
// built on the form-query thread, never on the thread that clicked. The Course tab with the
// sample course from the content server: its settings page, and a catalogue without the pair,
// which must end in a message box and not in a lost click or a crash.

#include "shell/app/TabNumbers.h"
#include "tests/app/content/ServerContentSupport.h"
#include "tests/shell/forms/FormWorkerGate.h"

#include "core/threads/Event.h"
#include "shell/forms/WebFormHandler.h"
#include "speech/player/PhrasePlayer.h"

#include <atomic>
#include <memory>

namespace TabSelectionTestCases
{

using namespace ContentTest;
using Tesk::Testing::ErrorText;
using Tesk::Testing::WorkerCaughtUp;
using Tesk::Testing::WorkerGate;

namespace
{

/** The usage diary's TabChange values, in order. */
std::vector<std::string> RecordedTabs()
{
    std::vector<std::string> tabs;
    const std::string diary = ReadBytes(InData("HintEventsDiary.txt"));
    const std::string kind = "TabChange\r\n";
    for (size_t at = diary.find(kind); at != std::string::npos; at = diary.find(kind, at + 1))
    {
        const size_t value = diary.find("\r\n", at + kind.size()) + 2;
        tabs.push_back(diary.substr(value, diary.find("\r\n", value) - value));
    }
    return tabs;
}

/** The shown temporary pages' contents, from the recorded calls after skip of them. */
std::vector<std::string> ShownPages(RecordingImp& imp, size_t skip = 0)
{
    std::vector<std::string> pages;
    const std::vector<std::string> calls = imp.CallsStartingWith("DisplayTempPage(");
    for (size_t i = skip; i < calls.size(); ++i)
        pages.push_back(ReadBytes(calls[i].substr(16, calls[i].size() - 17)));
    return pages;
}

bool Has(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

//==============================================================================
class TabSelectionTest : public StartedSpanishForEnglishTest
{
};

struct PlayCase
{
    int mode;
    bool active;
    int tab;
    bool refused;
};

TEST_F(TabSelectionTest, HelpCourseAndMoreAreRefusedOnlyWhileAContinuousOrTimedPlayRunsAndAlwaysRecorded)
{
    const PlayCase cases[] = {
        {PhrasePlayer::continuousMode, true, Tesk::TabNumbers::helpTab, true},
        {PhrasePlayer::timedCourseMode, true, Tesk::TabNumbers::courseTab, true},
        {PhrasePlayer::continuousMode, true, Tesk::TabNumbers::moreTab, true},
        // A single phrase, or a play mode no chain runs in, refuses nothing.
        {PhrasePlayer::singlePhraseMode, true, Tesk::TabNumbers::moreTab, false},
        {PhrasePlayer::timedCourseMode, false, Tesk::TabNumbers::moreTab, false},
        // Speak, and any number that names no tab, is the home page, during play too.
        {PhrasePlayer::continuousMode, true, Tesk::TabNumbers::speakTab, false},
        {PhrasePlayer::singlePhraseMode, false, 0, false},
        {PhrasePlayer::singlePhraseMode, false, 5, false},
    };
    std::vector<std::string> expectedTabs;
    for (const PlayCase& c : cases)
    {
        SCOPED_TRACE("mode " + std::to_string(c.mode) + (c.active ? " active" : " idle") + ", tab " +
                     std::to_string(c.tab));
        PhrasePlayer& player = app->GetPhrasePlayer();
        player.SetMode(c.mode);
        player.SetActive(c.active);
        app->DisableTab(Tesk::TabNumbers::allTabs);
        imp->ClearCalls();

        app->TabSelected(c.tab);
        if (c.refused)
        {
            // Answered at once, on the clicking thread: Speak shown as the current tab.
            EXPECT_EQ(app->GetDisabledTab(), Tesk::TabNumbers::speakTab);
        }
        ASSERT_TRUE(WorkerCaughtUp());
        imp->Deliver(*app);
        const bool ownPage = c.tab >= Tesk::TabNumbers::helpTab && c.tab <= Tesk::TabNumbers::moreTab;
        EXPECT_EQ(app->GetDisabledTab(), c.refused || !ownPage ? Tesk::TabNumbers::speakTab : c.tab);
        EXPECT_EQ(imp->CallsStartingWith("DisplayTempPage(").empty(), c.refused);
        expectedTabs.push_back(std::to_string(c.tab));
        EXPECT_EQ(RecordedTabs(), expectedTabs);
    }
}

TEST_F(TabSelectionTest, TheTabsPageIsBuiltOnTheFormQueryThreadBehindWhatIsQueued)
{
    WorkerGate gate;
    ASSERT_TRUE(gate.Reached());
    imp->ClearCalls();
    // Speak during play: never refused, the home page.
    app->GetPhrasePlayer().SetMode(PhrasePlayer::continuousMode);
    app->GetPhrasePlayer().SetActive(true);
    app->TabSelected(Tesk::TabNumbers::moreTab);
    app->TabSelected(Tesk::TabNumbers::speakTab);
    app->GetPhrasePlayer().SetActive(false);
    app->TabSelected(Tesk::TabNumbers::moreTab);
    // The worker is held: the clicks came back at once and nothing was built yet.
    imp->Deliver(*app);
    EXPECT_TRUE(imp->CallsStartingWith("DisplayTempPage(").empty());
    EXPECT_TRUE(RecordedTabs().empty());

    gate.Open();
    ASSERT_TRUE(WorkerCaughtUp());
    imp->Deliver(*app);
    EXPECT_EQ(RecordedTabs(), (std::vector<std::string>{"4", "1", "4"}));
    const std::vector<std::string> pages = ShownPages(*imp);
    ASSERT_EQ(pages.size(), 2u) << "the refused More, then the home page and the More page";
    EXPECT_TRUE(Has(pages[0], "home.htm")) << pages[0];
    EXPECT_TRUE(Has(pages[1], "customise.htm")) << pages[1];
    EXPECT_EQ(app->GetDisabledTab(), Tesk::TabNumbers::moreTab);
}

//==============================================================================
class CourseTabTest : public ContentAppTest
{
};

TEST_F(CourseTabTest, TheCourseTabShowsTheSettingsPageOfTheSampleCourseOffTheClickingThread)
{
    ASSERT_EQ(ErrorText(Content().LoadAtStart()), "(no error)");
    ASSERT_EQ(ErrorText(Content().LoadLanguagePack(L"Spanish", L"English")), "(no error)");
    ASSERT_EQ(ErrorText(Content().EnsureModuleSelected(L"ModuleSelected_SpanishEnglish")), "(no error)");

    WorkerGate gate;
    ASSERT_TRUE(gate.Reached());
    imp->Deliver(*app);
    const size_t before = imp->CallsStartingWith("DisplayTempPage(").size();
    app->TabSelected(Tesk::TabNumbers::courseTab);
    imp->Deliver(*app);
    EXPECT_EQ(imp->CallsStartingWith("DisplayTempPage(").size(), before) << "built on the clicking thread";
    EXPECT_EQ(app->GetCourseManager().GetLearningModule(), nullptr)
        << "the module loaded on the clicking thread";

    gate.Open();
    ASSERT_TRUE(WorkerCaughtUp());
    imp->Deliver(*app);
    const std::vector<std::string> pages = ShownPages(*imp, before);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_TRUE(Has(pages[0], "action=\"http://coursehandler_placeholder.htm")) << pages[0];
    EXPECT_TRUE(Has(pages[0], "value=\"course.htm\"")) << pages[0];
    EXPECT_TRUE(Has(pages[0], "name=\"Minutes\"")) << pages[0];
    EXPECT_NE(app->GetCourseManager().GetLearningModule(), nullptr);
    EXPECT_EQ(app->GetDisabledTab(), Tesk::TabNumbers::courseTab);
    EXPECT_EQ(RecordedTabs(), (std::vector<std::string>{"3"}));
}

TEST_F(CourseTabTest, ACatalogueWithoutThePairGivesAMessageBoxAndTheTabsStillWork)
{
    // Nothing installed: the catalogue has no Spanish_English entry.
    ASSERT_TRUE(WorkerCaughtUp());
    imp->Deliver(*app);
    const size_t before = imp->CallsStartingWith("DisplayTempPage(").size();
    app->TabSelected(Tesk::TabNumbers::courseTab);
    // The message box waits for its answer on the form-query thread.
    ASSERT_TRUE(imp->PumpUntil(
        *app, [&] { return imp->CallsStartingWith("DisplayTempPage(").size() > before; }, "the message box"));
    const std::vector<std::string> pages = ShownPages(*imp, before);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_TRUE(Has(pages[0], "The course for this pair of languages cannot be found.")) << pages[0];
    EXPECT_TRUE(Has(pages[0], "askbox.htm")) << pages[0];
    app->SetAskAnswer(1);
    ASSERT_TRUE(WorkerCaughtUp());
    EXPECT_TRUE(Has(ReadLog(), "Unable to find keyed item in map")) << ReadLog();

    // The worker goes on with the next click.
    app->TabSelected(Tesk::TabNumbers::moreTab);
    ASSERT_TRUE(WorkerCaughtUp());
    imp->Deliver(*app);
    EXPECT_EQ(app->GetDisabledTab(), Tesk::TabNumbers::moreTab);
    EXPECT_EQ(RecordedTabs(), (std::vector<std::string>{"3", "4"}));
}

} // namespace

} // namespace TabSelectionTestCases
