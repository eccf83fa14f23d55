// The FAQ texts, the index and the FAQ pages of the help manager, inside a small headless
// application that records every page shown. No translations are loaded, so every label is its
// English text.

#include "pages/help/HelpManager.h"

#include "core/text/Translate.h"
#include "tests/pages/help/FakeHelpHost.h"
#include "tests/shell/forms/FormTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace FaqPagesTestCases
{

using FormTest::InPages;
using FormTest::ReadLog;
using FormTest::WriteBytes;

namespace
{

/** A FAQ file of one page division holding a heading and one paragraph. */
std::string FaqFile(int number, const std::string& question)
{
    // The heading and answer both carry something that tells one FAQ from another, so a test can
    // see which file a shown page came from.
    return "<div id=\"page" + std::to_string(number) + "\">\n<h2>" + question + "</h2>\n<p>\nAnswer " +
           std::to_string(number) + ".\n</p>\n</div>\n";
}

// The FAQ goes in before the marker line, inside the content division; the lines around it let the
// exact page test see that nothing else moved.
const char* const faqTemplate =
    "<html><body>\n<div class=\"content\">\n<div id=\"marker\">\n</div>\n</body></html>\n";

/** The buttons of a shown FAQ page, in order, as their labels. */
std::vector<std::string> Buttons(const std::string& page)
{
    // Collects the labels in page order, since the tests compare the whole list and so check which
    // buttons exist as well as their sequence.
    std::vector<std::string> labels;
    const std::string start = "<input class=\"standardbutton\" type=\"submit\" name=\"Decision\" value=\"";
    for (size_t at = page.find(start); at != std::string::npos; at = page.find(start, at + 1))
    {
        const size_t from = at + start.size();
        // The label runs to the next double quote. A raw quote inside a translated label would cut
        // it short here, so the escaping test would see a truncated label instead of the expected
        // one.
        labels.push_back(page.substr(from, page.find('"', from) - from));
    }
    return labels;
}

// Shows FAQ pages in a headless application. A test writes its files through Load or LoadNumbered,
// both of which end in LoadFaqs, then asks for a page with Faq and examines the bytes that were
// displayed.
class FaqPagesTest : public FormTest::FormFixture
{
protected:
    void SetUp() override
    {
        // The base fixture goes first, because the templates are written into the page folder that
        // it prepares.
        FormTest::FormFixture::SetUp();
        WriteBytes(InPages("modulesfaq_English.htm"), faqTemplate);
        WriteBytes(InPages("modulesfaq_Dutch.htm"), faqTemplate);
    }

    /** Writes the FAQ files (relative to the page folder) and loads them. */
    void Load(const std::vector<std::pair<std::string, std::string>>& files)
    {
        for (const auto& [name, text] : files)
            WriteBytes(InPages(name), text);
        // The files must all be on disk before this call: the manager holds the texts it read
        // here, and files written later count only after another LoadFaqs.
        help.LoadFaqs();
    }

    // Writes faq1.txt to faq<count>.txt without removing others, so numbered files above count
    // survive from an earlier call unless the test clears the folder.
    void LoadNumbered(int count)
    {
        for (int i = 1; i <= count; ++i)
            WriteBytes(InPages("faq" + std::to_string(i) + ".txt"),
                       FaqFile(i, "Question " + std::to_string(i)));
        help.LoadFaqs();
    }

    /** The page displayed by show, or "(nothing shown)". */
    std::string ShownBy(const std::function<void()>& show)
    {
        // The count is taken before the call, so a page left from an earlier call is not mistaken
        // for a new one. "(nothing shown)" is kept apart from an empty string, which means that a
        // page was displayed but had no text.
        const size_t before = imp->DisplayedCount();
        show();
        if (imp->DisplayedCount() == before)
            return "(nothing shown)";
        std::string bytes = FormTest::ReadBytes(imp->LastDisplayed());
        // NUL bytes at the end of the written page are dropped, so that exact comparisons cover
        // the text alone.
        while (!bytes.empty() && bytes.back() == '\0')
            bytes.pop_back();
        return bytes;
    }

    std::string Faq(int number)
    {
        return ShownBy([&] { help.ShowFaqPageNumber(number); });
    }

    // The manager is constructed on this host and asks it again later, as the tests that change
    // host.native show. Members are built in declaration order and destroyed in reverse, so host
    // must stay declared before help.
    FakeHelpHost host;
    HelpManager help{host};
};

//==============================================================================
// Loading

TEST_F(FaqPagesTest, EnglishFaqsComeFromThePageFolderOtherLanguagesFromTheirSubFolder)
{
    Load({{"faq1.txt", FaqFile(1, "English one")},
          {"faq2.txt", FaqFile(2, "English two")},
          {"Dutch/faq1.txt", FaqFile(1, "Nederlands een")}});
    EXPECT_NE(std::string::npos, Faq(1).find("English one"));
    EXPECT_NE(std::string::npos, Faq(2).find("English two"));

    // Changing the native language is followed by a reload, which must replace the two English
    // texts with the single Dutch one. Had the English faq2 stayed, the Dutch page 1 would offer
    // "Next FAQ".
    host.native = L"Dutch";
    help.LoadFaqs();
    const std::string dutch = Faq(1);
    EXPECT_NE(std::string::npos, dutch.find("Nederlands een")) << dutch;
    EXPECT_EQ(std::vector<std::string>({"FAQs"}), Buttons(dutch)); // the English faq2 is not Dutch
    EXPECT_EQ("(nothing shown)", Faq(2));
}

TEST_F(FaqPagesTest, ALanguageWithoutItsSubFolderOrNotACourseLanguageHasNoFaqs)
{
    LoadNumbered(2);
    // The English files stay in the page folder throughout. A language that fell back to them, or
    // a name used as a path that led back to them, would show FAQ 1 here.
    for (const wchar_t* native : {L"German", L"../Local Web", L""})
    {
        host.native = native;
        help.LoadFaqs();
        EXPECT_EQ("(nothing shown)", Faq(1)) << FormTest::Narrow(Tesk::String(native));
    }
}

TEST_F(FaqPagesTest, NumbersAreLookedUpByNameSoFaq10IsNotTheThird)
{
    // Sorted as text, faq10.txt comes before faq2.txt, and counted by position it would be number
    // 2 or 3. The lookup must go by the number in the name: 10 shows "Ten" and 3 shows nothing.
    Load({{"faq1.txt", FaqFile(1, "One")},
          {"faq2.txt", FaqFile(2, "Two")},
          {"faq10.txt", FaqFile(10, "Ten")}});
    // Three files, but the second has no third after it: "Next FAQ" would lead nowhere.
    EXPECT_EQ(std::vector<std::string>({"Previous FAQ", "FAQs"}), Buttons(Faq(2)));
    EXPECT_EQ("(nothing shown)", Faq(3));
    const std::string ten = Faq(10);
    EXPECT_NE(std::string::npos, ten.find("Ten"));
    // FAQ 10 has neither a held 9 nor a held 11, so both neighbour buttons are left out.
    EXPECT_EQ(std::vector<std::string>({"FAQs"}), Buttons(ten));
}

TEST_F(FaqPagesTest, AnUnreadableFileIsLoggedAndTheOthersStillLoad)
{
    LoadNumbered(3);
    std::filesystem::remove(InPages("faq2.txt"));
    // A link to a target that doesn't exist keeps the name faq2.txt in the folder while opening it
    // fails. Unlike removed read permission, this also works when the tests run as root.
    std::filesystem::create_symlink(InPages("nowhere/faq2.txt"), InPages("faq2.txt"));
    help.LoadFaqs();
    // FAQ 1 loses "Next FAQ" and FAQ 3 loses "Previous FAQ", since number 2 is not held. That page
    // 3 appears at all shows that loading went on after the failure.
    EXPECT_EQ(std::vector<std::string>({"FAQs"}), Buttons(Faq(1)));
    EXPECT_EQ("(nothing shown)", Faq(2));
    EXPECT_EQ(std::vector<std::string>({"FAQs"}), Buttons(Faq(3)));
    EXPECT_NE(std::string::npos, ReadLog().find("faq2.txt")) << ReadLog();
}

TEST_F(FaqPagesTest, OnlyTheFirstPageOfAFileIsHeldAndAFileWithoutAPageGivesNothing)
{
    // The first file has text before its page division and a second division after it; the second
    // file has no page division. Just the lines inside page1 may be held.
    Load({{"faq1.txt", "before\n<div id=\"page1\">\n<p>first page</p>\n</div>\n<div id=\"page2\">\n"
                       "<p>second page</p>\n</div>\n"},
          {"faq2.txt", "<p>no page division at all</p>\n"}});
    const std::string first = Faq(1);
    EXPECT_NE(std::string::npos, first.find("first page"));
    EXPECT_EQ(std::string::npos, first.find("second page"));
    EXPECT_EQ(std::string::npos, first.find("before"));
    // FAQ 2 existed as a file but gave no text, so it doesn't count as a neighbour either.
    EXPECT_EQ(std::vector<std::string>({"FAQs"}), Buttons(first));
    EXPECT_EQ("(nothing shown)", Faq(2));
    EXPECT_NE(std::string::npos, ReadLog().find("faq2.txt")) << ReadLog();
}

TEST_F(FaqPagesTest, AReloadReplacesTheTextsWhole)
{
    LoadNumbered(2);
    // The text of FAQ 2 is still held from the first load at this point. The reload must drop it,
    // not merely overwrite the numbers it finds on disk.
    std::filesystem::remove(InPages("faq2.txt"));
    help.LoadFaqs();
    EXPECT_EQ("(nothing shown)", Faq(2));
    EXPECT_EQ(std::vector<std::string>({"FAQs"}), Buttons(Faq(1)));
}

//==============================================================================
// The FAQ page

TEST_F(FaqPagesTest, TheNeighbourButtonsFollowTheHeldFaqs)
{
    struct Case
    {
        int count;
        int number;
        std::vector<std::string> buttons;
    };
    // A neighbour button appears when number - 1 or number + 1 is held: 2 of 3 has both, 1 of 1
    // has none. "FAQs" closes each list.
    const std::vector<Case> cases = {
        {3, 1, {"Next FAQ", "FAQs"}},
        {3, 2, {"Previous FAQ", "Next FAQ", "FAQs"}},
        {3, 3, {"Previous FAQ", "FAQs"}},
        {1, 1, {"FAQs"}},
    };
    for (const Case& c : cases)
    {
        // Without clearing, the rows of three would leave faq2.txt behind, and the last row, FAQ 1
        // of 1, would wrongly get "Next FAQ". Clearing removes the template as well, so it is
        // written again.
        FormTest::ClearPageFolder();
        WriteBytes(InPages("modulesfaq_English.htm"), faqTemplate);
        LoadNumbered(c.count);
        EXPECT_EQ(c.buttons, Buttons(Faq(c.number))) << c.number << " of " << c.count;
    }
}

TEST_F(FaqPagesTest, ThePageIsTheTemplateWithButtonsAndTheTextAsWrittenBeforeTheMarker)
{
    // The browser breaks the answer into lines for its box: the page puts in no break of its own.
    const std::string faq = FaqFile(1, "Why?");
    Load({{"faq1.txt", faq}, {"faq2.txt", FaqFile(2, "Two")}});
    const std::string page = Faq(1);

    // The template is cut at its marker line: the button form and then the FAQ go in front of it.
    // The LF ends of the inputs come out as CR LF, and the FAQ's own page division is gone,
    // leaving just the lines it held.
    const std::string expected =
        "<html><body>\r\n<div class=\"content\">\r\n"
        "<div class=\"button-block\">\r\n"
        "<form method=\"get\" action=\"http://action_placeholder.htm\" >\r\n"
        "<input type=\"hidden\" name=\"src\" value=\"anysource_placeholder.htm\" />\r\n"
        "<input class=\"standardbutton\" type=\"submit\" name=\"Decision\" "
        "value=\"Next FAQ\" />\r\n"
        "<input class=\"standardbutton\" type=\"submit\" name=\"Decision\" "
        "value=\"FAQs\" />\r\n"
        "</form>\r\n</div>\r\n\r\n\r\n"
        "<h2>Why?</h2>\r\n<p>\r\nAnswer 1.\r\n</p>\r\n\r\n<div "
        "id=\"marker\">\r\n</div>\r\n</body></html>\r\n";
    EXPECT_EQ(expected, page);
    EXPECT_NE(std::string::npos, imp->LastDisplayed().find("/help")) << imp->LastDisplayed();
    // The shown file also becomes the form handler's current page.
    EXPECT_EQ(Tesk::String(imp->LastDisplayed().c_str()), Tesk::WebFormHandler::GetCurrentPage());
}

TEST_F(FaqPagesTest, ATranslatedLabelIsEscapedInsideItsButtonsValue)
{
    LoadNumbered(2);
    Tesk::Map<Tesk::String, Tesk::String> translations;
    translations.Add(L"Next FAQ", L"Weiter & <i>\"mehr\"</i>");
    // The translations are handed over as a pointer to a local map. They are needed while Faq
    // builds the page, and the pointer is cleared before the checks and before the map goes out of
    // scope.
    Tesk::UseTranslations(&translations);
    const std::string page = Faq(1);
    Tesk::UseTranslations(nullptr);
    EXPECT_EQ(std::vector<std::string>({"Weiter &amp; &lt;i&gt;&quot;mehr&quot;&lt;/i&gt;", "FAQs"}),
              Buttons(page));
    EXPECT_EQ(std::string::npos, page.find("<i>")) << page;
}

TEST_F(FaqPagesTest, AShownFaqRecordsItsNumberAndDisablesTheHelpTab)
{
    LoadNumbered(3);
    Faq(2);
    // ShowFaqPage takes a step and not a number: from 2, a step of 1 reaches 3, and a step of -2
    // then reaches 1. The three usage entries below follow that path.
    help.ShowFaqPage(1);
    help.ShowFaqPage(-2);
    using Usage = std::vector<std::pair<Tesk::String, Tesk::String>>;
    EXPECT_EQ(Usage({{L"FAQ", L"2"}, {L"FAQ", L"3"}, {L"FAQ", L"1"}}), host.usage);
    EXPECT_EQ(3, host.helpTabDisabled);
}

TEST_F(FaqPagesTest, ANumberWithoutTextIsLoggedRecordsNothingAndKeepsTheNumber)
{
    Load(
        {{"faq1.txt", FaqFile(1, "One")}, {"faq2.txt", FaqFile(2, "Two")}, {"faq4.txt", FaqFile(4, "Four")}});
    // The list covers a number below the first, one past the last, the gap at 3, a negative one
    // and the largest 32-bit int, where adding 1 for the next FAQ would not fit.
    for (int number : {0, 99, 3, -5, 2147483647})
    {
        // The log is cleared for each number, so that a line about an earlier one can't satisfy
        // the search below.
        FormTest::ClearLog();
        EXPECT_EQ("(nothing shown)", Faq(number)) << number;
        EXPECT_NE(std::string::npos, ReadLog().find(std::to_string(number))) << number << ReadLog();
    }
    EXPECT_TRUE(host.usage.empty());
    EXPECT_EQ(0, host.helpTabDisabled);

    // The number stays where it was asked for: one step from the gap reaches its neighbours.
    EXPECT_EQ("(nothing shown)", Faq(3));
    // Faq(3) showed nothing but left 3 as the current number, so one step forward gives 4. In the
    // same way, 0 plus 1 gives FAQ 1 below.
    EXPECT_NE(std::string::npos, ShownBy([&] { help.ShowFaqPage(1); }).find("Four"));
    EXPECT_EQ("(nothing shown)", Faq(0));
    EXPECT_NE(std::string::npos, ShownBy([&] { help.ShowFaqPage(1); }).find("One"));
}

TEST_F(FaqPagesTest, AMissingTemplateIsLoggedAndAnEmptyPageShown)
{
    LoadNumbered(1);
    std::filesystem::remove(InPages("modulesfaq_English.htm"));
    // An empty string, not "(nothing shown)": the missing template still leads to a displayed
    // page, but one without content.
    EXPECT_EQ("", Faq(1));
    EXPECT_NE(std::string::npos, ReadLog().find("modulesfaq_English.htm")) << ReadLog();
}

//==============================================================================
// The index

TEST_F(FaqPagesTest, TheIndexIsTheNativeLanguagesLocalPage)
{
    // No FAQ was loaded here, and none is needed: the page name is built from the native language
    // at the time of the call, so the change to Dutch works without LoadFaqs.
    help.ShowFaqIndex();
    host.native = L"Dutch";
    help.ShowFaqIndex();
    EXPECT_EQ(std::vector<std::string>({"local:faqindex_English.htm", "local:faqindex_Dutch.htm"}),
              imp->Displayed());
    EXPECT_EQ(2, host.helpTabDisabled);
}

//==============================================================================
// What ships

TEST_F(FaqPagesTest, TheShippedFaqsAndTemplatesFitTogether)
{
    // This test reads the resources that ship and copies them into the page folder, so it fails
    // when a text, its template and its index drift apart.
    const std::string resources = std::string(VELNORA_RESOURCES_SOURCE) + "/Local Web/";
    for (int i = 1; i <= 6; ++i)
    {
        const std::string name = "faq" + std::to_string(i) + ".txt";
        WriteBytes(InPages(name), FormTest::ReadBytes(resources + name));
    }
    WriteBytes(InPages("modulesfaq_English.htm"), FormTest::ReadBytes(resources + "modulesfaq_English.htm"));
    help.LoadFaqs();

    const std::string index = FormTest::ReadBytes(resources + "faqindex_English.htm");
    for (int i = 1; i <= 6; ++i)
    {
        const std::string page = Faq(i);
        const size_t heading = page.find("<h2>");
        ASSERT_NE(std::string::npos, heading) << i;
        // The question of the FAQ is the one its index choice shows.
        const std::string question = page.substr(heading + 4, page.find("</h2>", heading) - heading - 4);
        // The match runs over value, question and closing tag together. An index that offers the
        // right question under another number therefore fails.
        EXPECT_NE(std::string::npos,
                  index.find("value=\"" + std::to_string(i) + "\">" + question + "</button>"))
            << question;
        EXPECT_EQ(std::string::npos, page.find(" <br />")) << i << ": the browser breaks the answer's lines";
        // The page division is a separator in the text file and must not reach the shown page.
        EXPECT_EQ(std::string::npos, page.find("<div id=\"page")) << i;
    }
    for (const char* language : {"Dutch", "English", "French", "German", "Italian", "Spanish"})
    {
        const std::string faqPage = FormTest::ReadBytes(resources + "modulesfaq_" + language + ".htm");
        EXPECT_NE(std::string::npos, faqPage.find("<div id=\"marker\">")) << language;
        const std::string languageIndex = FormTest::ReadBytes(resources + "faqindex_" + language + ".htm");
        // The form's target and its src value are those that FaqHandlerTest registers its handler
        // with; if either changed in an index page, the choice would no longer match that
        // registration.
        EXPECT_NE(std::string::npos, languageIndex.find("action=\"http://faqhandler_placeholder.htm"));
        EXPECT_NE(std::string::npos,
                  languageIndex.find("<input type=\"hidden\" name=\"src\" value=\"usagefaq.htm\" />"));
        for (int i = 1; i <= 6; ++i)
            EXPECT_NE(std::string::npos,
                      languageIndex.find("name=\"Page\" value=\"" + std::to_string(i) + "\""))
                << language << " " << i;
    }
}

// A translated FAQ set is read from its language's folder, and each question it shows is the one
// that language's index offers for it.
TEST_F(FaqPagesTest, EveryShippedTranslatedFaqSetMatchesItsLanguagesIndex)
{
    const std::string resources = std::string(VELNORA_RESOURCES_SOURCE) + "/Local Web/";
    for (const char* language : {"Dutch", "French", "German", "Italian", "Spanish"})
    {
        const std::string folder = std::string(language) + "/";
        // Having faq1.txt is what marks a language as translated. One without it is skipped, but
        // one with it must supply all six questions, since the loop below has no further check.
        if (!std::filesystem::is_regular_file(resources + folder + "faq1.txt"))
            continue;
        for (int i = 1; i <= 6; ++i)
        {
            const std::string name = folder + "faq" + std::to_string(i) + ".txt";
            std::filesystem::create_directories(InPages(folder));
            WriteBytes(InPages(name), FormTest::ReadBytes(resources + name));
        }
        const std::string templateName = std::string("modulesfaq_") + language + ".htm";
        WriteBytes(InPages(templateName), FormTest::ReadBytes(resources + templateName));
        // The language is switched before the load, so that LoadFaqs reads the folder just filled.
        host.native = Tesk::String(language);
        help.LoadFaqs();

        const std::string index = FormTest::ReadBytes(resources + "faqindex_" + language + ".htm");
        for (int i = 1; i <= 6; ++i)
        {
            const std::string page = Faq(i);
            const size_t heading = page.find("<h2>");
            ASSERT_NE(std::string::npos, heading) << language << " " << i << ": " << page;
            // The 4 is the length of "<h2>". With the heading at 10 and "</h2>" at 18, the
            // question starts at 14 and is 18 - 10 - 4 = 4 characters long.
            const std::string question = page.substr(heading + 4, page.find("</h2>", heading) - heading - 4);
            EXPECT_NE(std::string::npos,
                      index.find("value=\"" + std::to_string(i) + "\">" + question + "</button>"))
                << language << ": " << question;
            EXPECT_EQ(std::string::npos, page.find(" <br />")) << language << " " << i;
        }
    }
}

// The index is the host's to show: the help manager works for a host that is not the running
// application (here there is none).
TEST(FaqIndexOnItsOwnHost, IsShownThroughTheHostInTheNativeLanguageOnly)
{
    // This is a plain TEST without the application fixture. An application left standing would
    // hide a manager that shows the index through it and bypasses the host.
    ASSERT_EQ(Tesk::ProxyApp::GetProxyApp(), nullptr);
    struct ShowingHost : FakeHelpHost
    {
        std::vector<std::string> shown;
        // Overrides the call that shows a local page, so the request is recorded without an
        // application.
        void ShowLocalPage(const Tesk::String& page) override { shown.push_back(page.ToStdString()); }
    };
    const struct
    {
        const char* native;
        std::vector<std::string> shown;
    } cases[] = {
        {"English", {"faqindex_English.htm"}},
        {"Dutch", {"faqindex_Dutch.htm"}},
        {"Korbish", {}},
        {"../English", {}},
    };
    // A name that is not a course language, or that is a path leading to one, asks the host for no
    // page, yet the help tab is still disabled once.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.native);
        ShowingHost host;
        host.native = Tesk::String(c.native);
        HelpManager help(host);
        help.ShowFaqIndex();
        EXPECT_EQ(host.shown, c.shown);
        EXPECT_EQ(host.helpTabDisabled, 1);
    }
}

} // namespace

} // namespace FaqPagesTestCases
