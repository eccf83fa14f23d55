/*
 * Checks the two HTML pages that the course controller writes, the first lesson's title page and
 * the course index, by filling templates from a catalogue and comparing the text shown last. The
 * fixture puts a catalogue in the host and small templates in the page folder; a test places the
 * course with GoToLesson, shows a page and reads it back through Shown. The host's configuration
 * matters as much as the catalogue: the stored first-lesson request decides whether the title page
 * moves the course, and the stored module decides which index entry is marked. The final tests
 * repeat the main checks on the shipped templates.
 */
#include "lessons/course/CourseManager.h"

#include "tests/lessons/course/CoursePageTest.h"
#include "tests/support/ErrorText.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <tuple>
#include <vector>

namespace CoursePagesTestCases
{

using CourseTest::Between;
using CourseTest::Count;
using CourseTest::Crlf;
using Tesk::String;

namespace
{

// Builds a module whose learning-side texts are all the same marker. The pages show the native
// side, so a page that took a title from the wrong side would fail the exact comparisons.
Tesk::CatalogueModule MakeModule(int number, const char* title, std::initializer_list<const char*> topics)
{
    Tesk::CatalogueModule module;
    module.number = number;
    module.nativeTitle = title;
    module.learningTitle = "(learning side)";
    for (const char* topic : topics)
        module.AddTopic(String(L"(learning side)"), String(topic));
    return module;
}

// Files each module under its own number, the key by which the pages find it. The level's number
// is set here, but its key in the grade is given separately by the caller, and the two should
// agree.
Tesk::CatalogueLevel MakeTitledLevel(int number, const char* title,
                                     std::vector<Tesk::CatalogueModule> modules)
{
    Tesk::CatalogueLevel level;
    level.number = number;
    level.nativeTitle = title;
    level.learningTitle = "(learning side)";
    for (const Tesk::CatalogueModule& module : modules)
        level.modules.Add(module.number, module);
    return level;
}

/** Grade 1, level 1 "First Steps": 1001 "At the Cafe" (three topics), 1002 "Travel" (one);
    grade 2, level 3 "Going Further" (its only level): 23001 "News"; grade 3, level 1: 41001
    with empty titles and no topics. */
Tesk::SafeItem<Tesk::CatalogueCombo> MakeCatalogue()
{
    auto* combo = new Tesk::CatalogueCombo(String(L"Spanish"), String(L"English"));
    Tesk::CatalogueGrade first(1);
    first.levels.Add(
        1, MakeTitledLevel(1, "First Steps",
                           {MakeModule(1001, "At the Cafe", {"How are you today", "Ordering", "Paying"}),
                            MakeModule(1002, "Travel", {"Tickets"})}));
    Tesk::CatalogueGrade second(2);
    // The only level of grade 2 has key 3, so a page that counted levels by position would print 1
    // where 3 is expected.
    second.levels.Add(3, MakeTitledLevel(3, "Going Further", {MakeModule(23001, "News", {"Headlines"})}));
    Tesk::CatalogueGrade third(3);
    third.levels.Add(1, MakeTitledLevel(1, "", {MakeModule(41001, "", {})}));
    combo->grades.Add(1, first);
    combo->grades.Add(2, second);
    combo->grades.Add(3, third);
    return Tesk::SafeItem<Tesk::CatalogueCombo>(combo);
}

// A small title page: the heading's five children, the keyframes, one style block.
const char* const skeleton = "<html><head><style>\n"
                             "@keyframes fade-in { from { opacity: 0; } to { opacity: 1; } }\n"
                             "</style></head><body>\n"
                             "<h2><span></span><br /><span>Level</span> <span></span><br />\n"
                             "</h2>\n"
                             "</body></html>\n";

// The first break stands before the coloured block and the second inside it. The index belongs
// after the second, between the two paragraphs, so a search that took the first break of the page
// would be noticed. The colour #080808 is the placeholder that the index page replaces.
const char* const indexPage = "<html><head><style>.x { color: #080808; }</style></head><body>\n"
                              "<br /><div style=\"background: #eee\">\n"
                              "<p>before</p><br /><p>after</p>\n"
                              "</div></body></html>\n";

// The fade-in rule expected for one child of the heading. The delay is passed as text so that a
// test states its exact spelling, such as "1.0" for child 10.
std::string Rule(int child, const std::string& delay)
{
    return "span:nth-child(" + std::to_string(child) + ") {\r\n\tanimation: fade-in 0.8s " + delay +
           "s forwards cubic-bezier(0.11, 0, 0.5, 0);\r\n}\r\n\r\n";
}

class CoursePagesTest : public CourseTest::CoursePageTest
{
protected:
    void SetUp() override
    {
        // A fatal failure in the base SetUp returns from that function alone, so it is checked for
        // before the templates are written for an application that did not start.
        CoursePageTest::SetUp();
        if (HasFatalFailure())
            return;
        // The catalogue is filed under learning and native language, while the template names
        // carry the native language alone.
        host.combos["Spanish_English"] = MakeCatalogue();
        WriteTemplate("course_skeleton1_English.htm", skeleton);
        WriteTemplate("courseindex_English.htm", indexPage);
    }

