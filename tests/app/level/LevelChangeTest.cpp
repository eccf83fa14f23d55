// The level change of a headless application: module folders and bundles on the disc, a
// catalogue given through the catalogue keeper, the choice read back from the configuration and
// the content manager's current module.

#include "app/DovrelApp.h"

#include "core/config/AppConfig.h"
#include "course/catalogue/CatalogueCombo.h"
#include "course/model/Module.h"
#include "server/ContentLibrary.h"
#include "tests/app/StartUpSupport.h"
#include "tests/app/StartedApp.h"
#include "tests/shell/app/AppTestSupport.h"
#include "tests/support/ErrorText.h"

#include <Poco/Base64Decoder.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace LevelChangeTestCases
{

using namespace AppTest;

namespace
{

Tesk::String Wide(const std::string& text)
{
    return Tesk::String(text.c_str());
}

// A script with one topic, holding one item and one phrase, all spelt with the same text. The
// single topic is what lets a test check that the script was really parsed.
std::string Script(const std::string& language, const std::string& topic)
{
    return "LANGUAGE " + language + "\nVERSION 1\nStart-Topic \"" + topic + "\" \"" + topic +
           "\"\nItem 1 1\nPhrase \"" + topic + "\" \"" + topic + "\"\nEnd-Topic\n";
}

// Takes off only the Base64 layer: the result is still a zip archive, which Download writes to the
// disc as it is.
std::string Unzipped(const std::string& base64)
{
    std::istringstream in(base64);
    Poco::Base64Decoder decoder(in);
    // Stream buffer iterators pass on each byte unformatted. Reading with >> would skip the bytes
    // that look like white space and spoil the archive.
    return std::string(std::istreambuf_iterator<char>(decoder), std::istreambuf_iterator<char>());
}

/** A started headless application; each test chooses its pair, folders and catalogue. */
class LevelChange : public StartedAppTest
{
protected:
    // Only sets the two pointers to null; no module is deleted here.
    void BeforeEnd() override
    {
        app->GetContentManager().currentLearningModule = nullptr;
        app->GetContentManager().currentNativeModule = nullptr;
    }

    // Comes first in a test: Install, SetCatalogue and Selected all build on the pair chosen here.
    // Folders and the configuration key join the names directly, as in SpanishEnglish, while the
    // combo is added as Spanish_English.
    void UsePair(const std::string& learning, const std::string& native)
    {
        pair = learning + native;
        app->GetLanguagePair().SetLearningLanguage(Wide(learning));
        app->GetLanguagePair().SetNativeLanguage(Wide(native));
        Tesk::AddLanguageCombo(app->GetContentManager().GetPairs(), Wide(learning + "_" + native));
    }

    /** An installed module folder with its script. */
    void Install(const std::string& scriptLanguage, int module)
    {
        // For module 21005 of the first test this is
        // SpanishEnglish/Scripts/Spanish/Module21005/script.txt. A failed ASSERT leaves only this
        // helper; the test that called it goes on, marked as failed.
        ASSERT_TRUE(WriteBytes(
            InData(pair + "/Scripts/" + scriptLanguage + "/Module" + std::to_string(module) + "/script.txt"),
            Script(scriptLanguage, "topic " + std::to_string(module))));
    }

    /** A downloaded bundle of the module, not unpacked. */
    void Download(const std::string& learning, const std::string& native, int module)
    {
        // For 23001 this gives Downloads/Spanish_English_Module23001.zip, holding
        // Spanish_English_Module23001.txt. The text bundle inside names its one entry by the path
        // an installed script has, SpanishEnglish/Scripts/Spanish/Module23001/script.txt.
        const std::string base = learning + "_" + native + "_Module" + std::to_string(module);
        const std::string bundle = Tesk::Server::MakeTextBundle(
            {{learning + native + "/Scripts/" + learning + "/Module" + std::to_string(module) + "/script.txt",
              Script(learning, "downloaded")}});
        ASSERT_TRUE(WriteBytes(InData("Downloads/" + base + ".zip"),
                               Unzipped(Tesk::Server::ZipAsBase64(base + ".txt", bundle))));
    }

    /** The catalogue of the current pair: grade -> level -> module numbers. */
    void SetCatalogue(const std::map<int, std::map<int, std::vector<int>>>& grades)
    {
        Tesk::CatalogueCombo combo(app->GetLanguagePair().GetLearningLanguage(),
                                   app->GetLanguagePair().GetNativeLanguage());
        for (const auto& [gradeNumber, levels] : grades)
        {
            Tesk::CatalogueGrade grade(gradeNumber);
            // Built from the inside out: a module gets its topic before it joins its level, and a
            // level its modules before it joins its grade, so each is complete when it is added. A
            // level with an empty list is still added and is then offered without modules.
            for (const auto& [levelNumber, modules] : levels)
            {
                Tesk::CatalogueLevel level(Tesk::String() << levelNumber, L"t", L"", L"title", L"");
                for (int number : modules)
                {
                    Tesk::CatalogueModule module(Tesk::String() << number, L"t", L"", L"title", L"");
                    module.AddTopic(L"learning", L"native");
                    level.modules.Add(number, module);
                }
                grade.levels.Add(levelNumber, level);
            }
            combo.grades.Add(gradeNumber, grade);
        }
        // The catalogue goes in as XML, wrapped in a Reply tag from which the Combo child is
        // taken. The tag is a local that outlives the call, and the object UpdateCombos returns is
        // the caller's to delete.
        Tesk::XMLTag reply(nullptr, L"Reply");
        combo.WriteXML(&reply);
        delete app->GetPurchaseManager().UpdateCombos(reply.FindChild(L"Combo", nullptr));
    }

    // The stored choice, for example under ModuleSelected_SpanishEnglish. Tests check it beside
    // CurrentModule, as the stored number and the loaded module are kept in different places.
    std::string Selected()
    {
        return Narrow(app->GetConfig()->ReadValue(L"Application", Wide("ModuleSelected_" + pair)));
    }
    // Gives -1 when no module is loaded, which equals none of the numbers the tests expect.
    int CurrentModule()
    {
        const Tesk::Module* module = app->GetContentManager().currentLearningModule;
        return module != nullptr ? module->GetNumber() : -1;
    }

    /** Changes the level and answers whether the home page was the page shown; told, when given,
        receives what the user is told instead ("(no error)" for nothing). */
    bool ChangeLevelShowsHome(int grade, int level, std::string* told = nullptr)
    {
        // Forgets the pages shown earlier, so that a page found below comes from this change.
        imp->ClearCalls();
        // Without told, a message to the user fails the test here; with it, the caller judges the
        // message.
        const std::string message = Tesk::Testing::ErrorText(app->ChangeLevel(grade, level));
        if (told != nullptr)
            *told = message;
        else
            EXPECT_EQ(message, "(no error)");
        imp->Deliver(*app);
        const std::vector<std::string> shown = imp->CallsStartingWith("DisplayTempPage(");
        if (shown.empty())
            return false;
        // The last page shown decides. The recorded call reads DisplayTempPage(path): the opening
        // part is 16 characters and the closing bracket one more, so a 22-character call leaves a
        // path of 22 - 17 = 5 characters, whose file is then read.
        const std::string& call = shown.back();
        return ReadBytes(call.substr(16, call.size() - 17)).find("value=\"home.htm\"") != std::string::npos;
    }

    std::string pair;
};

//==============================================================================
TEST_F(LevelChange, TheLevelsSmallestInstalledModuleFolderIsChosenLoadedAndShown)
{
    UsePair("Spanish", "English");
    // The module numbers in these tests fit (grade - 1) * 20000 + level * 1000 + a running number:
    // 21005 is grade 2, level 1, number 5, and 2003 is grade 1, level 2, number 3. The larger one
    // is installed first, so the order of installing cannot give the right answer by chance.
    Install("Spanish", 21005);
    Install("Spanish", 21002);
    Install("Spanish", 41001); // grade 3, level 1
    // A folder without a module number among the modules must not disturb the search.
    ASSERT_TRUE(std::filesystem::create_directories(InData(pair + "/Scripts/Spanish/Notes")));
    // The modules are folders: a file named like a smaller module of the level is no module.
    ASSERT_TRUE(WriteBytes(InData(pair + "/Scripts/Spanish/Module21001"), "not a folder"));
    // The catalogue's first does not stand in for an installed module.
    SetCatalogue({{2, {{1, {21000}}}}});

    EXPECT_TRUE(ChangeLevelShowsHome(2, 1));
    EXPECT_EQ(Selected(), "21002");
    EXPECT_EQ(CurrentModule(), 21002);
    ASSERT_NE(app->GetContentManager().currentLearningModule, nullptr);
    // Script writes exactly one topic, so a count of one shows that the module's content was read,
    // not just its number noted.
    EXPECT_EQ(app->GetContentManager().currentLearningModule->GetTopics().GetCount(), 1u);

    EXPECT_TRUE(ChangeLevelShowsHome(3, 1));
    EXPECT_EQ(Selected(), "41001");
    EXPECT_EQ(CurrentModule(), 41001);
}

TEST_F(LevelChange, WithNoneOfTheLevelInstalledTheCataloguesFirstIsLoadedFromItsBundle)
{
    UsePair("Spanish", "English");
    Install("Spanish", 21002); // another level
    // 23004 stands before 23001 but 23001 is expected: the catalogue's first module is the one
    // with the smallest number, not the one listed first.
    SetCatalogue({{2, {{1, {21002}}, {3, {23004, 23001}}}}});
    Download("Spanish", "English", 23001);

    EXPECT_TRUE(ChangeLevelShowsHome(2, 3));
    EXPECT_EQ(Selected(), "23001");
    EXPECT_EQ(CurrentModule(), 23001);

    // Nothing of the pair unpacked at all: the catalogue all the same.
    std::filesystem::remove_all(InData(pair + "/Scripts"));
    // Drops the pairs held in memory, so that the second change cannot be met by what the first
    // one loaded.
    app->GetContentManager().UnloadLanguagePairs();
    EXPECT_TRUE(ChangeLevelShowsHome(2, 3));
    EXPECT_EQ(Selected(), "23001");
    EXPECT_EQ(CurrentModule(), 23001);
}

TEST_F(LevelChange, LearningEnglishReadsTheNativeLanguagesScripts)
{
    UsePair("English", "Spanish");
    Install("Spanish", 21004);
    // Its number is smaller than 21004, so it would win if the folder of the language being
    // learned were searched.
    Install("English", 21001); // not the script language of this pair
    EXPECT_TRUE(ChangeLevelShowsHome(2, 1));
    EXPECT_EQ(Selected(), "21004");
    EXPECT_EQ(CurrentModule(), 21004);
}

TEST_F(LevelChange, ALevelWithoutAModuleItCanLoadIsLoggedAndKeepsTheModule)
{
    UsePair("Spanish", "English");
    Install("Spanish", 1001);
    // Grade 2, level 1 is in the catalogue with no modules, which is a different case from a level
    // or grade that is absent.
    SetCatalogue({{1, {{1, {1001}}, {2, {2001}}}}, {2, {{1, {}}}}});
    ASSERT_TRUE(ChangeLevelShowsHome(1, 1));
    ASSERT_EQ(Selected(), "1001");

    struct Case
    {
        int grade;
        int level;
        const char* logged;
    };
    // Two messages are told apart: the first three cases name a possible level that has no module,
    // the others a grade or level outside the accepted range.
    const Case cases[] = {
        {1, 3, "No module installed or offered for the level: grade 1, level 3"}, // not in the catalogue
        {3, 1, "No module installed or offered for the level: grade 3, level 1"}, // grade not in it
        {2, 1, "No module installed or offered for the level: grade 2, level 1"}, // a level without modules
        {0, 0, "No such level to change to: grade 0, level 0"},                   // a form's letters
        {-1, 1, "No such level to change to: grade -1, level 1"},
        {4, 1, "No such level to change to: grade 4, level 1"},
        {1, 16, "No such level to change to: grade 1, level 16"},
    };
    // Kept as a pointer, so the checks below ask for the same module object and not merely the
    // same number.
    Tesk::Module* before = app->GetContentManager().currentLearningModule;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.grade) + "," + std::to_string(c.level));
        // The search in the log starts at its length before the change, so only text written by
        // this case can match.
        const size_t logged = ReadLog().size();
        // The home page is still shown and the user is told nothing: the refusal appears in the
        // log alone.
        EXPECT_TRUE(ChangeLevelShowsHome(c.grade, c.level));
        EXPECT_EQ(Selected(), "1001");
        EXPECT_EQ(app->GetContentManager().currentLearningModule, before);
        EXPECT_NE(ReadLog().find(c.logged, logged), std::string::npos) << ReadLog().substr(logged);
    }
}

