// Help, FAQs and the More page, end to end: the real application and browser, the content server
// on loopback and a data folder as a finished first run leaves it (English speaker learning
// Spanish, a voice for each). Every button goes out as its page's own placeholder address, put to
// the browser, so each takes the road a click takes: the browser asks the application, the
// dispatcher queues it and the handler shows the next page.
//
// Two walks: the first start after installation ("JustInstalled" not yet stored), through the
// application help to home and on to the played topic's help; and, help already seen, the More
// page with the FAQs and the report of a bad translation. The More page has no tab of its own
// yet: the walk opens it as its other callers do, on the form-query thread, through a placeholder
// address of the walk's own whose handler calls DovrelApp::ShowCustomisePage.

#include "app/DovrelApp.h"
#include "shell/forms/WebFormHandler.h"
#include "shell/toolkit/JUCEApp.h"
#include "speech/audio/NullAudioSink.h"
#include "tests/server/ServerTestSupport.h"
#include "tests/support/Bytes.h"
#include "tests/support/ScratchFolder.h"
#include "tests/window/support/FreshWalk.h"
#include "tests/window/support/PageWalk.h"
#include "tests/window/support/WindowHarness.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace HelpWindowTestCases
{

namespace
{

using namespace Tesk;
using namespace Tesk::Testing;

const char* const moreAddress = "http://helpwalk_placeholder.htm/?src=helpwalk.htm";

/** Opens the More page for the walk, on the form-query thread, as the More page's callers do. */
class MorePageOpener : public WebFormHandler
{
public:
    explicit MorePageOpener(DovrelApp& application)
        : WebFormHandler(String(L"helpwalk_placeholder.htm"), String(L"helpwalk.htm")), app(application)
    {
    }

    ErrorInfo* Handle(const FieldMap&) override
    {
        app.ShowCustomisePage();
        return nullptr;
    }

private:
    DovrelApp& app;
};

/** The walk's application: short waits, and the More page at hand. */
class HelpWalkApp : public PageWalkApp
{
public:
    explicit HelpWalkApp(Outcome& outcome) : PageWalkApp(outcome, true) {}

    void OpenMorePage() { GoTo(moreAddress); }

private:
    MorePageOpener opener{*this};
};

/** A help page: written from a help template, its buttons posting to the action handler. */
bool IsHelpPage(const std::string& page)
{
    return IsFormOf(page, "anysource_placeholder.htm") && Has(page, "<div class=\"button-block\">");
}

/** The first heading line of a help or FAQ text ("<h2>...</h2>"), or "(none)". */
std::string Heading(const std::string& text)
{
    const size_t at = text.find("<h2>");
    if (at == std::string::npos)
        return "(none)";
    const size_t end = text.find("</h2>", at);
    return end == std::string::npos ? "(none)" : text.substr(at, end + 5 - at);
}

/** The headings of a help text in order, one per page of the application help. */
std::vector<std::string> Headings(const std::string& text)
{
    std::vector<std::string> headings;
    for (size_t at = text.find("<h2>"); at != std::string::npos; at = text.find("<h2>", at + 1))
        headings.push_back(Heading(text.substr(at)));
    return headings;
}

/** The first heading of FAQ number in the page folder. */
std::string FaqHeading(PageWalkApp& app, int number)
{
    return Heading(ReadBytes(app.GetPageFolder().ToStdString() + "/faq" + std::to_string(number) + ".txt"));
}

/** Whether the page shows FAQ number: its heading, on a page of the FAQ template. */
bool IsFaqPage(PageWalkApp& app, const std::string& page, int number)
{
    return IsHelpPage(page) && Has(page, FaqHeading(app, number));
}

/** The problem reports the content server has heard, in order. */
std::vector<Server::ServerRequest> Reports(ServerTest::LocalServer& server)
{
    std::vector<Server::ServerRequest> reports;
    for (const Server::ServerRequest& request : server.server.GetRequests())
        if (Has(request.uri, "/php/problemreport.php"))
            reports.push_back(request);
    return reports;
}

/** The names of the page's ticked check boxes, in its order. */
std::vector<std::string> Ticked(const std::string& page)
{
    std::vector<std::string> names;
    for (const std::string& tag : Inputs(page))
        if (Attribute(tag, "type") == "checkbox" && Has(tag, " CHECKED"))
            names.push_back(Attribute(tag, "name"));
    return names;
}

const std::vector<std::string> selectedTopics = {"Greetings", "Going places"};

/** What the walk saw, copied out on the message thread as it went. */
struct Seen
{
    std::string justInstalledAtStart;
    std::vector<std::string> helpHeadings; // of the application help text in the page folder
    ShownPage appHelp1;
    std::string appHelp2;
    std::string home;
    std::string justInstalledAtHome;
    int playedTopic = -1;
    ShownPage topicHelp;
};

TEST(HelpWindow, TheFirstStartOpensApplicationHelpAndGetHelpTheHelpOfThePlayedTopic)
{
    // The first run done, "JustInstalled" unset, short thinking time for a quick phrase.
    FinishedWalk walk("velnora-help-walk", false);
    ASSERT_EQ(walk.SetUp(), "");
    const std::string& data = walk.data;
    const std::string& config = walk.config;
    Store(config, "UserDetails", "ThinkingTime", "250");

    Outcome outcome;
    HelpWalkApp* app = nullptr; // deleted by the toolkit when the application ends
    Seen seen;
    std::vector<Load> pages;
    size_t spokenBefore = 0;
    juce::int64 loadedAt = 0;

    const int code = RunApplication(
        [&]() -> ProxyAppInterface*
        {
            app = new HelpWalkApp(outcome);
            app->ThenPastStartPage(
                [&]
                {
                    seen.justInstalledAtStart = StoredEntry(config, "Application", "JustInstalled");
                    seen.helpHeadings =
                        Headings(ReadBytes(app->GetPageFolder().ToStdString() + "/help_English.txt"));
                });
            app->steps.Then(
                "application help, page 1",
                [&] { return IsHelpPage(app->LastPage()) && app->LastPageLoaded(); },
                [&]
                {
                    seen.appHelp1 = app->Current();
                    app->Send({{"Decision", "Next App Help"}});
                });
            app->steps.Then(
                "application help, page 2",
                [&]
                {
                    return IsHelpPage(app->LastPage()) &&
                           Has(app->LastPage(), "value=\"Previous App Help\"") && app->LastPageLoaded();
                },
                [&]
                {
                    seen.appHelp2 = app->LastPage();
                    app->Send({{"Decision", "Leave Help"}});
                });
            app->steps.Then(
                "the home page", [&] { return app->Showing("home.htm") && app->EnabledTabs() == "0111"; },
                [&]
                {
                    seen.home = app->LastPage();
                    seen.justInstalledAtHome = StoredEntry(config, "Application", "JustInstalled");
                    // "Going places" ticked beside "Greetings": the help must be the played one's.
                    app->GoTo("http://topic_placeholder.htm?src=home.htm&Index=2");
                });
            app->steps.Then(
                "the home page with two topics",
                [&] { return app->Showing("home.htm") && Ticked(app->LastPage()) == selectedTopics; },
                [&] {
                    app->Send({{"TranslationMode", "Learning To Native"}, {"Decision", "Play Phrases"}});
                });
            app->steps.Then(
                "the play page",
                [&] {
                    return IsPhrasePlayPage(app->LastPage()) && app->LastPageLoaded() &&
                           app->EnabledTabs() == "0000";
                },
                [&]
                {
                    spokenBefore = NullAudioSink::GetRecords().size();
                    app->Send({{"Decision", "Play"}});
                });
            app->steps.Then(
                "the phrase spoken",
                [&]
                {
                    return NullAudioSink::GetRecords().size() >= spokenBefore + 2 &&
                           app->GetPhrasePlayer().IsIdle() && IsPhrasePlayPage(app->LastPage()) &&
                           app->LastPageLoaded();
                },
                [&]
                {
                    seen.playedTopic = app->GetPhrasePlayer().GetTopicIndex();
                    app->Send({{"Decision", "Get Help"}});
                });
            app->steps.Then(
                "the played topic's help",
                [&]
                {
                    return !IsPhrasePlayPage(app->LastPage()) && Heading(app->LastPage()) != "(none)" &&
                           app->LastPageLoaded();
                },
                [&]
                {
                    seen.topicHelp = app->Current();
                    loadedAt = juce::Time::currentTimeMillis();
                });
            app->steps.Then(
                "the quit", [&] { return juce::Time::currentTimeMillis() > loadedAt + 500; },
                [] { JUCEApp::GetInstance()->systemRequestedQuit(); });
            app->ended = [&] { pages = app->Pages(); };
            return app;
        });

    EXPECT_EQ(code, 0);
    const std::string log = ErrorLog(data);
    SCOPED_TRACE("the error log:\n" + log);
    ASSERT_TRUE(outcome.finished) << WalkFailure(outcome, pages);

    // A fresh installation has no mark: the start opens the application help at its first page.
    EXPECT_NE(seen.justInstalledAtStart, "no");
    EXPECT_EQ(Buttons(seen.appHelp1.page), (std::vector<std::string>{"Next App Help", "Leave Help"}))
        << seen.appHelp1.page;
    const std::vector<std::string> help2 = Buttons(seen.appHelp2);
    ASSERT_FALSE(help2.empty()) << seen.appHelp2;
    EXPECT_EQ(help2.front(), "Previous App Help") << seen.appHelp2;
    EXPECT_EQ(help2.back(), "Leave Help") << seen.appHelp2;
    // Each page its own text: the first and second pages of the help text.
    ASSERT_GE(seen.helpHeadings.size(), 2u);
    EXPECT_EQ(Heading(seen.appHelp1.page), seen.helpHeadings[0]) << seen.appHelp1.page;
    EXPECT_EQ(Heading(seen.appHelp2), seen.helpHeadings[1]) << seen.appHelp2;
    EXPECT_EQ(seen.appHelp1.tabs, "1011"); // the Help tab is the one shown

    // "Leave Help" right after installation goes home, once: the mark is stored.
    EXPECT_TRUE(IsFormOf(seen.home, "home.htm"));
    EXPECT_EQ(seen.justInstalledAtHome, "no");

    // "Get Help" after a phrase: the help page of the played topic, among the two selected, with
    // the button to the other's page.
    ASSERT_TRUE(seen.playedTopic == 0 || seen.playedTopic == 1) << seen.playedTopic;
    const size_t played = static_cast<size_t>(seen.playedTopic);
    EXPECT_EQ(Heading(seen.topicHelp.page), "<h2>" + selectedTopics[played] + "</h2>") << seen.topicHelp.page;
    EXPECT_EQ(Buttons(seen.topicHelp.page),
              std::vector<std::string>{played == 0 ? "Next Page" : "Previous Page"})
        << seen.topicHelp.page;
    EXPECT_EQ(seen.topicHelp.tabs, "1011");
}

/** What the walk through the More page saw. */
struct SeenMore
{
    std::string more;
    std::string faqIndex;
    std::string pickAddress;
    std::string faq2;
    std::string faq2Heading;
    std::string faq3;
    std::string faq3Heading;
    std::string faqIndexAgain;
    std::string problemPage;
    std::string reportAddress;
    std::string thanks;
    int reportsAtThanks = -1;
    std::string moreAfterReport;
};

TEST(HelpWindow, TheMorePageLeadsToTheFaqsAndTakesAReportOfABadTranslation)
{
    // The first run done and the application help seen: the start page leads home.
    FinishedWalk walk("velnora-more-walk");
    ASSERT_EQ(walk.SetUp(), "");
    const std::string& data = walk.data;

    // Markup and an ampersand as typed: the report carries the texts as they are.
    const std::string original = "Buenos d\xc3\xad"
                                 "as, <b>se\xc3\xb1or</b>";
    const std::string correct = "Good morning & \"sir\"";

    Outcome outcome;
    HelpWalkApp* app = nullptr; // deleted by the toolkit when the application ends
    SeenMore seen;
    std::vector<Load> pages;
    juce::int64 loadedAt = 0;

    const int code = RunApplication(
        [&]() -> ProxyAppInterface*
        {
            app = new HelpWalkApp(outcome);
            app->ThenPastStartPage();
            app->steps.Then(
                "the home page", [&] { return app->Showing("home.htm") && app->EnabledTabs() == "0111"; },
                [&] { app->OpenMorePage(); });
            app->steps.Then(
                "the More page", [&] { return app->Showing("customise.htm"); },
                [&]
                {
                    seen.more = app->LastPage();
                    app->Send({{"Decision", "FAQs"}});
                });
            app->steps.Then(
                "the FAQ index", [&] { return app->Showing("usagefaq.htm"); },
                [&]
                {
                    seen.faqIndex = app->LastPage();
                    seen.pickAddress = app->Send({{"Page", "2"}});
                });
            app->steps.Then(
                "FAQ 2", [&] { return IsFaqPage(*app, app->LastPage(), 2) && app->LastPageLoaded(); },
                [&]
                {
                    seen.faq2 = app->LastPage();
                    seen.faq2Heading = FaqHeading(*app, 2);
                    app->Send({{"Decision", "Next FAQ"}});
                });
            app->steps.Then(
                "FAQ 3", [&] { return IsFaqPage(*app, app->LastPage(), 3) && app->LastPageLoaded(); },
                [&]
                {
                    seen.faq3 = app->LastPage();
                    seen.faq3Heading = FaqHeading(*app, 3);
                    app->Send({{"Decision", "FAQs"}});
                });
            app->steps.Then(
                "the FAQ index again", [&] { return app->Showing("usagefaq.htm"); },
                [&]
                {
                    seen.faqIndexAgain = app->LastPage();
                    app->OpenMorePage();
                });
            app->steps.Then(
                "the More page again", [&] { return app->Showing("customise.htm"); },
                [&] {
                    app->Send({{"Decision", "Report Bad Translation"}});
                });
            app->steps.Then(
                "the problem page", [&] { return app->Showing("problem.htm"); },
                [&]
                {
                    seen.problemPage = app->LastPage();
                    seen.reportAddress = app->Send(
                        {{"Original", original}, {"Correct", correct}, {"Decision", "Report To Velnora"}});
                });
            app->steps.Then(
                "the thank-you box", [&] { return app->Showing("askbox.htm"); },
                [&]
                {
                    seen.thanks = app->LastPage();
                    seen.reportsAtThanks = walk.server->server.GetStore().CountReports();
                    app->Send({{"Decision", "OK"}});
                });
            app->steps.Then(
                "the More page after the report", [&] { return app->Showing("customise.htm"); },
                [&]
                {
                    seen.moreAfterReport = app->LastPage();
                    loadedAt = juce::Time::currentTimeMillis();
                });
            app->steps.Then(
                "the quit", [&] { return juce::Time::currentTimeMillis() > loadedAt + 500; },
                [] { JUCEApp::GetInstance()->systemRequestedQuit(); });
            app->ended = [&] { pages = app->Pages(); };
            return app;
        });

    EXPECT_EQ(code, 0);
    const std::string log = ErrorLog(data);
    SCOPED_TRACE("the error log:\n" + log);
    ASSERT_TRUE(outcome.finished) << WalkFailure(outcome, pages);

    // The More page: one language pair, so no switch button.
    const std::vector<std::string> moreButtons = {
        "Learn Another Language", "App Help",        "FAQs",
        "Choose Voices",          "Account Details", "Report Bad Translation"};
    EXPECT_EQ(Buttons(seen.more), moreButtons) << seen.more;

    // The index picks a FAQ by number, through the FAQ handler.
    EXPECT_EQ(seen.pickAddress, "http://faqhandler_placeholder.htm/?src=usagefaq.htm&Page=2");
    // FAQ 2 of six: both neighbours and the index, its own text; "Next FAQ" steps to 3.
    EXPECT_EQ(Buttons(seen.faq2), (std::vector<std::string>{"Previous FAQ", "Next FAQ", "FAQs"}))
        << seen.faq2;
    EXPECT_NE(seen.faq2Heading, "(none)");
    EXPECT_TRUE(Has(seen.faq2, seen.faq2Heading)) << seen.faq2;
    EXPECT_EQ(Buttons(seen.faq3), (std::vector<std::string>{"Previous FAQ", "Next FAQ", "FAQs"}))
        << seen.faq3;
    EXPECT_NE(seen.faq3Heading, seen.faq2Heading);
    EXPECT_FALSE(Has(seen.faq3, seen.faq2Heading)) << seen.faq3;
    EXPECT_EQ(seen.faqIndexAgain, seen.faqIndex);

    // The report: the problem page's two boxes filled in and sent with its button; the four fields
    // in order, the texts as typed, kept by the server once, before the thank-you box; its answer
    // leads back to the More page.
    EXPECT_TRUE(Has(seen.problemPage, "type=\"text\" name=\"Original\"")) << seen.problemPage;
    EXPECT_TRUE(Has(seen.problemPage, "type=\"text\" name=\"Correct\"")) << seen.problemPage;
    const std::vector<Server::ServerRequest> reports = Reports(*walk.server);
    ASSERT_EQ(reports.size(), 1u) << seen.reportAddress;
    EXPECT_EQ(reports[0].Field("Original"), original);
    EXPECT_EQ(reports[0].Field("Correct"), correct);
    EXPECT_EQ(reports[0].Field("Db"), "live");
    std::vector<std::string> reportFields;
    for (const auto& [name, value] : reports[0].fields)
        if (name == "Email" || name == "Db" || name == "Original" || name == "Correct")
            reportFields.push_back(name);
    EXPECT_EQ(reportFields, (std::vector<std::string>{"Email", "Db", "Original", "Correct"}));
    EXPECT_EQ(seen.reportsAtThanks, 1);
    EXPECT_EQ(walk.server->server.GetStore().CountReports(), 1);
    EXPECT_TRUE(Has(seen.thanks, "Thank you for your feedback!")) << seen.thanks;
    EXPECT_EQ(Buttons(seen.moreAfterReport), moreButtons) << seen.moreAfterReport;
}

} // namespace

} // namespace HelpWindowTestCases
