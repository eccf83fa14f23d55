// The play pages (the player's page builder), built through the player: the template for the
// mode and the settings, the subtitle box, the texts heard in place of the placeholders, and the
// page written and shown. The shipped templates are used, read from the page folder a started
// application has copied them into; a stand-in host plays the application's part.

#include "speech/player/PlayPageBuilder.h"

#include "core/config/AppConfig.h"
#include "core/threads/ThreadPool.h"
#include "speech/player/PhrasePlayer.h"
#include "speech/player/PlayerHost.h"
#include "tests/shell/app/TestApplication.h"
#include "tests/speech/support/QuietPlayerHost.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace PlayPageBuilderTestCases
{

namespace
{

using namespace AppTest;
using Tesk::String;

/** The application's part, as plain fields a test sets. */
class FakeHost : public Tesk::Testing::QuietPlayerHost
{
public:
    // One answer for every mode; which kind of question was asked shows only in badAccentAsked, so
    // a test can check the flag apart from the answer.
    bool badAccent = false;
    std::vector<bool> badAccentAsked; // the course flag of each question
    int moduleNumber = 1001;
    // Positions count from 0 within the module's titles, while the page shows them counted from 1:
    // position 2 appears as "3.".
    std::vector<int> selected;
    std::map<int, std::vector<std::string>> titles; // by module
    bool hasCourseTopic = false;
    int courseModule = 0;
    int coursePosition = 0;
    // Kept apart from titles, so a module can have topic titles and no title of its own, or the
    // reverse.
    std::map<int, std::string> moduleTitles;
    int charsPerLine = 27;
    std::map<std::string, std::string> localNames{{"Spanish", "Spanish"}, {"English", "English"}};
    std::vector<std::string> translated;            // every text handed to TranslatePage
    // Applied in key order by TranslatePage, so a later key also matches text that an earlier
    // replacement put in. A key must not be empty: find would match it at each place and the loop
    // would not end.
    std::map<std::string, std::string> translation; // English text -> its translation

    bool IsBadAccentPractice(bool course) override
    {
        badAccentAsked.push_back(course);
        return badAccent;
    }
    int GetCurrentModuleNumber() override { return moduleNumber; }
    Tesk::SVArray<int, int> GetSelectedTopicPositions() override
    {
        Tesk::SVArray<int, int> positions;
        for (int position : selected)
            positions.Append(position);
        return positions;
    }
    Tesk::NonSortableVArray<String, String> GetModuleTopicTitles(int module) override
    {
        // An unknown module yields an empty list, because operator[] adds an empty entry for it.
        Tesk::NonSortableVArray<String, String> names;
        for (const std::string& title : titles[module])
            names.Add(String(title.c_str()));
        return names;
    }
    bool GetCourseTopic(int& module, int& position) override
    {
        // Both outputs are filled even when the answer is false. A caller that ignored the result
        // would still get a usable module and position, which is what the "no course topic" case
        // relies on.
        module = courseModule;
        position = coursePosition;
        return hasCourseTopic;
    }
    String GetModuleNativeTitle(int module) override
    {
        const auto found = moduleTitles.find(module);
        return found != moduleTitles.end() ? String(found->second.c_str()) : String();
    }
    int GetCharsPerLine() override { return charsPerLine; }
    String GetNativeLanguage() override { return L"English"; }
    String GetLocalLanguageName(const String& englishName, const String&) override
    {
        // A name without an entry gives an empty string, not the English name.
        return String(localNames[Narrow(englishName)].c_str());
    }
    void TranslatePage(String& text) override
    {
        // Recorded before any replacement, so tests see the page exactly as the builder handed it
        // over.
        translated.push_back(Narrow(text));
        std::string page = Narrow(text);
        // The search resumes after the inserted text, so a translation that contains its own
        // English text is not replaced again and the loop ends.
        for (const auto& [english, local] : translation)
            for (size_t at = page.find(english); at != std::string::npos;
                 at = page.find(english, at + local.size()))
                page.replace(at, english.size(), local);
        text = String(page.c_str());
    }

    // The play chain's part is the quiet host's: these tests run no chain.
    String GetLearningLanguage() override { return L"Spanish"; }
};

/** A started application whose page folder holds the shipped templates, and a player with the
    stand-in host. */
class PlayPagesTest : public ::testing::Test
{
protected:
    // The order matters: the folder is wiped first, so the templates found afterwards were put
    // there by this start. A failed ASSERT here skips the test body, but TearDown still runs.
    void SetUp() override
    {
        WipeDataFolder();
        imp = new RecordingImp;
        app = std::make_unique<TestApplication>(imp);
        ASSERT_TRUE(StartAndWait(*app));
        ASSERT_TRUE(Exists(InPages("play.htm")));
        player.SetHost(&host);
    }
    void TearDown() override
    {
        // The application goes before its folder is wiped, so that nothing it may still write
        // while closing is left for the next test.
        app.reset();
        WipeDataFolder();
    }

    /** The two settings as if stored by an earlier run. */
    void Settings(int rate, int thinkingTime)
    {
        // SetValue returns an object that the caller must delete; the result itself is of no
        // interest here.
        delete app->GetConfig()->SetValue(L"UserDetails", L"PercentageSpeed",
                                          String(std::to_string(rate).c_str()));
        delete app->GetConfig()->SetValue(L"UserDetails", L"ThinkingTime",
                                          String(std::to_string(thinkingTime).c_str()));
        // Storing the values is not enough: the player takes them up only when told to load its
        // settings.
        player.LoadSettings();
    }

    // A state that differs from the default only in its mode, passed by value, so the mode set on
    // the player itself is not touched.
    PhrasePlayer::PlayerState Mode(int mode)
    {
        PhrasePlayer::PlayerState state;
        state.mode = mode;
        return state;
    }

    std::string Template(int mode) { return Narrow(player.ChoosePlayTemplate(Mode(mode))); }
    std::string Subtitles(const char* name, int mode)
    {
        return Narrow(player.BuildSubtitles(name, Mode(mode)));
    }

    /** The pages shown so far, as written. */
    std::vector<std::string> ShownPages()
    {
        // Has to come before the recorded calls are read, so that pages shown just now are among
        // them.
        imp->Deliver(*app);
        std::vector<std::string> pages;
        // The prefix "DisplayTempPage(" is 16 characters long and the closing parenthesis is one
        // more, hence 16 and 17. For "DisplayTempPage(x.htm)", 22 characters, substr(16, 5) gives
        // "x.htm". The files are read again on each call, so they must still exist.
        for (const std::string& call : imp->CallsStartingWith("DisplayTempPage("))
            pages.push_back(ReadBytes(call.substr(16, call.size() - 17)));
        return pages;
    }
    // Returns a marker when nothing was shown, because an empty string is a valid result: a page
    // that was shown but has no content.
    std::string LastPage()
    {
        const std::vector<std::string> pages = ShownPages();
        return pages.empty() ? std::string("(none shown)") : pages.back();
    }

    /** BuildPlayPage, then the page it showed. */
    std::string Build(const char* first, const char* second, const char* firstLanguage = "Spanish",
                      const char* secondLanguage = "English")
    {
        player.BuildPlayPage(first, second, firstLanguage, secondLanguage);
        return LastPage();
    }

    // An empty part is found in any page, so a check with one proves nothing.
    static bool Has(const std::string& page, const std::string& part)
    {
        return page.find(part) != std::string::npos;
    }

    // Handed to the application in SetUp and not deleted by the fixture; use it only while app
    // exists.
    RecordingImp* imp = nullptr;
    std::unique_ptr<TestApplication> app;
    // Declared before the player, which holds its address, so it is destroyed after the player.
    FakeHost host;
    PhrasePlayer player;
};

//==============================================================================
// The template

struct TemplateCase
{
    // 0 plays a single phrase, 1 plays continuously and 2 plays a course.
    int mode;
    int rate;
    int thinkingTime;
    // The suffix names the change that is still possible. At rate 103, the fastest, only slower is
    // left, giving "_slower"; at 250, the shortest wait, only longer is left, giving
    // "_wait_longer".
    const char* expected;
};

TEST_F(PlayPagesTest, TheTemplateFollowsTheModeAndTheSettingsAtTheirExactLimits)
{
    // The first 27 rows cross three modes with three rates (7, 39, 103) and three waits (250,
    // 2750, 4250): each limit and a value between. The limits are matched separately, so rate 200
    // with wait 4250 loses only the rate part and still gives "_wait_shorter".
    const TemplateCase cases[] = {
        {0, 39, 2750, "play.htm"},
        {0, 7, 2750, "play_faster.htm"},
        {0, 103, 2750, "play_slower.htm"},
        {0, 39, 250, "play_wait_longer.htm"},
        {0, 7, 250, "play_faster_wait_longer.htm"},
        {0, 103, 250, "play_slower_wait_longer.htm"},
        {0, 39, 4250, "play_wait_shorter.htm"},
        {0, 7, 4250, "play_faster_wait_shorter.htm"},
        {0, 103, 4250, "play_slower_wait_shorter.htm"},
        {1, 39, 2750, "play_auto.htm"},
        {1, 7, 2750, "play_auto_faster.htm"},
        {1, 103, 2750, "play_auto_slower.htm"},
        {1, 39, 250, "play_auto_wait_longer.htm"},
        {1, 7, 250, "play_auto_faster_wait_longer.htm"},
        {1, 103, 250, "play_auto_slower_wait_longer.htm"},
        {1, 39, 4250, "play_auto_wait_shorter.htm"},
        {1, 7, 4250, "play_auto_faster_wait_shorter.htm"},
        {1, 103, 4250, "play_auto_slower_wait_shorter.htm"},
        {2, 39, 2750, "play_course.htm"},
        {2, 7, 2750, "play_course_faster.htm"},
        {2, 103, 2750, "play_course_slower.htm"},
        {2, 39, 250, "play_course_wait_longer.htm"},
        {2, 7, 250, "play_course_faster_wait_longer.htm"},
        {2, 103, 250, "play_course_slower_wait_longer.htm"},
        {2, 39, 4250, "play_course_wait_shorter.htm"},
        {2, 7, 4250, "play_course_faster_wait_shorter.htm"},
        {2, 103, 4250, "play_course_slower_wait_shorter.htm"},
        // Values outside the range have no part of their own.
        {0, 200, 2750, "play.htm"},
        {1, 200, 4250, "play_auto_wait_shorter.htm"},
        {0, 1, 9000, "play.htm"},
        {2, 103, 100, "play_course_slower.htm"},
        // Any other mode plays as a single phrase.
        {5, 7, 250, "play_faster_wait_longer.htm"},
    };
    for (const TemplateCase& c : cases)
    {
        SCOPED_TRACE(c.expected);
        // Must precede Template, which takes the rate and the wait from the player and only the
        // mode from its argument.
        Settings(c.rate, c.thinkingTime);
        EXPECT_EQ(Template(c.mode), c.expected);
        // The name is built from parts, so a combination without a shipped file would otherwise go
        // unnoticed here.
        EXPECT_TRUE(Exists(InPages(c.expected)));
    }
}

TEST_F(PlayPagesTest, ABadAccentPracticeHasItsOwnTemplateAndTheCourseIsAskedOnlyInMode2)
{
    Settings(7, 250); // the limits change nothing here
    host.badAccent = true;
    EXPECT_EQ(Template(0), "play_badaccent.htm");
    EXPECT_EQ(Template(1), "play_auto_badaccent.htm");
    EXPECT_EQ(Template(2), "play_auto_badaccent.htm");
    // Comparing the whole list also proves that each choice of a template asks exactly once. Mode
    // 2 asks with the course flag set, yet shares the template of mode 1.
    EXPECT_EQ(host.badAccentAsked, (std::vector<bool>{false, false, true}));

    player.SetHost(nullptr);
    EXPECT_EQ(Template(0), "play_faster_wait_longer.htm") << "without a host nothing is bad-accent";
}

//==============================================================================
// The subtitle box

TEST_F(PlayPagesTest, TheSelectedTopicsAreNumberedInCatalogueOrderAndWrappedToThePageWidth)
{
    host.titles[1001] = {"Alpha", "Bravo", "Charlie", "Delta", "Echo", "Foxtrot"};
    // Sorted, these are 0, 2, 3, 4 and 5, shown as 1, 3, 4, 5 and 6. The number is the place in
    // the catalogue, not a running count, so 2 is left out along with Bravo.
    host.selected = {5, 0, 3, 2, 4}; // in any order; Bravo is not selected
    host.charsPerLine = 60;
    const std::string text = Subtitles("play.htm", 0);

    // The first item counts twelve more than its length; a line is broken before an item that
    // would pass the width.
    EXPECT_TRUE(Has(text, "<div id=\"small-subtitle-box\">\r\n"
                          "\t<p id=\"subtitle-title\">\tSelected Topics</p>\r\n"
                          "\t\t<p id=\"subtitle-text\">\r\n"
                          "\t\t\t1. Alpha&nbsp;&nbsp;3. Charlie&nbsp;&nbsp;<br />\r\n"
                          "\t\t\t4. Delta&nbsp;&nbsp;5. Echo&nbsp;&nbsp;<br />\r\n"
                          "\t\t\t6. Foxtrot&nbsp;&nbsp;<br />\r\n"
                          "\t\t\t(Click Get Help for Topics help)\r\n"
                          "</p>\r\n"
                          "<p>&nbsp;</p>\r\n"
                          "</div>\r\n"))
        << text;
    EXPECT_FALSE(Has(text, "Bravo"));

    // 20 + 22 would fit 45, but the first line's allowance of twelve does not.
    host.charsPerLine = 45;
    // The allowance applies to the first line only: the second holds 22 + 20 = 42 of 45, and
    // Echo's 19 would pass it. The third holds 19 + 22 = 41.
    EXPECT_TRUE(Has(Subtitles("play.htm", 0), "\t\t\t1. Alpha&nbsp;&nbsp;<br />\r\n"
                                              "\t\t\t3. Charlie&nbsp;&nbsp;4. Delta&nbsp;&nbsp;<br />\r\n"
                                              "\t\t\t5. Echo&nbsp;&nbsp;6. Foxtrot&nbsp;&nbsp;<br />\r\n"
                                              "\t\t\t(Click"));
}

TEST_F(PlayPagesTest, WithoutASelectedTopicTheBoxHoldsOnlyTheHintOfTheMode)
{
    host.titles[1001] = {"Alpha", "Bravo"};
    const std::string single = Subtitles("play.htm", 0);
    EXPECT_TRUE(Has(single, "\t\t<p id=\"subtitle-text\">\r\n"
                            "\t\t\t(Click Get Help for Topics help)\r\n"
                            "</p>\r\n"))
        << single;
    EXPECT_FALSE(Has(single, "Alpha"));

    // Such a position is skipped altogether: it leaves neither a number nor an empty line before
    // the hint.
    host.selected = {7}; // a position the catalogue has no title for
    const std::string continuous = Subtitles("play_auto.htm", 1);
    EXPECT_TRUE(Has(continuous, "\t\t<p id=\"subtitle-text\">\r\n"
                                "\t\t\t(Click Stop, then go to Help tab for Topics help)\r\n"
                                "</p>\r\n"))
        << continuous;

    host.selected = {0};
    // The titles of module 1001 and the selected position 0 stay in place, so Alpha would appear
    // if the builder fell back on another module's titles.
    host.moduleNumber = -1; // no module loaded
    EXPECT_FALSE(Has(Subtitles("play.htm", 0), "Alpha"));
}

TEST_F(PlayPagesTest, TheCourseBoxNamesTheLessonsModuleAndTopicAndLeavesOutWhatIsMissing)
{
    host.hasCourseTopic = true;
    // Differs from the current module, 1001, so the box must take its module from the course
    // topic.
    host.courseModule = 2003;
    // Counted from 0, so this is the second title, "At the market".
    host.coursePosition = 1;
    host.titles[2003] = {"Greetings", "At the market"};
    host.moduleTitles[2003] = "Getting about";
    // Begins with the line break that directly follows the topic; it is expected even when the
    // topic is empty.
    const std::string expectedTail = "<br />\r\n"
                                     "\t\t\t(Press Stop or Help to show again the lesson help)\r\n"
                                     "</p>\r\n"
                                     "<p>&nbsp;</p>\r\n"
                                     "</div>\r\n";

    const std::string text = Subtitles("play_course.htm", 2);
    EXPECT_TRUE(Has(text, "<div id=\"small-subtitle-box\">\r\n"
                          "\t\t<p id=\"subtitle-title\" style=\"font-size: 1.1em;\" >Getting about</p>\r\n"
                          "\t\t<p id=\"subtitle-text\" >At the market" +
                              expectedTail))
        << text;
    EXPECT_FALSE(Has(text, "Selected Topics"));

    // One way for the course data to be incomplete. The apply function damages the host, and title
    // and topic are what the box should then show; an empty string means the element stays but
    // holds nothing.
    struct Missing
    {
        const char* what;
        void (*apply)(FakeHost&);
        const char* title;
        const char* topic;
    };
    // Title and topic fail independently: a bad position empties only the topic, a missing module
    // title only the title. Position 2 is the first one past the two titles. Without a course
    // topic both are empty, although module and position still hold good values.
    const Missing missing[] = {
        {"no catalogue record", [](FakeHost& h) { h.moduleTitles.clear(); }, "", "At the market"},
        {"a position past the titles", [](FakeHost& h) { h.coursePosition = 2; }, "Getting about", ""},
        {"a negative position", [](FakeHost& h) { h.coursePosition = -1; }, "Getting about", ""},
        {"no titles", [](FakeHost& h) { h.titles.clear(); }, "Getting about", ""},
        {"no course topic", [](FakeHost& h) { h.hasCourseTopic = false; }, "", ""},
    };
    for (const Missing& m : missing)
    {
        SCOPED_TRACE(m.what);
        // The host is restored by assignment at the end of the round, not replaced by another
        // object, because the player keeps pointing to this one.
        FakeHost saved = host;
        m.apply(host);
        const std::string box = Subtitles("play_course.htm", 2);
        EXPECT_TRUE(Has(box, std::string("style=\"font-size: 1.1em;\" >") + m.title +
                                 "</p>\r\n"
                                 "\t\t<p id=\"subtitle-text\" >" +
                                 m.topic + expectedTail))
            << box;
        host = saved;
    }
}

TEST_F(PlayPagesTest, TheWholeTextIsTranslatedAfterTheBoxIsFilled)
{
    host.titles[1001] = {"Alpha"};
    host.selected = {0};
    host.translation["Selected Topics"] = "Temas elegidos";
    host.translation["Alpha"] = "Alfa";
    const std::string text = Subtitles("play.htm", 0);
    // Fatal on failure, since the next checks read element 0. The count of one shows that the page
    // is translated in a single pass, not piece by piece.
    ASSERT_EQ(host.translated.size(), 1u);
    EXPECT_TRUE(Has(host.translated[0], "1. Alpha&nbsp;&nbsp;")) << "the box is filled first";
    EXPECT_TRUE(Has(host.translated[0], "value=\"Spoken Slower\"")) << "and the whole page is handed over";
    EXPECT_TRUE(Has(text, "\tTemas elegidos</p>"));
    EXPECT_TRUE(Has(text, "1. Alfa&nbsp;"));
}

TEST_F(PlayPagesTest, AMissingTemplateGivesAnEmptyPageThatIsStillShownAndLogged)
{
    std::filesystem::remove(InPages("play_auto.htm"));
    EXPECT_EQ(Subtitles("play_auto.htm", 1), "");
    EXPECT_TRUE(Has(ReadLog(), "play_auto.htm")) << ReadLog();

    // Makes the player choose the template just removed, so the same failure is met on the way
    // through ShowPlayPage.
    player.SetMode(PhrasePlayer::continuousMode);
    player.ShowPlayPage();
    // An empty string and not "(none shown)": a page did reach the application, with nothing in
    // it.
    EXPECT_EQ(LastPage(), "");
}

TEST_F(PlayPagesTest, WithoutAHostTheBoxIsEmptyAndLogged)
{
    // The title and the hint come from the player's side, so they remain; only the topics and the
    // translation need the host.
    player.SetHost(nullptr);
    const std::string text = Subtitles("play.htm", 0);
    EXPECT_TRUE(Has(text, "\t\t<p id=\"subtitle-text\">\r\n"
                          "\t\t\t(Click Get Help for Topics help)\r\n"
                          "</p>\r\n"));
    EXPECT_TRUE(Has(ReadLog(), "no application to fill its subtitles")) << ReadLog();

    // The page is still built, without language names.
    EXPECT_TRUE(Has(Build("hola", ""), "\t\t: hola"));
}

//==============================================================================
// The page

TEST_F(PlayPagesTest, AnOrdinaryExerciseShowsWhatWasHeardPageByPage)
{
    // Changed for the second language only, so the checks below tell a looked-up name from the
    // English name passed to Build.
    host.localNames["English"] = "Inglés"; // language names as the native language writes them

    // Page 1: nothing heard yet, both placeholders stay.
    const std::string first = Build("", "");
    EXPECT_TRUE(Has(first, "- Listen to phrase -"));
    EXPECT_TRUE(Has(first, "- Try to translate it -"));
    EXPECT_TRUE(Has(first, "value=\"Ready\""));

    // Page 2: the learning text, marks kept.
    const std::string second = Build("el-perro (M) {note}", "");
    // The hyphen becomes a space and the note in braces goes, while the gender mark stays. The
    // space that stood before the note is kept, so it precedes the tab.
    EXPECT_TRUE(Has(second, "\t\tSpanish: el perro (M) \t</p>")) << "the replaced line runs on into the next";
    EXPECT_TRUE(Has(second, "- Try to translate it -"));
    EXPECT_TRUE(Has(second, "value=\"Ready\""));

    // Page 3: the translation, marks removed, and in mode 0 "Ready" reads "Play".
    const std::string third = Build("el-perro (M) {note}", "the dog (S) _ _ _ _ ");
    EXPECT_TRUE(Has(third, "Spanish: el perro (M) "));
    // Here the mark "(S)" is removed together with one space, so the words and the blanks stay one
    // space apart.
    EXPECT_TRUE(Has(third, "\t\tInglés: the dog _ _ _ _ \t</p>")) << third;
    EXPECT_FALSE(Has(third, "- Listen to phrase -"));
    EXPECT_FALSE(Has(third, "- Try to translate it -"));
    // The button changes only once there is a translation; the two pages before, built in the same
    // mode, still read "Ready".
    EXPECT_TRUE(Has(third, "value=\"Play\""));
    EXPECT_FALSE(Has(third, "value=\"Ready\""));

    // Continuous play keeps "Ready".
    player.SetMode(PhrasePlayer::continuousMode);
    const std::string continuous = Build("hola", "hello");
    EXPECT_TRUE(Has(continuous, "Inglés: hello"));
    EXPECT_TRUE(Has(continuous, "value=\"Ready\""));
    EXPECT_FALSE(Has(continuous, "value=\"Play\""));

    // Three pages in mode 0 and one in continuous mode; a page is not overwritten by the next.
    EXPECT_EQ(ShownPages().size(), 4u) << "every page is a new one";
}

TEST_F(PlayPagesTest, ABadAccentExerciseAnnouncesItselfThenAsksForTheCorrectPhrase)
{
    // Both are needed: the host's answer selects the template, as the template test shows, and the
    // player holds a flag of its own.
    host.badAccent = true;
    player.SetBadAccent(true);

    const std::string first = Build("", "");
    // Both language names enter this line, the learned one first, even though no text has been
    // heard yet.
    EXPECT_TRUE(Has(first, "Listen! Spanish spoken badly like English")) << first;
    EXPECT_FALSE(Has(first, "Press Play to start"));
    EXPECT_FALSE(Has(first, "translation")) << "the translation line is left out";
    EXPECT_TRUE(Has(first, "value=\"Ready\""));

    const std::string heard = Build("la casa", "");
    EXPECT_TRUE(Has(heard, "Spanish: la casa"));
    // The request takes the place where the translation will stand, and appears as soon as the
    // first text is known.
    EXPECT_TRUE(Has(heard, "\t<p>Now try to speak the phrase correctly in Spanish</p>")) << heard;
    EXPECT_TRUE(Has(heard, "value=\"Ready\""));

    const std::string corrected = Build("la casa", "the house");
    // The translation replaces the request as a plain paragraph, without the block that an
    // ordinary exercise puts around it.
    EXPECT_TRUE(Has(corrected, "\t<p>English: the house</p>")) << corrected;
    EXPECT_FALSE(Has(corrected, "<div class=\"translation\">"));
    EXPECT_TRUE(Has(corrected, "value=\"Play\""));
}

TEST_F(PlayPagesTest, ARefreshAtALimitRebuildsTheRememberedTextsOnTheOtherTemplate)
{
    // One step below the upper limit: SpeakFaster takes 91 to 103, where the "_slower" template
    // applies.
    Settings(91, 2750);
    Build("hola", "hello");
    Build("", ""); // an empty text keeps the one shown before

    bool changed = false;
    player.SpeakFaster(changed);
    // Had the rate not moved, the refresh would stay on the ordinary template and the checks below
    // would mean nothing.
    ASSERT_TRUE(changed);
    player.RefreshPlayPage();
    const std::string page = LastPage();
    // The _slower template: Spoken Faster in its place, disabled.
    EXPECT_TRUE(Has(page, "value=\"Spoken Faster\" disabled=\"disabled\"")) << page;
    EXPECT_TRUE(Has(page, "value=\"Spoken Slower\" />"));
    EXPECT_TRUE(Has(page, "Spanish: hola"));
    EXPECT_TRUE(Has(page, "English: hello"));
}

TEST_F(PlayPagesTest, ARefreshPreparesTheRememberedTextsOnlyOnce)
{
    // The first "sále" of a Spanish text is shown as "sale"; a second one stays.
    Build("sále y sále", "");
    // The refresh must start from the text as already prepared, without preparing it again. A
    // second pass would find the remaining "sále" as the first one and show "sale y sale".
    player.RefreshPlayPage();
    EXPECT_TRUE(Has(LastPage(), "Spanish: sale y sále"));
}

TEST_F(PlayPagesTest, ShowingThePlayPageReadiesThePlayerAndOffersPlay)
{
    player.SetActive(true);
    // Leaves both flags set, so the checks below show that ShowPlayPage clears them itself.
    player.RequestStop(); // stop requested while the chain is still marked active
    player.SetMode(PhrasePlayer::continuousMode);
    player.ShowPlayPage();

    const PhrasePlayer::PlayerState state = player.GetState();
    EXPECT_EQ(state.mode, PhrasePlayer::continuousMode);
    EXPECT_FALSE(state.active);
    EXPECT_FALSE(state.stopRequested);
    // Showing the page sets this flag while it clears the other two.
    EXPECT_TRUE(state.helpRequested);

    const std::string page = LastPage();
    // Differs from BuildPlayPage, which keeps "Ready" in continuous mode: here nothing is playing
    // yet, so the button offers the start.
    EXPECT_TRUE(Has(page, "value=\"Play\""));
    EXPECT_FALSE(Has(page, "value=\"Ready\""));
    EXPECT_FALSE(Has(page, "value=\"Repeat\"")) << "the continuous template";
    // No text was built before, so there is none to remember and both placeholders stay.
    EXPECT_TRUE(Has(page, "- Listen to phrase -"));
    EXPECT_TRUE(Has(page, "- Try to translate it -"));
    EXPECT_TRUE(Has(page, "Selected Topics"));
}

TEST_F(PlayPagesTest, TextsFromTheCourseAndTheCatalogueAreEscapedWhereTheyEnterThePage)
{
    // Serves twice: as a selected topic in the first half and, through course position 0, as the
    // lesson's topic in the second.
    host.titles[1001] = {"<b>Bold</b> & co"};
    host.selected = {0};
    const std::string page = Build("<img src=x onerror=1>", "say \"hi\" & <go>");
    EXPECT_FALSE(Has(page, "<img"));
    EXPECT_FALSE(Has(page, "<b>"));
    EXPECT_FALSE(Has(page, "<go>"));
    EXPECT_TRUE(Has(page, "Spanish: &lt;img src=x onerror=1&gt;"));
    // Each character is escaped once: the "&" of "&lt;" is not turned into "&amp;" again.
    EXPECT_TRUE(Has(page, "English: say &quot;hi&quot; &amp; &lt;go&gt;")) << page;
    // Only the title is escaped. The "&nbsp;" pair is added by the builder and has to stay as
    // markup, so escaping the finished line would spoil it.
    EXPECT_TRUE(Has(page, "1. &lt;b&gt;Bold&lt;/b&gt; &amp; co&nbsp;&nbsp;"));

    host.hasCourseTopic = true;
    host.courseModule = 1001;
    host.moduleTitles[1001] = "<i>Module</i>";
    // The course box takes its module title and topic by a path of its own, so the escaping is
    // checked there separately.
    const std::string course = Subtitles("play_course.htm", 2);
    EXPECT_TRUE(Has(course, ">&lt;i&gt;Module&lt;/i&gt;</p>"));
    EXPECT_TRUE(Has(course, ">&lt;b&gt;Bold&lt;/b&gt; &amp; co<br />"));
}

} // namespace

} // namespace PlayPageBuilderTestCases
