// The catalogue's answers about the current pair's modules, and the level choice screen, with a
// running proxy application whose displayed pages are recorded.

#include "pages/catalogue/PurchaseManager.h"

#include "core/text/Translate.h"
#include "core/xml/XML.h"
#include "tests/shell/forms/FormTestSupport.h"
#include "tests/shell/support/OnTestApplication.h"
#include "tests/support/ErrorText.h"

#include <atomic>
#include <memory>
#include <thread>

namespace LevelChoiceScreenTestCases
{

using FormTest::ClearLog;
using FormTest::ClearPageFolder;
using FormTest::InPages;
using FormTest::Narrow;
using FormTest::ReadBytes;
using FormTest::ReadLog;
using FormTest::WriteBytes;
using Tesk::CatalogueCombo;
using Tesk::CatalogueGrade;
using Tesk::CatalogueLevel;
using Tesk::CatalogueModule;
using Tesk::String;
using Tesk::Testing::ErrorText;
using Tesk::Testing::ThrownErrorText;

namespace
{

//==============================================================================
// Fixture catalogues

/** A level of grade with one module per entry of modules (number, version) and the titles given. */
CatalogueLevel MakeLevel(int number, const std::string& title, const std::string& description,
                         const std::vector<std::pair<int, int>>& modules)
{
    // The learning texts are the same for each level because the tests look at the native title
    // and description, which are the ones the page shows.
    CatalogueLevel level(String(std::to_string(number).c_str()), String(L"learning title"),
                         String(L"learning description"), String(title.c_str()), String(description.c_str()));
    for (const auto& [moduleNumber, version] : modules)
    {
        CatalogueModule module(String(std::to_string(moduleNumber).c_str()), String(L"l"), String(L"l"),
                               String(L"n"), String(L"n"));
        module.version = version;
        // Filed under the module's own number, the key by which ModuleRecord later fetches module
        // 21003.
        level.modules.Add(module.number, module);
    }
    return level;
}

void AddLevel(CatalogueCombo& record, int grade, const CatalogueLevel& level)
{
    // The grade is made on first use, so several calls for one grade collect their levels in it; a
    // negative result from Find means that the grade is missing.
    if (record.grades.Find(grade) < 0)
        record.grades.Add(grade, CatalogueGrade(grade));
    record.grades[grade].levels.Add(level.number, level);
}

/** The reply element of record, as the server sends it. */
struct Reply
{
    explicit Reply(const CatalogueCombo& record) : document(String(L"PurchasesInfo"))
    {
        record.WriteXML(document.top);
    }
    // The tag belongs to document, so it may be used only while this Reply exists.
    Tesk::XMLTag* Combo() const { return document.top->FindChild(String(L"Combo"), nullptr); }
    Tesk::XML document;
};

//==============================================================================
/** The application's side as the catalogue keeper sees it. Every call checks that the catalogue's
    lock is free for other threads: nothing waits on the user or the screen under it. */
class FakeHost : public CatalogueHost, public Tesk::Testing::OnTestApplication
{
public:
    std::string learning = "French";
    std::string native = "English";
    std::string colour = "#0055A4";
    // Calls in the order they came, for tests that compare the sequence. GetLevelName checks the
    // lock but is not noted here, so the number of grades does not change the list.
    std::vector<std::string> calls;
    // Empty until SetUp has made the manager, and emptied again in TearDown; while it is empty,
    // Check does nothing.
    std::function<void()> checkLock;

