// Another language from the More page, in the real window against the content server: a finished
// first run (an English speaker learning Spanish), the More tab clicked on the window's own
// button, then its "Learn Another Language" and the new-language screen's "Cancel", each sent as
// the page's own placeholder address. Both pages are photographed as they show. And the same
// speaker with German and French installed beside Spanish: the screen offers only the two courses
// for English speakers still to be had.

#include "server/ContentLibrary.h"
#include "shell/toolkit/JUCEApp.h"
#include "shell/toolkit/JUCEMainAppWindow.h"
#include "speech/tts/TTS.h"
#include "tests/server/ServerTestSupport.h"
#include "tests/support/Bytes.h"
#include "tests/window/support/FreshWalk.h"
#include "tests/window/support/PageWalk.h"
#include "tests/window/support/WindowHarness.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace NewLanguageWindowTestCases
{

namespace
{

using namespace Tesk;
using namespace Tesk::Testing;

constexpr int moreButton = 3;

bool IsMorePage(const std::string& page)
{
    return IsFormOf(page, "customise.htm");
}

bool IsNewLanguageScreen(const std::string& page)
{
    return IsFormOf(page, "newlanguage.htm");
}

/** The walk from the start page to the More page, its tab clicked on the window's own button
    once home shows with its tabs enabled; then act. */
void ThenToTheMorePage(PageWalkApp& app, std::function<void()> act)
{
    app.ThenPastStartPage();
    app.steps.Then(
        "the home page", [&app] { return app.Showing("home.htm") && app.EnabledTabs() == "0111"; },
        [&app]
        {
            app.MarkPages();
            JUCEApp::GetInstance()->GetMainWindow()->GetTabButton(moreButton)->triggerClick();
        });
    app.ThenNewPage("the More page", IsMorePage, std::move(act));
}

struct Seen
{
    ShownPage more;
    ShownPage screen;
    std::string cancelAddress;
    std::string moreAgain;
};

TEST(NewLanguageWindow, TheMorePagesEntryShowsWhatIsTaughtToTheSpeakerAndCancelReturns)
{
    FinishedWalk walk("velnora-new-language");
    ASSERT_EQ(walk.SetUp(), "");
    // Beside the run, where they stay for a look afterwards.
    const std::string shots = juce::File::getCurrentWorkingDirectory().getFullPathName().toStdString();

    Outcome outcome;
    PageWalkApp* app = nullptr; // deleted by the toolkit when the application ends
    Seen seen;
    std::vector<Load> pages;
    std::shared_ptr<Closing> closing;
    const int code = RunApplication(
        [&]() -> ProxyAppInterface*
        {
            app = new PageWalkApp(outcome, true);
            ThenToTheMorePage(*app,
                              [&]
                              {
                                  seen.more = app->Current();
                                  app->TakeScreenshot(shots + "/more-page.png");
                              });
            app->ThenPhotographed("the More page",
                                  [&] {
                                      app->Send({{"Decision", "Learn Another Language"}});
                                  });
            app->ThenNewPage("the new-language screen", IsNewLanguageScreen,
                             [&]
                             {
                                 seen.screen = app->Current();
                                 app->TakeScreenshot(shots + "/new-language-screen.png");
                             });
            app->ThenPhotographed("the new-language screen",
                                  [&] {
                                      seen.cancelAddress = app->Send({{"Decision", "Cancel"}});
                                  });
            app->ThenNewPage("the More page again", IsMorePage, [&] { seen.moreAgain = app->LastPage(); });
            closing = ThenCloseTheWindow(*app);
            app->ended = [&] { pages = app->Pages(); };
            return app;
        });

    EXPECT_EQ(code, 0);
    const std::string log = ErrorLog(walk.data);
    SCOPED_TRACE("the error log:\n" + log);
    ASSERT_TRUE(closing && closing->pressed) << WalkFailure(outcome, pages);
    EXPECT_FALSE(closing->stillOpen);

    // The entry beside the others, and the screen in English with the languages the server
    // teaches English speakers: never the one being learnt.
    EXPECT_EQ(Buttons(seen.more.page).front(), "Learn Another Language") << seen.more.page;
    EXPECT_TRUE(Has(seen.screen.page, "<h1>Learn another language</h1>")) << seen.screen.page;
    EXPECT_EQ(Buttons(seen.screen.page), (std::vector<std::string>{"Learn This Language", "Cancel"}));
    EXPECT_FALSE(Has(seen.screen.page, "<option value=\"Spanish\"")) << seen.screen.page;
    // The shipped content teaches English speakers five languages; Spanish is the one learnt.
    for (const char* taught : {"Dutch", "French", "German", "Italian"})
        EXPECT_TRUE(Has(seen.screen.page, std::string("<option value=\"") + taught + "\""))
            << taught << "\n"
            << seen.screen.page;
    const bool offersSome = Has(seen.screen.page, "<option value=");
    EXPECT_NE(offersSome,
              Has(seen.screen.page, "No other language is taught to speakers of your language yet."))
        << seen.screen.page;
    EXPECT_EQ(seen.cancelAddress, "http://anysource_placeholder.htm/?src=newlanguage.htm&Decision=Cancel");
    EXPECT_TRUE(IsMorePage(seen.moreAgain));
    const std::vector<Server::ServerRequest> asked = walk.server->server.GetRequests();
    bool queried = false;
    for (const Server::ServerRequest& request : asked)
        queried = queried || Has(request.uri, "/php/purchasesquery.php");
    EXPECT_TRUE(queried);
}

/** The values of the options of the page's first list, in its order. */
std::vector<std::string> OptionValues(const std::string& page)
{
    std::vector<std::string> values;
    const size_t end = page.find("</select>");
    for (size_t at = page.find("<option value=\""); at != std::string::npos && at < end;
         at = page.find("<option value=\"", at + 1))
    {
        const size_t start = at + 15;
        values.push_back(page.substr(start, page.find('"', start) - start));
    }
    return values;
}

TEST(NewLanguageWindow, ACourseTheLearnerHasAlreadyIsNotOffered)
{
    FinishedWalk walk("velnora-new-language-installed");
    ASSERT_EQ(walk.SetUp(), "");
    // German and French for English speakers downloaded before, beside Spanish, a voice for each.
    Server::ContentLibrary library;
    ASSERT_EQ(library.Load(ServerTest::ContentFolder()), "");
    std::filesystem::create_directories(walk.data + "/Downloads");
    for (const std::string language : {"German", "French"})
    {
        const std::vector<Server::PackedFile>& files = library.GetCourseFiles(language, "English");
        ASSERT_FALSE(files.empty()) << language;
        for (const Server::PackedFile& file : files)
            WriteBytes(walk.data + "/Downloads/" + file.fileName, file.data);
        const TTSImpInterface::VoiceList voices = TTS::GetVoiceList(String(language.c_str()));
        ASSERT_GT(voices.GetCount(), 0u) << "no " << language << " voice installed";
        Store(walk.config, "Application", language + "Voice", voices[0].GetVoiceName().ToStdString());
    }

    Outcome outcome;
    PageWalkApp* app = nullptr; // deleted by the toolkit when the application ends
    ShownPage more;
    std::string screen;
    std::vector<Load> pages;
    std::shared_ptr<Closing> closing;
    const int code = RunApplication(
        [&]() -> ProxyAppInterface*
        {
            app = new PageWalkApp(outcome, true);
            ThenToTheMorePage(*app,
                              [&]
                              {
                                  more = app->Current();
                                  app->Send({{"Decision", "Learn Another Language"}});
                              });
            app->ThenNewPage("the new-language screen", IsNewLanguageScreen,
                             [&] { screen = app->LastPage(); });
            closing = ThenCloseTheWindow(*app);
            app->ended = [&] { pages = app->Pages(); };
            return app;
        });

    EXPECT_EQ(code, 0);
    SCOPED_TRACE("the error log:\n" + ErrorLog(walk.data));
    ASSERT_TRUE(closing && closing->pressed) << WalkFailure(outcome, pages);
    // Three courses: the More page offers the switch between them.
    EXPECT_TRUE(Has(more.page, "value=\"Switch Languages\"")) << more.page;
    EXPECT_EQ(OptionValues(screen), (std::vector<std::string>{"Dutch", "Italian"})) << screen;
}

} // namespace

} // namespace NewLanguageWindowTestCases
