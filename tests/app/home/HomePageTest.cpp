/*
 * Checks the home page that a started, headless application builds from a template, the catalogue
 * of the language pair and the current module. A test sets the pair first, then the catalogue,
 * which is filed under that pair, then the module, and last calls ShowPage, which builds the page
 * and reads back the file the browser was sent to. Most tests use a template cut down to the
 * marker lines, so whole lines can be compared; two put the shipped template in its place. The
 * expected option and box lines come from shared helpers, so a change of that markup is made in
 * one place.
 */
#include "app/DovrelApp.h"

#include "core/config/AppConfig.h"
#include "core/xml/XML.h"
#include "course/catalogue/CatalogueCombo.h"
#include "course/model/Module.h"
#include "shell/forms/WebFormHandler.h"
#include "tests/app/StartUpSupport.h"
#include "tests/app/StartedApp.h"
#include "tests/shell/app/AppTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace HomePageTestCases
{

using namespace AppTest;

namespace
{

// Splits at "\r\n" alone, so a bare "\n" stays inside its line. Empty lines are kept, but a
// closing "\r\n" adds no entry: "a\r\n\r\n" gives "a" and "", while "a\r\nb" gives "a" and "b".
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t at = 0;
    for (size_t end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2)
        lines.push_back(text.substr(at, end - at));
    // Text after the last line end is still a line; when the text ends in "\r\n", at equals the
    // size and nothing is added.
    if (at < text.size())
        lines.push_back(text.substr(at));
    return lines;
}

/** A template of the markers alone, so that every line of the result can be checked. */
const char* const markerTemplate =
    "<p id=\"subtitle-text\"></p> Learning_Native\r\n"
    "<h3>Level</h3>\r\n"
    "<select id=\"m\">\r\n"
    "</select>\r\n"
    "<h3>Select one or more topics</h3>\r\n"
    "<label>Learning_Native</label> Native_Learning\r\n"
    "<label>Native_Learning</label>\r\n"
    "<label>Alternating_Languages</label>\r\n"
    "<input type=\"radio\" name=\"TranslationMode\" value=\"Native To Learning\" />\r\n"
    "<input type=\"submit\" name=\"Decision\" value=\"Change Level\" />\r\n";

// The expected line of one module in the level list. The position counts the modules of the level
// from 1, and the "1-" before it is fixed, as the fixtures' modules on show are those of level 1.
// The title goes in as given, so a caller expecting escaped text passes it escaped.
std::string Option(int module, int position, const std::string& title, bool selected)
{
    return "\t\t\t\t<option style=\"height: 50px;\" "
           "value=\"http://module_placeholder.htm?src=home.htm&Module=" +
           std::to_string(module) + "\"" + (selected ? " selected" : "") + " >&nbsp;&nbsp;&nbsp;1-" +
           std::to_string(position) + ": " + title + "&nbsp;&nbsp;&nbsp;</option>";
}

/** A box line from its label on: what follows the two tabs and any "&nbsp;&nbsp;". */
std::string Box(const std::string& label, int index, bool ticked)
{
    // The label appears twice, as the visible text and as the name of the box, so an escaped or
    // translated label is expected in both places. Topics are indexed from 0, and the box for all
    // topics takes the next index: with three topics it is 3.
    return label + "&nbsp;<input type=\"checkbox\" class=\"large-checkbox\" name=\"" + label +
           "\" onclick=\"checkTopicChange('http://topic_placeholder.htm?src=home.htm&Index=" +
           std::to_string(index) + "')\"" + (ticked ? " CHECKED " : "") + " /> &nbsp;";
}

// What a test needs to say about one module. The texts are borrowed pointers, which string
// literals satisfy for the whole run.
struct FixtureModule
{
    int number;
    const wchar_t* title;
    std::vector<const wchar_t*> topics;
};

/** A headless application started up, then given a pair, a catalogue, a current module and a
    template of the test's choice. */
class HomePageTest : public StartedAppTest
{
protected:
    void SetUp() override { Start(true); }
    // The current module belongs to the fixture's loaded, so the content manager is left without a
    // pointer to it.
    void BeforeEnd() override { app->GetContentManager().currentLearningModule = nullptr; }

    /** A fresh application on an empty data folder, with or without the pair Spanish_English. */
    void Start(bool withPair)
    {
        // SetUp has already started an application, so a test that calls Start again has to end
        // that one before its data folder is wiped.
        if (app)
            TearDown();
        // The order matters: the folder is emptied before the application starts on it, and the
        // marker template is written after start-up, so it replaces any home.htm that start-up put
        // there.
        WipeDataFolder();
        ASSERT_TRUE(StartApp());
        if (withPair)
            SetLanguages(L"Spanish", L"English");
        WriteBytes(InPages("home.htm"), markerTemplate);
    }

    // The names shown on the page are cached, so without the clearing step a page built after a
    // change of pair would still name the earlier languages.
    void SetLanguages(const wchar_t* learning, const wchar_t* native)
    {
        app->SetLearningLanguage(learning);
        app->SetNativeLanguage(native);
        app->ClearLocalNames();
    }

    /** Grade 1 with levels 1 ("First steps", the modules given) and, when asked, 2. */
    void SetCatalogue(const std::vector<FixtureModule>& modules, bool secondLevel = true,
                      const wchar_t* levelTitle = L"First steps")
    {
        // The pair is read from the application here, so SetLanguages has to come first; a later
        // change of pair leaves this catalogue filed under the old one.
        Tesk::CatalogueCombo combo(app->GetLearningLanguage(), app->GetNativeLanguage());
        Tesk::CatalogueGrade grade(1);
        // The level has a title in the learning language and one in the native language. The page
        // shows the latter, which is why the tests vary levelTitle and never look for "Primeros
        // pasos".
        Tesk::CatalogueLevel level(L"1", L"Primeros pasos", L"", levelTitle, L"");
        for (const FixtureModule& fixture : modules)
        {
            Tesk::CatalogueModule module(Tesk::String() << fixture.number, L"t", L"", fixture.title, L"");
            // The same first title for every topic is enough, since the box labels are expected to
            // carry the second one.
            for (const wchar_t* topic : fixture.topics)
                module.AddTopic(L"learning title", topic);
            level.modules.Add(fixture.number, module);
        }
        grade.levels.Add(1, level);
        // The second level is what keeps the button for changing the level on the page; its module
        // 2001 is not expected among the options.
        if (secondLevel)
        {
            Tesk::CatalogueLevel two(L"2", L"Segundo", L"", L"Second", L"");
            Tesk::CatalogueModule module(L"2001", L"t", L"", L"Later", L"");
            module.AddTopic(L"x", L"Later topic");
            two.modules.Add(2001, module);
            grade.levels.Add(2, two);
        }
        combo.grades.Add(1, grade);
        // The catalogue reaches the purchase manager as XML: it is written under a Reply tag, and
        // its Combo child is then handed over.
        Tesk::XMLTag reply(nullptr, L"Reply");
        combo.WriteXML(&reply);
        // The caller owns what UpdateCombos returns, and deleting null does nothing. The assertion
        // after it stops the helper if the pair has no catalogue to look up.
        delete app->GetPurchaseManager().UpdateCombos(reply.FindChild(L"Combo", nullptr));
        ASSERT_FALSE(app->GetPurchaseManager().GetCombo(combo.GetPairKey()).IsNull());
    }

    // Sets both things the page depends on: the selected module number, which marks the option and
    // picks the level, and the loaded module, which holds the ticked topics. They are separate, so
    // a test can take away the loaded module and keep the number.
    void SetCurrentModule(int number, std::vector<int> selected)
    {
        app->GetContentManager().SetSelectedModule(number);
        // Assigning a new module frees the previous one, so the content manager's pointer has to
        // be set again at the end of every call.
        loaded = std::make_unique<Tesk::Module>(nullptr, number);
        Tesk::SVArray<int, int> selection;
        for (int index : selected)
            selection.AddSorted(index);
        // The indices were added with AddSorted, so a test may list them in any order.
        loaded->SetSelectedTopics(selection);
        app->GetContentManager().currentLearningModule = loaded.get();
    }

    /** Builds the page and gives back the file the browser was sent to. */
    std::string ShowPage()
    {
        // Forgetting the earlier calls means that the page found below, and the tab calls a test
        // checks afterwards, come from this one build.
        imp->ClearCalls();
        app->ShowHomePage();
        imp->Deliver(*app);
        const std::vector<std::string> shown = imp->CallsStartingWith("DisplayTempPage(");
        // This text differs from an empty page on purpose: a missing template is expected to give
        // "", which means that a page was shown and its file was empty.
        if (shown.empty())
            return "(no page shown)";
        const std::string& call = shown.back();
        // "DisplayTempPage(" is 16 characters long, and the closing bracket makes 17. From
        // "DisplayTempPage(/a/b)", 21 characters, this takes 4 from position 16: "/a/b".
        shownPath = call.substr(16, call.size() - 17);
        std::string page = ReadBytes(shownPath);
        // Zero bytes are dropped so that ASCII text stored in wider characters still compares with
        // narrow strings.
        page.erase(std::remove(page.begin(), page.end(), '\0'), page.end());
        return page;
    }

    /** The lines between the topics heading and the first line that opens with a label. */
    std::vector<std::string> BoxLines(const std::string& page)
    {
        std::vector<std::string> lines = Lines(page);
        std::vector<std::string> boxes;
        bool inside = false;
        for (const std::string& line : lines)
        {
            // The heading has to be the whole line, so a translated heading yields no boxes. A
            // line that begins "<br /><label>" does not stop the search and is returned as well,
            // which is how a case can check the break after an odd number of boxes.
            if (line == "<h3>Select one or more topics</h3>")
                inside = true;
            else if (line.rfind("<label>", 0) == 0)
                break;
            else if (inside)
                boxes.push_back(line);
        }
        return boxes;
    }

    // Owns the module that the content manager's currentLearningModule points at.
    std::unique_ptr<Tesk::Module> loaded;
    // The path of the last page shown; set by ShowPage and left as it was when no page came.
    std::string shownPath;
};

// The title lengths 6, 7 and 5 are chosen for the wrapping: a box counts as its label plus 6
// characters, so these take 12, 13 and 11 of a line of 27.
const FixtureModule hello{1001, L"Hello", {L"Abcdef", L"Abcdefg", L"Abcde"}};
const FixtureModule about{1002, L"Out and about", {L"Going places"}};

} // namespace

