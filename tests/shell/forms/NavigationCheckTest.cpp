#include "tests/shell/forms/FormTestSupport.h"

#include "core/threads/Event.h"

#include <thread>

namespace NavigationCheckTestCases
{

using namespace FormTest;
using Tesk::WebFormHandler;

namespace
{

class NavigationCheck : public FormFixture
{
};

//==============================================================================
// A route in one line: its kind, what it carries, and the temporary-page number it raises the
// threshold to ("#15").
std::string Describe(const WebFormHandler::Route& route)
{
    using Kind = WebFormHandler::Route::Kind;
    const char* const shown[] = {"", " local", " remote"};
    std::string text;
    switch (route.kind)
    {
    case Kind::load:
        text = std::string("load") + shown[static_cast<int>(route.shows)];
        break;
    case Kind::refuse:
        text = "refuse";
        break;
    case Kind::unserved:
        text = "unserved";
        break;
    case Kind::tryAgain:
        text = "try again";
        break;
    case Kind::homePage:
        text = "home page";
        break;
    case Kind::askAnswer:
        text = route.answer ? "ask yes" : "ask no";
        break;
    case Kind::popup:
        text = "popup " + Narrow(route.target) + "|" + Narrow(route.hintKind);
        break;
    case Kind::queue:
        text = "queue " + Narrow(route.key) + " <- " + Narrow(route.query);
        if (route.loadWithoutHandler)
            text += std::string(", else load") + shown[static_cast<int>(route.shows)];
        break;
    }
    if (route.pageNumber)
        text += " #" + std::to_string(*route.pageNumber);
    return text;
}

// The dispatcher's states the addresses are classified in: a fresh one, one that has let
// temporary page 15 through, and one with a remote page shown.
WebFormHandler::NavigationState State(int threshold, bool localPageShown)
{
    WebFormHandler::NavigationState state;
    state.threshold = threshold;
    state.localPageShown = localPageShown;
    return state;
}

const WebFormHandler::NavigationState fresh = State(-1, true);
const WebFormHandler::NavigationState afterTmp15 = State(15, true);
const WebFormHandler::NavigationState remote = State(-1, false);

struct RouteCase
{
    const char* address;
    const WebFormHandler::NavigationState& state;
    const char* route;
};

const RouteCase routeCases[] = {
    // Submissions: the key from the target's last path part and the source, lower-cased; the
    // query as the worker parses it, its fields still encoded.
    {"http://action_placeholder.htm/?src=anysource_placeholder.htm&Decision=Play", fresh,
     "queue action_placeholder.htm*anysource_placeholder.htm <- "
     "action_placeholder.htm/?src=anysource_placeholder.htm&Decision=Play"},
    {"http://CourseHandler_Placeholder.htm?Decision=Goto&Module=3&src=Course.htm", fresh,
     "queue coursehandler_placeholder.htm*course.htm <- "
     "CourseHandler_Placeholder.htm?Decision=Goto&Module=3&src=Course.htm"},
    {"http://local_coursehandler_placeholder.htm?src=course.htm&Decision=Local", fresh,
     "queue coursehandler_placeholder.htm*course.htm <- "
     "coursehandler_placeholder.htm?src=course.htm&Decision=Local"},
    {"http://a.htm/dir/action_placeholder.htm/?src=anysource_placeholder.htm&Decision=Path", fresh,
     "queue action_placeholder.htm*anysource_placeholder.htm <- "
     "a.htm/dir/action_placeholder.htm/?src=anysource_placeholder.htm&Decision=Path"},
    {"http://x_placeholder.htm/?src=a.htm&typed=%2B%26", fresh,
     "queue x_placeholder.htm*a.htm <- x_placeholder.htm/?src=a.htm&typed=%2B%26"},
    // Whether a handler holds the key is for the dispatch to find out; a placeholder that no
    // handler takes is refused there, never loaded.
    {"http://unknown_placeholder.htm/?src=nowhere.htm&Decision=Go", fresh,
     "queue unknown_placeholder.htm*nowhere.htm <- unknown_placeholder.htm/?src=nowhere.htm&Decision=Go"},
    // A placeholder without "src" has no handler at all.
    {"http://action_placeholder.htm/?Decision=Play", fresh, "unserved"},
    {"HTTP://X_Placeholder.HTM/", fresh, "unserved"},
    // A page file is classified as its name with its query, and loads without "src" or handler.
    {"file:///home/u/Local%20Web/home.htm", fresh, "load local"},
    {"file:///home/u/Local%20Web/home.htm?src=course.htm&Decision=Next", fresh,
     "queue home.htm*course.htm <- home.htm?src=course.htm&Decision=Next, else load local"},
    // Pages from outside load, whatever their query holds; a host that is no page name is no
    // placeholder.
    {"https://example.org/form?src=anysource_placeholder.htm&Decision=Play", fresh, "load remote"},
    {"http://www.example.org/?src=anysource_placeholder.htm&Decision=Play", fresh, "load remote"},
    {"http://example.org/news", fresh, "load remote"},
    {"http://example.org/?src=x.htm", fresh,
     "queue example.org*x.htm <- example.org/?src=x.htm, else load remote"},
    {"about:blank", fresh, "load"},
    // The built-in answers.
    {"http://action_placeholder.htm/?src=anysource_placeholder.htm&Decision=Try+Again", fresh, "try again"},
    {"http://action_placeholder.htm/?src=anysource_placeholder.htm&Decision=Home+Page", fresh, "home page"},
    {"http://action_placeholder.htm/?src=help.htm&Decision=Try+Again", fresh,
     "queue action_placeholder.htm*help.htm <- action_placeholder.htm/?src=help.htm&Decision=Try+Again"},
    {"http://askbox_placeholder.htm/?src=askbox.htm&Decision=Yes", fresh, "ask yes"},
    {"http://askbox_placeholder.htm/?src=askbox.htm&Decision=OK", fresh, "ask yes"},
    {"http://askbox_placeholder.htm/?src=askbox.htm&Decision=No", fresh, "ask no"},
    {"http://askbox_placeholder.htm/?src=askbox.htm", fresh, "ask no"},
    {"http://Dismissal_Placeholder.htm/?src=mypopup.htm3&Decision=Close", fresh,
     "popup dismissal_placeholder.htm|3"},
    {"http://dismissal_placeholder.htm/?src=mypopup.htm", fresh, "popup dismissal_placeholder.htm|"},
    // Temporary pages: the newest one let through loads again, an older one never.
    {"file:///p/Local%20Web/tmp15.htm", fresh, "load local #15"},
    {"file:///p/Local%20Web/tmp15.htm", afterTmp15, "load local #15"},
    {"file:///p/Local%20Web/tmp12.htm", afterTmp15, "refuse"},
    {"file:///p/Local%20Web/tmp.htm", afterTmp15, "refuse"},
    {"http://unknown_placeholder.htm/?src=x.htm&page=tmp20.htm", afterTmp15,
     "queue unknown_placeholder.htm*x.htm <- unknown_placeholder.htm/?src=x.htm&page=tmp20.htm #20"},
    // With a remote page shown, no placeholder reaches anything of ours, and nothing is logged.
    {"http://action_placeholder.htm/?src=anysource_placeholder.htm&Decision=Play", remote, "refuse"},
    {"http://action_placeholder.htm/?src=anysource_placeholder.htm&Decision=Try+Again", remote, "refuse"},
    {"http://askbox_placeholder.htm/?src=askbox.htm&Decision=Yes", remote, "refuse"},
    {"http://dismissal_placeholder.htm/?src=mypopup.htm1", remote, "refuse"},
    {"http://action_placeholder.htm/?Decision=Play", remote, "refuse"},
    {"https://example.org/next", remote, "load remote"},
    {"file:///p/Local%20Web/home.htm", remote, "load local"},
};

TEST(NavigationRoute, ClassifiesAddressesWithoutHandlersOrWorker)
{
    for (const RouteCase& c : routeCases)
        EXPECT_EQ(Describe(WebFormHandler::ClassifyUrl(Widen(c.address), c.state)), c.route) << c.address;
}

TEST_F(NavigationCheck, QueuedAddressesReachTheirOwnHandler)
{
    RecordingHandler action(L"action_placeholder.htm", L"anysource_placeholder.htm");
    RecordingHandler course(L"coursehandler_placeholder.htm", L"course.htm");
    RecordingHandler home(L"home.htm", L"course.htm");
    RecordingHandler* const handlers[] = {&action, &course, &home};

    struct Case
    {
        const char* address;
        int handler;          // index into handlers
        const char* decision; // what the handler sees
    };
    const Case cases[] = {
        {"http://action_placeholder.htm/?src=anysource_placeholder.htm&Decision=Play", 0, "Play"},
        {"http://CourseHandler_Placeholder.htm?Decision=Goto&Module=3&src=Course.htm", 1, "Goto"},
        {"file:///home/u/Local%20Web/home.htm?src=course.htm&Decision=Next", 2, "Next"},
        {"http://local_coursehandler_placeholder.htm?src=course.htm&Decision=Local", 1, "Local"},
        {"http://a.htm/dir/action_placeholder.htm/?src=anysource_placeholder.htm&Decision=Path", 0, "Path"},
    };
    for (const Case& c : cases)
    {
        RecordingHandler& handler = *handlers[c.handler];
        const size_t before = handler.HandledCount();
        EXPECT_FALSE(WebFormHandler::CheckUrl(Widen(c.address))) << c.address;
        ASSERT_TRUE(handler.WaitForHandled(before + 1)) << c.address;
        EXPECT_EQ(handler.Handled().back().fields.at("Decision"), c.decision) << c.address;
    }
    // Every queued row reached its own handler and no other.
    EXPECT_EQ(action.HandledCount(), 2u);
    EXPECT_EQ(course.HandledCount(), 2u);
    EXPECT_EQ(home.HandledCount(), 1u);
}

TEST_F(NavigationCheck, APlaceholderNoHandlerTakesIsRefusedAndLoggedAndThePageStaysLocal)
{
    RecordingHandler action(L"action_placeholder.htm", L"anysource_placeholder.htm");

    // Handed to the browser, these would show its error page and hold back every placeholder after.
    EXPECT_FALSE(
        WebFormHandler::CheckUrl(L"http://unknown_placeholder.htm/?src=nowhere.htm&Password=secret"));
    EXPECT_FALSE(WebFormHandler::CheckUrl(L"http://action_placeholder.htm/?Decision=Play"));
    const std::string log = ReadLog();
    EXPECT_NE(log.find("No form handler takes the address http://unknown_placeholder.htm/"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("No form handler takes the address http://action_placeholder.htm/"), std::string::npos)
        << log;
    // What the user typed stays out of the log.
    EXPECT_EQ(log.find("secret"), std::string::npos) << log;

    // A page file that no handler takes still loads, as one of our pages.
    EXPECT_TRUE(WebFormHandler::CheckUrl(L"file:///p/Local%20Web/home.htm?src=nowhere.htm"));

    EXPECT_FALSE(WebFormHandler::CheckUrl(
        L"http://action_placeholder.htm/?src=anysource_placeholder.htm&Decision=Play"));
    ASSERT_TRUE(action.WaitForHandled(1));
    EXPECT_EQ(action.Handled()[0].fields.at("Decision"), "Play");
}

TEST_F(NavigationCheck, RefusesTemporaryPagesOlderThanTheNewestLetThrough)
{
    // The threshold lives for the whole process: numbers above any this process has let through.
    static int round = 0;
    const int base = 1000000 + 1000 * ++round;
    struct Case
    {
        const char* before; // the address up to the number, which follows with ".htm"
        int number;         // added to base; -1: no digits at all
        bool load;
    };
    const Case cases[] = {
        {"file:///p/Local%20Web/tmp", 15, true},
        {"file:///p/Local%20Web/tmp", 12, false},
        {"file:///p/Local%20Web/tmp", 15, true},
        {"file:///p/Local%20Web/tmp", 16, true},
        // No digits count as 0.
        {"file:///p/Local%20Web/tmp", -1, false},
        // The check reads the part after the last "/", here the query of a page file.
        {"file:///p/Local%20Web/home.htm?src=x.htm&page=tmp", 1, false},
        {"file:///p/Local%20Web/home.htm?src=x.htm&page=tmp", 20, true},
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

    EXPECT_FALSE(WebFormHandler::CheckUrl(
        L"http://action_placeholder.htm/?src=anysource_placeholder.htm&Decision=Try+Again"));
    EXPECT_TRUE(app->GetTryAgainEvent().IsSet());
    EXPECT_FALSE(WebFormHandler::CheckUrl(
        L"http://action_placeholder.htm/?src=anysource_placeholder.htm&Decision=Home+Page"));
    EXPECT_TRUE(app->GetHomePageEvent().IsSet());

    // Another source makes it an ordinary submission.
    EXPECT_FALSE(WebFormHandler::CheckUrl(L"http://action_placeholder.htm/?src=help.htm&Decision=Try+Again"));
    ASSERT_TRUE(help.WaitForHandled(1));
    EXPECT_EQ(help.Handled()[0].fields.at("Decision"), "Try Again");

    // Submissions go one at a time in order: once this one is handled, the two above would have been.
    EXPECT_FALSE(WebFormHandler::CheckUrl(
        L"http://action_placeholder.htm/?src=anysource_placeholder.htm&Decision=Stop"));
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

        EXPECT_FALSE(
            WebFormHandler::CheckUrl(Widen(std::string("http://askbox_placeholder.htm/") + c.query)));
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
    EXPECT_FALSE(
        WebFormHandler::CheckUrl(L"http://Dismissal_Placeholder.htm/?src=mypopup.htm3&Decision=Close"));
    EXPECT_FALSE(WebFormHandler::CheckUrl(L"http://dismissal_placeholder.htm/?src=mypopup.htm"));
    EXPECT_EQ(app->Popups(),
              (std::vector<std::string>{"dismissal_placeholder.htm|3", "dismissal_placeholder.htm|"}));
}

TEST_F(NavigationCheck, RemotePageCannotReachHandlersUntilOurPageIsShownAgain)
{
    RecordingHandler action(L"action_placeholder.htm", L"anysource_placeholder.htm");
    const Tesk::String play(L"http://action_placeholder.htm/?src=anysource_placeholder.htm&Decision=Play");

    EXPECT_TRUE(WebFormHandler::CheckUrl(L"https://example.org/"));
    EXPECT_FALSE(WebFormHandler::CheckUrl(play));
    EXPECT_FALSE(WebFormHandler::CheckUrl(L"http://dismissal_placeholder.htm/?src=mypopup.htm1"));
    EXPECT_FALSE(WebFormHandler::CheckUrl(
        L"http://action_placeholder.htm/?src=anysource_placeholder.htm&Decision=Try+Again"));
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
    EXPECT_FALSE(WebFormHandler::CheckUrl(address));
    EXPECT_NE(ReadLog().find("No form handler takes the address http://pair_placeholder.htm/"),
              std::string::npos);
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

} // namespace NavigationCheckTestCases
