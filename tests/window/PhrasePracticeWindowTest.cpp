// Phrase practice, end to end: the real application and browser, the content server on loopback,
// a data folder as a finished first run leaves it (English speaker learning Spanish, a voice for
// each) with the shortest thinking time stored, and short waits. The speech goes to the null sink
// (there is no sound device), whose records say what was spoken, in which voice and how loud. The
// buttons go out as the pages' own placeholder addresses, put to the browser, so each takes the
// road a click takes; Stop in particular is the address the play chain flushes its deferral with.

#include "app/DovrelApp.h"
#include "shell/forms/WebFormHandler.h"
#include "shell/toolkit/JUCEApp.h"
#include "speech/audio/NullAudioSink.h"
#include "tests/server/ServerTestSupport.h"
#include "tests/support/ScratchFolder.h"
#include "tests/window/support/FreshWalk.h"
#include "tests/window/support/PageWalk.h"
#include "tests/window/support/SpokenPages.h"
#include "tests/window/support/WindowHarness.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace PhrasePracticeWindowTestCases
{

namespace
{

using namespace Tesk;
using namespace Tesk::Testing;

bool IsPlayPage(const std::string& page)
{
    return IsFormOf(page, "anysource_placeholder.htm") &&
           Has(page, "<p id=\"subtitle-title\">\tSelected Topics</p>");
}

int ThinkingTime(DovrelApp& app)
{
    int thinking = 0;
    app.GetPhrasePlayer().GetRateAndThinkingTime(thinking);
    return thinking;
}

/** What the walk saw, copied out on the message thread as it went. */
struct Seen
{
    int thinkingTime = -1;
    bool shortWaits = false;
    std::string playPage;       // after "Play Phrases"
    size_t spokenBefore = 0;    // the sink's records before "Play"
    size_t pagesBeforePlay = 0; // pages shown before "Play"
    std::vector<Spoken> single; // spoken for "Play"
    std::string heardPage;      // the page once the phrase is done
    bool deferringAfterSingle = true;
    size_t spokenBeforeContinuous = 0;
    size_t pagesBeforeContinuous = 0;
    std::string continuousPage; // the page showing the first text of continuous play
    std::string stopAddress;
    std::string chainStopAddress;
    bool deferringAtStop = false;
    bool idleAtStop = true;
    std::vector<Spoken> beforeStop;
    std::vector<Spoken> afterStop; // everything continuous play spoke, a while after the stop
    bool deferringAfterStop = true;
    bool idleAfterStop = false;
    std::string tabsAfterStop;
    std::string lastPage;
};

TEST(PhrasePracticeWindow, PlaySpeaksBothLanguagesAndStopInAPauseEndsContinuousPlay)
{
    // The data folder as the first run leaves it, the direction the stored default (Spanish
    // first), and the thinking time at its least.
    FinishedWalk finished("velnora-phrase-practice");
    ASSERT_EQ(finished.SetUp(), "");
    const std::string& data = finished.data;
    const std::string& config = finished.config;
    const std::string& spanishIdentifier = finished.voices.spanishIdentifier;
    const std::string& englishIdentifier = finished.voices.englishIdentifier;
    Store(config, "UserDetails", "ThinkingTime", "250");

    Outcome outcome;
    PageWalkApp* app = nullptr; // deleted by the toolkit when the application ends
    Seen seen;
    std::vector<Load> pages;
    juce::int64 stoppedAt = 0;
    // Kept beside the other window tests' screenshots, in the folder the tests run in.
    const std::string shotFile = juce::File::getCurrentWorkingDirectory()
                                     .getChildFile("phrase-practice.png")
                                     .getFullPathName()
                                     .toStdString();

    const int code = RunApplication(
        [&]() -> ProxyAppInterface*
        {
            app = new PageWalkApp(outcome, true);
            app->steps.Then("start-up and the window",
                            [&] { return app->IsStarted() && app->IsWindowShowing(); });
            app->steps.Then(
                "the start page", [&] { return app->Showing("startlearning.htm"); },
                [&] {
                    app->Send({{"Decision", "Start"}});
                });
            app->steps.Then(
                "the home page", [&] { return app->Showing("home.htm") && app->EnabledTabs() == "0111"; },
                [&]
                {
                    seen.thinkingTime = ThinkingTime(*app);
                    seen.shortWaits = app->GetShortWaits();
                    app->Send({{"TranslationMode", "Learning To Native"}, {"Decision", "Play Phrases"}});
                });
            app->steps.Then(
                "the play page",
                [&] {
                    return IsPlayPage(app->LastPage()) && app->LastPageLoaded() &&
                           app->EnabledTabs() == "0000";
                },
                [&]
                {
                    seen.playPage = app->LastPage();
                    seen.spokenBefore = NullAudioSink::GetRecords().size();
                    seen.pagesBeforePlay = app->Pages().size();
                    app->Send({{"Decision", "Play"}});
                });
            app->steps.Then(
                "the phrase spoken and shown",
                [&]
                {
                    return NullAudioSink::GetRecords().size() >= seen.spokenBefore + 2 &&
                           app->GetPhrasePlayer().IsIdle() && Shown(app->LastPage(), "English") != "(none)" &&
                           app->LastPageLoaded();
                },
                [&]
                {
                    seen.single = SpokenSince(seen.spokenBefore);
                    seen.heardPage = app->LastPage();
                    seen.deferringAfterSingle = WebFormHandler::IsDeferring();
                    app->TakeScreenshot(shotFile);
                });
            app->steps.Then(
                "the screenshot", [&] { return app->Shot(); },
                [&] {
                    app->Send({{"Decision", "Stop"}});
                });
            app->steps.Then(
                "the home page again",
                [&] { return app->Showing("home.htm") && app->EnabledTabs() == "0111"; },
                [&]
                {
                    seen.spokenBeforeContinuous = NullAudioSink::GetRecords().size();
                    seen.pagesBeforeContinuous = app->Pages().size();
                    app->Send({{"TranslationMode", "Learning To Native"}, {"Decision", "Continuous Play"}});
                });
            // The page gets the Spanish text once it is spoken, just before the thinking pause
            // (at least 250 ms, for a word or two with nothing taken off): Stop goes then.
            app->steps.Then(
                "the first text of continuous play",
                [&]
                {
                    return app->Pages().size() > seen.pagesBeforeContinuous && IsPlayPage(app->LastPage()) &&
                           Shown(app->LastPage(), "Spanish") != "(none)";
                },
                [&]
                {
                    seen.continuousPage = app->LastPage();
                    seen.deferringAtStop = WebFormHandler::IsDeferring();
                    seen.idleAtStop = app->GetPhrasePlayer().IsIdle();
                    seen.beforeStop = SpokenSince(seen.spokenBeforeContinuous);
                    seen.chainStopAddress = PhrasePlayer::GetStopAddress().ToStdString();
                    seen.stopAddress = app->Send({{"Decision", "Stop"}});
                });
            app->steps.Then(
                "the home page after the stop",
                [&] { return app->Showing("home.htm") && app->EnabledTabs() == "0111"; },
                [&] { stoppedAt = juce::Time::currentTimeMillis(); });
            // Longer than the rest of the pause and the next utterance, were they still to come.
            app->steps.Then(
                "three seconds after the stop",
                [&] { return juce::Time::currentTimeMillis() > stoppedAt + 3000; },
                [&]
                {
                    seen.afterStop = SpokenSince(seen.spokenBeforeContinuous);
                    seen.deferringAfterStop = WebFormHandler::IsDeferring();
                    seen.idleAfterStop = app->GetPhrasePlayer().IsIdle();
                    seen.tabsAfterStop = app->EnabledTabs();
                    seen.lastPage = app->LastPage();
                    JUCEApp::GetInstance()->systemRequestedQuit();
                });
            app->ended = [&] { pages = app->Pages(); };
            return app;
        });

    EXPECT_EQ(code, 0);
    // What the application logged, for the reader of a failure.
    const std::string log = ErrorLog(data);
    SCOPED_TRACE("the error log:\n" + log);
    for (const char* fault :
         {"Phrase player: no topic to play", "the topic generated no sentence", "no speaker for a language",
          "a chain is running", "No module is loaded to play"})
        EXPECT_FALSE(Has(log, fault)) << fault;
    const std::string walk = Walk(pages);
    ASSERT_TRUE(outcome.finished) << outcome.failure
                                  << "; spoken:" << Describe(SpokenSince(seen.spokenBefore))
                                  << "\nthe pages shown:" << walk << "\nthe last one:\n"
                                  << (pages.empty() ? std::string() : pages.back().content);
    EXPECT_EQ(seen.thinkingTime, 250);
    EXPECT_TRUE(seen.shortWaits);

    // "Play Phrases": the play page of single phrases at the least thinking time, headed by the
    // selected topics, its first button "Play", the one for less thinking time disabled in its place.
    const std::vector<std::string> buttons = Buttons(seen.playPage);
    EXPECT_EQ(buttons,
              (std::vector<std::string>{"Play", "Repeat", "Stop", "Get Help", "Spoken Slower",
                                        "Spoken Faster", "More Thinking Time", "Less Thinking Time"}))
        << seen.playPage;
    EXPECT_TRUE(Has(seen.playPage, "value=\"Less Thinking Time\" disabled=\"disabled\"")) << seen.playPage;
    EXPECT_TRUE(Has(seen.playPage, "Greetings")) << seen.playPage;
    EXPECT_TRUE(Has(seen.playPage, "- Listen to phrase -")) << seen.playPage;

    // "Play": each sentence of the phrase ("Greetings" has two: its "Speak" closes the first),
    // the Spanish in the Spanish voice at full volume, then the English in the English voice at
    // 75, and nothing more.
    ASSERT_GE(seen.single.size(), 2u) << Describe(seen.single);
    ASSERT_EQ(seen.single.size() % 2, 0u) << Describe(seen.single);
    std::vector<std::string> spanishSpoken;
    std::vector<std::string> englishSpoken;
    for (size_t i = 0; i < seen.single.size(); i += 2)
    {
        EXPECT_EQ(seen.single[i].identifier, spanishIdentifier) << Describe(seen.single);
        EXPECT_EQ(seen.single[i].volume, 100) << Describe(seen.single);
        EXPECT_EQ(seen.single[i + 1].identifier, englishIdentifier) << Describe(seen.single);
        EXPECT_EQ(seen.single[i + 1].volume, 75) << Describe(seen.single);
        spanishSpoken.push_back(seen.single[i].text);
        englishSpoken.push_back(seen.single[i + 1].text);
    }
    EXPECT_FALSE(seen.deferringAfterSingle);

    // The pages of the phrase: for each sentence, its Spanish shown alone once spoken, then its
    // English beside it, followed by the mark of more to come but for the last, whose page has
    // "Play" again. Each text changes once, so repeated pages (a rebuild) count once.
    std::vector<std::string> spanishAlone;
    std::vector<std::string> englishShown;
    for (size_t i = seen.pagesBeforePlay; i < pages.size(); ++i)
    {
        const std::string& page = pages[i].content;
        const std::string spanish = Shown(page, "Spanish");
        const std::string english = Shown(page, "English");
        if (spanish != "(none)" && english == "(none)" &&
            (spanishAlone.empty() || spanishAlone.back() != AsSpoken(spanish)))
            spanishAlone.push_back(AsSpoken(spanish));
        if (english != "(none)" && (englishShown.empty() || englishShown.back() != english))
            englishShown.push_back(english);
        if (page == seen.heardPage)
            break;
    }
    EXPECT_EQ(spanishAlone, spanishSpoken) << walk;
    std::vector<std::string> englishExpected = englishSpoken;
    for (size_t i = 0; i + 1 < englishExpected.size(); ++i)
        englishExpected[i] += " _ _ _ _ ";
    EXPECT_EQ(englishShown, englishExpected) << walk;
    EXPECT_EQ(AsSpoken(Shown(seen.heardPage, "Spanish")), spanishSpoken.back()) << seen.heardPage;
    EXPECT_EQ(Shown(seen.heardPage, "English"), englishSpoken.back()) << seen.heardPage;
    EXPECT_LT(seen.heardPage.find("\tSpanish: "), seen.heardPage.find("\tEnglish: "));
    const std::vector<std::string> heardButtons = Buttons(seen.heardPage);
    ASSERT_FALSE(heardButtons.empty()) << seen.heardPage;
    EXPECT_EQ(heardButtons[0], "Play") << seen.heardPage;

    // "Continuous Play", then "Stop" in the thinking pause: the stop is the chain's flush address,
    // sent while the chain ran and deferred; nothing is spoken after the Spanish, the home page
    // is back and the deferral over.
    EXPECT_EQ(seen.stopAddress, seen.chainStopAddress);
    EXPECT_EQ(seen.stopAddress, "http://action_placeholder.htm/?src=anysource_placeholder.htm&Decision=Stop");
    EXPECT_FALSE(Has(seen.continuousPage, "value=\"Repeat\"")) << seen.continuousPage;
    EXPECT_TRUE(seen.deferringAtStop);
    EXPECT_FALSE(seen.idleAtStop);
    ASSERT_EQ(seen.beforeStop.size(), 1u) << Describe(seen.beforeStop);
    EXPECT_EQ(seen.beforeStop[0].identifier, spanishIdentifier);
    EXPECT_EQ(AsSpoken(Shown(seen.continuousPage, "Spanish")), seen.beforeStop[0].text);
    EXPECT_EQ(seen.afterStop.size(), seen.beforeStop.size()) << Describe(seen.afterStop);
    EXPECT_FALSE(seen.deferringAfterStop);
    EXPECT_TRUE(seen.idleAfterStop);
    EXPECT_EQ(seen.tabsAfterStop, "0111");
    EXPECT_TRUE(IsFormOf(seen.lastPage, "home.htm")) << seen.lastPage;

    // The screenshot of the play page with the phrase heard, for a reader of the run.
    const juce::Image image =
        juce::ImageFileFormat::loadFrom(juce::File::getCurrentWorkingDirectory().getChildFile(shotFile));
    ASSERT_TRUE(image.isValid()) << "no screenshot " << shotFile;
    // The page's colour in the margin shows that the browser painted the page; the block of the
    // texts heard, below the one topic's lines, is in the yellow of the language learnt (in its
    // frame, where the block shows the colour at full strength).
    const juce::Colour margin = image.getPixelAt(4 + 8, 30 + 300);
    EXPECT_EQ(margin, juce::Colour(0xf4, 0xf6, 0xf8))
        << margin.toDisplayString(false) << "; see " << shotFile;
    const juce::Colour block = image.getPixelAt(4 + 23, 30 + 230);
    EXPECT_TRUE(block.getRed() > 200 && block.getGreen() > 200 && block.getBlue() < 120)
        << block.toDisplayString(false) << "; see " << shotFile;
}

} // namespace

} // namespace PhrasePracticeWindowTestCases