    /** Shows the first lesson page once the course stands at module, topic, without moving it. */
    std::string FirstLessonAt(int module, int topic)
    {
        // Any module can be shown only if the request is already answered with "no"; otherwise
        // ShowFirstLesson would first move the course to 1001, topic 1.
        delete host.config.SetValue(String(L"Application"), String(L"CourseFirstLessonRequest"),
                                    String(L"no"));
        course.GoToLesson(module, topic - 1);
        course.ShowFirstLesson();
        return Shown();
    }

    // The stored answer to the first-lesson request, which ShowFirstLesson sets to "no" once it
    // has moved the course.
    std::string Request()
    {
        return host.config.ReadValue(String(L"Application"), String(L"CourseFirstLessonRequest"))
            .ToStdString();
    }
};

//==============================================================================
TEST_F(CoursePagesTest, FirstLessonHeadingHoldsTheGradeLevelAndOneSpanPerWord)
{
    const std::string page = FirstLessonAt(1001, 1);
    // The template's empty spans take the grade's name and the level number. The words of the
    // level, module and topic titles follow before the closing tag, one span each, while "Topic
    // 1:" stays together in a single span.
    EXPECT_EQ("<span>Beginners</span><br /><span>Level</span> <span>1:</span><br />\r\n"
              "\r\n"
              "<span>First</span>\r\n<span>Steps</span>\r\n"
              "<br />\r\n<br />\r\n<span>Module</span>\r\n<span>1:</span>\r\n"
              "<span>At</span>\r\n<span>the</span>\r\n<span>Cafe</span>\r\n"
              "<br />\r\n<br />\r\n<span>Topic 1:</span>\r\n"
              "<span>How</span>\r\n<span>are</span>\r\n<span>you</span>\r\n<span>today</span>\r\n",
              Between(page, "<h2>", "</h2>"));
    EXPECT_EQ(1u, imp->DisplayedCount());
    EXPECT_NE(std::string::npos, imp->LastDisplayed().find("/course")) << imp->LastDisplayed();
    // The page handler's notion of the current page has to be the file that was displayed.
    EXPECT_EQ(Tesk::String(imp->LastDisplayed().c_str()), Tesk::WebFormHandler::GetCurrentPage());
}

TEST_F(CoursePagesTest, EveryChildOfTheHeadingGetsAFadeInRuleATenthOfASecondApart)
{
    // Two, three and four words: twelve fixed children and nine word spans.
    const std::string page = FirstLessonAt(1001, 1);
    // The twelve fixed children are the template's five, four for the module line (two breaks,
    // "Module" and its number) and three for the topic line (two breaks and "Topic 1:"). The
    // titles add 2 + 3 + 4 = 9 words, which makes 21.
    EXPECT_EQ(21u, Count(page, "span:nth-child("));
    const std::string rules =
        Between(page, "fade-in { from { opacity: 0; } to { opacity: 1; } }\r\n", "</style>");
    // The first rule has to follow the keyframes at once, separated by one empty line.
    ASSERT_EQ(0u, rules.find("\r\n" + Rule(1, "0.1"))) << rules;
    // Delays are the child's position times 0.1 with one decimal place. The samples sit around the
    // changes of the whole second, where 9 gives "0.9", 10 gives "1.0" and 20 gives "2.0".
    const struct
    {
        int child;
        const char* delay;
    } delays[] = {{2, "0.2"}, {9, "0.9"}, {10, "1.0"}, {11, "1.1"}, {19, "1.9"}, {20, "2.0"}, {21, "2.1"}};
    for (const auto& d : delays)
        EXPECT_NE(std::string::npos, rules.find(Rule(d.child, d.delay))) << d.child;
    // The last rule has to end exactly where the style block closes: its position plus its length
    // is the length of the whole cut-out.
    EXPECT_EQ(rules.size() - Rule(21, "2.1").size(), rules.find(Rule(21, "2.1"))) << "rule 21 is the last";

    // The second module of the level is module 2; empty titles and no topics leave the twelve.
    EXPECT_EQ("<span>2:</span>", Between(FirstLessonAt(1002, 1), "<span>Module</span>\r\n", "\r\n"));
    const std::string empty = FirstLessonAt(41001, 1);
    // An empty title adds no span at all, not an empty one, so the last rule is number 12 with a
    // delay of 1.2 seconds.
    EXPECT_EQ(12u, Count(empty, "span:nth-child("));
    EXPECT_NE(std::string::npos, empty.find(Rule(12, "1.2")));
    EXPECT_EQ(std::string::npos, empty.find("span:nth-child(13)"));
}

TEST_F(CoursePagesTest, TheFirstRequestMovesToTheFirstLessonOnceAndClearsTheTimedCourse)
{
    // The course starts away from the first lesson, so ending at 1001 shows that the call moved
    // it. Unlike FirstLessonAt, this test leaves the request unanswered.
    course.GoToLesson(1002, 0);
    host.player.SetCourseEndTime(5000);
    course.ShowFirstLesson();
    EXPECT_EQ("no", Request());
    EXPECT_EQ(1001, course.GetSelectedModule());
    EXPECT_EQ(1, course.GetSelectedTopic());
    EXPECT_EQ(0u, host.player.GetCourseEndTime());
    EXPECT_NE(std::string::npos, Shown().find("<span>At</span>"));

    // Later calls show the current lesson and leave the timed course alone.
    course.GoToLesson(1002, 0);
    // A new end time shows that the second call leaves it alone; the 0 from the first call could
    // not tell.
    host.player.SetCourseEndTime(7000);
    course.ShowFirstLesson();
    EXPECT_EQ(1002, course.GetSelectedModule());
    EXPECT_EQ(7000u, host.player.GetCourseEndTime());
    EXPECT_NE(std::string::npos, Shown().find("<span>Travel</span>"));
    EXPECT_EQ(2u, imp->DisplayedCount());
}

TEST_F(CoursePagesTest, TheFirstLessonPageDisablesOnlyTheCourseTabAndTheIndexLeavesTheTabs)
{
    // Starting from another value makes sure that the 3 below was set by the title page.
    app->DisableTab(-1);
    FirstLessonAt(1001, 1);
    EXPECT_EQ(3, app->GetDisabledTab());
    // Tab 1 is not one the title page would choose, so finding it unchanged shows that the index
    // page sets no tab.
    app->DisableTab(1);
    course.ShowCourseIndex();
    EXPECT_EQ(1, app->GetDisabledTab());
}

TEST_F(CoursePagesTest, TheGradeOfTheModuleNumberNamesTheLevel)
{
    // The number alone places a module: 1001 lies in grade 1, 23001 in grade 2 and 41001 in grade
    // 3, and the host names each grade.
    const struct
    {
        int module;
        const char* heading;
    } cases[] = {{1001, "<span>Beginners</span>"},
                 {23001, "<span>Intermediate</span>"},
                 {41001, "<span>Advanced</span>"}};
    for (const auto& c : cases)
        EXPECT_EQ(0u, Between(FirstLessonAt(c.module, 1), "<h2>", "</h2>").find(c.heading)) << c.module;
    // The level shown comes from the module's place as well: 23001 lies in level 3, even though
    // that is the only level of its grade.
    EXPECT_NE(std::string::npos, FirstLessonAt(23001, 1).find("<span>Level</span> <span>3:</span>"));
}

TEST_F(CoursePagesTest, CatalogueTextsAndTheGradeNameAreEscapedWordByWord)
{
    auto* combo = new Tesk::CatalogueCombo();
    Tesk::CatalogueGrade grade(1);
    grade.levels.Add(
        1, MakeTitledLevel(1, "Fish & <Chips>",
                           {MakeModule(1001, "\"quoted\" 'single'", {"<script>alert(1)</script> x"})}));
    combo->grades.Add(1, grade);
    host.combos["Spanish_English"] = Tesk::SafeItem<Tesk::CatalogueCombo>(combo);
    // The grade's name comes from the host and not from the catalogue, so it needs a markup case
    // of its own.
    host.levelNames[1] = "<b>Beginners</b>";

    const std::string heading = Between(FirstLessonAt(1001, 1), "<h2>", "</h2>");
    EXPECT_EQ(0u, heading.find("<span>&lt;b&gt;Beginners&lt;/b&gt;</span>")) << heading;
    // Titles are split at spaces and every word stands escaped in its own span: "Fish & <Chips>"
    // gives three spans, and the script text gives two because of the space before x.
    for (const char* span : {"<span>Fish</span>", "<span>&amp;</span>", "<span>&lt;Chips&gt;</span>",
                             "<span>&quot;quoted&quot;</span>", "<span>&#39;single&#39;</span>",
                             "<span>&lt;script&gt;alert(1)&lt;/script&gt;</span>", "<span>x</span>"})
        EXPECT_NE(std::string::npos, heading.find(span)) << span;
    EXPECT_EQ(std::string::npos, heading.find("<script>"));
    EXPECT_EQ(std::string::npos, heading.find("<b>"));

    // The index writes a title as one piece, so the same texts are expected here escaped but not
    // split into words.
    course.ShowCourseIndex();
    const std::string index = Shown();
    for (const char* line : {"<h1>&lt;b&gt;Beginners&lt;/b&gt;</h1>", "<h2>1. Fish &amp; &lt;Chips&gt;</h2>",
                             "<h3>1. &quot;quoted&quot; &#39;single&#39;</h3>",
                             ">1. &lt;script&gt;alert(1)&lt;/script&gt; x </a></p>"})
        EXPECT_NE(std::string::npos, index.find(line)) << line;
    EXPECT_EQ(std::string::npos, index.find("<script>"));
}

TEST_F(CoursePagesTest, ATopicPastTheModulesTopicsShowsNoTopicWords)
{
    // The catalogue gives 1002 a single topic. The heading prints the stored topic number, 5, and
    // leaves out the words because there is no fifth topic to take them from.
    const std::string page = FirstLessonAt(1002, 5);
    EXPECT_EQ("<br />\r\n<br />\r\n<span>Topic 5:</span>\r\n",
              Between(page, "<span>Travel</span>\r\n", "</h2>"));
    // Level two words, module one word.
    EXPECT_EQ(15u, Count(page, "span:nth-child("));
    // The title of the one existing topic must not stand in for the missing one.
    EXPECT_EQ(std::string::npos, page.find("Tickets"));
}

TEST_F(CoursePagesTest, AMarkerMissingFromTheTitleTemplateInsertsNothingThere)
{
    const struct
    {
        const char* what;
        std::string from, to;   // the template with from replaced by to
        // The level's number is recognised by the break right after its span. The module's number
        // is also "1:", but a line end follows it, so a shorter text would match the wrong one.
        const char* absent;     // what the page then lacks
        // Each insertion stands on its own, so a missing marker costs only what belongs there.
        // Without the closing heading tag the title words are lost, yet the rules still run to 21:
        // their number follows from the words and not from what was inserted.
        const char* stillThere; // and what it still holds
    } cases[] = {
        {"no <h2>", "<h2>", "<h3>", "Beginners", "<span>Level</span> <span>1:</span>"},
        {"no Level", "<span>Level</span>", "<span>Stage</span>", "1:</span><br />", "<span>Beginners</span>"},
        {"no span after Level's", "<span>Level</span> <span></span><br />", "<span>Level</span><br />",
         "1:</span><br />", "<span>Beginners</span>"},
        {"no </h2>", "</h2>", "</h3>", "<span>First</span>", "span:nth-child(21)"},
        {"no </style>", "</style>", "</stile>", "span:nth-child(", "<span>First</span>"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Every case starts from an unchanged copy. The text to replace has to occur in the
        // template, since std::string::replace throws when given the position of a failed search.
        std::string text = skeleton;
        text.replace(text.find(c.from), c.from.size(), c.to);
        WriteTemplate("course_skeleton1_English.htm", text);
        const std::string page = FirstLessonAt(1001, 1);
        EXPECT_EQ(std::string::npos, page.find(c.absent)) << page;
        EXPECT_NE(std::string::npos, page.find(c.stillThere)) << page;
    }

    // Without any marker the page is the template itself; without a template, an empty page.
    const std::string bare = "<html><body><p>Nothing to fill</p></body></html>\n";
    WriteTemplate("course_skeleton1_English.htm", bare);
    EXPECT_EQ(Crlf(bare), FirstLessonAt(1001, 1));
    std::filesystem::remove(FormTest::InPages("course_skeleton1_English.htm"));
    const size_t shown = imp->DisplayedCount();
    // A missing template is no error: an empty page is written and displayed, which the count
    // below confirms.
    EXPECT_EQ("", FirstLessonAt(1001, 1));
    EXPECT_EQ(shown + 1, imp->DisplayedCount());
}

//==============================================================================
TEST_F(CoursePagesTest, TheIndexListsEveryLessonAndWrapsTheSelectedModule)
{
    // The stored module, 1002, is the one whose heading must be wrapped in the target block.
    course.GoToLesson(1002, 0);
    course.ShowCourseIndex();
    const std::string link = "<p><a href=\"http://coursehandler_placeholder.htm?Decision=Goto&Module=";
    // Topic labels count from 1, while TopicIndex in the link counts from 0, as GoToLesson
    // expects. The target block encloses the module's heading but not its topics. Modules are
    // numbered within their level and levels by their own number, hence "3. Going Further" above
    // "1. News". Module 41001 keeps its numbers with empty titles and has no topic lines.
    const std::string index = "<h1>Beginners</h1>\r\n"
                              "<h2>1. First Steps</h2>\r\n"
                              "<h3>1. At the Cafe</h3>\r\n" +
                              link + "1001&TopicIndex=0&src=course.htm\">1. How are you today </a></p>\r\n" +
                              link + "1001&TopicIndex=1&src=course.htm\">2. Ordering </a></p>\r\n" + link +
                              "1001&TopicIndex=2&src=course.htm\">3. Paying </a></p>\r\n"
                              "<div id=\"target\">\r\n"
                              "<h3>2. Travel</h3>\r\n"
                              "</div>\r\n" +
                              link +
                              "1002&TopicIndex=0&src=course.htm\">1. Tickets </a></p>\r\n"
                              "<h1>Intermediate</h1>\r\n"
                              "<h2>3. Going Further</h2>\r\n"
                              "<h3>1. News</h3>\r\n" +
                              link +
                              "23001&TopicIndex=0&src=course.htm\">1. Headlines </a></p>\r\n"
                              "<h1>Advanced</h1>\r\n"
                              "<h2>1. </h2>\r\n"
                              "<h3>1. </h3>\r\n";
    // The expected page is built from the template itself, with its line ends converted, the
    // colour replaced and the index inserted, so any other change to the page fails the
    // comparison.
    std::string expected = Crlf(indexPage);
    expected.replace(expected.find("#080808"), 7, "#C60B1E");
    const std::string afterBreak = "<p>before</p><br />";
    expected.insert(expected.find(afterBreak) + afterBreak.size(), index);
    EXPECT_EQ(expected, Shown());
    EXPECT_EQ(Tesk::String(imp->LastDisplayed().c_str()), Tesk::WebFormHandler::GetCurrentPage());
    EXPECT_NE(std::string::npos, imp->LastDisplayed().find("/course")) << imp->LastDisplayed();

    // Another stored module moves the block.
    course.GoToLesson(23001, 0);
    course.ShowCourseIndex();
    EXPECT_EQ(1u, Count(Shown(), "<div id=\"target\">"));
    EXPECT_NE(std::string::npos, Shown().find("<div id=\"target\">\r\n<h3>1. News</h3>\r\n</div>\r\n"));
}

TEST_F(CoursePagesTest, WithoutItsMarkersTheIndexTemplateKeepsItsOwnText)
{
    course.GoToLesson(1001, 0);
    const struct
    {
        const char* what;
        std::string text;
        // Whether the index and the learning language's colour are expected in the page; the two
        // insertions do not depend on each other.
        bool index, colour;
    } cases[] = {
        {"no coloured block", "<html><br /><div style=\"color: red\"><br />#080808</div></html>\n", false,
         true},
        {"no break after the block", "<html><br /><div style=\"background: red\">#080808</div></html>\n",
         false, true},
        {"no placeholder colour", "<html><div style=\"background: red\"><br />#123456</div></html>\n", true,
         false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        WriteTemplate("courseindex_English.htm", c.text);
        course.ShowCourseIndex();
        const std::string page = Shown();
        EXPECT_EQ(c.index, page.find("<h1>Beginners</h1>") != std::string::npos) << page;
        EXPECT_EQ(c.colour, page.find("#C60B1E") != std::string::npos) << page;
        // Where only the colour could be filled in, the whole page is compared, which shows that
        // the index was not put anywhere else either. The row that does take the index is not
        // compared in full.
        if (!c.index && c.colour)
        {
            std::string expected = Crlf(c.text);
            expected.replace(expected.find("#080808"), 7, "#C60B1E");
            EXPECT_EQ(expected, page);
        }
    }
}

TEST_F(CoursePagesTest, AModuleOrColourTheCatalogueLacksShowsNoPageAndThrowsTheKeyedMapError)
{
    using Show = std::function<void()>;
    const struct
    {
        const char* what;
        // Runs after the course was put on 1001 with everything in place, and breaks one thing.
        std::function<void()> prepare;
        // The title page uses no colour, so the two colour rows make the index fail alone. A
        // colour entry that is not a colour is refused like a missing one and does not reach the
        // style block.
        bool firstLesson, index; // which of the two fail
    } cases[] = {
        {"no catalogue for the pair", [this] { host.combos.clear(); }, true, true},
        {"grade missing", [this] { course.GoToLesson(61001, 0); }, true, true},
        {"level missing", [this] { course.GoToLesson(9001, 0); }, true, true},
        {"module missing from its level", [this] { course.GoToLesson(1005, 0); }, true, true},
        {"learning language without colour", [this] { host.colours.erase("Spanish"); }, false, true},
        {"colour that is no colour", [this] { host.colours["Spanish"] = "red;}body{x:url(y)"; }, false, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Earlier rows cleared the catalogues or changed the colour, so both are restored before
        // each row. The stored "no" keeps ShowFirstLesson from moving away from the module that
        // prepare chose.
        host.combos["Spanish_English"] = MakeCatalogue();
        host.colours["Spanish"] = "#C60B1E";
        delete host.config.SetValue(String(L"Application"), String(L"CourseFirstLessonRequest"),
                                    String(L"no"));
        course.GoToLesson(1001, 0);
        c.prepare();
        // Both lambdas are wrapped in Show because the elements of the braced list must have one
        // common type, and two lambdas never share theirs.
        for (const auto& [name, show, fails] :
             {std::make_tuple("first lesson", Show([this] { course.ShowFirstLesson(); }), c.firstLesson),
              std::make_tuple("index", Show([this] { course.ShowCourseIndex(); }), c.index)})
        {
            SCOPED_TRACE(name);
            const size_t shown = imp->DisplayedCount();
            EXPECT_EQ(fails ? "Unable to find keyed item in map" : "(no error)",
                      Tesk::Testing::ThrownErrorText(show));
            // A failing page must throw before it is displayed, so the count may not grow.
            EXPECT_EQ(shown + (fails ? 0 : 1), imp->DisplayedCount());
        }
    }
}

TEST_F(CoursePagesTest, TheIndexChecksTheLoadedModuleAndMarksTheStoredOne)
{
    // The loaded module (1001) is in the catalogue; the stored choice is changed behind it.
    course.GoToLesson(1001, 0);
    // GoToLesson sets the loaded and the stored module together; SetSelectedModule changes the
    // stored one alone, so from here on the two differ.
    course.SetSelectedModule(1002);
    course.ShowCourseIndex();
    EXPECT_NE(std::string::npos, Shown().find("<div id=\"target\">\r\n<h3>2. Travel</h3>"));

    // A loaded module the catalogue lacks fails whatever is stored.
    course.GoToLesson(1005, 0);
    // Now the stored module is in the catalogue and the loaded one is not. The error shows that
    // the check looks at the loaded module.
    course.SetSelectedModule(1001);
    const size_t shown = imp->DisplayedCount();
    EXPECT_EQ("Unable to find keyed item in map",
              Tesk::Testing::ThrownErrorText([this] { course.ShowCourseIndex(); }));
    EXPECT_EQ(shown, imp->DisplayedCount());
}

//==============================================================================
// The shipped templates, for every native language.

std::string Shipped(const std::string& name)
{
    // Reads from the resource folder of the source tree, whose path is fixed at build time, and
    // not from the page folder that the tests write to.
    return Tesk::Testing::ReadBytes(std::string(VELNORA_RESOURCES_SOURCE) + "/Local Web/" + name);
}

TEST_F(CoursePagesTest, TheShippedTemplatesTakeTheirInsertionsWhereThePagesExpectThem)
{
    for (const char* native : {"Dutch", "English", "French", "German", "Italian", "Spanish"})
    {
        SCOPED_TRACE(native);
        // The learning language has to differ from the native one, so Spanish speakers get German
        // here and the others get Spanish.
        const std::string learning = std::string(native) == "Spanish" ? "German" : "Spanish";
        host.learning = learning.c_str();
        host.native = native;
        host.combos[learning + "_" + native] = MakeCatalogue();
        // The waiting page is checked for its style sheet and copied, but not shown by this test.
        for (const char* prefix : {"course_skeleton1_", "courseindex_", "coursewait_"})
        {
            const std::string text = Shipped(prefix + std::string(native) + ".htm");
            ASSERT_FALSE(text.empty()) << prefix;
            EXPECT_NE(std::string::npos,
                      text.find("<link rel=\"stylesheet\" type=\"text/css\" href=\"styles.css\""))
                << prefix;
            WriteTemplate(prefix + std::string(native) + ".htm", text);
        }

        // The heading's five children: three spans and two breaks, the first "Level" inside it.
        const std::string skeletonText = Shipped("course_skeleton1_" + std::string(native) + ".htm");
        const std::string heading = Between(skeletonText, "<h2>", "</h2>");
        EXPECT_EQ(3u, Count(heading, "<span"));
        EXPECT_EQ(2u, Count(heading, "<br />"));
        // Three opening and three closing span tags and two breaks make eight angle brackets. A
        // further element would shift the child positions on which the fade-in rules count.
        EXPECT_EQ(8u, Count(heading, "<")) << "no other element in the heading";
        // The search finds the first "Level" of the whole template; an earlier one, in the page
        // title for instance, would come before the heading.
        EXPECT_GT(skeletonText.find("Level"), skeletonText.find("<h2>"));
        EXPECT_LT(skeletonText.find("fade-in"), skeletonText.find("</style>"));

        const std::string page = FirstLessonAt(1001, 1);
        // Matching from the end of the opening tag allows the shipped spans to carry attributes.
        // The grade's name comes from the host, so it is "Beginners" whatever the native language.
        EXPECT_NE(std::string::npos, page.find(">Beginners</span><br />")) << page;
        EXPECT_NE(std::string::npos, page.find(">1:</span><br />")) << page;
        EXPECT_NE(std::string::npos, page.find("<span>today</span>\r\n</h2>")) << page;
        EXPECT_LT(page.find("@keyframes fade-in"), page.find(Rule(21, "2.1")));
        EXPECT_LT(page.find(Rule(21, "2.1")), page.find("</style>"));
        // The shipped headings must give the same 21 children as the small template, so there is
        // no rule for a 22nd.
        EXPECT_EQ(std::string::npos, page.find("span:nth-child(22)"));

        course.ShowCourseIndex();
        const std::string index = Shown();
        EXPECT_NE(std::string::npos, index.find("<br /><h1>Beginners</h1>\r\n")) << index;
        // One learning language is in use per round, so exactly one of the two colours may appear,
        // and just once.
        EXPECT_EQ(1u, Count(index, "#C60B1E") + Count(index, "#DD0000"));
        EXPECT_EQ(std::string::npos, index.find("#080808"));
    }
}

} // namespace

} // namespace CoursePagesTestCases
