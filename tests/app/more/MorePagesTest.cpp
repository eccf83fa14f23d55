// The More page, the language-switch page and the problem page of the application, and the
// problem report through the dispatcher to the content server: what the pages hold, which page
// a submission's please-wait form is made from, and what reaches the server.

#include "tests/app/content/ServerContentSupport.h"

#include "core/containers/Map.h"
#include "core/text/Translate.h"
#include "course/catalogue/LanguageCombo.h"
#include "shell/forms/WebFormHandler.h"

#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

namespace MorePagesTestCases
{

using namespace ContentTest;
using Tesk::Server::HookAnswer;
using Tesk::Server::RequestHead;

namespace
{

// Percent-encodes byte by byte, with a space as %20. The bytes are taken as unsigned char because
// std::isalnum must not get a negative value and because the shift has to give 0 to 15: the byte
// 0xC3 gives digits 12 and 3, so "%C3".
std::string Encode(const std::string& text)
{
    static const char* const hex = "0123456789ABCDEF";
    std::string encoded;
    for (const unsigned char c : text)
    {
        if (std::isalnum(c) != 0 || c == '.' || c == '_' || c == '-')
            encoded += static_cast<char>(c);
        else
        {
            encoded += '%';
            encoded += hex[c >> 4];
            encoded += hex[c & 15];
        }
    }
    return encoded;
}

using Field = std::pair<std::string, std::string>;

// Drives the application without a browser. Submit hands in a form as a URL, Deliver or
// PumpUntilShown lets the messages run, and the pages are then read from the files named in the
// display calls that imp has recorded. Tests that wait for a page note the number of pages shown
// before they submit.
class MorePagesTest : public ContentAppTest
{
protected:
    /** The pairs the content manager offers become exactly keys (in the map's key order). */
    void OfferPairs(const std::vector<std::string>& keys)
    {
        // The key serves both as the map key and as the text the LanguageCombo is built from, so
        // tests can also plant malformed pairs such as "_French". Pairs left from before are
        // removed first.
        Tesk::LanguageComboMap& pairs = Content().GetPairs();
        pairs.RemoveAll();
        for (const std::string& key : keys)
            pairs.Add(Tesk::String(key.c_str()), Tesk::SafeItem<Tesk::LanguageCombo>(
                                                     new Tesk::LanguageCombo(Tesk::String(key.c_str()))));
    }

    /** The paths of the pages displayed so far, oldest first. */
    std::vector<std::string> Shown()
    {
        std::vector<std::string> paths;
        // The prefix "DisplayTempPage(" is 16 characters long, and 17 takes off the closing
        // bracket as well: a call of 25 characters holds a path of 8. Pages shown through
        // DisplayLocalPage are not in this list.
        for (const std::string& call : imp->CallsStartingWith("DisplayTempPage("))
            paths.push_back(call.substr(16, call.size() - 17));
        return paths;
    }
    std::string LastShownPath()
    {
        const auto paths = Shown();
        // Before any page is shown there is no last element to take, so the path is empty.
        return paths.empty() ? std::string() : paths.back();
    }
    std::string LastShown() { return ReadBytes(LastShownPath()); }

    /** Delivers messages until a page holding part has been shown after the first count pages. */
    ::testing::AssertionResult PumpUntilShown(size_t count, const std::string& part)
    {
        return imp->PumpUntil(
            *app,
            [&]
            {
                // The list is fetched again on each check, because pages are added while messages
                // are delivered. All pages from count on are searched, so one that was soon
                // replaced by another still counts, while an earlier page with the same text does
                // not.
                const auto paths = Shown();
                for (size_t i = count; i < paths.size(); ++i)
                    if (ReadBytes(paths[i]).find(part) != std::string::npos)
                        return true;
                return false;
            },
            "a page showing " + part);
    }