    String GetLearningLanguage() override { return String(learning.c_str()); }
    String GetNativeLanguage() override { return String(native.c_str()); }
    String GetLevelName(int grade) override
    {
        Check();
        // Grades other than 1 and 2 are all named Advanced, including the grade 3 that one test
        // uses.
        return String(grade == 1 ? L"Beginners" : grade == 2 ? L"Intermediate" : L"Advanced");
    }
    String GetSecondFlagColour(const String& language) override
    {
        Check();
        calls.push_back("colour " + Narrow(language));
        return String(colour.c_str());
    }
    void ShowWait(const String& caption) override
    {
        Check();
        calls.push_back("wait " + Narrow(caption));
    }
    void EndWait() override
    {
        Check();
        calls.push_back("end wait");
    }
    String GetLocalLanguageName(const String& englishName, const String&) override { return englishName; }
    String GetEmail() override { return String(); }
    Tesk::VArray<String, String> GetInstalledPairKeys() override { return {}; }
    String GetDeviceID() override { return String(); }
    /** The refresh, recorded; with refreshFails its error. */
    Tesk::ErrorInfo* RefreshCourseFiles() override
    {
        Check();
        calls.push_back("refresh");
        // Runs before the result is returned, so records brought by the refresh are already held
        // when the caller goes on, even if the refresh then reports an error.
        if (onRefresh)
            onRefresh();
        return refreshFails ? Tesk::MakeErrorInfo(String(L"course files unreachable")) : nullptr;
    }
    bool refreshFails = false;
    std::function<void()> onRefresh; // what the refresh brings, before the screen is made

private:
    void Check()
    {
        if (checkLock)
            checkLock();
    }
};

/** Records displayed pages, checking the catalogue's lock at each display as the host does. */
class DisplayRecorder : public FormTest::RecordingImp
{
public:
    std::function<void()> checkLock;
    void PostMessage(Tesk::AppMessage* message) override
    {
        if (checkLock)
            checkLock();
        FormTest::RecordingImp::PostMessage(message);
    }
};

// Splits at CR LF only. A last line without one is kept but marked, so "a\r\nb" gives "a" and "(no
// CR LF) b", and a comparison fails visibly where a line end is missing. A lone "\n" stays inside
// its line and shows up in the same way.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end = text.find("\r\n"); end != std::string::npos; end = text.find("\r\n", start))
    {
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    if (start < text.size())
        lines.push_back("(no CR LF) " + text.substr(start));
    return lines;
}

std::vector<std::string> Concat(std::initializer_list<std::vector<std::string>> parts)
{
    std::vector<std::string> all;
    for (const auto& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// Element 2 is the line with the button. Tests rely on that position to swap in a translated label
// and to count how often the block was inserted, so a new line must not be put before it.
const std::vector<std::string> cancelForm = {
    "<form method=\"get\" action=\"http://anysource_placeholder.htm\">",
    "<input type=\"hidden\" name=\"src\" value=\"changelevel.htm\" />",
    "<input class=\"standardbutton\" type=\"submit\" name=\"Decision\" value=\"Cancel Change\" /><br />",
    "</form>",
};
const std::vector<std::string> tableStart = {"<table style=\"width:100%\">", "<tbody>"};
const std::vector<std::string> tableEnd = {"</tbody>", "</table>"};

// The heading spans five columns because each level row has five cells: three spacers of 6% and
// the two with text, 30% and 52%.
std::vector<std::string> Heading(const std::string& name)
{
    return {"<tr>", "<td colspan=\"5\" style=\"width:90%;vertical-align:middle;text-align:center\">",
            "<p><br />" + name + "<br /><br /></p>", "</td>", "</tr>"};
}

// The hidden grade and level fields carry the choice back with the form. The label ends in a
// space, so "Level " and 2 give "Level 2:".
std::vector<std::string> Row(int grade, int level, const std::string& title, const std::string& description,
                             const std::string& levelLabel = "Level ",
                             const std::string& goLabel = "Go To Level")
{
    return {"<tr>",
            "<td style=\"width:6%\"></td>",
            "<td style=\"width:30%;vertical-align:middle;text-align:center\">",
            "<p>" + levelLabel + std::to_string(level) + ":<br />" + title + "</p>",
            "<form method=\"get\" action=\"http://anysource_placeholder.htm\">",
            "<input type=\"hidden\" name=\"src\" value=\"changelevel.htm\" />",
            "<input type=\"hidden\" name=\"grade\" value=\"" + std::to_string(grade) + "\"/>",
            "<input type=\"hidden\" name=\"level\" value=\"" + std::to_string(level) + "\"/>",
            "<input class=\"standardbutton\" type=\"submit\" name=\"Decision\" value=\"" + goLabel + "\" />",
            "</form>",
            "</td>",
            "<td style=\"width:6%\"></td>",
            "<td style=\"width:52%;vertical-align:middle;text-align:center\">",
            "<p>" + description + "</p><p>&nbsp;</p>",
            "</td>",
            "<td style=\"width:6%\"></td>",
            "</tr>"};
}

//==============================================================================
class CatalogueQueries : public ::testing::Test
{
protected:
    void SetUp() override
    {
        FormTest::DataFolder();
        imp = new DisplayRecorder();
        app = std::make_unique<FormTest::TestApplication>(imp);
        ASSERT_TRUE(app->DoInitialise());
        // The page folder, the log, the current page and the translations outlast a single test,
        // so they are reset here before anything is checked.
        ClearPageFolder();
        ClearLog();
        Tesk::WebFormHandler::SetCurrentPage(String());
        Tesk::UseTranslations(nullptr);
        ASSERT_TRUE(data.IsValid());
        manager = std::make_unique<PurchaseManager>(data.Text());
        manager->SetHost(&host);
        // Installed last, because the check calls into the manager and so needs it to exist.
        host.checkLock = [this] { ExpectLockFree(); };
        imp->checkLock = [this] { ExpectLockFree(); };
    }

    void TearDown() override
    {
        // The probes hold a plain pointer to the manager, so they are joined before it goes. The
        // hooks are cleared next, so that messages sent while the application closes start no new
        // probes; the one on imp must be cleared while the application that owns it still exists.
        for (std::thread& thread : lockProbes)
            thread.join();
        host.checkLock = nullptr;
        imp->checkLock = nullptr;
        Tesk::UseTranslations(nullptr);
        app.reset();
        manager.reset();
    }

    /** Another thread must get through the catalogue's lock within two seconds. The probe is
        joined at the end of the test, when a lock held by mistake has been let go. */
    void ExpectLockFree()
    {
        // Shared with the probe, which may still be waiting for the lock after this call has given
        // up and returned.
        auto done = std::make_shared<std::atomic<bool>>(false);
        PurchaseManager* keeper = manager.get();
        // The probe has to be another thread: if the lock could be taken twice by its owner, a
        // call from the current thread would get through even while it is held.
        lockProbes.emplace_back(
            [keeper, done]
            {
                (void)keeper->HasCombos();
                *done = true;
            });
        const auto deadline = std::chrono::steady_clock::now() + Tesk::Testing::Patience();
        // Polls instead of joining. If the lock is held by the very call that led here, the probe
        // cannot finish until this function returns, and a join would hang.
        while (!*done && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EXPECT_TRUE(*done) << "the catalogue's lock is held by a call out of the keeper";
    }

    void Hold(const CatalogueCombo& record)
    {
        // Goes in through the same call as a server reply. The temporary Reply lives until the end
        // of this statement, so its tag stays valid during the update. A failed assertion leaves
        // only this helper, not the test that called it.
        ASSERT_EQ(ErrorText(manager->UpdateCombos(Reply(record).Combo())), "(no error)");
    }

    /** The page shown by the one call to ShowLevelChoiceScreen, checked to be the current page. */
    std::string ShowScreen()
    {
        const size_t before = imp->DisplayedCount();
        manager->ShowLevelChoiceScreen();
        // Demands exactly one new page. The failure is reported by hand because the fatal
        // assertions of GoogleTest need a function that returns nothing.
        if (imp->DisplayedCount() != before + 1)
        {
            ADD_FAILURE() << "no page was shown";
            return std::string();
        }
        const std::string path = imp->LastDisplayed();
        EXPECT_EQ(Narrow(Tesk::WebFormHandler::GetCurrentPage()), path);
        // Searching backwards from position 0 can match only at the start, so this checks that the
        // page lies under the tmp folder.
        EXPECT_EQ(path.rfind(InPages("tmp"), 0), 0u) << path;
        return ReadBytes(path);
    }

    // The keeper picks the template by native language, so the name must match the one the host
    // reports.
    void WriteTemplate(const std::string& bytes, const std::string& native = "English")
    {
        WriteBytes(InPages("changelevel_" + native + ".htm"), bytes);
    }

    DisplayRecorder* imp = nullptr; // owned by the application
    std::unique_ptr<FormTest::TestApplication> app;
    Tesk::Testing::ScratchFolder data{"velnora-level-screen"};
    FakeHost host;
    std::unique_ptr<PurchaseManager> manager;
    // One thread for each lock check, kept until TearDown because a probe that is blocked cannot
    // be joined on the spot.
    std::vector<std::thread> lockProbes;
};

/** French_English: grade 0 level 0 with module 0 (version 1); grade 1 level 1 with module 1001
    (version 4); grade 2 level 1 with module 21003 (version 3), three topics. */
CatalogueCombo ModuleRecord()
{
    CatalogueCombo record{String(L"French"), String(L"English")};
    AddLevel(record, 0, MakeLevel(0, "Start", "s", {{0, 1}}));
    AddLevel(record, 1, MakeLevel(1, "One", "o", {{1001, 4}}));
    // Built in a variable of its own because AddLevel takes the finished level: the topics have to
    // be in place before it is added to the record.
    CatalogueLevel level = MakeLevel(1, "Two", "t", {{21003, 3}});
    CatalogueModule& module = level.modules[21003];
    // The learning name comes first and the native name second; GetModuleTopicNames returns the
    // native ones.
    module.AddTopic(String(L"Salutations"), String(L"Greetings"));
    module.AddTopic(String(L"Couleurs"), String(L"Colours"));
    module.AddTopic(String(L"En route"), String(L"Going places"));
    AddLevel(record, 2, level);
    return record;
}

//==============================================================================
TEST_F(CatalogueQueries, VersionsBelowFourAreSupportedAndEachNumberIsFoundByItsGradeAndLevel)
{
    Hold(ModuleRecord());
    EXPECT_TRUE(manager->IsModuleVersionSupported(21003)); // version 3, grade 2 level 1
    EXPECT_FALSE(manager->IsModuleVersionSupported(1001)); // version 4
    EXPECT_TRUE(manager->IsModuleVersionSupported(0));     // version 1, grade 0 level 0

    const auto names = manager->GetModuleTopicNames(21003);
    // Fatal on a wrong count, since the next lines index the list.
    ASSERT_EQ(names.GetCount(), 3u);
    EXPECT_EQ(Narrow(names[0]), "Greetings");
    EXPECT_EQ(Narrow(names[1]), "Colours");
    EXPECT_EQ(Narrow(names[2]), "Going places");
    // A module that is held but has no topics gives an empty list and not an error.
    EXPECT_EQ(manager->GetModuleTopicNames(1001).GetCount(), 0u);
}

// ListsModule answers false for what is not there, while the version and topic queries throw. A
// caller that is unsure of a number can therefore ask ListsModule first.
TEST_F(CatalogueQueries, WhatTheCurrentPairLacksThrowsTheKeyedMapErrorAndListsNothing)
{
    Hold(ModuleRecord());
    struct Case
    {
        const char* what;
        const char* native;
        int module;
        bool listed;
    };
    // Each missing row fails at a different step: 21003 exists but not for German, 22001 has its
    // grade but not its level, and 21004 shares grade and level with 21003 and lacks only the
    // module.
    const Case cases[] = {
        {"listed", "English", 21003, true},
        {"listed in grade 1", "English", 1001, true},
        {"module 0 is no module", "English", 0, false},
        {"pair not held", "German", 21003, false},
        {"grade missing", "English", 41001, false},
        {"level missing", "English", 22001, false},
        {"module missing", "English", 21004, false},
        {"a negative number", "English", -5, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The current pair follows the host's answer at the time of the call, so changing the
        // language here is enough and nothing is loaded again.
        host.native = c.native;
        EXPECT_EQ(manager->ListsModule(c.module), c.listed);
        // Listed modules do not throw. Module 0 is skipped as well: the record holds it, so its
        // version can be asked for even though it is not listed.
        if (c.listed || c.module == 0)
            continue;
        EXPECT_EQ(ThrownErrorText([&] { (void)manager->IsModuleVersionSupported(c.module); }),
                  "Unable to find keyed item in map")
            << "the version check";
        EXPECT_EQ(ThrownErrorText([&] { (void)manager->GetModuleTopicNames(c.module); }),
                  "Unable to find keyed item in map")
            << "the topic names";
    }

    // Without a host no pair is current.
    PurchaseManager alone(data.Text());
    // The same record is held here, so the false answer below comes from the missing host and not
    // from missing data.
    ASSERT_EQ(ErrorText(alone.UpdateCombos(Reply(ModuleRecord()).Combo())), "(no error)");
    EXPECT_FALSE(alone.ListsModule(21003));
}

// The languages become part of a file name such as French_English.xml. The rows try a path, an
// unknown language, an empty one and a name that contains the separator itself.
TEST_F(CatalogueQueries, ARecordWhoseLanguagesAreNotCourseLanguagesIsRefusedAndTouchesNothing)
{
    Hold(ModuleRecord());
    // Taken before the refused updates and compared byte for byte afterwards, so a rewrite with
    // other content would show as well as a deletion.
    const std::string before = ReadBytes(data.Path("French_English.xml"));
    for (const char* learning : {"French/..", "Korbish", "", "French_English"})
    {
        SCOPED_TRACE(learning);
        CatalogueCombo hostile = ModuleRecord();
        hostile.learning = String(learning);
        EXPECT_NE(ErrorText(manager->UpdateCombos(Reply(hostile).Combo())), "(no error)");
    }
    CatalogueCombo emptied{String(L"French"), String(L"Elvish")}; // no levels: would delete
    EXPECT_NE(ErrorText(manager->UpdateCombos(Reply(emptied).Combo())), "(no error)");
    EXPECT_EQ(ReadBytes(data.Path("French_English.xml")), before);
    // The record in memory must survive too, not just its file.
    EXPECT_TRUE(manager->ListsModule(21003));
}

//==============================================================================
// The level choice screen

const char* const smallTemplate = "<html>\n"
                                  "<h1 style=\"color:#080808\">Levels</h1>\n"
                                  "<div style=\"background-color:#fff\">\n"
                                  "</div>\n"
                                  "</html>\n";

TEST_F(CatalogueQueries, LevelRowsAreSortedUnderTheirGradeHeadingsInTheTemplatesPlace)
{
    CatalogueCombo record{String(L"French"), String(L"English")};
    // Level 2 is added before level 1, yet the page must list 1 first, so the order cannot simply
    // be that of adding.
    AddLevel(record, 1, MakeLevel(2, "Getting about", "Travel and towns", {{2001, 1}}));
    AddLevel(record, 1, MakeLevel(1, "First steps", "Greetings and numbers", {{1001, 1}}));
    AddLevel(record, 2, MakeLevel(1, "Going further", "Work and opinions", {{21001, 1}}));
    Hold(record);
    // The template's lines end in "\n" while the page is split at CR LF, so the comparison also
    // shows that the line ends are converted.
    WriteTemplate(smallTemplate);

    const std::vector<std::string> expected = Concat({
        {"<html>", "<h1 style=\"color:#0055A4\">Levels</h1>", "<div style=\"background-color:#fff\">"},
        cancelForm,
        tableStart,
        Heading("Beginners"),
        Row(1, 1, "First steps", "Greetings and numbers"),
        Row(1, 2, "Getting about", "Travel and towns"),
        Heading("Intermediate"),
        Row(2, 1, "Going further", "Work and opinions"),
        tableEnd,
        {"</div>", "</html>"},
    });
    EXPECT_EQ(Lines(ShowScreen()), expected);
    // Fixes the whole sequence: the refresh comes before the wait page, and the wait page is ended
    // before the flag colour is asked for.
    EXPECT_EQ(host.calls, (std::vector<std::string>{"refresh", "wait Listing available lesson levels",
                                                    "end wait", "colour French"}));
}

TEST_F(CatalogueQueries, AGradeZeroLevelGetsNoHeadingAndTheLabelsAreTranslated)
{
    CatalogueCombo record{String(L"French"), String(L"English")};
    AddLevel(record, 0, MakeLevel(0, "Warm-up", "Sounds", {{0, 1}}));
    AddLevel(record, 3, MakeLevel(4, "Deep end", "Debates", {{44001, 1}}));
    Hold(record);
    WriteTemplate("<div style=\"background\">\n");

    // Keys are the English labels exactly as the page code uses them, so "Level " keeps its
    // trailing space in both languages.
    Tesk::Map<String, String> dictionary;
    dictionary.Add(L"Cancel Change", L"Annuler");
    dictionary.Add(L"Go To Level", L"Aller au niveau");
    dictionary.Add(L"Level ", L"Niveau ");
    dictionary.Add(L"Listing available lesson levels", L"Liste des niveaux");
    Tesk::UseTranslations(&dictionary);

    std::vector<std::string> cancel = cancelForm;
    cancel[2] =
        "<input class=\"standardbutton\" type=\"submit\" name=\"Decision\" value=\"Annuler\" /><br />";
    // The row for grade 0 follows the table start directly, while grade 3 gets its heading. The
    // heading stays English because its name comes from the host and not from the dictionary.
    const std::vector<std::string> expected = Concat({
        {"<div style=\"background\">"},
        cancel,
        tableStart,
        Row(0, 0, "Warm-up", "Sounds", "Niveau ", "Aller au niveau"),
        Heading("Advanced"),
        Row(3, 4, "Deep end", "Debates", "Niveau ", "Aller au niveau"),
        tableEnd,
    });
    EXPECT_EQ(Lines(ShowScreen()), expected);
    // Fatal if too short, because the next line reads the second call; the first one is the
    // refresh.
    ASSERT_GE(host.calls.size(), 2u);
    EXPECT_EQ(host.calls[1], "wait Liste des niveaux");
}

TEST_F(CatalogueQueries, CatalogueTextsAndTranslationsAreEscapedWhereTheyEnterThePage)
{
    CatalogueCombo record{String(L"French"), String(L"English")};
    AddLevel(record, 1,
             MakeLevel(1, "Fish & <b>chips</b> \"now\"", "<script>alert('x')</script>", {{1001, 1}}));
    Hold(record);
    WriteTemplate(smallTemplate);
    Tesk::Map<String, String> dictionary;
    // The quote would end the button's value attribute and begin a new one, so it has to reach the
    // page as &quot;.
    dictionary.Add(L"Go To Level", L"Go\" onclick=\"x");
    Tesk::UseTranslations(&dictionary);

    const std::string page = ShowScreen();
    EXPECT_NE(page.find("<p>Level 1:<br />Fish &amp; &lt;b&gt;chips&lt;/b&gt; &quot;now&quot;</p>\r\n"),
              std::string::npos)
        << page;
    EXPECT_NE(page.find("<p>&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt;</p><p>&nbsp;</p>\r\n"),
              std::string::npos);
    EXPECT_NE(page.find("value=\"Go&quot; onclick=&quot;x\" />\r\n"), std::string::npos);
    // The template contains neither tag, so finding one would mean that a catalogue text got in as
    // markup.
    EXPECT_EQ(page.find("<script>"), std::string::npos);
    EXPECT_EQ(page.find("<b>"), std::string::npos);
}

TEST_F(CatalogueQueries, TextsTheServerEscapedAreEscapedOnceOnThePage)
{
    // The server writes "&", "<", ">" and "!" of a catalogue text as references, and the reader
    // keeps them as they came: a page that escaped them again would show "&amp;" to the learner.
    CatalogueCombo record{String(L"French"), String(L"English")};
    // These titles are only fillers. The escaped texts are set on the reply's own tags after the
    // record has been written to it, so that the keeper receives them exactly as spelled here.
    AddLevel(record, 1, MakeLevel(1, "placeholder", "placeholder", {{1001, 1}}));
    Reply reply(record);
    // The record has one grade with one level, so taking the first child twice reaches the right
    // tag.
    Tesk::XMLTag* level = reply.Combo()
                              ->FindChild(String(L"Grades"), nullptr)
                              ->GetChild(0)
                              ->FindChild(String(L"Levels"), nullptr)
                              ->GetChild(0);
    level->FindChild(String(L"nativetitle"), nullptr)->text = String(L"Fish &amp; chips&#33;");
    level->FindChild(String(L"nativedescription"), nullptr)->text =
        String(L"&lt;script&gt;alert(1)&lt;/script&gt;");
    ASSERT_EQ(ErrorText(manager->UpdateCombos(reply.Combo())), "(no error)");
    WriteTemplate(smallTemplate);

    const std::string page = ShowScreen();
    // The title arrives as "Fish &amp; chips&#33;". Read once it is "Fish & chips!", and escaping
    // that for the page changes only the ampersand.
    EXPECT_NE(page.find("<p>Level 1:<br />Fish &amp; chips!</p>\r\n"), std::string::npos) << page;
    EXPECT_NE(page.find("<p>&lt;script&gt;alert(1)&lt;/script&gt;</p>"), std::string::npos) << page;
    EXPECT_EQ(page.find("&amp;amp;"), std::string::npos);
    EXPECT_EQ(page.find("<script>"), std::string::npos);

    // Written back to a catalogue file and read again, the texts are the same.
    Tesk::XML written(String(L"PurchasesInfo"));
    manager->GetCombo(String(L"French_English"))->WriteXML(written.top);
    // A second keeper reads the written form, so what it holds has been through one more round of
    // writing and reading. Text escaped twice on the way would not come back as plain "Fish &
    // chips!".
    PurchaseManager again(data.Text());
    ASSERT_EQ(ErrorText(again.UpdateCombos(written.top->FindChild(String(L"Combo"), nullptr))), "(no error)");
    EXPECT_EQ(Narrow(again.GetCombo(String(L"French_English"))->grades[1].levels[1].nativeTitle),
              "Fish & chips!");
}

TEST_F(CatalogueQueries, TenThousandLevelsAreAllListed)
{
    // A page built a line at a time; a quadratic build took minutes for this many rows.
    CatalogueCombo record{String(L"French"), String(L"English")};
    CatalogueGrade grade(1);
    // All these levels have the number 1. The map keeps entries with equal keys, and so must the
    // trip through the reply, since one row is expected for each. The levels have no modules,
    // which does not keep them off the page.
    for (int i = 0; i < 10000; ++i)
        grade.levels.Add(1, MakeLevel(1, "Beginners", "Your first words of French", {}));
    record.grades.Add(1, grade);
    Hold(record);
    WriteTemplate(smallTemplate);

    const std::string page = ShowScreen();
    size_t rows = 0;
    // Counts the buttons, one to a row. The Cancel button has another value and is not counted.
    for (size_t at = page.find("name=\"Decision\" value=\"Go To Level\""); at != std::string::npos;
         at = page.find("name=\"Decision\" value=\"Go To Level\"", at + 1))
        ++rows;
    EXPECT_EQ(rows, 10000u);
}

TEST_F(CatalogueQueries, TheBlockFollowsEveryBackgroundLineAndOnlyTheFirstPlaceholderIsReplaced)
{
    Hold(ModuleRecord());
    // Expected unchanged after each matching line, so a template with two such lines gets two
    // complete copies.
    const std::vector<std::string> block =
        Concat({cancelForm, tableStart, Row(0, 0, "Start", "s"), Heading("Beginners"), Row(1, 1, "One", "o"),
                Heading("Intermediate"), Row(2, 1, "Two", "t"), tableEnd});

    struct Case
    {
        const char* what;
        std::string templateText;
        std::vector<std::string> expected;
    };
    // A line counts when it contains style="background in lower case: "Background:x" and a class
    // of that name do not. In the first row the #080808 of the second line stays, as the first one
    // has used up the replacement. The template without a final line end still gives a page whose
    // last line ends in CR LF.
    const Case cases[] = {
        {"two background lines",
         "<p style=\"color:#080808\">a</p>\r\n<div style=\"background:#080808\">one</div>\r\n"
         "<div style=\"background-color:red\">two</div>\r\n",
         Concat({{"<p style=\"color:#0055A4\">a</p>", "<div style=\"background:#080808\">one</div>"},
                 block,
                 {"<div style=\"background-color:red\">two</div>"},
                 block})},
        {"no background line: the template alone",
         "<html>\n<div style=\"Background:x\">\n<div class=\"background\">\n</html>",
         {"<html>", "<div style=\"Background:x\">", "<div class=\"background\">", "</html>"}},
        {"no placeholder", "<div style=\"background\">\n", Concat({{"<div style=\"background\">"}, block})},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        WriteTemplate(c.templateText);
        EXPECT_EQ(Lines(ShowScreen()), c.expected);
    }
}

TEST_F(CatalogueQueries, APairNotHeldGivesTheCancelFormAboveAnEmptyTable)
{
    Hold(ModuleRecord());
    // Makes Spanish_English the current pair, for which nothing is held. That is not an error: the
    // page still appears, so the learner can cancel.
    host.learning = "Spanish";
    WriteTemplate(smallTemplate);
    const std::vector<std::string> expected = Concat(
        {{"<html>", "<h1 style=\"color:#0055A4\">Levels</h1>", "<div style=\"background-color:#fff\">"},
         cancelForm,
         tableStart,
         tableEnd,
         {"</div>", "</html>"}});
    EXPECT_EQ(Lines(ShowScreen()), expected);
    // The colour goes by the learning language and is asked for even though there are no levels to
    // list.
    EXPECT_EQ(host.calls.back(), "colour Spanish");
}

TEST_F(CatalogueQueries, TheCourseFilesAreRefreshedFirstAndAFailedRefreshStillShowsWhatIsHeld)
{
    WriteTemplate(smallTemplate);
    // The pair is not held until the refresh brings its record: the screen lists its level.
    CatalogueCombo record{String(L"French"), String(L"English")};
    AddLevel(record, 1, MakeLevel(1, "First steps", "Greetings and numbers", {{1001, 1}}));
    // Runs inside ShowScreen, in the middle of the keeper's own call, and updates the same keeper.
    // This works only because the refresh is called with the catalogue's lock free.
    host.onRefresh = [&] { Hold(record); };
    std::string page = ShowScreen();
    EXPECT_NE(page.find("First steps"), std::string::npos) << page;
    EXPECT_EQ(host.calls.front(), "refresh");

    // A refresh that fails is logged; what is held is listed all the same.
    host.onRefresh = nullptr;
    host.refreshFails = true;
    // Emptied so that the error found below can only come from the refresh that fails in this
    // round.
    ClearLog();
    page = ShowScreen();
    EXPECT_NE(page.find("First steps"), std::string::npos) << page;
    EXPECT_NE(ReadLog().find("course files unreachable"), std::string::npos) << ReadLog();
}

TEST_F(CatalogueQueries, AColourThatIsNoHexColourLeavesThePlaceholder)
{
    WriteTemplate(smallTemplate);
    // The second value would break out of the style attribute. The last has the right length and a
    // leading #, but G is no hexadecimal digit, so checking the length alone would not do.
    for (const char* colour : {"", "red\" onload=\"x", "#12345G"})
    {
        SCOPED_TRACE(colour);
        host.colour = colour;
        const std::string page = ShowScreen();
        EXPECT_NE(page.find("<h1 style=\"color:#080808\">Levels</h1>\r\n"), std::string::npos);
    }
}

TEST_F(CatalogueQueries, AMissingTemplateOrABadNativeNameIsLoggedAndShowsNothing)
{
    Hold(ModuleRecord());
    WriteTemplate(smallTemplate); // English only

    struct Case
    {
        const char* what;
        const char* native;
        const char* logged;
    };
    // The last column is text that the log must contain: the missing template's file name, the
    // rejected language itself, or, where that is empty, a mention of the native language.
    const Case cases[] = {
        {"no template for the language", "German", "changelevel_German.htm"},
        {"not a course language", "../English", "../English"},
        {"empty", "", "native language"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ClearLog();
        // Cleared for each row so that the check below sees this call alone.
        host.calls.clear();
        host.native = c.native;
        const size_t before = imp->DisplayedCount();
        manager->ShowLevelChoiceScreen();
        EXPECT_EQ(imp->DisplayedCount(), before);
        // An empty list also rules out the refresh: the language and its template are checked
        // before the host is asked to do anything.
        EXPECT_TRUE(host.calls.empty()); // no please-wait page either
        EXPECT_NE(ReadLog().find(c.logged), std::string::npos) << ReadLog();
        // Still the empty page set in SetUp, so a failed attempt does not change the current page.
        EXPECT_TRUE(Narrow(Tesk::WebFormHandler::GetCurrentPage()).empty());
    }
}

//==============================================================================
// The templates that ship

TEST_F(CatalogueQueries, EveryShippedTemplateHoldsOnePlaceholderAndOneInsertionLine)
{
    Hold(ModuleRecord());
    for (const char* native : {"Dutch", "English", "French", "German", "Italian", "Spanish"})
    {
        SCOPED_TRACE(native);
        // Read from the source resources and copied below into the page folder under the same
        // language, so the real files go through the same path as the small test templates.
        const std::string shipped =
            ReadBytes(std::string(VELNORA_RESOURCES_SOURCE) + "/Local Web/changelevel_" + native + ".htm");
        ASSERT_FALSE(shipped.empty());
        EXPECT_NE(shipped.find("href=\"styles.css\""), std::string::npos);
        size_t colours = 0;
        for (size_t at = shipped.find("#080808"); at != std::string::npos;
             at = shipped.find("#080808", at + 1))
            ++colours;
        // Exactly one, because the page code replaces the first placeholder and would leave a
        // second one visible.
        EXPECT_EQ(colours, 1u);

        WriteTemplate(shipped, native);
        host.native = native;
        host.calls.clear();
        const std::vector<std::string> lines = Lines(ShowScreen());
        // Counts inserted blocks by their Cancel button line, which occurs once in each. Zero
        // would mean that the template has no line the block can follow, and two that the list
        // appears twice.
        size_t insertions = 0;
        for (const std::string& line : lines)
            if (line == cancelForm[2])
                ++insertions;
        EXPECT_EQ(insertions, 1u);
        // Joins the lines again so that one search covers the whole page. The host's default
        // colour is a valid one, so the placeholder must be gone.
        const std::string page = [&]
        {
            std::string all;
            for (const std::string& line : lines)
                all += line + "\n";
            return all;
        }();
        EXPECT_EQ(page.find("#080808"), std::string::npos);
    }
}

} // namespace

} // namespace LevelChoiceScreenTestCases