TEST_F(LevelChange, AModuleThatCannotBeLoadedKeepsTheOneBeforeAndTellsTheUser)
{
    UsePair("Spanish", "English");
    Install("Spanish", 1001);
    SetCatalogue({{1, {{1, {1001}}, {2, {2001}}}}});
    ASSERT_TRUE(ChangeLevelShowsHome(1, 1));
    Tesk::Module* before = app->GetContentManager().currentLearningModule;
    const size_t logged = ReadLog().size();

    // Offered by the catalogue, neither installed nor downloaded.
    std::string told;
    // Unlike a level with no module at all, an offered module that fails to load gives the user a
    // message and shows no home page.
    EXPECT_FALSE(ChangeLevelShowsHome(1, 2, &told)) << "no home page that looks like the new level";
    EXPECT_EQ(told,
              "The first module of this level could not be loaded. Please try again after the next update of "
              "the course files.");
    EXPECT_EQ(Selected(), "1001");
    EXPECT_EQ(app->GetContentManager().currentLearningModule, before);
    EXPECT_NE(ReadLog().find("Cannot load the level's first module 2001", logged), std::string::npos);
}

/** Reads the first form of page that asks for the second level of grade 1: its action's host, its
    hidden source and its Decision button's value, the fields in the order the template writes
    them with any white space between them. */