TEST_F(HomePageTest, EveryMarkerLineIsRewrittenAndTheStoredDirectionIsTicked)
{
    SetCatalogue({hello, about});
    SetCurrentModule(1001, {0, 1, 2});
    // The direction is stored before the page is built, because the build decides which radio line
    // gets CHECKED.
    delete app->GetConfig()->SetValue(L"Application", L"TranslationMode", L"Native To Learning");

    const std::string page = ShowPage();
    const std::vector<std::string> expected = {
        "<br /><p id=\"subtitle-text\">Spanish</p> Learning_Native",
        "<h3>Beginners, level 1, First steps</h3>",
        "<select id=\"m\">",
        Option(1001, 1, "Hello", true),
        Option(1002, 2, "Out and about", false),
        "</select>",
        "<h3>Select one or more topics</h3>",
        // 12 + 13 = 25 characters share a line of 27; the third box (11 more) starts a new one.
        "\t\t&nbsp;&nbsp;" + Box("Abcdef", 0, true),
        "\t\t&nbsp;&nbsp;" + Box("Abcdefg", 1, true),
        "<br />\t\t&nbsp;&nbsp;" + Box("Abcde", 2, true),
        // 12 + 11 + 6 = 29 do not fit: the box of all topics wraps, ticked since all are chosen,
        // and an odd count closes the line.
        "<br />\t\t" + Box("Practise All", 3, true),
        // After an odd count a break without a line end: the next template line follows it.
        "<br /><label>Spanish => English</label> Native_Learning",
        "<label>English => Spanish</label>",
        "<label>Alternating Languages</label>",
        "<input  CHECKED type=\"radio\" name=\"TranslationMode\" value=\"Native To Learning\" />",
        "<input type=\"submit\" name=\"Decision\" value=\"Change Level\" />",
    };
    // Comparing all lines at once also catches a line that was added, lost or moved.
    EXPECT_EQ(Lines(page), expected);

    // Made current, and the tab of the home page shown as the current one.
    EXPECT_EQ(Narrow(Tesk::WebFormHandler::GetCurrentPage()), shownPath);
    EXPECT_NE(shownPath.find("Local Web/tmp"), std::string::npos);
    // Exactly one tab call is expected, so a repeated one would fail as well.
    EXPECT_EQ(imp->CallsStartingWith("EnableTabs("), std::vector<std::string>{"EnableTabs(1)"});
}