    /** Submits the fields the way the browser does, through the dispatcher's navigation check. */
    void Submit(const char* target, const char* source, const std::vector<Field>& fields)
    {
        // The source page goes first as src, followed by the fields in the order given, as in
        // "/?src=switch.htm&Decision=Cancel" after the target. Names and values are encoded, so a
        // blank, a quote or an ampersand typed by the learner stays inside its own field.
        std::string url = std::string("http://") + target + "/?src=" + Encode(source);
        for (const auto& [name, value] : fields)
            url += "&" + Encode(name) + "=" + Encode(value);
        // CheckUrl is expected to return false for each submission made here. The pages that
        // follow come later, when the messages are delivered.
        EXPECT_FALSE(Tesk::WebFormHandler::CheckUrl(Tesk::String(url.c_str())));
    }

    // Reads the template as shipped, not the copy in the application's page folder, so an expected
    // page can be built from it even where a test changes that folder.
    static std::string Template(const std::string& page)
    {
        return ReadBytes(AppTest::ShippedTemplates() + "/" + page);
    }

    // The page that the please-wait form of the next submission is made from. Tests compare it
    // with the path last shown to see that the two go together.
    std::string CurrentPage() { return Narrow(Tesk::WebFormHandler::GetCurrentPage()); }

    /** From now on the server answers the question of what is taught with languages. */
    void AnswerLanguagesTaught(std::vector<const char*> languages)
    {
        // The hook is called long after this function has returned, so it holds its own copy of
        // the list. The entries themselves are bare pointers and have to outlive the test, as
        // string literals do.
        SetHook(
            [languages](const RequestHead& head)
            {
                // A default HookAnswer leaves the request to the server, so the other requests of
                // a test are answered as usual.
                if (head.uri != "/php/purchasesquery.php")
                    return HookAnswer();
                return Canned(Reply(
                    [&languages](Tesk::Server::ReplyWriter& reply)
                    {
                        reply.Open("LearningLanguages");
                        for (const char* language : languages)
                            reply.Element("Language", language);
                        reply.Close("LearningLanguages");
                    }));
            });
    }
};

// Compared byte for byte with the page, line ends included.
const char* const switchButton =
    "<input class=\"standardbutton\" type=\"submit\" name=\"Decision\" value=\"Switch Languages\" />\r\n"
    "<br /><br />\r\n";
// Marks the place in the template: the switch button is expected directly after this line.
const char* const moreFormLine =
    "<form action=\"http://customisetarget_placeholder.htm/\" method=\"get\">\r\n";

} // namespace

//==============================================================================
TEST_F(MorePagesTest, TheMorePageHasTheSwitchButtonAfterItsFormLineOnlyWithTwoPairs)
{
    const std::string shipped = Template("customise_English.htm");
    // The position found is used further down to build the expected page. If the template no
    // longer held the line, that position would be meaningless, so the test stops here.
    ASSERT_NE(shipped.find(moreFormLine), std::string::npos);

    OfferPairs({"Spanish_English"});
    // Drops the calls recorded so far, so that the EnableTabs check below sees the calls made for
    // this page alone.
    imp->ClearCalls();
    app->ShowCustomisePage();
    imp->Deliver(*app);
    // With a single pair there is nothing to switch to, and the page must equal the template to
    // the byte.
    EXPECT_EQ(LastShown(), shipped);
    EXPECT_EQ(CurrentPage(), LastShownPath());
    EXPECT_EQ(imp->CallsStartingWith("EnableTabs("), (std::vector<std::string>{"EnableTabs(4)"}));

    OfferPairs({"French_English", "Spanish_English"});
    app->ShowCustomisePage();
    imp->Deliver(*app);
    std::string expected = shipped;
    const size_t after = expected.find(moreFormLine) + std::string(moreFormLine).size();
    // Builds the second page from the template by this one insertion, so any other difference
    // between the two would fail as well.
    expected.insert(after, switchButton);
    EXPECT_EQ(LastShown(), expected);
    EXPECT_EQ(CurrentPage(), LastShownPath());
}

TEST_F(MorePagesTest, TheSwitchPageOffersEveryPairOfCourseLanguagesAndSelectsTheCurrentOne)
{
    // Two of the five keys are usable. French_Korbish ends in a name that is no course language,
    // SpanishEnglish has no separator, and _French has nothing before it.
    OfferPairs({"French_English", "French_Korbish", "SpanishEnglish", "Spanish_English", "_French"});
    imp->ClearCalls();
    app->ShowSwitchLanguagesPage();
    imp->Deliver(*app);

    const std::string page = LastShown();
    const std::string options =
        "<option value=\"French_English\">French for people who speak English</option>\r\n"
        "<option value=\"Spanish_English\" selected>Spanish for people who speak "
        "English</option>\r\n"
        "</select>\r\n";
    // The options are searched for as one piece that ends in the closing select tag, so nothing
    // can stand between or after them. Spanish_English is marked because the application is
    // learning Spanish from English at this point.
    EXPECT_NE(page.find("\r\n" + options), std::string::npos) << page;
    EXPECT_EQ(page.find("Korbish"), std::string::npos);
    EXPECT_EQ(page.find("SpanishEnglish"), std::string::npos);
    // Current, so that its submission's please-wait form is this page.
    EXPECT_EQ(CurrentPage(), LastShownPath());
}

TEST_F(MorePagesTest, TheSwitchPageNamesEachPairInAWholeSentenceOfTheReadersLanguage)
{
    // A French reader: the language taught opens the sentence with its capital, the learners'
    // language stands inside it in lower case.
    Tesk::Map<Tesk::String, Tesk::String> dictionary;
    Tesk::LoadTranslations(
        Tesk::String(VELNORA_TEST_DATA "/../../server/content/translations/French/ResStrings/French.txt"),
        &dictionary);
    // Takes the dictionary out of use however the test ends, a failed assertion included. It is
    // declared after the dictionary and so destroyed before it, which keeps the translations from
    // pointing into a map that is gone.
    struct Untranslate
    {
        ~Untranslate() { Tesk::UseTranslations(nullptr); }
    } untranslate;
    app->SetNativeLanguage(L"French");
    // Both pairs are for French speakers. The language being learned is still Spanish, so
    // Spanish_French is the one expected to be selected.
    OfferPairs({"English_French", "Spanish_French"});
    imp->ClearCalls();
    app->ShowSwitchLanguagesPage();
    imp->Deliver(*app);

    const std::string page = LastShown();
    // The literal is split after \xA7 because a hex escape runs on over all hex digits that
    // follow: the "a" of "ais" would be taken into it.
    EXPECT_NE(
        page.find(
            "<option value=\"English_French\">Anglais pour les personnes qui parlent fran\xC3\xA7"
            "ais</option>\r\n"
            "<option value=\"Spanish_French\" selected>Espagnol pour les personnes qui parlent fran\xC3\xA7"
            "ais</option>\r\n"),
        std::string::npos)
        << page;
}

TEST_F(MorePagesTest, SwitchCancelWaitsOnTheSwitchPageAndReturnsToTheMorePage)
{
    OfferPairs({"French_English", "Spanish_English"});
    app->ShowSwitchLanguagesPage();
    imp->Deliver(*app);
    // Counted before the submission, so that paths[before] is the first page that the submission
    // brings.
    const size_t before = Shown().size();

    // Another pair is chosen in the form and then cancelled, so the check at the end shows that
    // the choice was not taken over.
    Submit("customise_placeholder.htm", "switch.htm",
           {{"languages", "French_English"}, {"Decision", "Cancel"}});
    ASSERT_TRUE(PumpUntilShown(before, "customisetarget_placeholder.htm"));
    const auto paths = Shown();
    ASSERT_GT(paths.size(), before);
    const std::string wait = ReadBytes(paths[before]);
    EXPECT_NE(wait.find("Please wait . . ."), std::string::npos);
    // The select named languages stands on the switch page, which shows that the waiting page was
    // made from that page and not from the More page.
    EXPECT_NE(wait.find("name=\"languages\""), std::string::npos) << wait;
    EXPECT_EQ(app->GetLearningLanguage(), Tesk::String(L"Spanish"));
}

//==============================================================================
TEST_F(MorePagesTest, AReportSendsItsFourFieldsInOrderThenThanksAndReturnsToTheMorePage)
{
    app->ShowProblemPage();
    imp->Deliver(*app);
    // The problem page is shown directly from the page folder, so it adds nothing to Shown(). The
    // count taken below is therefore still the one before the first page of the submission.
    EXPECT_EQ(imp->CallsStartingWith("DisplayLocalPage("),
              (std::vector<std::string>{"DisplayLocalPage(problem_English.htm)"}));
    EXPECT_EQ(CurrentPage(), InPages("problem_English.htm"));
    const size_t before = Shown().size();

    // The second text has blanks around it, and the server must receive it without them.
    Submit(
        "action_placeholder.htm", "problem.htm",
        {{"Original", "Yo tengo hambre"}, {"Correct", " Tengo hambre "}, {"Decision", "Report To Velnora"}});
    ASSERT_TRUE(PumpUntilShown(before, "Thank you for your feedback!"));
    const size_t asked = Shown().size();
    // The thanks wait for an answer. The page count is taken before it is given, so the More page
    // has to come after the thanks.
    app->SetAskAnswer(1);
    ASSERT_TRUE(PumpUntilShown(asked, "customisetarget_placeholder.htm"));

    const auto requests = RequestsFor("/php/problemreport.php");
    ASSERT_EQ(requests.size(), 1u);
    // Copied into a vector so that one comparison covers names, values and order, and an extra
    // field would fail it too.
    std::vector<Field> fields(requests[0].fields.begin(), requests[0].fields.end());
    EXPECT_EQ(fields, (std::vector<Field>{{"Email", Narrow(app->GetEmail())},
                                          {"Db", "live"},
                                          {"Original", "Yo tengo hambre"},
                                          {"Correct", "Tengo hambre"}}));
    // Stored although no device identifier came with it.
    EXPECT_EQ(local->server.GetStore().CountReports(), 1);
}

TEST_F(MorePagesTest, ABlankBoxIsNeverSentWhateverTheButton)
{
    app->ShowProblemPage();
    imp->Deliver(*app);
    for (const char* decision : {"Report To Velnora", "Cancel"})
    {
        SCOPED_TRACE(decision);
        // Counted anew in each round; otherwise the message from the first button would satisfy
        // the wait for the second.
        const size_t before = Shown().size();
        Submit("action_placeholder.htm", "problem.htm",
               {{"Original", "Yo tengo hambre"}, {"Correct", "   "}, {"Decision", decision}});
        ASSERT_TRUE(PumpUntilShown(before, "Box cannot be empty. Please enter information."));
        // The box that was filled in keeps its text when the page comes back.
        EXPECT_NE(LastShown().find("value=\"Yo tengo hambre\""), std::string::npos);
    }
    // Checked after both rounds, so it covers Cancel as well as the report button.
    EXPECT_TRUE(RequestsFor("/php/problemreport.php").empty());
}

TEST_F(MorePagesTest, ARefusedReportShowsItsMessageAboveTheEscapedRefilledBoxes)
{
    SetHook(
        [](const RequestHead& head)
        {
            HookAnswer refusal;
            // Only the report is refused, with status 500. Other requests get the default answer
            // and go to the server as usual.
            if (head.uri == "/php/problemreport.php")
            {
                refusal.kind = HookAnswer::canned;
                refusal.status = 500;
            }
            return refusal;
        });
    app->ShowProblemPage();
    imp->Deliver(*app);
    const size_t before = Shown().size();

    const size_t logged = ReadLog().size();
    // Holds a double quote, both angle brackets, an ampersand and a single quote, so each of the
    // five escapes has to appear in the refilled boxes. The second box gets an added "x", which
    // tells the two apart.
    const std::string typed = "\"<b>&'";
    Submit("action_placeholder.htm", "problem.htm",
           {{"Original", typed}, {"Correct", typed + "x"}, {"Decision", "Report To Velnora"}});
    const std::string message = "Problem sending the feedback. Check your Internet connection.";
    ASSERT_TRUE(PumpUntilShown(before, message));

    const std::string page = LastShown();
    const size_t messageAt = page.find(message);
    const size_t originalAt = page.find("name=\"Original\"");
    // Needed before the comparison of positions: a failed search gives npos, the largest value,
    // and the message would then count as standing above a box that is not there.
    ASSERT_NE(originalAt, std::string::npos);
    EXPECT_LT(messageAt, originalAt);
    EXPECT_EQ(page.find(message, messageAt + 1), std::string::npos); // once
    const std::string escaped = "&quot;&lt;b&gt;&amp;&#39;";
    // The closing quote is part of the search, so this matches the first box and not the one that
    // ends in "x".
    EXPECT_NE(page.find("value=\"" + escaped + "\""), std::string::npos) << page;
    EXPECT_NE(page.find("value=\"" + escaped + "x\""), std::string::npos);
    EXPECT_EQ(page.find("<b>"), std::string::npos);
    // One request means that the refused report was not sent again by itself.
    EXPECT_EQ(RequestsFor("/php/problemreport.php").size(), 1u);
    // The hook answered in place of the server, so nothing reached the store.
    EXPECT_EQ(local->server.GetStore().CountReports(), 0);
    // The failure itself is logged.
    EXPECT_GT(ReadLog().size(), logged);
}

TEST_F(MorePagesTest, AReportTheServerRefusesForItsLoadSaysTheServerIsBusyNotTheConnection)
{
    SetHook(
        [](const RequestHead& head)
        {
            HookAnswer refusal;
            if (head.uri == "/php/problemreport.php")
            {
                refusal.kind = HookAnswer::canned;
                // Here the server does answer, with a refusal written in the reply, whereas the
                // test above gives a bare status 500. The application has to tell the two apart,
                // because advice about the connection would be wrong when the connection works.
                refusal.body = Tesk::Server::StatusReply(Tesk::Server::tooMany,
                                                         "too many reports from this device for now");
            }
            return refusal;
        });
    app->ShowProblemPage();
    imp->Deliver(*app);
    const size_t before = Shown().size();
    Submit("action_placeholder.htm", "problem.htm",
           {{"Original", "Yo tengo hambre"}, {"Correct", "Tengo hambre"}, {"Decision", "Report To Velnora"}});
    ASSERT_TRUE(PumpUntilShown(
        before, "The server is too busy to take the feedback just now. Please try again later."));
    EXPECT_EQ(LastShown().find("Check your Internet connection"), std::string::npos);
    EXPECT_NE(LastShown().find("value=\"Yo tengo hambre\""), std::string::npos)
        << "the boxes come back filled";
    EXPECT_EQ(local->server.GetStore().CountReports(), 0);
}

TEST_F(MorePagesTest, WithoutItsTemplateTheMorePageIsEmptyAndTheSwitchPageIsNotShown)
{
    OfferPairs({"French_English", "Spanish_English"});
    // The templates are removed from the application's own page folder; the shipped ones stay as
    // they are.
    std::filesystem::remove(InPages("customise_English.htm"));
    std::filesystem::remove(InPages("switch_English.htm"));
    imp->ClearCalls();
    const size_t logged = ReadLog().size();

    app->ShowCustomisePage();
    imp->Deliver(*app);
    // The More page is still displayed, though empty, and becomes the current page. The switch
    // page below behaves differently: without its template the count stays at 1.
    ASSERT_EQ(Shown().size(), 1u);
    EXPECT_EQ(LastShown(), "");
    EXPECT_EQ(CurrentPage(), LastShownPath());
    EXPECT_GT(ReadLog().size(), logged);

    // Measured again, because the failure of the More page has already made the log longer.
    const size_t loggedBefore = ReadLog().size();
    app->ShowSwitchLanguagesPage();
    imp->Deliver(*app);
    EXPECT_EQ(Shown().size(), 1u);
    EXPECT_GT(ReadLog().size(), loggedBefore);
}

//==============================================================================
/** The server's content as shipped: French is taught to English speakers beside Spanish. */
using NewLanguageTest = MorePagesTest;

TEST_F(NewLanguageTest, ANewLanguageIsChosenFromWhatTheServerTeachesAndLeadsThroughItsVoicesToItsLevels)
{
    // Beside French, the server's answer names the current language, the native one and a name
    // from nowhere: none of them is offered.
    AnswerLanguagesTaught({"French", "Spanish", "English", "Korbish"});

    // More, then "Learn Another Language": the screen offers French alone.
    size_t before = Shown().size();
    // This fixture is MorePagesTest under another name, so the start is the same: Spanish is being
    // learned from English. The submission makes the application ask the server before it can show
    // the list.
    Submit("customisetarget_placeholder.htm", "customise.htm", {{"Decision", "Learn Another Language"}});
    ASSERT_TRUE(PumpUntilShown(before, "value=\"newlanguage.htm\""));
    const std::string screen = LastShown();
    // French is followed at once by the closing tag, so it is the last option; the loop below
    // rules out the other three names.
    EXPECT_NE(screen.find("<option value=\"French\">French</option>\r\n</select>"), std::string::npos)
        << screen;
    for (const char* refused : {"value=\"Spanish\"", "value=\"English\"", "Korbish"})
        EXPECT_EQ(screen.find(refused), std::string::npos) << refused;
    EXPECT_EQ(CurrentPage(), LastShownPath());
    const auto queries = RequestsFor("/php/purchasesquery.php");
    // One query for one opening of the screen. Its fields are compared in order, and the pair in
    // them is still the current one, as nothing has been chosen yet.
    ASSERT_EQ(queries.size(), 1u);
    std::vector<Field> fields(queries[0].fields.begin(), queries[0].fields.end());
    EXPECT_EQ(fields, (std::vector<Field>{{"Rg", Narrow(app->GetEmail())},
                                          {"ID", Narrow(app->GetDeviceID())},
                                          {"Db", "live"},
                                          {"Learning", "Spanish"},
                                          {"Native", "English"}}));

    // Chosen, French gets its voice page, opened for a new language.
    before = Shown().size();
    Submit("anysource_placeholder.htm", "newlanguage.htm",
           {{"Learning", "French"}, {"Decision", "Learn This Language"}});
    ASSERT_TRUE(PumpUntilShown(before, "name=\"language\" value=\"French\""));
    EXPECT_EQ(app->GetVoiceManager().GetPagePurpose(), 3);

    // Its "Done Choosing": the pair becomes French for English speakers, with its course files,
    // and its level choice follows, from the catalogue the server sent.
    before = Shown().size();
    // The application may have fetched purchases before, so the count is taken now and must grow
    // after the voices are chosen.
    const size_t refreshed = RequestsFor("/php/purchasesget.php").size();
    Submit("home.htm", "voices.htm",
           {{"language", "French"}, {"alternate", "English"}, {"Decision", "Done Choosing"}});
    ASSERT_TRUE(PumpUntilShown(before, "value=\"changelevel.htm\""));
    const std::string levels = LastShown();
    EXPECT_NE(levels.find("value=\"Go To Level\""), std::string::npos) << levels;
    // This title belongs to the French course, so the levels shown are not those of the Spanish
    // one.
    EXPECT_NE(levels.find("Your first words of French"), std::string::npos) << levels;
    EXPECT_EQ(app->GetLearningLanguage(), Tesk::String(L"French"));
    EXPECT_EQ(app->GetNativeLanguage(), Tesk::String(L"English"));
    EXPECT_TRUE(Exists(InData("French_English.xml")));
    const auto refreshes = RequestsFor("/php/purchasesget.php");
    ASSERT_GT(refreshes.size(), refreshed);
    // The last refresh must name the new pair, which shows that the pair had changed before the
    // request was made.
    EXPECT_EQ(refreshes.back().Field("CompulsoryComboLearning"), "French");
    EXPECT_EQ(refreshes.back().Field("CompulsoryComboNative"), "English");
}

TEST_F(NewLanguageTest, OddEntriesOfTheListArePassedOverAloneAndEveryNameShownCanBeChosen)
{
    // Entries that are no course language, empty, escaped, twice or not in alphabetical order.
    SetHook(
        [](const RequestHead& head)
        {
            if (head.uri != "/php/purchasesquery.php")
                return HookAnswer();
            return Canned(Reply(
                [](Tesk::Server::ReplyWriter& reply)
                {
                    reply.Open("LearningLanguages");
                    // Nine entries give four options. "Korbish", the empty name, "Fren<ch" and "
                    // French" with its leading blank are passed over, German counts once, and
                    // Dutch moves ahead of French. The Lingo element after them is no Language and
                    // adds nothing.
                    for (const char* language : {"Korbish", "", "Fren<ch", "German", " French", "Italian",
                                                 "German", "Dutch", "French"})
                        reply.Element("Language", language);
                    reply.Element("Lingo", "Spanish");
                    reply.Close("LearningLanguages");
                }));
        });

    size_t before = Shown().size();
    Submit("customisetarget_placeholder.htm", "customise.htm", {{"Decision", "Learn Another Language"}});
    ASSERT_TRUE(PumpUntilShown(before, "value=\"newlanguage.htm\""));
    const std::string screen = LastShown();
    // Searched for as one piece up to the closing tag, so the order and the single German are
    // checked together.
    EXPECT_NE(screen.find(
                  "<option value=\"Dutch\">Dutch</option>\r\n<option value=\"French\">French</option>"
                  "\r\n<option value=\"German\">German</option>\r\n<option value=\"Italian\">Italian</option>"
                  "\r\n</select>"),
              std::string::npos)
        << screen;

    // Each of them is taken when chosen.
    before = Shown().size();
    Submit("anysource_placeholder.htm", "newlanguage.htm",
           {{"Learning", "Dutch"}, {"Decision", "Learn This Language"}});
    ASSERT_TRUE(PumpUntilShown(before, "name=\"language\" value=\"Dutch\""));
}

TEST_F(NewLanguageTest, WithNothingElseTaughtTheScreenSaysSoWithoutAChoiceAndTheMorePageDropsItsEntry)
{
    // The server teaches English speakers nothing but the language they learn already.
    AnswerLanguagesTaught({"Spanish"});
    const std::string entry = "value=\"Learn Another Language\"";
    app->ShowCustomisePage();
    imp->Deliver(*app);
    // The learner's entry is hidden on the strength of an answer from the server, and none has
    // come yet.
    EXPECT_NE(LastShown().find(entry), std::string::npos) << "nothing known yet: the entry is offered";

    size_t before = Shown().size();
    Submit("customisetarget_placeholder.htm", "customise.htm", {{"Decision", "Learn Another Language"}});
    ASSERT_TRUE(PumpUntilShown(before, "value=\"newlanguage.htm\""));
    const std::string screen = LastShown();
    EXPECT_NE(screen.find("<p>No other language is taught to speakers of your language yet.</p>"),
              std::string::npos)
        << screen;
    // With nothing to choose from, the list, its introduction and the button that would submit it
    // all go. The Cancel button checked below is the way out.
    for (const char* gone : {"<select", "<option", "new_learning_intro", "Learn This Language"})
        EXPECT_EQ(screen.find(gone), std::string::npos) << gone << "\n" << screen;
    EXPECT_NE(screen.find("value=\"Cancel\""), std::string::npos) << screen;

    // The More page now knows: no entry, and no break left where it stood.
    before = Shown().size();
    Submit("anysource_placeholder.htm", "newlanguage.htm", {{"Decision", "Cancel"}});
    ASSERT_TRUE(PumpUntilShown(before, "customisetarget_placeholder.htm"));
    std::string expected = Template("customise_English.htm");
    const std::string line = "\t<input class=\"standardbutton\" type=\"submit\" name=\"Decision\" "
                             "value=\"Learn Another Language\" />"
                             "\r\n\t<br /><br />\r\n";
    // The line must be in the template: erase with a position of npos would throw instead of
    // failing with a message.
    ASSERT_NE(expected.find(line), std::string::npos) << expected;
    // The expected page is the template less the button and the break after it, compared whole, so
    // a blank line left behind would show.
    expected.erase(expected.find(line), line.size());
    EXPECT_EQ(LastShown(), expected);

    // Another native language's speakers are another answer: the entry is back.
    app->SetNativeLanguage(L"French");
    app->ShowCustomisePage();
    imp->Deliver(*app);
    EXPECT_NE(LastShown().find("value=\"Apprendre une autre langue\""), std::string::npos) << LastShown();
}

TEST_F(NewLanguageTest, ACourseTheLearnerHasIsNotOfferedAndWithEveryCourseHadTheMorePageDropsItsEntry)
{
    // An English speaker learning Spanish, with German and then French installed beside it: of the
    // five courses for English speakers, Dutch and Italian are still to be had.
    AnswerLanguagesTaught({"Dutch", "French", "German", "Italian", "Spanish"});
    OfferPairs({"French_English", "German_English", "Spanish_English"});
    const std::string entry = "value=\"Learn Another Language\"";

    size_t before = Shown().size();
    Submit("customisetarget_placeholder.htm", "customise.htm", {{"Decision", "Learn Another Language"}});
    ASSERT_TRUE(PumpUntilShown(before, "value=\"newlanguage.htm\""));
    const std::string screen = LastShown();
    EXPECT_NE(
        screen.find("<option value=\"Dutch\">Dutch</option>\r\n<option value=\"Italian\">Italian</option>"
                    "\r\n</select>"),
        std::string::npos)
        << screen;
    // A course one has is "Switch Languages": it cannot be chosen here, even sent by hand.
    EXPECT_EQ(screen.find("value=\"German\""), std::string::npos) << screen;
    EXPECT_EQ(screen.find("value=\"French\""), std::string::npos) << screen;
    before = Shown().size();
    // Both choices are sent before any message is delivered. German is refused because its course
    // is installed, and Dutch serves as the marker: once its voice page is shown, German's turn is
    // over.
    Submit("anysource_placeholder.htm", "newlanguage.htm",
           {{"Learning", "German"}, {"Decision", "Learn This Language"}});
    Submit("anysource_placeholder.htm", "newlanguage.htm",
           {{"Learning", "Dutch"}, {"Decision", "Learn This Language"}});
    // The queries run in the order they were sent: German's came first and led nowhere.
    ASSERT_TRUE(PumpUntilShown(before, "name=\"language\" value=\"Dutch\""));
    const std::vector<std::string> shown = Shown();
    // Looks at all pages since the two submissions, as a German voice page might have been shown
    // and then replaced by the Dutch one.
    for (size_t i = before; i < shown.size(); ++i)
        EXPECT_EQ(ReadBytes(shown[i]).find("name=\"language\" value=\"German\""), std::string::npos)
            << shown[i];

    // With the two left installed as well there is nothing more to offer: the More page drops its
    // entry, and the screen says so.
    OfferPairs({"Dutch_English", "French_English", "German_English", "Italian_English", "Spanish_English"});
    app->ShowCustomisePage();
    imp->Deliver(*app);
    EXPECT_EQ(LastShown().find(entry), std::string::npos) << LastShown();
    before = Shown().size();
    Submit("customisetarget_placeholder.htm", "customise.htm", {{"Decision", "Learn Another Language"}});
    ASSERT_TRUE(PumpUntilShown(before, "value=\"newlanguage.htm\""));
    EXPECT_EQ(LastShown().find("<option"), std::string::npos) << LastShown();

    // English for French speakers is no course for English speakers: with it beside Spanish, the
    // entry is back.
    OfferPairs({"English_French", "Spanish_English"});
    app->ShowCustomisePage();
    imp->Deliver(*app);
    EXPECT_NE(LastShown().find(entry), std::string::npos) << LastShown();
}

TEST_F(MorePagesTest, ANewLanguageScreenThatCannotAskTheServerSaysSoAndReturnsToTheMorePage)
{
    SetHook(
        [](const RequestHead& head)
        {
            HookAnswer cut;
            if (head.uri == "/php/purchasesquery.php")
                cut.kind = HookAnswer::reset;
            return cut;
        });
    const size_t before = Shown().size();
    Submit("customisetarget_placeholder.htm", "customise.htm", {{"Decision", "Learn Another Language"}});
    ASSERT_TRUE(PumpUntilShown(before, "Problem finding the languages on offer"));
    // Counted while the message is waiting for its answer, so the More page found next is the one
    // shown after it.
    const size_t asked = Shown().size();
    app->SetAskAnswer(1);
    ASSERT_TRUE(PumpUntilShown(asked, "customisetarget_placeholder.htm"));
    // The failed question must leave the current course as it was.
    EXPECT_EQ(app->GetLearningLanguage(), Tesk::String(L"Spanish"));
}

} // namespace MorePagesTestCases