bool FindSecondLevelForm(const std::string& page, std::string& host, std::string& source,
                         std::string& decision)
{
    const std::string opening = "<form method=\"get\" action=\"http://";
    const std::string decisionOpening = "name=\"Decision\" value=\"";
    // Each form opening is tried in turn; a continue below moves on to the next one. The three
    // results are meaningful only when the function returns true, since a form that fails halfway
    // may already have filled some of them.
    for (size_t at = page.find(opening); at != std::string::npos; at = page.find(opening, at + 1))
    {
        size_t p = at + opening.size();
        // Moves p past the text only when it stands exactly there, so the chain of calls below
        // reads the form from left to right and stops at the first mismatch.
        const auto take = [&](const std::string& text)
        {
            if (page.compare(p, text.size(), text) != 0)
                return false;
            p += text.size();
            return true;
        };
        // White space is optional, so this answers true even when there is none and can stand in
        // the && chain.
        const auto takeSpaces = [&]
        {
            while (p < page.size() && std::isspace(static_cast<unsigned char>(page[p])))
                ++p;
            return true;
        };
        // Leaves p on the closing quote, not after it, which is why the texts taken next begin
        // with a quote.
        const auto takeQuoted = [&](std::string& value)
        {
            const size_t end = page.find('"', p);
            if (end == std::string::npos)
                return false;
            value = page.substr(p, end - p);
            p = end;
            return true;
        };
        if (!(takeQuoted(host) && take("\">") && takeSpaces() &&
              take("<input type=\"hidden\" name=\"src\" value=\"") && takeQuoted(source) && take("\" />") &&
              takeSpaces() && take("<input type=\"hidden\" name=\"grade\" value=\"1\"/>") && takeSpaces() &&
              take("<input type=\"hidden\" name=\"level\" value=\"2\"/>") && takeSpaces() && take("<input ")))
            continue;
        // The Decision field is the tag's last one of that name, before the tag ends.
        const size_t tagEnd = std::min(page.find('>', p), page.size());
        // These are unsigned numbers: without this check the subtraction below could wrap round in
        // a short tag, and the search would then run over the whole page.
        if (tagEnd - p < decisionOpening.size())
            continue;
        // The start is set back by the field's own length, so a match lies wholly before the tag's
        // end. One found before p belongs to earlier markup and is refused.
        const size_t field = page.rfind(decisionOpening, tagEnd - decisionOpening.size());
        if (field == std::string::npos || field < p)
            continue;
        p = field + decisionOpening.size();
        if (takeQuoted(decision))
            return true;
    }
    return false;
}