TEST_F(HomePageTest, TopicBoxesWrapAndOfferAllTopicsFromTwoOn)
{
    struct Case
    {
        const char* name;
        std::vector<const wchar_t*> topics;
        std::vector<int> selected;
        std::vector<std::string> boxes;
    };
    // Each box counts as its label plus 6 characters against the 27 of a line. "Ab", "Cd" and "Ef"
    // take 8 each, 24 together, and share a line; "Practise All" takes 18 more, which makes 42 and
    // wraps.
    const Case cases[] = {
        {"one topic: no box for all", {L"Greetings"}, {0}, {"\t\t&nbsp;&nbsp;" + Box("Greetings", 0, true)}},
        {"two topics: the box for all has index 2",
         {L"Ab", L"Cd"},
         {1},
         {"\t\t&nbsp;&nbsp;" + Box("Ab", 0, false), "\t\t&nbsp;&nbsp;" + Box("Cd", 1, true),
          // 8 + 8 + 18 = 34 characters do not fit 27.
          "<br />\t\t" + Box("Practise All", 2, false)}},
        {"a first topic wider than the line never wraps",
         {L"A topic title of thirty characters"},
         {0},
         {"\t\t&nbsp;&nbsp;" + Box("A topic title of thirty characters", 0, true)}},
        {"nothing selected: the first topic is ticked",
         {L"Ab", L"Cd", L"Ef"},
         {},
         {"\t\t&nbsp;&nbsp;" + Box("Ab", 0, true), "\t\t&nbsp;&nbsp;" + Box("Cd", 1, false),
          "\t\t&nbsp;&nbsp;" + Box("Ef", 2, false), "<br />\t\t" + Box("Practise All", 3, false),
          "<br /><label>Spanish => English</label> Native_Learning"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The same application serves every case: the new catalogue has to replace the one stored
        // for the pair by the case before.
        SetCatalogue({{1001, L"Hello", c.topics}});
        SetCurrentModule(1001, c.selected);
        const std::vector<std::string> boxes = BoxLines(ShowPage());
        EXPECT_EQ(boxes, c.boxes);
    }
}

TEST_F(HomePageTest, WithNothingSelectedTheFirstTopicBecomesSelectedInMemory)
{
    SetCatalogue({hello});
    SetCurrentModule(1001, {});
    // The page itself is not looked at here; building it is what changes the selection of the
    // loaded module.
    ShowPage();
    ASSERT_EQ(loaded->GetSelectedTopics().GetCount(), 1u);
    EXPECT_EQ(loaded->GetSelectedTopics()[0], 0);
    // Nothing of it is stored: the list file is the content manager's to write.
    EXPECT_FALSE(Exists(InData("SpanishEnglish")));
}

// The button is the last line of the marker template. Its text goes but its line end stays, so
// Lines ends with an empty entry instead of being one entry shorter.
TEST_F(HomePageTest, TheLevelButtonGoesWhenTheGradeHasOneLevel)
{
    SetCatalogue({hello}, false);
    SetCurrentModule(1001, {0});
    const std::string page = ShowPage();
    const std::vector<std::string> lines = Lines(page);
    ASSERT_FALSE(lines.empty());
    // The line stays, empty.
    EXPECT_EQ(lines.back(), "");
    EXPECT_EQ(page.find("Change Level"), std::string::npos);
}

TEST_F(HomePageTest, GradesAreNamedAndTheFirstDirectionIsStoredByDefault)
{
    // 1 and 2 have names of their own; the other values tried, 0, 3 and -1, all give the highest
    // grade.
    EXPECT_EQ(Narrow(app->GetLevelName(0)), "Advanced");
    EXPECT_EQ(Narrow(app->GetLevelName(1)), "Beginners");
    EXPECT_EQ(Narrow(app->GetLevelName(2)), "Intermediate");
    EXPECT_EQ(Narrow(app->GetLevelName(3)), "Advanced");
    EXPECT_EQ(Narrow(app->GetLevelName(-1)), "Advanced");

    SetCatalogue({hello});
    SetCurrentModule(1001, {0});
    const std::string page = ShowPage();
    // A ticked line would begin "<input  CHECKED", so finding the line unchanged shows that this
    // radio is not ticked. The build is also expected to store the default direction, which a
    // fresh data folder lacks.
    EXPECT_NE(page.find("<input type=\"radio\" name=\"TranslationMode\" value=\"Native To Learning\" />\r\n"),
              std::string::npos);
    EXPECT_EQ(Narrow(app->GetConfig()->ReadValue(L"Application", L"TranslationMode")), "Learning To Native");
}

TEST_F(HomePageTest, CatalogueTextsAreEscapedWhereTheyEnterThePage)
{
    SetCatalogue({{1001, L"\"Fish\" & <b>chips</b>", {L"Tom's <i>", L"A&B"}}}, true, L"<script>x</script>");
    SetCurrentModule(1001, {0});
    const std::string page = ShowPage();
    EXPECT_NE(page.find("1-1: &quot;Fish&quot; &amp; &lt;b&gt;chips&lt;/b&gt;&nbsp;"), std::string::npos);
    EXPECT_NE(page.find("<h3>Beginners, level 1, &lt;script&gt;x&lt;/script&gt;</h3>"), std::string::npos);
    // The escaped label is expected in the name attribute too, where a raw quote would end the
    // attribute early.
    EXPECT_NE(page.find("\t\t&nbsp;&nbsp;" + Box("Tom&#39;s &lt;i&gt;", 0, true)), std::string::npos);
    EXPECT_NE(page.find("\t\t&nbsp;&nbsp;" + Box("A&amp;B", 1, false)), std::string::npos);
    // The marker template has none of these three tags, so finding one would mean that a catalogue
    // text came through unescaped. "<br />" does not match "<b>".
    EXPECT_EQ(page.find("<b>"), std::string::npos);
    EXPECT_EQ(page.find("<i>"), std::string::npos);
    EXPECT_EQ(page.find("<script>"), std::string::npos);
}

TEST_F(HomePageTest, WhatTheCatalogueLacksLeavesOutItsPartsAndIsLogged)
{
    struct Case
    {
        const char* name;
        bool catalogue;
        int module;
        bool loadedModule;
        std::vector<std::string> options;
        const char* logged;
    };
    // The level is found from the module number alone: the fixtures keep 1001 in level 1 and 2001
    // in level 2, so 5001 and 41001 lead to no listed level and give no options. 1009 does lead to
    // level 1, so its modules are listed with none selected.
    const Case cases[] = {
        {"no catalogue for the pair",
         false,
         1001,
         true,
         {},
         "No catalogue for the language pair Spanish_English"},
        {"a level the grade lacks", true, 5001, true, {}, "lists no grade and level of module 5001"},
        {"a grade the catalogue lacks", true, 41001, true, {}, "lists no grade and level of module 41001"},
        {"a module the level lacks",
         true,
         1009,
         true,
         {Option(1001, 1, "Hello", false), Option(1002, 2, "Out and about", false)},
         "does not list module 1009"},
        {"no loaded module",
         true,
         1001,
         false,
         {Option(1001, 1, "Hello", true), Option(1002, 2, "Out and about", false)},
         "No loaded module for the home page's topics: module 1001"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A fresh start per case keeps the catalogue of one case from answering for the next.
        Start(true);
        if (c.catalogue)
            SetCatalogue({hello, about});
        SetCurrentModule(c.module, {0});
        // The selected number stays, so 1001 is still the selected option; what has to disappear
        // is the topic boxes.
        if (!c.loadedModule)
            app->GetContentManager().currentLearningModule = nullptr;

        const std::string page = ShowPage();
        const std::vector<std::string> lines = Lines(page);
        // Guards against going on with "(no page shown)", which is a single line.
        ASSERT_GE(lines.size(), 6u) << page;
        std::vector<std::string> options;
        for (const std::string& line : lines)
            if (line.find("<option") != std::string::npos)
                options.push_back(line);
        EXPECT_EQ(options, c.options);
        EXPECT_TRUE(BoxLines(page).empty());
        EXPECT_NE(ReadLog().find(c.logged), std::string::npos) << ReadLog();
        // The rest of the page is there all the same.
        EXPECT_NE(page.find("<label>Spanish => English</label>"), std::string::npos);
    }
}

TEST_F(HomePageTest, APairWithoutACourseSaysSoWhereTheLevelWouldBe)
{
    // An older configuration or a withdrawn course: no catalogue for the pair.
    Start(true);
    SetCurrentModule(1001, {0});
    const std::string page = ShowPage();
    EXPECT_NE(page.find("<p class=\"notice\">Velnora has no course yet for this pair of languages.</p>"),
              std::string::npos)
        << page;
    EXPECT_EQ(page.find("level 1"), std::string::npos) << page;
    // The notice takes the place of the heading, so the marker must not be left standing beside
    // it.
    EXPECT_EQ(page.find("<h3>Level</h3>"), std::string::npos) << page;
}

TEST_F(HomePageTest, ALevelTitledLikeItsGradeIsNotNamedTwice)
{
    // The title is dropped when the grade's name is one of its words, whatever the case. The cases
    // show that a longer word such as "Beginnersweg" does not count, and neither does the name
    // with an apostrophe attached.
    const struct
    {
        const wchar_t* title;
        const char* heading;
    } cases[] = {
        {L"Beginners", "<h3>Beginners, level 1</h3>"},
        {L"beginners", "<h3>Beginners, level 1</h3>"},
        // The grade as one word of the title says nothing more either (Dutch "Voor beginners").
        {L"For beginners", "<h3>Beginners, level 1</h3>"},
        {L"Beginners' corner", "<h3>Beginners, level 1, Beginners&#39; corner</h3>"},
        {L"Beginnersweg", "<h3>Beginners, level 1, Beginnersweg</h3>"},
        {L"First steps", "<h3>Beginners, level 1, First steps</h3>"},
    };
    for (const auto& c : cases)
    {
        SetCatalogue({hello, about}, true, c.title);
        SetCurrentModule(1001, {0});
        const std::string page = ShowPage();
        EXPECT_NE(page.find(c.heading), std::string::npos) << page;
    }
}

TEST_F(HomePageTest, UnknownLanguagesAndAMissingTemplateStillEndOnAPage)
{
    // No pair at all: the names cannot be made, and nothing escapes the builder.
    Start(false);
    std::string page = ShowPage();
    EXPECT_NE(page.find("<p id=\"subtitle-text\">"), std::string::npos) << page;
    EXPECT_NE(page.find("<label> => </label>"), std::string::npos) << page;
    // The pair is named as learning, "_", native; with both names empty only the underscore
    // remains.
    EXPECT_NE(ReadLog().find("No catalogue for the language pair _"), std::string::npos);

    SetLanguages(L"Spanish", L"English");
    std::remove(InPages("home.htm").c_str());
    page = ShowPage();
    // A page is still shown without its template, but its file is empty; "(no page shown)" would
    // fail here.
    EXPECT_EQ(page, "");
    EXPECT_NE(ReadLog().find("home.htm"), std::string::npos);
}

TEST_F(HomePageTest, LanguagesAreNamedInTheNativeLanguage)
{
    SetLanguages(L"Spanish", L"Dutch");
    SetCatalogue({hello});
    SetCurrentModule(1001, {0});
    const std::string page = ShowPage();
    EXPECT_NE(page.find("Spaans"), std::string::npos) << page;
    // The English name must be gone from the whole page, the heading line as well as the direction
    // labels.
    EXPECT_EQ(page.find("Spanish"), std::string::npos) << page;
    EXPECT_NE(page.find("Spaans => Nederlands"), std::string::npos) << page;
    EXPECT_NE(page.find("Nederlands => Spaans"), std::string::npos) << page;
}

TEST_F(HomePageTest, ADutchSpeakerGetsTheShippedPageTranslated)
{
    SetLanguages(L"Spanish", L"Dutch");
    // Each line pairs a quoted English text with its translation. "Level" and "level" are separate
    // entries, so the lookup has to tell capitals apart.
    WriteBytes(InData("ResStrings/Dutch_html.txt"),
               "\"Select one or more topics\" \"Kies een of meer onderwerpen\"\n"
               "\"Play Phrases\" \"Zinnen afspelen\"\n"
               "\"Practise All\" \"Alles oefenen\"\n"
               "\"Level\" \"Niveau\"\n"
               "\"level\" \"niveau\"\n"
               "\"Beginners\" \"Beginners\"\n");
    app->LoadTranslations(L"Dutch");
    // The marker template from Start gives way to the shipped one, since the button and the radio
    // ids checked below are not in the marker template.
    std::remove(InPages("home.htm").c_str());
    WriteBytes(InPages("home.htm"), ReadBytes(ShippedTemplates() + "/home.htm"));
    SetCatalogue({hello});
    SetCurrentModule(1001, {0});
    delete app->GetConfig()->SetValue(L"Application", L"TranslationMode", L"Native To Learning");

    const std::string page = ShowPage();
    EXPECT_NE(page.find("Kies een of meer onderwerpen"), std::string::npos) << page;
    EXPECT_EQ(page.find("Select one or more topics"), std::string::npos) << page;
    EXPECT_NE(page.find("value=\"Zinnen afspelen\""), std::string::npos) << page;
    // Inside the heading the level is the word as a phrase writes it, not the capitalised label.
    EXPECT_NE(page.find("<h3>Beginners, niveau 1, First steps</h3>"), std::string::npos) << page;
    EXPECT_NE(page.find("Alles oefenen&nbsp;<input type=\"checkbox\""), std::string::npos) << page;
    EXPECT_NE(page.find(">Spaans => Nederlands</label>"), std::string::npos) << page;
    // The stored direction is ticked on the translated page.
    EXPECT_NE(page.find("CHECKED type=\"radio\" name=\"TranslationMode\" id=\"mode_native_learning\""),
              std::string::npos)
        << page;
    // Loads English again so that the Dutch texts are not left in use after the test.
    app->LoadTranslations(L"English");
}

TEST_F(HomePageTest, TheLocalNamesAreCachedUntilCleared)
{
    EXPECT_EQ(Narrow(app->GetLocalLearningLanguage()), "Spanish");
    EXPECT_EQ(Narrow(app->GetLocalNativeLanguage()), "English");
    app->SetNativeLanguage(L"Dutch");
    // The first reading filled the cache, so the change to Dutch does not show until the names are
    // cleared.
    EXPECT_EQ(Narrow(app->GetLocalLearningLanguage()), "Spanish");
    app->ClearLocalNames();
    EXPECT_EQ(Narrow(app->GetLocalLearningLanguage()), "Spaans");
    EXPECT_EQ(Narrow(app->GetLocalNativeLanguage()), "Nederlands");
}

TEST_F(HomePageTest, CharactersPerLineFollowTheMetrics)
{
    EXPECT_EQ(app->GetCharsPerLine(), 27);
    struct Case
    {
        int width;
        double charWidth;
        int chars;
    };
    // The values fit 0.9 * (width - 100) / charWidth, cut towards zero: 300 / 10 * 0.9 is 27, and
    // -50 / 10 * 0.9 is -4.5, which gives -4. A width of 0 characters with room left gives the
    // largest int.
    const Case cases[] = {{400, 10.0, 27}, {100, 10.0, 0}, {50, 10.0, -4},
                          {0, 8.0, -11},   {700, 7.5, 72}, {400, 0.0, INT_MAX}};
    for (const Case& c : cases)
    {
        app->SetPageMetrics(c.width, c.charWidth);
        EXPECT_EQ(app->GetCharsPerLine(), c.chars) << c.width << " " << c.charWidth;
    }
    // With no room and no character width the quotient would be 0 / 0, and the expected answer is
    // 0.
    app->SetPageMetrics(100, 0.0);
    EXPECT_EQ(app->GetCharsPerLine(), 0);
}

// The help request decides which page ShowHomePage builds: the play page comes in place of the
// home page, so no topic box may appear, while the tab call stays the same.
TEST_F(HomePageTest, AskingForHelpDuringPlayLeadsBackToThePlayPage)
{
    SetCatalogue({hello});
    SetCurrentModule(1001, {0});
    app->GetPhrasePlayer().SetHelpRequested(true);
    const std::string page = ShowPage();
    EXPECT_NE(page.find("action_placeholder.htm"), std::string::npos) << page; // the play page
    EXPECT_NE(page.find("Selected Topics"), std::string::npos) << page;
    EXPECT_EQ(page.find("topic_placeholder"), std::string::npos);
    EXPECT_EQ(imp->CallsStartingWith("EnableTabs("), std::vector<std::string>{"EnableTabs(1)"});
    app->GetPhrasePlayer().SetHelpRequested(false);
}

TEST_F(HomePageTest, TheShippedTemplateCarriesEveryMarkerInItsPlace)
{
    const std::string shipped = ReadBytes(ShippedTemplates() + "/home.htm");
    // Lines splits at "\r\n" alone, so a template checked out with bare "\n" would come back as
    // one line and every count would be wrong. It is converted first, and one that already has
    // "\r\n" is taken as it is.
    const std::vector<std::string> lines = Lines(shipped.find("\r\n") != std::string::npos ? shipped : [&] {
        std::string crlf;
        for (char c : shipped)
            crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
        return crlf;
    }());
    // Counts lines that contain the text, not occurrences, so a text found twice on one line
    // counts once.
    auto count = [&](const std::string& text)
    {
        int found = 0;
        for (const std::string& line : lines)
            found += line.find(text) != std::string::npos;
        return found;
    };
    for (const char* marker :
         {"<p id=\"subtitle-text\">", "<h3>Level</h3>", "<h3>Select one or more topics</h3>",
          "Learning_Native", "Native_Learning", "Alternating_Languages", "action=\"http://play.htm/\"",
          "value=\"Play Phrases\"", "value=\"Continuous Play\"", "function checkTopicChange(url)"})
        EXPECT_EQ(count(marker), 1) << marker;
    for (int radio = 0; radio < 3; ++radio)
        EXPECT_EQ(count("checkTopicChange('http://topic_placeholder.htm?src=home.htm&Radio=" +
                        std::to_string(radio) + "')"),
                  1);
    for (const std::string& line : lines)
    {
        std::string trimmed = line;
        // On a line of only tabs and spaces the search finds nothing, and the erase then empties
        // the whole line.
        trimmed.erase(0, trimmed.find_first_not_of("\t "));
        if (line.find("</select>") != std::string::npos)
        {
            // The options go in ahead of this line, so it has to hold the closing tag and nothing
            // else.
            EXPECT_EQ(trimmed, "</select>");
        }
        if (line.find("Change Level") != std::string::npos)
        {
            // With a single level the builder empties this whole line, so any other markup sharing
            // it would be lost too.
            EXPECT_EQ(trimmed, "<input class=\"standardbutton\" type=\"submit\" name=\"Decision\" "
                               "value=\"Change Level\" />");
        }
        // The translation pass reads a line's label before its value: a label first would hide
        // the value from it.
        const size_t label = line.find("<label");
        if (label != std::string::npos && line.find("value=\"") != std::string::npos)
        {
            EXPECT_GT(label, line.find("value=\"")) << line;
        }
    }

    // Built on the shipped template, the stored direction is the ticked radio.
    std::remove(InPages("home.htm").c_str());
    // The bytes go in as shipped, not as converted above, so the builder meets the template's own
    // line ends.
    WriteBytes(InPages("home.htm"), shipped);
    SetCatalogue({hello}, false);
    SetCurrentModule(1001, {0});
    delete app->GetConfig()->SetValue(L"Application", L"TranslationMode", L"Languages Alternating");
    const std::string page = ShowPage();
    EXPECT_NE(page.find("CHECKED type=\"radio\" name=\"TranslationMode\" id=\"mode_alternating\""),
              std::string::npos)
        << page;
    // Checking that another radio is not ticked shows that the stored direction replaced the
    // default and was not added to it.
    EXPECT_EQ(page.find("CHECKED type=\"radio\" name=\"TranslationMode\" id=\"mode_learning_native\""),
              std::string::npos);
    EXPECT_NE(page.find("<label for=\"mode_learning_native\">Spanish => English</label>"), std::string::npos);
    EXPECT_NE(page.find(Option(1001, 1, "Hello", true)), std::string::npos);
    // One level: no level button.
    EXPECT_EQ(page.find("Change Level"), std::string::npos);
}

} // namespace HomePageTestCases
