#include "tests/shell/forms/FormTestSupport.h"

#include "core/threads/Event.h"

#include <thread>

using namespace FormTest;
using Tesk::WebFormHandler;

namespace
{

class NavigationCheck : public FormFixture
{
};

//==============================================================================
TEST(QueryParser, SplitsDecodesAndJoinsRepeatedNames)
{
    struct Case
    {
        const char* address;
        std::map<std::string, std::string> fields;
    };
    const Case cases[] = {
        {"x_placeholder.htm/?a=1&b=2", {{"a", "1"}, {"b", "2"}}},
        {"x?Index=1&Index=4&Index=7", {{"Index", "1/4/7"}}},
        // A segment without "=" is swallowed by the next name.
        {"x?a&b=c", {{"a&b", "c"}}},
        {"x?a=1&b", {{"a", "1"}}},
        {"x?a=", {{"a", ""}}},
        {"x? a = b ", {{"a", "b"}}},
        {"x", {}},
        {"x?name=John+Smith&typed=%2B%26%25%22", {{"name", "John Smith"}, {"typed", "+&%\""}}},
        {"x?caf%C3%A9=%E2%82%AC", {{"caf\xC3\xA9", "\xE2\x82\xAC"}}},
    };
    for (const Case& c : cases)
    {
        WebFormHandler::FieldMap fields;
        WebFormHandler::ParseQuery(Widen(c.address), fields);
        EXPECT_EQ(ToStd(fields), c.fields) << c.address;
    }
}

//==============================================================================
TEST_F(NavigationCheck, ClassifiesAddresses)
{
    RecordingHandler action(L"action_placeholder.htm", L"anysource_placeholder.htm");
    RecordingHandler course(L"coursehandler_placeholder.htm", L"course.htm");
    RecordingHandler home(L"home.htm", L"course.htm");
    RecordingHandler* const handlers[] = {&action, &course, &home};

    struct Case
    {
        const char* address;
        bool load;
        int handler;            // index into handlers, or -1: nothing is queued
        const char* decision;   // what the handler sees
    };
    const Case cases[] = {
        {"http://action_placeholder.htm/?src=anysource_placeholder.htm&Decision=Play", false, 0, "Play"},
        {"http://CourseHandler_Placeholder.htm?Decision=Goto&Module=3&src=Course.htm", false, 1, "Goto"},
        {"http://action_placeholder.htm/?Decision=Play", true, -1, nullptr},
        {"https://example.org/form?src=anysource_placeholder.htm&Decision=Play", true, -1, nullptr},
        {"http://www.example.org/?src=anysource_placeholder.htm&Decision=Play", true, -1, nullptr},
        {"file:///home/u/Local%20Web/home.htm", true, -1, nullptr},
        {"file:///home/u/Local%20Web/home.htm?src=course.htm&Decision=Next", false, 2, "Next"},
        {"http://unknown_placeholder.htm/?src=nowhere.htm&Decision=Go", true, -1, nullptr},
        {"about:blank", true, -1, nullptr},
        {"http://local_coursehandler_placeholder.htm?src=course.htm&Decision=Local", false, 1, "Local"},
        {"http://a.htm/dir/action_placeholder.htm/?src=anysource_placeholder.htm&Decision=Path", false, 0, "Path"},
    };
    for (const Case& c : cases)
    {
        size_t before[3];
        for (int h = 0; h < 3; ++h)
            before[h] = handlers[h]->HandledCount();
        EXPECT_EQ(WebFormHandler::CheckUrl(Widen(c.address)), c.load) << c.address;
        if (c.handler >= 0)
        {
            RecordingHandler& handler = *handlers[c.handler];
            ASSERT_TRUE(handler.WaitForHandled(before[c.handler] + 1)) << c.address;
            EXPECT_EQ(handler.Handled().back().fields.at("Decision"), c.decision) << c.address;
        }
        // A loaded remote page would hold back the next rows' placeholders.
        WebFormHandler::CheckUrl(L"file:///start/home.htm");
    }
    // Every queued row reached its own handler and no other.
    EXPECT_EQ(action.HandledCount(), 2u);
    EXPECT_EQ(course.HandledCount(), 2u);
    EXPECT_EQ(home.HandledCount(), 1u);
}

TEST_F(NavigationCheck, RefusesTemporaryPagesOlderThanTheNewestLetThrough)
{
    // The threshold lives for the whole process: numbers above any this process has let through.
    static int round = 0;
    const int base = 1000000 + 1000 * ++round;
    struct Case
    {
        const char* before;  // the address up to the number, which follows with ".htm"
        int number;          // added to base; -1: no digits at all
        bool load;
    };
    const Case cases[] = {
        {"file:///p/Local%20Web/tmp", 15, true},
        {"file:///p/Local%20Web/tmp", 12, false},
        {"file:///p/Local%20Web/tmp", 15, true},
        {"file:///p/Local%20Web/tmp", 16, true},
        // No digits count as 0.
        {"file:///p/Local%20Web/tmp", -1, false},
        // The check reads the part after the last "/", here the query.
        {"http://unknown_placeholder.htm/?src=x.htm&page=tmp", 1, false},
        {"http://unknown_placeholder.htm/?src=x.htm&page=tmp", 20, true},
        {"file:///p/Local%20Web/tmp", 16, false},
    };
    for (const Case& c : cases)
    {
        const std::string address =
            c.before + (c.number < 0 ? std::string() : std::to_string(base + c.number)) + ".htm";
        EXPECT_EQ(WebFormHandler::CheckUrl(Widen(address)), c.load) << address;
    }
    WebFormHandler::CheckUrl(L"file:///start/home.htm");
}

TEST_F(NavigationCheck, TryAgainAndHomePageAreServedByTheCheckItself)
{
    RecordingHandler action(L"action_placeholder.htm", L"anysource_placeholder.htm");
    RecordingHandler help(L"action_placeholder.htm", L"help.htm");

    EXPECT_FALSE(WebFormHandler::CheckUrl(L"http://action_placeholder.htm/?src=anysource_placeholder.htm&Decision=Try+Again"));
    EXPECT_TRUE(app->GetTryAgainEvent().IsSet());
    EXPECT_FALSE(WebFormHandler::CheckUrl(L"http://action_placeholder.htm/?src=anysource_placeholder.htm&Decision=Home+Page"));
    EXPECT_TRUE(app->GetHomePageEvent().IsSet());

    // Another source makes it an ordinary submission.
    EXPECT_FALSE(WebFormHandler::CheckUrl(L"http://action_placeholder.htm/?src=help.htm&Decision=Try+Again"));
    ASSERT_TRUE(help.WaitForHandled(1));
    EXPECT_EQ(help.Handled()[0].fields.at("Decision"), "Try Again");

    // Submissions go one at a time in order: once this one is handled, the two above would have been.
    EXPECT_FALSE(WebFormHandler::CheckUrl(L"http://action_placeholder.htm/?src=anysource_placeholder.htm&Decision=Stop"));
    ASSERT_TRUE(action.WaitForHandled(1));
    ASSERT_EQ(action.HandledCount(), 1u);
    EXPECT_EQ(action.Handled()[0].fields.at("Decision"), "Stop");
}

TEST_F(NavigationCheck, AskBoxAnswersAfterShowingAPleaseWaitPage)
{
    struct Case
    {
        const char* query;
        bool okOnly;
        int answer;
    };
    const Case cases[] = {
        {"?src=askbox.htm&Decision=Yes", false, 1},
        {"?src=askbox.htm&Decision=No", false, 0},
        {"?src=askbox.htm&Decision=OK", true, 1},
        {"?src=askbox.htm", false, 0},
    };
    for (const Case& c : cases)
    {
        const size_t shown = imp->DisplayedCount();
        int answer = -2;
        std::thread asker([&] { answer = app->AskBox(L"Sure?", c.okOnly); });
        const std::string askPage = imp->WaitForDisplayAfter(shown);
        EXPECT_NE(ReadBytes(askPage).find("Sure?"), std::string::npos);

        EXPECT_FALSE(WebFormHandler::CheckUrl(Widen(std::string("http://askbox_placeholder.htm/") + c.query)));
        asker.join();
        EXPECT_EQ(answer, c.answer) << c.query;
        // The please-wait page went up before the answer was handed over.
        const std::string waitPage = ReadBytes(imp->LastDisplayed());
        EXPECT_EQ(waitPage, "<head>Velnora\r\n"
                            "\t\t\t<div class=\"content\">\r\n"
                            "\t\t\t<p>Please wait . . .</p>\r\n"
                            "\t\t\t</div>\r\n"
                            "\t\t\t<div class=\"form\">\r\n"
                            "\t\t\t<p><br /><br /><br /><br /></p>\r\n"
                            "\t\t\t</div>\r\n"
                            "<foot>\r\n")
            << c.query;
    }
}

TEST_F(NavigationCheck, PopupDismissalGoesToTheApplication)
{
    EXPECT_FALSE(WebFormHandler::CheckUrl(L"http://Dismissal_Placeholder.htm/?src=mypopup.htm3&Decision=Close"));
    EXPECT_FALSE(WebFormHandler::CheckUrl(L"http://dismissal_placeholder.htm/?src=mypopup.htm"));
    EXPECT_EQ(app->Popups(), (std::vector<std::string>{"dismissal_placeholder.htm|3", "dismissal_placeholder.htm|"}));
}

TEST_F(NavigationCheck, RemotePageCannotReachHandlersUntilOurPageIsShownAgain)
{
    RecordingHandler action(L"action_placeholder.htm", L"anysource_placeholder.htm");
    const Tesk::String play(L"http://action_placeholder.htm/?src=anysource_placeholder.htm&Decision=Play");

    EXPECT_TRUE(WebFormHandler::CheckUrl(L"https://example.org/"));
    EXPECT_FALSE(WebFormHandler::CheckUrl(play));
    EXPECT_FALSE(WebFormHandler::CheckUrl(L"http://dismissal_placeholder.htm/?src=mypopup.htm1"));
    EXPECT_FALSE(WebFormHandler::CheckUrl(L"http://action_placeholder.htm/?src=anysource_placeholder.htm&Decision=Try+Again"));
    EXPECT_FALSE(app->GetTryAgainEvent().IsSet());
    EXPECT_TRUE(app->Popups().empty());

    EXPECT_TRUE(WebFormHandler::CheckUrl(L"file:///p/Local%20Web/home.htm"));
    EXPECT_FALSE(WebFormHandler::CheckUrl(play));
    ASSERT_TRUE(action.WaitForHandled(1));
    EXPECT_EQ(action.HandledCount(), 1u);
}

//==============================================================================
TEST_F(NavigationCheck, FirstRegistrationOfAPairKeepsIt)
{
    const Tesk::String address(L"http://pair_placeholder.htm/?src=page.htm&Decision=Go");
    auto first = std::make_unique<RecordingHandler>(L"Pair_Placeholder.htm", L"Page.htm");
    RecordingHandler second(L"pair_placeholder.htm", L"page.htm");
    EXPECT_EQ(WebFormHandler::FindHandler(L"pair_placeholder.htm*page.htm"), first.get());

    EXPECT_FALSE(WebFormHandler::CheckUrl(address));
    ASSERT_TRUE(first->WaitForHandled(1));

    // The second never held the key, so the pair is gone with the first.
    first.reset();
    EXPECT_EQ(WebFormHandler::FindHandler(L"pair_placeholder.htm*page.htm"), nullptr);
    EXPECT_TRUE(WebFormHandler::CheckUrl(address));
    EXPECT_EQ(second.HandledCount(), 0u);
}

TEST_F(NavigationCheck, RegistrationAfterTheLastRemovalStartsANewWorker)
{
    {
        RecordingHandler handler(L"a_placeholder.htm", L"a.htm");
        EXPECT_FALSE(WebFormHandler::CheckUrl(L"http://a_placeholder.htm/?src=a.htm"));
        ASSERT_TRUE(handler.WaitForHandled(1));
    }
    RecordingHandler again(L"a_placeholder.htm", L"a.htm");
    EXPECT_FALSE(WebFormHandler::CheckUrl(L"http://a_placeholder.htm/?src=a.htm"));
    ASSERT_TRUE(again.WaitForHandled(1));
    EXPECT_NE(again.Handled()[0].thread, std::this_thread::get_id());
}

} // namespace