TEST_F(LevelChange, TheLevelScreensOwnFormReachesTheHandlerAndChangesTheLevel)
{
    UsePair("Spanish", "English");
    Install("Spanish", 1001);
    Install("Spanish", 2003);
    SetCatalogue({{1, {{1, {1001}}, {2, {2003}}}}});
    imp->ClearCalls();
    // The form is taken from the page the application really writes, so a template and a handler
    // that no longer agree make this test fail.
    app->GetPurchaseManager().ShowLevelChoiceScreen();
    imp->Deliver(*app);
    const std::vector<std::string> shown = imp->CallsStartingWith("DisplayTempPage(");
    ASSERT_FALSE(shown.empty());
    const std::string page = ReadBytes(shown.back().substr(16, shown.back().size() - 17));

    // The second level's form, as the browser would send it.
    std::string host, source, decision;
    ASSERT_TRUE(FindSecondLevelForm(page, host, source, decision)) << page;
    // Handlers are looked up by the action's host and the hidden source, joined with a star.
    Tesk::WebFormHandler* handler = Tesk::WebFormHandler::FindHandler(Wide(host + "*" + source));
    ASSERT_NE(handler, nullptr) << host << "*" << source;
    Tesk::WebFormHandler::FieldMap fields;
    fields.Add(L"src", Wide(source));
    // Grade and level can be written out here because FindSecondLevelForm accepts only a form with
    // these two values; source and Decision come from the page.
    fields.Add(L"grade", L"1");
    fields.Add(L"level", L"2");
    fields.Add(L"Decision", Wide(decision));
    // The returned object belongs to the caller; the test judges the outcome by the module chosen
    // and loaded.
    delete handler->Handle(fields);
    EXPECT_EQ(Selected(), "2003");
    EXPECT_EQ(CurrentModule(), 2003);
}

} // namespace

} // namespace LevelChangeTestCases
