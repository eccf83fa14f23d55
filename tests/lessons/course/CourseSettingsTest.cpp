/*
 * Tests how CourseManager fills and displays the course settings page. The fixture gives a fake
 * host a two-grade catalogue and writes a small HTML template into the pages folder; a test then
 * stores user settings or picks a lesson, has the page shown, and compares the resulting HTML.
 * Settings, lesson and template must be in place before the page is shown, because the filler
 * works from what is stored at that moment. Further tests call the block removal and the lesson
 * check directly, and the last one runs the shipped templates of six native languages through the
 * same path.
 */
#include "lessons/course/CourseManager.h"

#include "core/text/Translate.h"
#include "core/util/PlatformAnswers.h"
#include "tests/lessons/course/CoursePageTest.h"
#include "tests/support/ErrorText.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace CourseSettingsTestCases
{

using CourseTest::Between;
using CourseTest::Count;
using CourseTest::Crlf;
using CourseTest::FakeCourseHost;
using Tesk::String;

namespace
{

// Builds a module whose topic count is the only thing that varies structurally; the range checks
// depend on it, for example two topics make 0 and 1 the valid indexes.
Tesk::CatalogueModule MakeModule(int number, const char* title, const char* description, int topics)
{
    Tesk::CatalogueModule module;
    module.number = number;
    module.nativeTitle = title;
    module.nativeDescription = description;
    // The learning-language title is a filler text that no expected subtitle contains, so a page
    // that took its title from the wrong side would fail the comparisons.
    module.learningTitle = "(learning side)";
    for (int i = 0; i < topics; ++i)
        module.AddTopic(String(L"(learning side)"), String(L"a topic"));
    return module;
}

/** Grade 1, level 1: 1001 "At the Cafe" and 1002; grade 2, level 1: 21005 "News". */
Tesk::SafeItem<Tesk::CatalogueCombo> MakeCatalogue(const char* title = "At the Cafe",
                                                   const char* description = "Ordering and paying")
{
    // The combo is created with new and handed to the SafeItem at the end, so nothing here deletes
    // it.
    auto* combo = new Tesk::CatalogueCombo(String(L"Spanish"), String(L"English"));
    Tesk::CatalogueLevel first = CourseTest::MakeLevel(1, {});
    first.modules.Add(1001, MakeModule(1001, title, description, 2));
    first.modules.Add(1002, MakeModule(1002, "Travel", "Tickets", 1));
    Tesk::CatalogueGrade grade(1);
    grade.levels.Add(1, first);
    // Both grades use level number 1. That lets the subtitle test tell the two apart: module 21005
    // sits in grade 2, yet its page must say level 1.
    Tesk::CatalogueLevel news = CourseTest::MakeLevel(1, {});
    news.modules.Add(21005, MakeModule(21005, "News", "Headlines", 3));
    Tesk::CatalogueGrade second(2);
    second.levels.Add(1, news);
    combo->grades.Add(1, grade);
    combo->grades.Add(2, second);
    return Tesk::SafeItem<Tesk::CatalogueCombo>(combo);
}

// The settings form as the page filler sees it: the subtitle marker, the minutes, the block.
const char* const settingsPage = "<html><body>\n"
                                 "<form action=\"http://coursehandler_placeholder.htm/\" method=\"get\">\n"
                                 "<p id=\"subtitle-title\"></p>\n"
                                 "<select name=\"Minutes\">\n"
                                 "<option value=\"5\">5</option>\n"
                                 "<option value=\"15\">15</option>\n"
                                 "<option value=\"30\">30</option>\n"
                                 "</select>\n"
                                 "<div id=\"Reminder\">\n"
                                 "<input type=\"checkbox\" name=\"Reminder\" value=\"on\" />\n"
                                 "<input type=\"time\" name=\"AlarmTime\" value=\"12:00\" />\n"
                                 "</div>\n"
                                 "<button type=\"submit\" name=\"Decision\" value=\"Start\">Start</button>\n"
                                 "</form></body></html>\n";

// Fixture for the settings page. It adds a catalogue, a template and two helpers to the base
// fixture, which supplies the host, course, app and imp objects the tests use.
class CourseSettingsTest : public CourseTest::CoursePageTest
{
protected:
    void SetUp() override
    {
        CoursePageTest::SetUp();
        // A fatal assertion inside the base SetUp only returns from that function, so the check is
        // needed to keep this one from going on with a half-built fixture.
        if (HasFatalFailure())
            return;
        // The key is the learning language, an underscore, then the native language; the
        // shipped-template test builds its keys the same way.
        host.combos["Spanish_English"] = MakeCatalogue();
        WriteTemplate("course_English.htm", settingsPage);
    }

    void TearDown() override
    {
        // The translation table is global state, and one test points it at a local map. Clearing
        // it here covers a test that ends before its own reset, since TearDown still runs after a
        // fatal assertion.
        Tesk::UseTranslations(nullptr);
        CoursePageTest::TearDown();
    }

    void SetUser(const char* key, const char* value)
    {
        // SetValue returns a pointer that the caller has to dispose of, hence the delete around
        // the call.
        delete host.config.SetValue(String(L"UserDetails"), String(key), String(value));
    }

    /** Shows the settings page and returns it; "(error: text)" when it throws. */
    std::string Show()
    {
        // Turning a thrown error into text lets a test compare failure and success with the same
        // string check. The sentinel noErrorText means that nothing was thrown, and only then is
        // the displayed page read back.
        const std::string error = Tesk::Testing::ThrownErrorText([&] { course.ShowCourseSettingsScreen(); });
        if (error != Tesk::Testing::noErrorText)
            return "(error: " + error + ")";
        return Shown();
    }
};

//==============================================================================
TEST_F(CourseSettingsTest, TheFormShowsTheStoredMinutesAndTheReminderOnlyWhenItIsOn)
{
    // With the reminder off, the time line must be the template's own 12:00 even if 07:30 is
    // stored. The switch is compared exactly, so "On" counts as off. Where no minutes are stored,
    // 15 is the selected option.
    const struct
    {
        const char* what;
        std::vector<std::pair<const char*, const char*>> stored;
        const char* minutesLine; // the option marked selected
        bool ticked;
        const char* timeLine;
    } cases[] = {
        {"nothing stored",
         {},
         "<option selected value=\"15\">",
         false,
         "<input type=\"time\" name=\"AlarmTime\" value=\"12:00\" />"},
        {"reminder on at half past seven",
         {{"Course Minutes", "30"}, {"Course Reminder", "on"}, {"Course AlarmTime", "07:30"}},
         "<option selected value=\"30\">",
         true,
         "<input type=\"time\" name=\"AlarmTime\" value=\"07:30\" />"},
        {"reminder on, no time stored",
         {{"Course Reminder", "on"}},
         "<option selected value=\"15\">",
         true,
         "<input type=\"time\" name=\"AlarmTime\" value=\"12:00\" />"},
        {"reminder off keeps the template's time",
         {{"Course Minutes", "5"}, {"Course Reminder", "off"}, {"Course AlarmTime", "07:30"}},
         "<option selected value=\"5\">",
         false,
         "<input type=\"time\" name=\"AlarmTime\" value=\"12:00\" />"},
        {"reminder other than exactly on",
         {{"Course Reminder", "On"}, {"Course AlarmTime", "07:30"}},
         "<option selected value=\"15\">",
         false,
         "<input type=\"time\" name=\"AlarmTime\" value=\"12:00\" />"},
        {"a stored time is escaped",
         {{"Course Reminder", "on"}, {"Course AlarmTime", "\"><script>x"}},
         "<option selected value=\"15\">",
         true,
         "<input type=\"time\" name=\"AlarmTime\" value=\"&quot;&gt;&lt;script&gt;x\" />"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // All cases share one host, so the three settings are reset first. Otherwise the 30
        // minutes and 07:30 of the second case would carry over into the third, which expects 15
        // and 12:00.
        for (const char* key : {"Course Minutes", "Course Reminder", "Course AlarmTime"})
            SetUser(key, "");
        for (const auto& [key, value] : c.stored)
            SetUser(key, value);
        const std::string page = Show();
        EXPECT_NE(std::string::npos, page.find(c.minutesLine)) << page;
        // Exactly one option may be marked; finding the right line alone would not notice a second
        // selected entry.
        EXPECT_EQ(1u, Count(page, "<option selected")) << page;
        // The template holds no CHECKED, so its presence shows that the filler ticked the box.
        EXPECT_EQ(c.ticked, page.find("CHECKED") != std::string::npos) << page;
        EXPECT_NE(std::string::npos, page.find(c.timeLine)) << page;
        EXPECT_EQ(std::string::npos, page.find("<script>"));
    }
}

TEST_F(CourseSettingsTest, ItLoadsTheStoredModuleAndStoresATopicBelowOneAsOne)
{
    for (const char* stored : {"0", "-3"})
    {
        SCOPED_TRACE(stored);
        // Each stored value gets its own host and manager, because showing the page both loads the
        // module and overwrites the stored topic.
        FakeCourseHost fresh;
        fresh.combos["Spanish_English"] = MakeCatalogue();
        delete fresh.config.SetValue(String(L"Application"), String(L"CourseTopicSelectedSpanishEnglish"),
                                     String(stored));
        CourseManager other(fresh);
        // Creating the manager does not load a module; the pointer is null until the settings
        // screen is shown, so callers must not rely on it earlier.
        ASSERT_EQ(nullptr, other.GetLearningModule());
        other.ShowCourseSettingsScreen();
        // Stored topics count from one, so both "0" and "-3" are raised to "1", which stands for
        // element 0 of the module's topic list.
        EXPECT_EQ("1", fresh.Stored("CourseTopicSelected_"));
        EXPECT_EQ("1001", fresh.Stored("CourseModuleSelected_")); // the module the content names
        ASSERT_NE(nullptr, other.GetLearningModule());
        EXPECT_EQ(1001, other.GetLearningModule()->GetNumber());
        ASSERT_NE(nullptr, other.GetLearningTopic());
        EXPECT_EQ(other.GetLearningModule()->GetTopics()[0], other.GetLearningTopic());
    }

    // A stored topic in range stays and is selected.
    course.GoToLesson(21005, 1);
    Show();
    EXPECT_EQ(2, course.GetSelectedTopic());
    EXPECT_EQ(course.GetLearningModule()->GetTopics()[1], course.GetLearningTopic());
}

TEST_F(CourseSettingsTest, TheSubtitleNamesTheLevelAndTheModuleEscaped)
{
    course.GoToLesson(1001, 0);
    // The single empty marker paragraph of the template becomes two, title and description. The
    // expected text has CR LF although the template is written with LF, because the filler also
    // normalises line ends.
    EXPECT_EQ(
        "Course level 1<br />Module: At the Cafe</p>\r\n\t\t<p id=\"subtitle-text\">Ordering and paying<br "
        "/></p>\r\n",
        Between(Show(), "<p id=\"subtitle-title\">", "<select"));

    // The level number is the level's, not the grade's; the labels are translated.
    Tesk::Map<String, String> german;
    german.Add(String(L"Course level"), String(L"Kursstufe"));
    german.Add(String(L"Module"), String(L"Modul"));
    Tesk::UseTranslations(&german);
    course.GoToLesson(21005, 0);
    EXPECT_EQ("Kursstufe 1<br />Modul: News</p>", Between(Show(), "<p id=\"subtitle-title\">", "\r\n"));
    // Reset while the local map still exists, and before the next part, which expects the English
    // labels again.
    Tesk::UseTranslations(nullptr);

    // Title and description come from the catalogue as plain text, so both must be escaped on
    // their way into the page: "Fish & <Chips>" has to arrive as "Fish &amp; &lt;Chips&gt;".
    host.combos["Spanish_English"] = MakeCatalogue("Fish & <Chips>", "<script>alert(1)</script>");
    course.GoToLesson(1001, 0);
    const std::string page = Show();
    EXPECT_EQ("Course level 1<br />Module: Fish &amp; &lt;Chips&gt;</p>\r\n\t\t<p "
              "id=\"subtitle-text\">&lt;script&gt;alert(1)&lt;/script&gt;<br /></p>\r\n",
              Between(page, "<p id=\"subtitle-title\">", "<select"));
    EXPECT_EQ(std::string::npos, page.find("<script>"));
}

TEST_F(CourseSettingsTest, TheReminderBlockStaysOnThisPlatformAndTheCourseTabIsDisabled)
{
    // The remaining checks hold only where reminders are offered, so the test stops at once on a
    // platform that suppresses them.
    ASSERT_FALSE(Tesk::IsReminderSuppressed());
    // Sets a different value beforehand, so that the 3 expected below can only come from showing
    // the page.
    app->DisableTab(-1);
    const std::string page = Show();
    EXPECT_NE(std::string::npos,
              page.find("<div id=\"Reminder\">\r\n<input type=\"checkbox\" name=\"Reminder\""));
    EXPECT_NE(std::string::npos, page.find("name=\"AlarmTime\""));
    EXPECT_EQ(3, app->GetDisabledTab());
    EXPECT_EQ(1u, imp->DisplayedCount());
    EXPECT_NE(std::string::npos, imp->LastDisplayed().find("/course")) << imp->LastDisplayed();
    // The form handler's current page must equal the address just displayed, so the two have to be
    // updated together.
    EXPECT_EQ(String(imp->LastDisplayed().c_str()), Tesk::WebFormHandler::GetCurrentPage());
}

// Removal works on whole lines: it starts at the line with the opening tag and ends with the first
// line holding a closing div, without counting nested ones. Text sharing those lines goes too, so
// a template must keep the block free of inner divs. With no closing line, nothing is removed.
TEST_F(CourseSettingsTest, RemovingTheReminderBlockDropsItsLinesThroughTheFirstClosingDiv)
{
    const struct
    {
        const char* what;
        std::string page, expected;
    } cases[] = {
        {"block over three lines", "a\r\n<div id=\"Reminder\">\r\nbox\r\n</div>\r\nb\r\n", "a\r\nb\r\n"},
        {"block on one line", "a\r\n  <div id=\"Reminder\"><p>x</p></div>\r\nb\r\n", "a\r\nb\r\n"},
        {"only the first closing line ends it",
         "<div id=\"Reminder\">\r\n<div>\r\n</div>\r\nafter</div>\r\nb\r\n", "after</div>\r\nb\r\n"},
        {"lines without CR LF get it", "a\n<div id=\"Reminder\">\n</div>\nb", "a\r\nb\r\n"},
        {"no block", "a\r\n<div id=\"Other\">\r\n</div>\r\n", "a\r\n<div id=\"Other\">\r\n</div>\r\n"},
        {"a block that never closes leaves the page", "a\r\n<div id=\"Reminder\">\r\nb\r\n",
         "a\r\n<div id=\"Reminder\">\r\nb\r\n"},
        {"only the first block", "<div id=\"Reminder\"></div>\r\n<div id=\"Reminder\"></div>\r\n",
         "<div id=\"Reminder\"></div>\r\n"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        String page(c.page.c_str());
        // The page is edited in place. Remaining lines are written back with CR LF, even a last
        // line that had no line end: "a\n", the block and "b" become "a\r\nb\r\n".
        CourseManager::RemoveReminderBlock(page);
        EXPECT_EQ(c.expected, page.ToStdString());
    }
}

TEST_F(CourseSettingsTest, AMissingMarkerOrTemplateLeavesThatEditOut)
{
    course.GoToLesson(1001, 0);
    std::string text = settingsPage;
    // The marker text is 23 characters long. Renaming the id disables only the subtitle edit; the
    // minutes are still filled in, which shows that the edits do not depend on each other.
    text.replace(text.find("<p id=\"subtitle-title\">"), 23, "<p id=\"subtitle\">");
    WriteTemplate("course_English.htm", text);
    const std::string page = Show();
    EXPECT_EQ(std::string::npos, page.find("Course level")) << page;
    EXPECT_NE(std::string::npos, page.find("<option selected value=\"15\">"));

    const std::string bare = "<html><body><p>Nothing to fill</p></body></html>\n";
    WriteTemplate("course_English.htm", bare);
    // With no markers at all the page passes through unchanged apart from its line ends.
    EXPECT_EQ(Crlf(bare), Show());

    std::filesystem::remove(FormTest::InPages("course_English.htm"));
    const size_t shown = imp->DisplayedCount();
    // An absent template is not an error: the page comes out empty, nothing is thrown, and it is
    // still displayed once.
    EXPECT_EQ("", Show());
    EXPECT_EQ(shown + 1, imp->DisplayedCount());
}

TEST_F(CourseSettingsTest, AStoredModuleTheCatalogueLacksShowsNoPageAndThrowsTheKeyedMapError)
{
    const struct
    {
        const char* what;
        int module;
        bool dropCatalogue;
    } cases[] = {{"no catalogue", 1001, true},
                 {"grade missing", 61001, false},
                 {"level missing", 9001, false},
                 {"module missing", 1005, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Rebuilt for each case because the first one empties the map. All four failures give the
        // same error text, so without this the later cases would pass for lack of a catalogue and
        // not for the gap they are named after.
        host.combos["Spanish_English"] = MakeCatalogue();
        course.SetSelectedModule(c.module);
        if (c.dropCatalogue)
            host.combos.clear();
        const size_t shown = imp->DisplayedCount();
        EXPECT_EQ("(error: Unable to find keyed item in map)", Show());
        // The unchanged count shows that the lookup fails before anything is displayed, so the
        // user keeps the previous page.
        EXPECT_EQ(shown, imp->DisplayedCount());
    }
}

// The topic index counts from zero and must be below the module's topic count: 1001 has two
// topics, so 1 is known and 2 is not; 21005 has three, so 2 is the last. Unknown, zero or negative
// module numbers give false here, whereas showing the settings page for an unknown module throws.
TEST_F(CourseSettingsTest, ALessonOfTheCatalogueIsOneItsModuleAndTopicsHold)
{
    const struct
    {
        int module, topicIndex;
        bool known;
    } cases[] = {{1001, 0, true},   {1001, 1, true},   {1001, 2, false}, {1001, -1, false},
                 {21005, 2, true},  {21005, 3, false}, {1005, 0, false}, {9001, 0, false},
                 {61001, 0, false}, {0, 0, false},     {-1001, 0, false}};
    for (const auto& c : cases)
        EXPECT_EQ(c.known, course.IsCatalogueLesson(c.module, c.topicIndex))
            << c.module << " " << c.topicIndex;
    host.combos.clear();
    EXPECT_FALSE(course.IsCatalogueLesson(1001, 0));
}

//==============================================================================
// The shipped templates, for every native language.

std::string Shipped(const std::string& name)
{
    // Reads from the resource source folder, not from the pages folder the tests write to, so the
    // checks see the templates as they are shipped.
    return Tesk::Testing::ReadBytes(std::string(VELNORA_RESOURCES_SOURCE) + "/Local Web/" + name);
}

TEST_F(CourseSettingsTest, TheShippedSettingsTemplatesHoldTheControlsTheFillerAndTheHandlerUse)
{
    for (const char* native : {"Dutch", "English", "French", "German", "Italian", "Spanish"})
    {
        SCOPED_TRACE(native);
        // A course needs two different languages, so native Spanish is paired with German and the
        // other five with Spanish.
        const std::string learning = std::string(native) == "Spanish" ? "German" : "Spanish";
        host.learning = learning.c_str();
        host.native = native;
        host.combos[learning + "_" + native] = MakeCatalogue();

        const std::string text = Shipped("course_" + std::string(native) + ".htm");
        ASSERT_FALSE(text.empty());
        EXPECT_NE(std::string::npos, text.find("<form action=\"http://coursehandler_placeholder.htm/\""));
        EXPECT_NE(std::string::npos,
                  text.find("<input type=\"hidden\" name=\"src\" value=\"course.htm\" />"));
        EXPECT_NE(std::string::npos,
                  text.find("<link rel=\"stylesheet\" type=\"text/css\" href=\"styles.css\""));
        EXPECT_EQ(4u, Count(text, "name=\"Decision\""));
        // This pattern matches unmarked options only, since the filler writes "selected" before
        // the value. A template with an option already marked could end up with two after filling.
        EXPECT_EQ(12u, Count(text, "<option value=\"")) << "5 to 60 in fives, none marked";
        EXPECT_EQ(0u, Count(text, "selected"));
        EXPECT_EQ(1u, Count(text, "<div id=\"Reminder\">"));
        for (const char* line :
             {"<input type=\"checkbox\" name=\"Reminder\" id=\"course_reminder\" value=\"on\"",
              "<input type=\"time\" name=\"AlarmTime\""})
        {
            // Each control on a line of its own, inside the block.
            const size_t at = text.find(line);
            ASSERT_NE(std::string::npos, at) << line;
            EXPECT_GT(at, text.find("<div id=\"Reminder\">"));
            // The second search starts at the block's opening tag and so finds the first closing
            // div after it, the place where removal stops. A control placed beyond it would stay
            // on the page after the block is removed.
            EXPECT_LT(at, text.find("</div>", text.find("<div id=\"Reminder\">")));
        }
        // The button's value is the English text the handler knows; the label is the language's.
        for (const char* decision : {"Start", "Practise", "Course Index", "Later"})
            EXPECT_NE(std::string::npos,
                      text.find(std::string("name=\"Decision\" value=\"") + decision + "\">"))
                << decision;
        // Copied under its own name into the pages folder, so that the Show below fills the
        // shipped text in place of the fixture's small template.
        WriteTemplate("course_" + std::string(native) + ".htm", text);

        SetUser("Course Reminder", "on");
        SetUser("Course AlarmTime", "07:30");
        course.GoToLesson(1001, 0);
        std::string page = Show();
        // No minutes are stored in this test, so 15 is the expected choice in every language.
        EXPECT_EQ(1u, Count(page, "<option selected value=\"15\">")) << page;
        EXPECT_NE(std::string::npos, page.find("CHECKED"));
        EXPECT_NE(std::string::npos, page.find("value=\"07:30\""));
        // The labels stay English for all six languages because no translation table is installed
        // here.
        EXPECT_NE(std::string::npos,
                  page.find("<p id=\"subtitle-title\">Course level 1<br />Module: At the Cafe</p>"));
        EXPECT_NE(std::string::npos, page.find("<p id=\"subtitle-text\">Ordering and paying<br /></p>"));

        // Where reminders are not offered, the block goes whole and the form stays.
        String removed(page.c_str());
        CourseManager::RemoveReminderBlock(removed);
        const std::string without = removed.ToStdString();
        // This searches the whole remaining page, so a shipped template must not use the word
        // "Reminder" outside the block.
        EXPECT_EQ(std::string::npos, without.find("Reminder"));
        EXPECT_EQ(std::string::npos, without.find("AlarmTime"));
        EXPECT_NE(std::string::npos, without.find("name=\"Minutes\""));
        EXPECT_NE(std::string::npos, without.find("</form>"));
        // Equal counts show that the removal took matching tags; a div nested in the block would
        // leave a stray closing tag behind.
        EXPECT_EQ(Count(without, "<div"), Count(without, "</div>"));

        const std::string wait = Shipped("newcoursewait_" + std::string(native) + ".htm");
        ASSERT_FALSE(wait.empty());
        EXPECT_NE(std::string::npos,
                  wait.find("<link rel=\"stylesheet\" type=\"text/css\" href=\"styles.css\""));
        // The waiting page offers nothing to submit, so it must hold no form.
        EXPECT_EQ(std::string::npos, wait.find("<form"));

        // The first lesson page leads on with "Start" (to the lesson's help slide), not "Continue".
        const std::string skeleton = Shipped("course_skeleton1_" + std::string(native) + ".htm");
        EXPECT_EQ(std::string::npos, skeleton.find("Continue"));
        EXPECT_NE(std::string::npos, skeleton.find("name=\"Decision\" value=\"Start\">"));
        EXPECT_EQ(5u, Count(skeleton, "name=\"Decision\""));
    }
}

} // namespace

} // namespace CourseSettingsTestCases
