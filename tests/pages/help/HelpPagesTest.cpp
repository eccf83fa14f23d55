/*
 * Exercises a HelpManager through the pages it displays: application help (mode 0), topic help
 * (mode 1), course help (mode 2) and the lesson help built from two skeleton files. A test puts
 * templates and texts into the page folder, sets the answers of a FakeHelpHost and makes a call;
 * Shown then returns the one page that a recording application displayed. Topic and course texts
 * must first be loaded from a module, while application help is read from its file. The later
 * tests replace the small templates with shipped resources to check that they carry what the page
 * builders search for.
 */
#include "pages/help/HelpManager.h"

#include "core/text/Translate.h"
#include "course/catalogue/CatalogueCombo.h"
#include "course/model/Module.h"
#include "shell/forms/WebFormHandler.h"
#include "tests/pages/help/FakeHelpHost.h"
#include "tests/shell/forms/FormTestSupport.h"
#include "tests/support/ErrorText.h"
#include "tests/support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace HelpPagesTestCases
{

using Tesk::String;

namespace
{

using Lines = std::vector<std::string>;

// Cuts at CR LF alone, so a bare LF stays inside its line and an exact comparison exposes it.
// "a\r\n\r\nb" gives "a", "" and "b"; a CR LF at the very end adds no empty line.
Lines SplitCrLf(const std::string& text)
{
    Lines lines;
    size_t start = 0;
    for (size_t end = text.find("\r\n"); end != std::string::npos; end = text.find("\r\n", start))
    {
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    if (start < text.size())
        lines.push_back(text.substr(start));
    return lines;
}

/** The labels of the buttons in the page's button block, in order. */
Lines Buttons(const std::string& page)
{
    // Reads from the exact button-block line to the first "</div>" line after it. Buttons are
    // found by their name attribute, because the lesson buttons of course help write their class
    // attribute with spaces around the equals sign.
    Lines labels;
    bool inBlock = false;
    for (const std::string& line : SplitCrLf(page))
    {
        if (line == "<div class=\"button-block\">")
            inBlock = true;
        else if (inBlock && line == "</div>")
            break;
        else if (inBlock && line.find("name=\"Decision\"") != std::string::npos)
        {
            // The 7 skips the characters of value=" so that the label starts right after the
            // opening quote. It ends at the next quote.
            const size_t value = line.find("value=\"") + 7;
            labels.push_back(line.substr(value, line.find('"', value) - value));
        }
    }
    return labels;
}

/** A help text of count pages, page k holding the paragraph "page k". */
std::string HelpText(int count)
{
    // A count of 0 gives an empty text, which the button test writes as a help file that exists
    // but has no pages.
    std::string text;
    for (int k = 1; k <= count; ++k)
        text += "<div id=\"page" + std::to_string(k) + "\">\n<p>page " + std::to_string(k) + "</p>\n</div>\n";
    return text;
}

/** A module whose topic k has help text texts[k]; selected lists the 0-based selection. */
std::unique_ptr<Tesk::Module> MakeModule(const std::vector<std::string>& texts,
                                         const std::vector<int>& selected)
{
    // The number 1001 matches the default courseModule of FakeHelpHost and the end of the saved
    // list's name that SetUp removes.
    auto module = std::make_unique<Tesk::Module>(nullptr, 1001);
    for (const std::string& text : texts)
    {
        auto* topic = new Tesk::Topic(module.get());
        topic->SetHelpText(String(text.c_str()));
        module->AddTopic(topic);
    }
    // The indexes go in unchecked, so a test can hand over a selection that names topics the
    // module lacks.
    Tesk::SVArray<int, int> selection;
    for (int index : selected)
        selection.Append(index);
    module->SetSelectedTopics(selection);
    return module;
}

// The <after-marker> line shows where things land: application help puts its buttons before this
// line and its text after it.
const char* const appTemplate = "<body>\n<div id=\"marker\">\n<after-marker>\n</body>\n";
// The small box has its opening, text and closing on separate lines, because course help replaces
// the whole box while topic help leaves it alone.
const char* const topicTemplate =
    "<body>\n\t<div id=\"small-subtitle-box\">\n\t\t<p id=\"subtitle-text\"></p>\n\t</div>\n"
    "<div id=\"marker\">\n</body>\n";

class HelpPagesTest : public ::testing::Test
{
protected:
    // The application comes first, since the later steps use its list path and page folder. The
    // manager comes last, when the templates are in place and no state from another test is left.
    void SetUp() override
    {
        FormTest::DataFolder();
        imp = new FormTest::RecordingImp();
        app = std::make_unique<FormTest::TestApplication>(imp);
        ASSERT_TRUE(app->DoInitialise());
        FormTest::ClearPageFolder();
        FormTest::ClearLog();
        // A selection saved by an earlier test would otherwise still be on disk when this one
        // loads its topics.
        std::filesystem::remove(Narrow(app->GetListFilePath(String(L"TopicsSelected_SpanishEnglish1001"))));
        // The current page and the translations are not held by the fixture's objects, so they
        // outlive a test and must be set back by hand.
        Tesk::WebFormHandler::SetCurrentPage(String());
        Tesk::UseTranslations(nullptr);
        Page("help_English.htm", appTemplate);
        Page("moduleshelp_English.htm", topicTemplate);
        manager = std::make_unique<HelpManager>(host);
    }

    // Translations go first, as a test that stopped early may have left a pointer to its local
    // map. The manager then goes before the application it works in, and imp must not be used
    // after app.reset().
    void TearDown() override
    {
        Tesk::UseTranslations(nullptr);
        manager.reset();
        app.reset();
    }

    static std::string Narrow(const String& text) { return text.ToStdString(); }

    static void Page(const std::string& name, const std::string& bytes)
    {
        // ASSERT_TRUE leaves this helper alone and not the calling test: a failed write is
        // reported, but the test runs on.
        ASSERT_TRUE(FormTest::WriteBytes(FormTest::InPages(name), bytes));
    }

    /** The page the call showed: exactly one, written as a "help" page and made current. */
    std::string Shown(const std::function<void()>& call)
    {
        // One call must lead to exactly one page. None or several adds a failure and returns an
        // empty text, so the caller's own checks still run.
        const size_t before = imp->DisplayedCount();
        call();
        if (imp->DisplayedCount() != before + 1)
        {
            ADD_FAILURE() << "shown pages: " << imp->DisplayedCount() - before;
            return std::string();
        }
        const std::string path = imp->LastDisplayed();
        // Tests through Shown get two more checks for nothing: the page became the form handler's
        // current page, and its path begins with the page folder plus "help". The rfind from
        // position 0 is a starts-with test.
        EXPECT_EQ(Narrow(Tesk::WebFormHandler::GetCurrentPage()), path);
        EXPECT_EQ(path.rfind(FormTest::InPages("help"), 0), 0u) << path;
        return FormTest::ReadBytes(path);
    }

    void LoadTopics(const std::vector<std::string>& texts, const std::vector<int>& selected, int mode)
    {
        // The fixture keeps the module alive because the manager is given a bare pointer. The
        // assignment destroys the module of the previous load.
        module = MakeModule(texts, selected);
        manager->LoadTopicsHelp(module.get(), mode);
    }

    FormTest::RecordingImp* imp = nullptr; // owned by the application
    std::unique_ptr<FormTest::TestApplication> app;
    FakeHelpHost host;
    std::unique_ptr<HelpManager> manager;
    std::unique_ptr<Tesk::Module> module;
};

//==============================================================================
struct SplitCase
{
    const char* name;
    std::string text;
    Lines pages;
};

std::ostream& operator<<(std::ostream& out, const SplitCase& row)
{
    return out << row.name;
}

TEST_F(HelpPagesTest, SplittingCutsPagesAtTheirDivisionsAndCountsNestedOnes)
{
    // The third row shows the counting: the page opens at depth 1, the line with both tags raises
    // it to 2, the first "</div>" lowers it to 1 and is kept, and the one after "d" reaches 0 and
    // ends the page. "e" lies outside and is dropped. In the fifth row the text ends at depth 2,
    // and what was gathered so far still makes a page.
    const SplitCase cases[] = {
        {"no page division, no page", "<p>a</p>\n<div>b</div>\n", {}},
        {"text outside the divisions is dropped",
         "before\n<div id=\"page1\">\na\n</div>\nbetween\n<div id=\"page2\" class=\"x\">\nb\n</div>\nafter\n",
         {"a\r\n", "b\r\n"}},
        {"a line that opens and closes counts as an opening",
         "<div id=\"page1\">\na\n<div class=\"x\">b</div>\nc\n</div>\nd\n</div>\ne\n",
         {"a\r\n<div class=\"x\">b</div>\r\nc\r\n</div>\r\nd\r\n"}},
        {"empty lines are lines; CR LF and LF end them",
         "<div id=\"page1\">\r\n\r\nx\r\n</div>\n",
         {"\r\nx\r\n"}},
        {"a page still open at the end ends there",
         "<div id=\"page1\">\na\n<div>\nb",
         {"a\r\n<div>\r\nb\r\n"}},
        {"an empty page is a page", "<div id=\"page1\">\n</div>\n", {""}},
    };
    for (const SplitCase& row : cases)
    {
        HelpManager::PageList pages;
        // An entry that is already in the list must survive, since SplitHelpPages appends to it.
        // The results are therefore compared from index 1.
        pages.Add(String(L"kept"));
        manager->SplitHelpPages(String(row.text.c_str()), pages);
        Lines got;
        for (std::uint64_t i = 1; i < pages.GetCount(); ++i)
            got.push_back(Narrow(pages[i]));
        EXPECT_EQ(Narrow(pages[0]), "kept") << row;
        EXPECT_EQ(got, row.pages) << row;
    }
}

//==============================================================================
struct ButtonCase
{
    int mode; // 0 application help, 1 topic help
    int pages;
    int steps; // ShowHelp(+1) after the first showing; past the end it stays at the last page
    Lines buttons;
    const char* text; // the page text shown, or nullptr for none
};

std::ostream& operator<<(std::ostream& out, const ButtonCase& row)
{
    return out << "mode " << row.mode << ", " << row.pages << " pages, " << row.steps << " steps";
}

TEST_F(HelpPagesTest, ButtonsOfferOnlyMovesInsideTheListAndTheIndexStaysInIt)
{
    // In each mode the rows cover no page, one page, the first, middle and last of three, and
    // steps past the end. With 3 pages and 5 steps the index stops at the third; application help
    // adds "Leave Help" on every page, topic help has no such button.
    const ButtonCase cases[] = {
        {0, 0, 0, {"Leave Help"}, nullptr},
        {0, 1, 0, {"Leave Help"}, "page 1"},
        {0, 1, 1, {"Leave Help"}, "page 1"},
        {0, 3, 0, {"Next App Help", "Leave Help"}, "page 1"},
        {0, 3, 1, {"Previous App Help", "Next App Help", "Leave Help"}, "page 2"},
        {0, 3, 2, {"Previous App Help", "Leave Help"}, "page 3"},
        {0, 3, 5, {"Previous App Help", "Leave Help"}, "page 3"},
        {1, 0, 0, {}, nullptr},
        {1, 0, 1, {}, nullptr},
        {1, 1, 0, {}, "page 1"},
        {1, 3, 0, {"Next Page"}, "page 1"},
        {1, 3, 1, {"Previous Page", "Next Page"}, "page 2"},
        {1, 3, 2, {"Previous Page"}, "page 3"},
        {1, 3, 4, {"Previous Page"}, "page 3"},
    };
    for (const ButtonCase& row : cases)
    {
        manager = std::make_unique<HelpManager>(host); // application help is read once per manager
        if (row.mode == 0)
            Page("help_English.txt", HelpText(row.pages));
        else
        {
            std::vector<std::string> topics;
            std::vector<int> selected;
            // Topic help gets its pages from several selected topics with one page each, so the
            // moves between pages also cross from one topic to the next.
            for (int k = 0; k < row.pages; ++k)
            {
                topics.push_back("<div id=\"page1\">\n<p>page " + std::to_string(k + 1) + "</p>\n</div>\n");
                selected.push_back(k);
            }
            LoadTopics(topics, selected, 1);
        }
        // A step of 0 shows the page at the start. Each later step must display a page again, even
        // when the index can't move any further, because Shown insists on one page per call.
        std::string page = Shown([&] { manager->ShowHelp(0, row.mode); });
        for (int k = 0; k < row.steps; ++k)
            page = Shown([&] { manager->ShowHelp(1, row.mode); });
        EXPECT_EQ(Buttons(page), row.buttons) << row;
        // Looks for five numbers although the rows stop at three pages: the expected text must be
        // there and no other page's text with it. The nullptr test comes first, as comparing a
        // string with a null pointer is not allowed.
        for (int k = 1; k <= 5; ++k)
        {
            const std::string text = "page " + std::to_string(k);
            EXPECT_EQ(page.find(text) != std::string::npos, row.text != nullptr && text == row.text)
                << row << text;
        }
        // Without buttons the whole block is left out, not shown empty.
        EXPECT_EQ(page.find("<div class=\"button-block\">") != std::string::npos, !row.buttons.empty())
            << row;
    }
    // A text without pages is not a missing text: the rows with 0 pages showed a page and asked
    // for no message.
    EXPECT_TRUE(host.messages.empty());
}

TEST_F(HelpPagesTest, ApplicationHelpPutsButtonsAfterTheMarkerAndTheTextAfterTheNextLine)
{
    Page("help_English.txt", HelpText(2));
    const Lines lines = SplitCrLf(Shown([&] { manager->ShowHelp(0, 0); }));
    // The size is asserted before the iterators and lines[11] below, which would otherwise reach
    // past the end of a short page.
    ASSERT_GE(lines.size(), 13u);
    const Lines head(lines.begin(), lines.begin() + 11);
    EXPECT_EQ(
        head,
        (Lines{"<body>", "<div id=\"marker\">", "<div class=\"button-block\">",
               "<form method=\"get\" action=\"http://action_placeholder.htm\" >",
               "<input type=\"hidden\" name=\"src\" value=\"anysource_placeholder.htm\" />",
               "<input class=\"standardbutton\" type=\"submit\" name=\"Decision\" value=\"Next App Help\" />",
               "<input class=\"standardbutton\" type=\"submit\" name=\"Decision\" value=\"Leave Help\" />",
               "</form>", "</div>", "<after-marker>", ""}));
    EXPECT_EQ(lines[11], "");
    EXPECT_EQ(lines.back(), "</body>");
    EXPECT_EQ(host.helpTabDisabled, 1);
    EXPECT_TRUE(host.usage.empty()); // application help records no usage
}

//==============================================================================
TEST_F(HelpPagesTest, CourseHelpOffersTheLessonButtonsTheCourseHasInTheirOwnForm)
{
    // The topic has two pages so that the loop below can tell whether a step moves course help on.
    // It must not: ShowHelp(1, 2) still shows "first".
    LoadTopics({"<div id=\"page1\">\n<p>first</p>\n</div>\n<div id=\"page2\">\n<p>second</p>\n</div>\n"}, {0},
               2);
    struct Row
    {
        bool easier, next;
        Lines buttons;
    } rows[] = {
        {false, false, {"Play Audio", "Course Index", "Quit Course"}},
        {true, false, {"Easier Lesson", "Play Audio", "Course Index", "Quit Course"}},
        {false, true, {"Next Lesson", "Play Audio", "Course Index", "Quit Course"}},
        {true, true, {"Easier Lesson", "Next Lesson", "Play Audio", "Course Index", "Quit Course"}},
    };
    for (const Row& row : rows)
    {
        host.hasPreviousLesson = row.easier;
        host.hasNextLesson = row.next;
        const std::string page = Shown([&] { manager->ShowHelp(1, 2); });
        EXPECT_EQ(Buttons(page), row.buttons) << row.easier << row.next;
        EXPECT_NE(page.find("first"), std::string::npos); // always the first course-help page
        EXPECT_EQ(page.find("second"), std::string::npos);
    }
    // Course help disables all tabs, once for each of the four rows, where application and topic
    // help disable the help tab. It also records usage, which application help does not.
    EXPECT_EQ(host.allTabsDisabled, 4);
    EXPECT_EQ(host.usage.size(), 4u);

    // Three of the labels are translated here, covering both kinds of button: the two lesson
    // buttons and the standard one.
    Tesk::Map<String, String> dutch;
    dutch.Add(String(L"Easier Lesson"), String(L"Makkelijkere les"));
    dutch.Add(String(L"Next Lesson"), String(L"Volgende les"));
    dutch.Add(String(L"Play Audio"), String(L"Audio afspelen"));
    Tesk::UseTranslations(&dutch);
    const Lines lines = SplitCrLf(Shown([&] { manager->ShowHelp(0, 2); }));
    Tesk::UseTranslations(nullptr);
    // The lesson buttons are written in a form of their own, with spaces around the first equals
    // sign. The easier lesson ends in a non-breaking space and the next lesson in a line break.
    const std::string lesson = "<input class = \"standardbutton\" type=\"submit\" name=\"Decision\" value=\"";
    EXPECT_NE(std::find(lines.begin(), lines.end(), lesson + "Makkelijkere les\" />&nbsp;"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), lesson + "Volgende les\" /><br />"), lines.end());
    EXPECT_NE(
        std::find(
            lines.begin(), lines.end(),
            "<input class=\"standardbutton\" type=\"submit\" name=\"Decision\" value=\"Audio afspelen\" />"),
        lines.end());
}

/** Spanish_English: grade 1, level 1 with the modules 1001 and 1002; their texts as given. */
Tesk::SafeItem<Tesk::CatalogueCombo> Catalogue(const char* title, const char* description)
{
    Tesk::SafeItem<Tesk::CatalogueCombo> combo(
        new Tesk::CatalogueCombo(String(L"Spanish"), String(L"English")));
    Tesk::CatalogueLevel level(String(L"1"), String(L"Uno"), String(L"u"), String(L"One"), String(L"o"));
    for (const wchar_t* number : {L"1001", L"1002"})
    {
        // The given title and description are the last two arguments, and the subtitle is expected
        // to show them. The two before them are just "l", which would appear on the page if the
        // wrong pair were taken.
        Tesk::CatalogueModule module(String(number), String(L"l"), String(L"l"), String(title),
                                     String(description));
        // Modules are keyed by their number as text, and the order of adding gives the position:
        // 1002 is the second of its level, shown as "Module 2".
        level.modules.Add(module.number, module);
    }
    combo->grades.Add(1, Tesk::CatalogueGrade(1));
    // The grade is added first, then the level goes into the entry held by the map.
    combo->grades[1].levels.Add(1, level);
    return combo;
}

TEST_F(HelpPagesTest, TheCourseSubtitleReplacesTheSmallBoxByteForByteWithTheCatalogueTextsEscaped)
{
    LoadTopics({"<div id=\"page1\">\n<p>x</p>\n</div>\n"}, {0}, 2);
    struct Row
    {
        const char* name;
        int module;
        Tesk::SafeItem<Tesk::CatalogueCombo> combo;
        // In the second row the level holds two modules and not 1005, so the count runs past both
        // to 3 and the texts stay empty. Without a catalogue the position is 1. "Beginners" and
        // "Intermediate" are what FakeHelpHost answers for grades 1 and 2.
        std::string title, text;
    } rows[] = {
        {"second module of the level", 1002, Catalogue("Colours & <shapes>", "Say \"what\" it's like"),
         "\t<p id=\"subtitle-title\">Beginners. Level 1. Module 2.<br />Colours &amp; &lt;shapes&gt;</p>",
         "\t\t<p id=\"subtitle-text\">Say &quot;what&quot; it&#39;s like</p>"},
        {"a module the level lacks counts after its modules", 1005, Catalogue("t", "d"),
         "\t<p id=\"subtitle-title\">Beginners. Level 1. Module 3.<br /></p>",
         "\t\t<p id=\"subtitle-text\"></p>"},
        {"no catalogue for the pair", 21003, Tesk::SafeItem<Tesk::CatalogueCombo>(),
         "\t<p id=\"subtitle-title\">Intermediate. Level 1. Module 1.<br /></p>",
         "\t\t<p id=\"subtitle-text\"></p>"},
    };
    for (const Row& row : rows)
    {
        // Module and catalogue change between showings without another LoadTopics, so the subtitle
        // must be made afresh from the host's answers each time.
        host.courseModule = row.module;
        host.combo = row.combo;
        const Lines lines = SplitCrLf(Shown([&] { manager->ShowHelp(0, 2); }));
        ASSERT_GE(lines.size(), 5u) << row.name;
        // The three lines of the small box become four, with the title added above the text. The
        // closing line keeps the template's tab, and the new lines carry exactly the tabs listed
        // in the rows.
        EXPECT_EQ(Lines(lines.begin(), lines.begin() + 5),
                  (Lines{"<body>", "<div id=\"subtitle-box\">", row.title, row.text, "\t</div>"}))
            << row.name;
    }

    // Topic help keeps the small box as it is.
    LoadTopics({"<div id=\"page1\">\n<p>x</p>\n</div>\n"}, {0}, 1);
    const Lines topic = SplitCrLf(Shown([&] { manager->ShowHelp(0, 1); }));
    ASSERT_GE(topic.size(), 4u);
    EXPECT_EQ(Lines(topic.begin(), topic.begin() + 4),
              (Lines{"<body>", "\t<div id=\"small-subtitle-box\">", "\t\t<p id=\"subtitle-text\"></p>",
                     "\t</div>"}));
}

TEST_F(HelpPagesTest, HelpTextsGoInAsTheyAreAndAnOutOfRangeCourseTopicIsResetToTheFirst)
{
    // Topic 9 doesn't exist among the two loaded. LoadTopicsHelp must write 1 back through
    // SetSelectedCourseTopic, which the next check reads from the field.
    host.courseTopic = 9;
    LoadTopics({"<div id=\"page1\">\n<p><b>bold</b> &amp; more</p>\n</div>\n",
                "<div id=\"page1\">\n<p>two</p>\n</div>\n"},
               {1}, 2);
    EXPECT_EQ(host.courseTopic, 1);
    const std::string page = Shown([&] { manager->ShowHelp(0, 2); });
    // The selection passed above names the second topic by its index 1, yet the first topic's text
    // appears: course help follows the host's course topic, which counts from 1, and not the
    // selection.
    EXPECT_NE(page.find("<b>bold</b>"), std::string::npos);
    EXPECT_NE(page.find("&amp; more"), std::string::npos);
    EXPECT_EQ(page.find("&lt;b&gt;"), std::string::npos);
    EXPECT_EQ(page.find("two"), std::string::npos);
}

//==============================================================================
const char* const slideSkeleton = "<style>\ndiv.slide-up { height: 99px; }\n</style>\n<div "
                                  "class=\"slide-up\">\n</div>\n<form>Continue</form>\n";
// The first division has a class that merely ends in "slide-up", and the second has an id before
// its class. A builder that searched too loosely, or for the whole opening tag, would pick the
// wrong place or none.
const char* const lessonSkeleton =
    "<div class=\"not-slide-up\">\n</div>\n<div id=\"lesson\" class=\"slide-up\">\n</div>\n";

TEST_F(HelpPagesTest, TheSlideHeightFollowsTheLinesOfTheEditedPageFromSixOn)
{
    Page("course_skeleton2_English.htm", slideSkeleton);
    Page("course_skeleton3_English.htm", lessonSkeleton);
    // Five lines keep the skeleton's own 99 px. From six on the height is replaced, and the
    // expected values grow by 20 px a line: 170 at 6 lines and 170 + 4 * 20 = 250 at 10.
    const std::pair<int, std::string> rows[] = {
        {5, "height: 99px"}, {6, "height:170px"}, {10, "height:250px"}};
    for (const auto& [lines, height] : rows)
    {
        std::string text = "<div id=\"page1\">\n<h2>Topic</h2>\n";
        for (int k = 1; k < lines; ++k)
            text += "<p>line " + std::to_string(k) + "</p>\n";
        LoadTopics({text + "</div>\n"}, {0}, 2);
        std::string base;
        // MakeLessonHelpHtml has two results: it displays the slide and returns the lesson page.
        // Shown returns the slide, so the other one is carried out of the lambda in base.
        const std::string slide = Shown([&] { base = Narrow(manager->MakeLessonHelpHtml()); });
        EXPECT_NE(slide.find("div.slide-up { " + height + "; }"), std::string::npos) << lines << "\n"
                                                                                     << slide;
        EXPECT_NE(slide.find("line " + std::to_string(lines - 1)), std::string::npos) << lines;
        // The returned lesson page is also kept by the manager, where GetLessonPageTail hands it
        // out later.
        EXPECT_EQ(base, Narrow(manager->GetLessonPageTail()));
        EXPECT_EQ(base.rfind("<div class=\"not-slide-up\">", 0), 0u);
        EXPECT_NE(base.find("line 1"), std::string::npos);
    }
}

TEST_F(HelpPagesTest, TheLessonTopicLabelGoesAfterTheFirstPlainHeadingOfCourseHelpOnly)
{
    Page("course_skeleton2_English.htm", slideSkeleton);
    Page("course_skeleton3_English.htm", lessonSkeleton);
    // The topic has a heading in its content, examples in a translation division and a second
    // heading in a form division. That is enough to see where the label goes and what the slide
    // cuts away.
    LoadTopics(
        {"<div id=\"page1\">\n<div class=\"content\">\n<h2>Colours</h2>\n<p>about colours</p>\n"
         "<div class=\"translation\">\n<p>rojo</p>\n</div>\n</div>\n<div class=\"form\">\n<h2>Words</h2>\n"
         "</div>\n</div>\n"},
        {0}, 2);

    const std::string course = Shown([&] { manager->ShowHelp(0, 2); });
    const size_t label = course.find("<h2>Lesson Topic:<br />");
    ASSERT_NE(label, std::string::npos) << course;
    EXPECT_LT(label, course.find("Colours"));
    // The label text starts 4 characters after the "<h2>" that was found, so a search from label +
    // 5 begins past it and would find a second label at the "Words" heading.
    EXPECT_EQ(course.find("Lesson Topic:", label + 5), std::string::npos);

    const std::string slide = Shown([&] { manager->MakeLessonHelpHtml(); });
    EXPECT_NE(slide.find("<h2 style=\"color:#125E5E;\">"), std::string::npos) << slide;
    EXPECT_EQ(slide.find("Lesson Topic:"), std::string::npos); // its only heading is the styled one
    EXPECT_EQ(slide.find("rojo"), std::string::npos);          // the examples are cut off
    EXPECT_EQ(slide.find("Words"), std::string::npos);
    EXPECT_EQ(slide.find("<div class=\"content\">"), std::string::npos);

    // The label is a downloaded translation: it enters the page as text.
    Tesk::Map<String, String> marked;
    marked.Add(String(L"Lesson Topic:"), String(L"<b>Th\u00e8me</b> :"));
    Tesk::UseTranslations(&marked);
    const std::string translated = Shown([&] { manager->ShowHelp(0, 2); });
    Tesk::UseTranslations(nullptr);
    // The search stops before the accented letter, so it doesn't depend on how that letter is
    // encoded in the page.
    EXPECT_NE(translated.find("<h2>&lt;b&gt;Th"), std::string::npos) << translated;
    EXPECT_EQ(translated.find("<b>"), std::string::npos);
    EXPECT_NE(slide.find("about colours"), std::string::npos);
}

TEST_F(HelpPagesTest, LessonHelpWithoutItsSkeletonsOrTheirSlideDivisionsShowsNothingAndKeepsTheBase)
{
    Page("course_skeleton2_English.htm", slideSkeleton);
    Page("course_skeleton3_English.htm", lessonSkeleton);
    LoadTopics({"<div id=\"page1\">\n<p>kept</p>\n</div>\n"}, {0}, 2);
    // A first successful run leaves a lesson page with "kept" in it, which the failing runs below
    // must not disturb.
    Shown([&] { manager->MakeLessonHelpHtml(); });
    const std::string base = Narrow(manager->GetLessonPageTail());
    ASSERT_NE(base.find("kept"), std::string::npos);

    // The rows are a missing slide skeleton, a missing lesson skeleton, and each of the two
    // without its slide division. In the second and fourth the slide skeleton is usable and still
    // nothing may be shown, so both must be checked before anything is displayed.
    const std::pair<const char*, const char*> rows[] = {{nullptr, lessonSkeleton},
                                                        {slideSkeleton, nullptr},
                                                        {"<div>no slide</div>\n", lessonSkeleton},
                                                        {slideSkeleton, "<div>no lesson</div>\n"}};
    // The new text differs from the kept one, so a lesson page stored in spite of the failure
    // would show up as a changed base.
    LoadTopics({"<div id=\"page1\">\n<p>other</p>\n</div>\n"}, {0}, 2);
    for (const auto& [slide, lesson] : rows)
    {
        // Both files are removed for each row, because those of the row before are still there.
        // Removing one that doesn't exist returns false and is no error.
        std::filesystem::remove(FormTest::InPages("course_skeleton2_English.htm"));
        std::filesystem::remove(FormTest::InPages("course_skeleton3_English.htm"));
        if (slide != nullptr)
            Page("course_skeleton2_English.htm", slide);
        if (lesson != nullptr)
            Page("course_skeleton3_English.htm", lesson);
        const size_t before = imp->DisplayedCount();
        EXPECT_EQ(Narrow(manager->MakeLessonHelpHtml()), "");
        EXPECT_EQ(imp->DisplayedCount(), before);
        EXPECT_EQ(Narrow(manager->GetLessonPageTail()), base);
    }
}

//==============================================================================
TEST_F(HelpPagesTest, AMissingTemplateOrTextReportsOnAPoolTaskNeverOnTheCallingThread)
{
    struct Row
    {
        const char* name;
        const char* missing;
        int mode;
    } rows[] = {{"topic help template", "moduleshelp_English.htm", 1},
                {"course help template", "moduleshelp_English.htm", 2},
                {"application help text", "help_English.txt", 0}};
    for (const Row& row : rows)
        for (int answer : {0, -1})
        {
            // The file that the previous round removed is put back before the next one is taken
            // away, so that exactly one is missing each time.
            Page("help_English.txt", HelpText(1));
            Page("moduleshelp_English.htm", topicTemplate);
            std::filesystem::remove(FormTest::InPages(row.missing));
            // Application help is read once per manager, so an old one would still hold the text
            // that has just been removed.
            manager = std::make_unique<HelpManager>(host);
            host.messages.clear();
            host.customisePagesShown = 0;
            host.messageAnswer = answer;
            const size_t before = imp->DisplayedCount();
            manager->ShowHelp(0, row.mode);
            EXPECT_EQ(imp->DisplayedCount(), before) << row.name;
            EXPECT_TRUE(host.messages.empty()) << row.name << ": the box was shown on the calling thread";
            // One task must wait here with no message shown yet. RunPoolTasks empties the queue,
            // so the count starts from zero again in the next round.
            ASSERT_EQ(host.poolTasks.size(), 1u) << row.name;

            // The message is shown on this second thread. The join makes its records visible to
            // the test before they are compared.
            std::thread pool([&] { host.RunPoolTasks(); });
            pool.join();
            EXPECT_EQ(host.messages,
                      std::vector<String>{String(L"Sorry. Help for the application currently not available")})
                << row.name;
            // The host's answer decides what follows: 0 opens the customise page and -1 does not.
            EXPECT_EQ(host.customisePagesShown, answer == -1 ? 0 : 1) << row.name << " " << answer;
            EXPECT_NE(FormTest::ReadLog().find(row.missing), std::string::npos) << row.name;
        }
}

TEST_F(HelpPagesTest, AMissingApplicationHelpTemplateStillShowsTheEmptyPage)
{
    Page("help_English.txt", HelpText(2));
    std::filesystem::remove(FormTest::InPages("help_English.htm"));
    // This differs from a missing text: the page is displayed, although empty, and no message is
    // queued. The log entry is the one trace of the cause.
    EXPECT_EQ(Shown([&] { manager->ShowHelp(0, 0); }), "");
    EXPECT_TRUE(host.poolTasks.empty());
    EXPECT_NE(FormTest::ReadLog().find("help_English.htm"), std::string::npos);
}

TEST_F(HelpPagesTest, ANativeLanguageThatIsNoCourseLanguageNamesNoFile)
{
    host.native = L"Korbish";
    // The template for this name exists, so the refusal comes from the language not being known
    // and not from a file that can't be found.
    Page("moduleshelp_Korbish.htm", topicTemplate);
    manager->ShowHelp(0, 1);
    EXPECT_EQ(imp->DisplayedCount(), 0u);
    EXPECT_EQ(host.poolTasks.size(), 1u);
}

//==============================================================================
TEST_F(HelpPagesTest, ASavedSelectionNamingATopicTheModuleLacksIsResetToTheFirstAndSaved)
{
    // The five topics have one page each, so indexes 0 to 4 are in range and the number of pages
    // equals the number of selected topics.
    const std::vector<std::string> five(5, "<div id=\"page1\">\n<p>t</p>\n</div>\n");
    const String list(L"TopicsSelected_SpanishEnglish1001");
    const std::string path = Narrow(app->GetListFilePath(list));
    struct Row
    {
        const char* name;
        std::vector<int> selected;
        bool reset;
    } rows[] = {{"index 7 of 5 topics", {1, 7}, true},
                {"a negative index", {-1, 2}, true},
                {"the last topic", {0, 4}, false}};
    for (const Row& row : rows)
    {
        // The file is removed before each load, so that its presence afterwards means that this
        // load saved the selection.
        std::filesystem::remove(path);
        LoadTopics(five, row.selected, 1);
        Tesk::VArray<String, String> lines;
        // The call returns a pointer that the caller has to free, and deleting a null pointer does
        // nothing. What the test needs is in lines.
        delete app->ReadListFile(list, lines);
        // A selection in range is not written back, so no line is read. In the first row index 1
        // was valid, but the bad 7 beside it discards the whole selection.
        ASSERT_EQ(lines.GetCount(), row.reset ? 1u : 0u) << row.name;
        if (row.reset)
        {
            // The saved index counts from 0, so "0" is the first topic.
            EXPECT_EQ(Narrow(lines[0]), "0") << row.name;
        }
        // The reset selection has one topic, so its help has one page and no buttons.
        const std::string page = Shown([&] { manager->ShowHelp(0, 1); });
        // Topics 0 and 4 together give two pages and so a "Next Page" button; one topic after a
        // reset gives none.
        EXPECT_EQ(Buttons(page).empty(), row.reset) << row.name;
    }
}

TEST_F(HelpPagesTest, GetHelpOpensThePlayedTopicsOwnPageEvenAfterATopicWithoutHelp)
{
    // Topics and pages don't line up here: the second topic has no help and the fourth has two
    // pages. If the position were used as an index into the pages alpha, gamma, delta one and
    // delta two, topic 2 would open "delta one" and not "gamma".
    LoadTopics(
        {"<div id=\"page1\">\n<p>alpha</p>\n</div>\n", "", "<div id=\"page1\">\n<p>gamma</p>\n</div>\n",
         "<div id=\"page1\">\n<p>delta one</p>\n</div>\n<div id=\"page2\">\n<p>delta two</p>\n</div>\n"},
        {0, 1, 2, 3}, 1);
    const std::pair<int, const char*> rows[] = {{0, "alpha"}, {2, "gamma"}, {3, "delta one"}};
    for (const auto& [position, text] : rows)
    {
        // The position is copied into a capture of its own, since a lambda can't capture a
        // structured binding directly before C++20.
        const std::string page = Shown([&, at = position] { manager->ShowHelpFromStart(at, 1); });
        EXPECT_NE(page.find(text), std::string::npos) << position;
    }

    // The topic without help shows no other topic's help, and no buttons to move on from it.
    const std::string page = Shown([&] { manager->ShowHelpFromStart(1, 1); });
    for (const char* text : {"alpha", "gamma", "delta"})
        EXPECT_EQ(page.find(text), std::string::npos) << text;
    EXPECT_TRUE(Buttons(page).empty());
    // The showing without help counts as well: three topics with text and one without make four
    // usage entries and four calls for the help tab.
    EXPECT_EQ(host.usage.size(), 4u);
    EXPECT_EQ(host.helpTabDisabled, 4);
}

} // namespace

namespace
{

TEST_F(HelpPagesTest, EveryKindOfHelpPageLeavesItsParagraphsWholeForTheBrowserToBreak)
{
    // Lines broken by the program fit only the box and the letters they were counted for: every
    // help page hands its paragraphs to the browser as they are written, with no break put in.
    const std::string paragraph = "aa bb cc dd ee ff gg hh ii jj kk ll mm nn oo pp qq rr ss tt uu vv ww xx";
    // The paragraph is a single line of 71 characters, long enough that a builder which broke
    // lines by itself would have reason to cut it.
    const std::string text = "<div id=\"page1\">\n<div id=\"formatable\">\n<h2>Topic</h2>\n<p>\n" +
                             paragraph + "\n</p>\n</div>\n</div>\n";
    Page("help_English.txt", text);
    Page("course_skeleton2_English.htm", slideSkeleton);
    Page("course_skeleton3_English.htm", lessonSkeleton);
    LoadTopics({text}, {0}, 1);
    // This second load replaces the fixture's module, so the topic help shown below comes from a
    // module that is already destroyed. The manager must hold the page texts itself, and
    // separately for the two modes.
    LoadTopics({text}, {0}, 2);
    const struct
    {
        const char* kind;
        std::function<void()> show;
    } kinds[] = {{"application help", [&] { manager->ShowHelp(0, 0); }},
                 {"topic help", [&] { manager->ShowHelp(0, 1); }},
                 {"course help", [&] { manager->ShowHelp(0, 2); }},
                 {"lesson help", [&] { manager->MakeLessonHelpHtml(); }}};
    for (const auto& kind : kinds)
    {
        const std::string page = Shown(kind.show);
        // The line ends are CR LF on the page although the text was written with LF. The paragraph
        // between them must be unchanged.
        EXPECT_NE(page.find("<p>\r\n" + paragraph + "\r\n</p>"), std::string::npos) << kind.kind << "\n"
                                                                                    << page;
        EXPECT_EQ(page.find("<br />\r\n"), std::string::npos) << kind.kind << "\n" << page;
    }
}

TEST_F(HelpPagesTest, EveryButtonLabelIsItsTranslationEscapedInsideTheValue)
{
    // A translation is text from outside: one with markup or a quote must not break the button
    // out of its value, on any help page and in either button form.
    Page("help_English.txt", HelpText(1));
    // Label, opening and ending together make up the whole expected line, so the comparison also
    // shows that nothing of the label spilled out behind the value.
    struct Row
    {
        const char* name;
        int mode;
        const wchar_t* label;
        std::string opening;
        std::string ending;
    } rows[] = {
        {"application help", 0, L"Leave Help", "<input class=\"standardbutton\"", "\" />"},
        {"topic help", 1, L"Next Page", "<input class=\"standardbutton\"", "\" />"},
        {"course help", 2, L"Play Audio", "<input class=\"standardbutton\"", "\" />"},
        {"a lesson button of course help", 2, L"Next Lesson", "<input class = \"standardbutton\"",
         "\" /><br />"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        host.hasNextLesson = true;
        // The topic has two pages, because "Next Page" is offered only when there is one to move
        // to. Application help ignores this load and uses the file written above.
        LoadTopics({HelpText(2)}, {0}, row.mode == 2 ? 2 : 1);
        Tesk::Map<String, String> translations;
        translations.Add(String(row.label), String(L"Fin & <b>\"retour\"</b>"));
        Tesk::UseTranslations(&translations);
        const Lines lines = SplitCrLf(Shown([&] { manager->ShowHelp(0, row.mode); }));
        Tesk::UseTranslations(nullptr);
        const std::string expected = row.opening + " type=\"submit\" name=\"Decision\" value=\"" +
                                     "Fin &amp; &lt;b&gt;&quot;retour&quot;&lt;/b&gt;" + row.ending;
        EXPECT_NE(std::find(lines.begin(), lines.end(), expected), lines.end());
        // The help text used here has no bold tag of its own, so any "<b>" in the page could come
        // from the label alone.
        EXPECT_TRUE(std::none_of(lines.begin(), lines.end(),
                                 [](const std::string& line)
                                 { return line.find("<b>") != std::string::npos; }));
    }
}

//==============================================================================
// The shipped templates and texts

std::string Shipped(const std::string& name)
{
    return FormTest::ReadBytes(std::string(VELNORA_RESOURCES_SOURCE) + "/Local Web/" + name);
}

/** Index of the first line containing what, or -1. */
int LineWith(const Lines& lines, const std::string& what, int from = 0)
{
    // The result counts from the start of the list and not from the given start, so the caller can
    // pass it on plus 1 to look further down.
    for (size_t i = static_cast<size_t>(from); i < lines.size(); ++i)
        if (lines[i].find(what) != std::string::npos)
            return static_cast<int>(i);
    return -1;
}

Lines SplitLf(const std::string& text)
{
    // Takes LF and CR LF alike, since the shipped files are read as they lie on disk. Text after
    // the last line end is dropped, unlike in SplitCrLf.
    Lines lines;
    size_t start = 0;
    for (size_t end = text.find('\n'); end != std::string::npos; end = text.find('\n', start))
    {
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

TEST(ShippedHelpTemplates, EveryLanguageCarriesTheMarkersAndAnchorsTheBuildersLookFor)
{
    for (const char* native : {"Dutch", "English", "French", "German", "Italian", "Spanish"})
    {
        const std::string language(native);
        const Lines help = SplitLf(Shipped("help_" + language + ".htm"));
        const int marker = LineWith(help, "<div id=\"marker\">");
        EXPECT_GE(marker, 0) << native;
        // Application help puts its text after the line that follows the marker, so a marker on
        // the last line would leave no place for it.
        EXPECT_LT(marker + 1, static_cast<int>(help.size())) << native;

        const Lines topic = SplitLf(Shipped("moduleshelp_" + language + ".htm"));
        EXPECT_GE(LineWith(topic, "<div id=\"marker\">"), 0) << native;
        const int box = LineWith(topic, "<div id=\"small-subtitle-box\">");
        ASSERT_GE(box, 0) << native;
        EXPECT_GT(LineWith(topic, "</div>", box + 1), box) << native;

        const std::string slide = Shipped("course_skeleton2_" + language + ".htm");
        EXPECT_NE(slide.find("<div class=\"slide-up\">"), std::string::npos) << native;
        // The three searches follow each other from the rule to its height and on to the unit, the
        // part that changes with the length of the text. Starting each where the last ended keeps
        // an earlier height in the style sheet from matching.
        const size_t rule = slide.find("div.slide-up");
        ASSERT_NE(rule, std::string::npos) << native;
        const size_t height = slide.find("height:", rule);
        ASSERT_NE(height, std::string::npos) << native;
        EXPECT_NE(slide.find("px", height), std::string::npos) << native;
        EXPECT_NE(slide.find("action=\"http://coursehandler_placeholder.htm\""), std::string::npos) << native;
        EXPECT_NE(slide.find("<input type=\"hidden\" name=\"src\" value=\"course.htm\" />"),
                  std::string::npos);

        const std::string lesson = Shipped("course_skeleton3_" + language + ".htm");
        // The Skip button is exact; its label is the language's, as the handler compares it.
        const std::map<std::string, std::string> skipLabels = {
            {"Dutch", "Overslaan"},     {"English", "Skip"},  {"French", "Passer"},
            {"German", "Überspringen"}, {"Italian", "Salta"}, {"Spanish", "Saltar"}};
        // The label is searched for with its value attribute and quotes, so the same word in
        // running text doesn't count.
        const std::string skip = "value=\"" + skipLabels.at(language) + "\"";
        const std::string skipButton =
            "<input class=\"roundbutton\" type=\"submit\" name=\"Decision\" autocorrect=\"off\" " + skip +
            " /> &nbsp;";
        for (const char* anchor :
             {"<div class=\"not-slide-up\">", " class=\"slide-up\"", "<div id=\"instructions\">",
              "<div id=\"fixed-title\"", "<div id=\"learning-words\"", "<div id=\"native-words\"",
              "<div id=\"buttons\"", "<br /><div id=\"dictionary\" class=\"dictionary\">", skipButton.c_str(),
              "action=\"http://coursehandler_placeholder.htm\""})
            EXPECT_NE(lesson.find(anchor), std::string::npos) << native << " " << anchor;
        const size_t dictionaryRule = lesson.find("div.dictionary {");
        ASSERT_NE(dictionaryRule, std::string::npos) << native;
        // The unit must come before the rule's closing brace, so that the height found belongs to
        // this rule and not to a later one. If there is no height, find returns npos and the
        // comparison fails.
        EXPECT_LT(lesson.find("px", lesson.find("height:", dictionaryRule)),
                  lesson.find("}", dictionaryRule));
        // The practice form goes before the word table: no answer button may come before it.
        const size_t practicePlace = lesson.find("<br /><div id=\"dictionary\"");
        // An answer button that is absent passes too: find then returns npos, which is larger than
        // any position. What the line rules out is one in front of the word table.
        EXPECT_GT(lesson.find("Get Answer"), practicePlace) << native;
        EXPECT_GT(lesson.find("Next Sentence"), practicePlace) << native;
        // The closing frame cuts from the sentence rows to the buttons division: the form stays.
        EXPECT_LT(lesson.find("<div id=\"learning-words\""), lesson.find("<div id=\"buttons\""));
        // The Skip button must lie behind the empty buttons division, as everything between the
        // sentence rows and that division is cut away for the closing frame.
        EXPECT_GT(lesson.find(skip), lesson.find("<div id=\"buttons\"></div>"));
    }
}

TEST_F(HelpPagesTest, TheShippedApplicationHelpHasAPageForEachScreenAndPagesThroughThem)
{
    for (const char* name : {"help_English.txt", "help_English.htm"})
        Page(name, Shipped(name));
    HelpManager::PageList pages;
    manager->SplitHelpPages(String(Shipped("help_English.txt").c_str()), pages);
    // Asserted before paging, because the "Next App Help" expected on the second page needs at
    // least a third one.
    ASSERT_GE(pages.GetCount(), 5u);
    for (std::uint64_t i = 0; i < pages.GetCount(); ++i)
        EXPECT_NE(Narrow(pages[i]).find("<div id=\"formatable\">"), std::string::npos) << i;

    // The first showing is at the first page and has no way back. The step below then reaches the
    // page about the home page, with moves in both directions.
    EXPECT_EQ(Buttons(Shown([&] { manager->ShowHelp(0, 0); })), (Lines{"Next App Help", "Leave Help"}));
    const std::string second = Shown([&] { manager->ShowHelp(1, 0); });
    EXPECT_EQ(Buttons(second), (Lines{"Previous App Help", "Next App Help", "Leave Help"}));
    EXPECT_NE(second.find("The home page"), std::string::npos);
    EXPECT_EQ(second.find("<br />"), std::string::npos); // the browser breaks its lines
}

// A translated application help is the English one page for page: a step the English help has
// must land on a page in every other language too, with its own heading.
TEST_F(HelpPagesTest, EveryShippedTranslatedApplicationHelpHasTheEnglishPages)
{
    HelpManager::PageList english;
    manager->SplitHelpPages(String(Shipped("help_English.txt").c_str()), english);
    for (const char* native : {"Dutch", "French", "German", "Italian", "Spanish"})
    {
        const std::string name = std::string("help_") + native + ".txt";
        // A language without a translated text is passed over. As soon as the file exists, it has
        // to match the English one page for page.
        if (!std::filesystem::is_regular_file(std::string(VELNORA_RESOURCES_SOURCE) + "/Local Web/" + name))
            continue;
        const std::string text = Shipped(name);
        HelpManager::PageList pages;
        // The bytes are decoded as UTF-8 explicitly, since these texts have letters outside ASCII.
        manager->SplitHelpPages(String::FromUTF8(text.data(), text.size()), pages);
        // The counts must agree before the loop, which reads the English list with the same index.
        ASSERT_EQ(pages.GetCount(), english.GetCount()) << native;
        for (std::uint64_t i = 0; i < pages.GetCount(); ++i)
        {
            const std::string page = Narrow(pages[i]);
            EXPECT_NE(page.find("<div id=\"formatable\">"), std::string::npos) << native << " " << i;
            EXPECT_NE(page.find("<h2>"), std::string::npos) << native << " " << i;
            EXPECT_NE(page, Narrow(english[i])) << native << " " << i << ": still the English page";
        }

        host.native = String(native);
        Page(name, text);
        // The small template stands in for the shipped one, as what is checked here is the text.
        Page(std::string("help_") + native + ".htm", appTemplate);
        // Application help is read once per manager, so each language needs a new one, created
        // after its files and the host's language are set.
        manager = std::make_unique<HelpManager>(host);
        // The first call on a new manager starts at the first page and moves one on, so it must
        // show pages[1], the second.
        const std::string second = Shown([&] { manager->ShowHelp(1, 0); });
        const std::string page = Narrow(pages[1]);
        const size_t heading = page.find("<h2>");
        // Compares from "<h2>" up to the closing tag, which is enough to recognise the page
        // without depending on the line ends around it.
        EXPECT_NE(second.find(page.substr(heading, page.find("</h2>") - heading)), std::string::npos)
            << native << ": " << second;
    }
}

TEST_F(HelpPagesTest, TheSampleModulesTopicHelpAssemblesIntoOneReflowablePageEach)
{
    Tesk::Testing::ScratchFolder scratch{"velnora-help-sources"};
    ASSERT_TRUE(scratch.IsValid());
    const std::string sources =
        std::string(VELNORA_TEST_DATA) + "/../../server/content/courses/SpanishEnglish/Help/Module1001";
    // Assembles the topic files from their sources into the scratch folder. The error is compared
    // as text, so that a failure prints its message; without success, there would be nothing for
    // the loop below to read.
    ASSERT_EQ(Tesk::Testing::ErrorText(manager->AssembleTopicHelp(String(sources.c_str()),
                                                                  scratch.Text("Assembled"),
                                                                  String(L"Spanish"), String(L"English"))),
              "(no error)");
    for (int topic = 1; topic <= 5; ++topic)
    {
        const std::string text =
            FormTest::ReadBytes(scratch.Path("Assembled/Topic" + std::to_string(topic) + ".txt"));
        HelpManager::PageList pages;
        manager->SplitHelpPages(String(text.c_str()), pages);
        // Each assembled topic must be a single page: ShowHelpFromStart opens a topic's first
        // page, and course help never moves past it.
        ASSERT_EQ(pages.GetCount(), 1u) << topic;
        const std::string page = Narrow(pages[0]);
        EXPECT_NE(page.find("<div id=\"formatable\">"), std::string::npos) << topic;
        EXPECT_NE(page.find("<div class=\"translation\">"), std::string::npos) << topic;
        EXPECT_NE(page.find("Useful Words and Phrases"), std::string::npos) << topic;
        // The two sides must agree for every topic: a note is required in the first and must not
        // appear in the other four.
        EXPECT_EQ(page.find("Note: ") != std::string::npos, topic == 1) << topic;
    }
}

} // namespace

} // namespace HelpPagesTestCases
