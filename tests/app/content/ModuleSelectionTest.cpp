/*
 * Drives the content manager of a started application through choosing, loading and changing the
 * module of a language pair, and through selecting its topics. Most tests make a pair current, put
 * scripts, bundles, help texts or topic lists into the data folder, load a module, and compare it
 * with the files, configuration and log that result. The chosen module number is kept in the
 * configuration under a key per pair, the chosen topics in a list file per pair and module. The
 * current module pointers are separate state, which tests that click topics set themselves after a
 * load. A built module stays in use until UnloadLanguagePairs, so a changed file shows only after
 * that call.
 */
#include "app/DovrelApp.h"

#include "core/config/AppConfig.h"
#include "course/model/Module.h"
#include "server/ContentLibrary.h"
#include "tests/app/StartUpSupport.h"
#include "tests/app/StartedApp.h"
#include "tests/shell/app/AppTestSupport.h"

#include <Poco/Base64Decoder.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace ModuleSelectionTestCases
{

using namespace AppTest;

namespace
{

// The text passes through c_str(), so anything behind an embedded NUL would be lost.
Tesk::String Wide(const std::string& text)
{
    return Tesk::String(text.c_str());
}

/** A course script of one item per topic, each topic named after its phrase. */
std::string Script(const std::string& language, const std::vector<std::string>& topics)
{
    // For the single topic "uno" the lines after the header are Start-Topic "uno" "uno", Item 1 1,
    // Phrase "uno" "uno" and End-Topic. Names go in unescaped, so a topic passed here must not
    // contain a double quote.
    std::string script = "LANGUAGE " + language + "\nVERSION 1\n";
    for (const std::string& topic : topics)
        script += "Start-Topic \"" + topic + "\" \"" + topic + "\"\nItem 1 1\nPhrase \"" + topic + "\" \"" +
                  topic + "\"\nEnd-Topic\n";
    return script;
}

// Takes off only the Base64 layer: the result is still an archive, which the caller writes
// unchanged to a .zip file. Stream buffer iterators are needed because formatted reading would
// skip bytes that look like white space.
std::string Unzipped(const std::string& base64)
{
    std::istringstream in(base64);
    Poco::Base64Decoder decoder(in);
    return std::string(std::istreambuf_iterator<char>(decoder), std::istreambuf_iterator<char>());
}

// Copies the zero-based topic indices into a standard vector, in the module's own order, so that a
// test can compare them with a literal list and see both printed on failure.
std::vector<int> Selection(const Tesk::Module* module)
{
    std::vector<int> indices;
    for (std::uint64_t i = 0; i < module->GetSelectedTopics().GetCount(); ++i)
        indices.push_back(module->GetSelectedTopics()[i]);
    return indices;
}

// Drops every NUL byte, wherever it stands, so that a list file compares equal to plain text such
// as "0\r\n" whether or not a NUL was written behind it.
std::string WithoutNul(std::string text)
{
    text.erase(std::remove(text.begin(), text.end(), '\0'), text.end());
    return text;
}

/** A started headless application whose current pair is chosen by each test. */
class ModuleSelectionTest : public StartedAppTest
{
protected:
    ContentManager& Content() { return app->GetContentManager(); }

    /** Makes learning_native the current pair, registered unless told otherwise. */
    void UsePair(const std::string& learning, const std::string& native, bool registered = true)
    {
        // The languages are joined in two ways: the pair is registered as "Spanish_English", while
        // its folder, configuration keys and topic lists use "SpanishEnglish". Without the
        // registration a load finds no tree for the pair, even if its scripts are on disc.
        app->GetLanguagePair().SetLearningLanguage(Wide(learning));
        app->GetLanguagePair().SetNativeLanguage(Wide(native));
        if (registered)
            Tesk::AddLanguageCombo(Content().GetPairs(), Wide(learning + "_" + native));
    }

    // ("SpanishEnglish", "Spanish", 1001) gives
    // SpanishEnglish/Scripts/Spanish/Module1001/script.txt in the data folder. The language is
    // that of the script, which need not be the learning language.
    static std::string ScriptPath(const std::string& pairFolder, const std::string& language, int module)
    {
        return InData(pairFolder + "/Scripts/" + language + "/Module" + std::to_string(module) +
                      "/script.txt");
    }
    // A failed ASSERT in a helper returns only from the helper: the test is marked as failed but
    // goes on, so a later mismatch may merely follow from a script that was not written.
    void WriteScript(const std::string& pairFolder, const std::string& language, int module,
                     const std::vector<std::string>& topics)
    {
        ASSERT_TRUE(WriteBytes(ScriptPath(pairFolder, language, module), Script(language, topics)));
    }

    // List names carry pair and module, as in "TopicsSelected_SpanishEnglish1001"; the application
    // decides on the folder, so the tests ask it for the path instead of building one.
    std::string ListPath(const std::string& name) { return Narrow(app->GetListFilePath(Wide(name))); }
    std::string ReadList(const std::string& name) { return WithoutNul(ReadBytes(ListPath(name))); }
    void WriteList(const std::string& name, const std::string& text)
    {
        ASSERT_TRUE(WriteBytes(ListPath(name), text));
    }

    // Reads the configuration directly, past the content manager, so that a test sees which key
    // was really written and with what text.
    std::string Stored(const std::string& key)
    {
        return Narrow(app->GetConfig()->ReadValue(L"Application", Wide(key)));
    }

    // Both pointers are borrowed from the loaded pair trees and must not be used once
    // UnloadLanguagePairs has released those. They are equal when one module serves both sides,
    // and both stay null when nothing could be loaded.
    struct Loaded
    {
        Tesk::Module* learning = nullptr;
        Tesk::Module* native = nullptr;
    };
    Loaded Load(int module)
    {
        Loaded loaded;
        Content().LoadModule(module, loaded.learning, loaded.native);
        return loaded;
    }
};

//==============================================================================
struct EnsureCase
{
    // Becomes the last part of the test's name, so it must be unique in the table and hold only
    // letters, digits and underscores.
    const char* name;
    const char* stored; // null: nothing stored
    // Each name must end in ".zip", because the test cuts off the last four characters to name the
    // download that the archive is made from.
    std::vector<std::string> bundles;
    const char* expected;
    bool listMade; // a module without a topic list got "0"; one with a list keeps it
};

// The second row names 1002 before 1001 and still expects 1001, so the pair's first module does
// not depend on the order in which a row lists its bundles. "Spanish_English.zip" has no module
// number and never counts as a module. When none is found the number stored is "0", and even then
// a topic list is made, with that 0 at the end of its name.
const EnsureCase ensureCases[] = {
    {"AnInstalledStoredModuleIsKept",
     "1002",
     {"Spanish_English.zip", "Spanish_English_Module1001.zip", "Spanish_English_Module1002.zip"},
     "1002",
     false},
    {"AStoredModuleWithoutItsBundleGivesThePairsFirst",
     "2001",
     {"Spanish_English_Module1002.zip", "Spanish_English_Module1001.zip"},
     "1001",
     true},
    {"NothingStoredGivesThePairsFirst", nullptr, {"Spanish_English_Module21001.zip"}, "21001", true},
    {"AnotherPairsBundleNeverStandsIn",
     nullptr,
     {"French_English_Module1001.zip", "Spanish_English_Module2001.zip"},
     "2001",
     true},
    {"OnlyAnotherPairsBundlesGiveNone",
     "1001",
     {"French_English_Module1001.zip", "Spanish_English.zip"},
     "0",
     true},
    {"NoBundleAtAllGivesNone", "1001", {}, "0", true},
};

class EnsureModuleSelectedTable : public ModuleSelectionTest, public ::testing::WithParamInterface<EnsureCase>
{
};

// Settles both module keys of the pair in turn, each time once without a topic list and once with
// a list the learner has changed. The first pass shows when a list is made, the second that an
// existing one is not overwritten.
TEST_P(EnsureModuleSelectedTable, StoresAnInstalledModuleOfTheCurrentPair)
{
    const EnsureCase& row = GetParam();
    UsePair("Spanish", "English");
    // The installation pass makes an archive of each, and the list of what it made.
    for (const std::string& name : row.bundles)
    {
        // "Spanish_English_Module1001.zip" becomes "Spanish_English_Module1001", written below as
        // a .dat download holding the Base64 of an archive with one empty text.
        const std::string base = name.substr(0, name.size() - 4);
        ASSERT_TRUE(
            WriteBytes(InData("Downloads/" + base + ".dat"), Tesk::Server::ZipAsBase64(base + ".txt", "")));
    }
    Content().InstallDownloads();
    // Checked before the selection, because a download that failed to install would let the rows
    // expecting "0" pass for the wrong reason.
    ASSERT_EQ(Content().GetConvertedBundles().GetCount(), row.bundles.size());
    for (const char* key : {"ModuleSelected_SpanishEnglish", "CourseModuleSelected_SpanishEnglish"})
    {
        // SetValue returns an object that the caller has to free; where it returns null, the
        // delete does nothing.
        if (row.stored != nullptr)
            delete app->GetConfig()->SetValue(L"Application", Wide(key), Wide(row.stored));
        // The list's name contains the pair and the module but not the key, so both keys share one
        // file. It is removed at the start of each round, or the second key would find the list
        // left by the first and listMade would prove nothing.
        const std::string list = std::string("TopicsSelected_SpanishEnglish") + row.expected;
        std::error_code ignored;
        std::filesystem::remove(ListPath(list), ignored);

        // Null means that no error was reported, also in the rows where no module is found: having
        // none is a valid result, stored as "0".
        EXPECT_EQ(Content().EnsureModuleSelected(Wide(key)), nullptr);
        EXPECT_EQ(Stored(key), row.expected) << key;
        EXPECT_EQ(Exists(ListPath(list)), row.listMade) << key;
        if (row.listMade)
        {
            EXPECT_EQ(ReadList(list), "0\r\n") << key;
        }

        // The learner's own choice of the module's topics survives, whichever key is settled.
        if (row.stored != nullptr)
            delete app->GetConfig()->SetValue(L"Application", Wide(key), Wide(row.stored));
        // Two topics differ from the "0\r\n" of a newly made list, so an overwrite would show. In
        // the rows with nothing stored, this second call starts from the value that the first one
        // wrote under the key.
        WriteList(list, "0\r\n1\r\n");
        EXPECT_EQ(Content().EnsureModuleSelected(Wide(key)), nullptr);
        EXPECT_EQ(Stored(key), row.expected) << key;
        EXPECT_EQ(ReadList(list), "0\r\n1\r\n") << key;
    }
    // Ties the stored text to the number the application works with: the expected "21001" must
    // come back as 21001, and "0" as no module.
    EXPECT_EQ(Content().GetSelectedModule(), std::stoi(row.expected));
}

// The generator puts the row's name in place of its index, so a failure names the case.
INSTANTIATE_TEST_SUITE_P(ModuleSelection, EnsureModuleSelectedTable, ::testing::ValuesIn(ensureCases),
                         [](const ::testing::TestParamInfo<EnsureCase>& row)
                         { return std::string(row.param.name); });

TEST_F(ModuleSelectionTest, TheSelectedModuleIsKeptPerPairAndReadsZeroWhenNoneIsStored)
{
    UsePair("Spanish", "English");
    EXPECT_EQ(Content().GetSelectedModule(), 0);
    Content().SetSelectedModule(1002);
    EXPECT_EQ(Stored("ModuleSelected_SpanishEnglish"), "1002");
    EXPECT_EQ(Content().GetSelectedModule(), 1002);
    // Nothing has been stored under this pair's own key, so the 1002 kept for Spanish and English
    // must not show through.
    UsePair("German", "French");
    EXPECT_EQ(Content().GetSelectedModule(), 0);
}

//==============================================================================
TEST_F(ModuleSelectionTest, ModulesWithoutAPlaceInAPairsTreeLoadAsNothingAndAreNeverStored)
{
    // Sets up a valid module as the current one, so that each refused number below has something
    // it could wrongly replace.
    UsePair("Spanish", "English");
    WriteScript("SpanishEnglish", "Spanish", 1001, {"uno", "dos"});
    const Loaded first = Load(1001);
    ASSERT_NE(first.learning, nullptr);
    Content().currentLearningModule = first.learning;
    Content().currentNativeModule = first.native;
    // Stores just the number; the two pointers above were set by hand, so ChangeModule has not yet
    // run when the loop begins.
    Content().SetSelectedModule(1001);

    // 0 is "none chosen"; 12 lies on level 0, 16001 on level 16 and 60001 in grade 4.
    for (int module : {0, -1001, 12, 16001, 60001})
    {
        // The pointers start out valid on purpose: a LoadModule that returned early without
        // touching its output arguments would leave them so, and the null checks would fail.
        Tesk::Module* learning = first.learning;
        Tesk::Module* native = first.native;
        Content().LoadModule(module, learning, native);
        EXPECT_EQ(learning, nullptr) << module;
        EXPECT_EQ(native, nullptr) << module;

        // Unlike LoadModule, which clears what it was given, a refused change leaves the stored
        // number and both current modules as they were.
        Content().ChangeModule(module);
        EXPECT_EQ(Content().GetSelectedModule(), 1001) << module;
        EXPECT_EQ(Content().currentLearningModule, first.learning) << module;
        EXPECT_EQ(Content().currentNativeModule, first.native) << module;
    }

    // A pair that no installation registered has no tree at all.
    UsePair("Italian", "English", false);
    // The script is there, so the null result can come only from the pair not being registered,
    // not from a missing file.
    WriteScript("ItalianEnglish", "Italian", 1001, {"uno"});
    EXPECT_EQ(Load(1001).learning, nullptr);
    Content().ChangeModule(1001);
    // Nothing was stored for this pair, so it reads 0, while the current module is still the one
    // loaded for the Spanish pair.
    EXPECT_EQ(Content().GetSelectedModule(), 0);
    EXPECT_EQ(Content().currentLearningModule, first.learning);
}

// Runs the pair in both directions. The folder follows the direction, "SpanishEnglish" or
// "EnglishSpanish", but the script comes from the Spanish subfolder each time, since English has
// none of its own here.
TEST_F(ModuleSelectionTest, APairWithEnglishHasOneModuleFromTheOtherLanguagesScripts)
{
    for (const auto& [learning, native] : {std::pair<std::string, std::string>{"Spanish", "English"},
                                           std::pair<std::string, std::string>{"English", "Spanish"}})
    {
        UsePair(learning, native);
        WriteScript(learning + native, "Spanish", 1001, {"uno", "dos"});
        const Loaded loaded = Load(1001);
        ASSERT_NE(loaded.learning, nullptr) << learning;
        EXPECT_EQ(loaded.native, loaded.learning) << learning;
        EXPECT_EQ(loaded.learning->GetNumber(), 1001);
        EXPECT_EQ(loaded.learning->GetTopics().GetCount(), 2u) << learning;
        EXPECT_EQ(Selection(loaded.learning), std::vector<int>{0}) << learning;
        // The empty list was written as the first topic.
        EXPECT_EQ(ReadList("TopicsSelected_" + learning + native + "1001"), "0\r\n");
    }
}

// With English on neither side, each language has its own script and its own module object. The
// one list file, holding "1", selects the second topic in both.
TEST_F(ModuleSelectionTest, APairWithoutEnglishHasTwoModulesSharingOneSelection)
{
    UsePair("German", "French");
    WriteScript("GermanFrench", "German", 1001, {"eins", "zwei"});
    WriteScript("GermanFrench", "French", 1001, {"un", "deux"});
    WriteList("TopicsSelected_GermanFrench1001", "1\r\n");

    const Loaded loaded = Load(1001);
    ASSERT_NE(loaded.learning, nullptr);
    ASSERT_NE(loaded.native, nullptr);
    EXPECT_NE(loaded.learning, loaded.native);
    ASSERT_EQ(loaded.learning->GetTopics().GetCount(), 2u);
    ASSERT_EQ(loaded.native->GetTopics().GetCount(), 2u);
    EXPECT_EQ(Selection(loaded.learning), std::vector<int>{1});
    EXPECT_EQ(Selection(loaded.native), std::vector<int>{1});

    // The check boxes change both sides.
    Content().currentLearningModule = loaded.learning;
    // SetTopicSelected works on the current modules, so both pointers must be set before the
    // click. Topic 0 then joins the selected 1, and the result {0, 1} is in numerical order, not
    // in order of clicking.
    Content().currentNativeModule = loaded.native;
    Content().SetTopicSelected(0);
    EXPECT_EQ(Selection(loaded.learning), (std::vector<int>{0, 1}));
    EXPECT_EQ(Selection(loaded.native), (std::vector<int>{0, 1}));
}

TEST_F(ModuleSelectionTest, TheBundleIsUnpackedOnlyWhenTheScriptIsMissing)
{
    // The bundle's script has three topics and the one written to disc below has a single topic,
    // so the topic count tells which of them the module was built from.
    const std::string bundle =
        Tesk::Server::MakeTextBundle({{"SpanishEnglish/Scripts/Spanish/Module1001/script.txt",
                                       Script("Spanish", {"uno", "dos", "tres"})}});
    ASSERT_TRUE(WriteBytes(InData("Downloads/Spanish_English_Module1001.zip"),
                           Unzipped(Tesk::Server::ZipAsBase64("Spanish_English_Module1001.txt", bundle))));

    // With the script there, the bundle is left alone.
    UsePair("Spanish", "English");
    WriteScript("SpanishEnglish", "Spanish", 1001, {"uno"});
    EXPECT_EQ(Load(1001).learning->GetTopics().GetCount(), 1u);
    // The text inside the archive bears this name; its absence from the downloads shows that the
    // archive was not even unpacked.
    EXPECT_FALSE(Exists(InData("Downloads/Spanish_English_Module1001.txt")));

    // Without it, the bundle fills the pair folder and the module is built from what it held.
    Content().UnloadLanguagePairs();
    // The trees have to be released first: with the module still built, Load would return it
    // without looking for a script, and the bundle would never be needed.
    std::filesystem::remove(ScriptPath("SpanishEnglish", "Spanish", 1001));
    const Loaded loaded = Load(1001);
    ASSERT_NE(loaded.learning, nullptr);
    EXPECT_EQ(loaded.learning->GetTopics().GetCount(), 3u);
    EXPECT_TRUE(Exists(ScriptPath("SpanishEnglish", "Spanish", 1001)));
}

// Neither script nor bundle exists here. The load still gives a module object, but an empty one,
// so callers cannot take a non-null module as proof that it has topics.
TEST_F(ModuleSelectionTest, AMissingBundleIsLoggedAndLeavesAModuleWithoutTopics)
{
    UsePair("Spanish", "English");
    const Loaded loaded = Load(1001);
    ASSERT_NE(loaded.learning, nullptr);
    EXPECT_EQ(loaded.learning->GetTopics().GetCount(), 0u);
    EXPECT_EQ(loaded.learning->GetSelectedTopics().GetCount(), 0u);
    EXPECT_NE(ReadLog().find("Spanish_English_Module1001.zip"), std::string::npos) << ReadLog();

    // The check boxes of a module without topics change nothing and write no list.
    Content().currentLearningModule = loaded.learning;
    Content().currentNativeModule = loaded.native;
    // With no topics, 0 is not a topic but the position just behind the last one, which elsewhere
    // selects all; 1 and -1 lie outside the range altogether.
    for (int index : {0, 1, -1})
        Content().SetTopicSelected(index);
    EXPECT_EQ(loaded.learning->GetSelectedTopics().GetCount(), 0u);
    EXPECT_FALSE(Exists(ListPath("TopicsSelected_SpanishEnglish1001")));
}

TEST_F(ModuleSelectionTest, ASecondLoadReturnsTheBuiltModuleWithoutReadingAFile)
{
    UsePair("Spanish", "English");
    WriteScript("SpanishEnglish", "Spanish", 1001, {"uno", "dos"});
    const Loaded first = Load(1001);
    ASSERT_NE(first.learning, nullptr);

    // Both sources are changed behind the built module: the list now names topic 1 and the script
    // is gone. The same pointers, two topics and the old selection {0} show that neither was read
    // again.
    WriteList("TopicsSelected_SpanishEnglish1001", "1\r\n");
    std::filesystem::remove(ScriptPath("SpanishEnglish", "Spanish", 1001));
    const Loaded second = Load(1001);
    EXPECT_EQ(second.learning, first.learning);
    EXPECT_EQ(second.native, first.native);
    EXPECT_EQ(second.learning->GetTopics().GetCount(), 2u);
    EXPECT_EQ(Selection(second.learning), std::vector<int>{0});
}

TEST_F(ModuleSelectionTest, TopicListLinesNamingNoTopicAreDropped)
{
    // Uses the sample course from the source tree, whose module 1001 has five topics, so the valid
    // indices are 0 to 4.
    const std::filesystem::path sample = std::filesystem::path(VELNORA_RESOURCES_SOURCE) / ".." / "server" /
                                         "content" / "courses" / "SpanishEnglish";
    std::filesystem::copy(sample, InData("SpanishEnglish"), std::filesystem::copy_options::recursive);

    struct ListCase
    {
        const char* lines;
        std::vector<int> expected;
        const char* written; // the list file afterwards
    };
    // In the first row "x" counts as 0, -1 and 9 are out of range and the second 2 is a duplicate,
    // which leaves {0, 2}. While any line is valid the file stays as it was, bad lines and order
    // included; when none is, topic 0 is selected and the file rewritten. The last row shows that
    // the selection is sorted but the file is not.
    const ListCase listCases[] = {
        {"x\r\n-1\r\n9\r\n2\r\n2\r\n", {0, 2}, "x\r\n-1\r\n9\r\n2\r\n2\r\n"},
        {"5\r\n-3\r\n", {0}, "0\r\n"},
        {"", {0}, "0\r\n"},
        {"4\r\n1\r\n3\r\n", {1, 3, 4}, "4\r\n1\r\n3\r\n"},
    };
    UsePair("Spanish", "English");
    for (const ListCase& row : listCases)
    {
        // Without this, every row after the first would get the module already built, with the
        // selection of the row before.
        Content().UnloadLanguagePairs();
        WriteList("TopicsSelected_SpanishEnglish1001", row.lines);
        const Loaded loaded = Load(1001);
        ASSERT_NE(loaded.learning, nullptr);
        ASSERT_EQ(loaded.learning->GetTopics().GetCount(), 5u);
        EXPECT_EQ(Selection(loaded.learning), row.expected) << row.lines;
        EXPECT_EQ(ReadList("TopicsSelected_SpanishEnglish1001"), row.written) << row.lines;
    }
}

// Covers three states of a topic's help: separate sources to assemble, only an assembled text, and
// nothing at all.
TEST_F(ModuleSelectionTest, EachTopicGetsItsAssembledHelp)
{
    UsePair("Spanish", "English");
    WriteScript("SpanishEnglish", "Spanish", 1001, {"uno", "dos", "tres"});
    const std::string help = InData("SpanishEnglish/Help/Module1001/");
    ASSERT_TRUE(WriteBytes(help + "Topic1/help.txt", "<p>Saying hello.</p>\n"));
    ASSERT_TRUE(WriteBytes(help + "Topic1/Spanish.txt", "hola\n\nadiós\n"));
    ASSERT_TRUE(WriteBytes(help + "Topic1/English.txt", "hello\n\ngoodbye\n"));
    // Topic 2 has only an assembled text of an earlier run; topic 3 has none.
    ASSERT_TRUE(WriteBytes(help + "Assembled/Topic2.txt", "first\nsecond"));

    const Loaded loaded = Load(1001);
    ASSERT_NE(loaded.learning, nullptr);
    ASSERT_EQ(loaded.learning->GetTopics().GetCount(), 3u);
    const std::string first = Narrow(loaded.learning->GetTopics()[0]->GetHelpText());
    EXPECT_NE(first.find("Saying hello."), std::string::npos) << first;
    EXPECT_NE(first.find("hola"), std::string::npos) << first;
    EXPECT_NE(first.find("goodbye"), std::string::npos) << first;
    EXPECT_NE(first.find("\r\n"), std::string::npos) << first;
    // The stored text has a bare line feed and no end to its last line; the help returned has
    // "\r\n" after both lines.
    EXPECT_EQ(Narrow(loaded.learning->GetTopics()[1]->GetHelpText()), "first\r\nsecond\r\n");
    EXPECT_EQ(Narrow(loaded.learning->GetTopics()[2]->GetHelpText()), "");
    // A topic without help does not stop the load: its help text is empty and the log names the
    // file that was not found.
    EXPECT_NE(ReadLog().find("Topic3.txt"), std::string::npos) << ReadLog();
}

//==============================================================================
TEST_F(ModuleSelectionTest, ChangingTheModuleShowsTheWaitPageAndPublishesTheBuiltModule)
{
    UsePair("Spanish", "English");
    WriteScript("SpanishEnglish", "Spanish", 1001, {"uno", "dos"});
    WriteScript("SpanishEnglish", "Spanish", 1002, {"tres"});

    // Drops the calls recorded during start-up, so that the exact comparison below sees only the
    // page shown by this change. The page's name ends with the native language of the pair.
    imp->ClearCalls();
    Content().ChangeModule(1002);
    imp->Deliver(*app);
    EXPECT_EQ(imp->CallsStartingWith("DisplayLocalPage"),
              std::vector<std::string>{"DisplayLocalPage(changemodulewait_English.htm)"});
    EXPECT_EQ(Content().GetSelectedModule(), 1002);
    ASSERT_NE(Content().currentLearningModule, nullptr);
    EXPECT_EQ(Content().currentLearningModule->GetNumber(), 1002);
    EXPECT_EQ(Content().currentLearningModule->GetTopics().GetCount(), 1u);
    EXPECT_EQ(Content().currentNativeModule, Content().currentLearningModule);

    // The module already chosen loads nothing and shows no wait page.
    imp->ClearCalls();
    // Null serves as a marker here. The number 1002 is already stored, so ChangeModule returns
    // without loading; had it loaded, the pointer would be set again.
    Tesk::Module* before = Content().currentLearningModule;
    Content().currentLearningModule = nullptr;
    Content().ChangeModule(1002);
    imp->Deliver(*app);
    EXPECT_TRUE(imp->CallsStartingWith("DisplayLocalPage").empty());
    EXPECT_EQ(Content().currentLearningModule, nullptr);
    Content().currentLearningModule = before;
}

TEST_F(ModuleSelectionTest, EveryNativeLanguageHasItsWaitPageInThePageFolder)
{
    // Collects each page's text from its h1 heading to the end, leaving out the head that the
    // pages may share. A page without that heading makes substr throw, which fails the test as
    // well.
    std::vector<std::string> texts;
    for (const char* native : {"Dutch", "English", "French", "German", "Italian", "Spanish"})
    {
        const std::string page = ReadBytes(InPages(std::string("changemodulewait_") + native + ".htm"));
        ASSERT_FALSE(page.empty()) << native;
        EXPECT_NE(page.find("<link rel=\"stylesheet\" type=\"text/css\" href=\"styles.css\""),
                  std::string::npos)
            << native;
        EXPECT_NE(page.find("<div class=\"content\">"), std::string::npos) << native;
        // Translated: no two pages say the same.
        const std::string text = page.substr(page.find("<h1>"));
        EXPECT_EQ(std::find(texts.begin(), texts.end(), text), texts.end()) << native;
        texts.push_back(text);
    }
}

//==============================================================================
struct ToggleCase
{
    // The number of topics in the module, which also fixes what a click means: below it a click is
    // a topic's index, equal to it the box for all topics, and anything else is ignored.
    int topics;
    std::vector<int> before;
    int click;
    std::vector<int> after;
    const char* list;
};

// The selection never becomes empty. Clearing the only selected topic moves on to the next, so {2}
// becomes {3}, and {3}, the last of four, wraps round to {0}. The box for all selects everything,
// or goes back to {0} if everything was selected. With a single topic both rules end at {0}.
const ToggleCase toggleCases[] = {
    {4, {2}, 2, {3}, "3\r\n"},
    {4, {3}, 3, {0}, "0\r\n"},
    {4, {0, 1, 2, 3}, 4, {0}, "0\r\n"},
    {4, {1}, 4, {0, 1, 2, 3}, "0\r\n1\r\n2\r\n3\r\n"},
    {4, {1}, 2, {1, 2}, "1\r\n2\r\n"},
    {4, {1, 2}, 2, {1}, "1\r\n"},
    {4, {1, 2}, 5, {1, 2}, "1\r\n2\r\n"},
    {4, {1, 2}, -1, {1, 2}, "1\r\n2\r\n"},
    {1, {0}, 0, {0}, "0\r\n"},
    {1, {0}, 1, {0}, "0\r\n"},
    {1, {0}, 2, {0}, "0\r\n"},
    // Ten topics: the list keeps the numbers' order, not the texts'.
    {10, {9}, 10, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, "0\r\n1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9\r\n"},
};

class SetTopicSelectedTable : public ModuleSelectionTest, public ::testing::WithParamInterface<ToggleCase>
{
};

// The starting selection is set directly on the module, since the load itself gave {0}. One module
// serves both sides of this pair, so setting it on the learning side is enough.
TEST_P(SetTopicSelectedTable, ChangesAndStoresTheSelection)
{
    const ToggleCase& row = GetParam();
    UsePair("Spanish", "English");
    std::vector<std::string> topics;
    for (int i = 0; i < row.topics; ++i)
        topics.push_back("t" + std::to_string(i));
    WriteScript("SpanishEnglish", "Spanish", 1001, topics);
    const Loaded loaded = Load(1001);
    ASSERT_NE(loaded.learning, nullptr);
    ASSERT_EQ(loaded.learning->GetTopics().GetCount(), static_cast<std::uint64_t>(row.topics));
    Tesk::SVArray<int, int> before;
    for (int index : row.before)
        before.Append(index);
    loaded.learning->SetSelectedTopics(before);
    Content().currentLearningModule = loaded.learning;
    Content().currentNativeModule = loaded.native;

    Content().SetTopicSelected(row.click);
    EXPECT_EQ(Selection(loaded.learning), row.after);
    EXPECT_EQ(ReadList("TopicsSelected_SpanishEnglish1001"), row.list);
}

// There is no name generator here, so the cases are numbered from 0 in the order of the table.
INSTANTIATE_TEST_SUITE_P(ModuleSelection, SetTopicSelectedTable, ::testing::ValuesIn(toggleCases));

TEST_F(ModuleSelectionTest, ASelectionThatCannotBeStoredIsLoggedAndStillTakesEffect)
{
    UsePair("Spanish", "English");
    WriteScript("SpanishEnglish", "Spanish", 1001, {"t0", "t1", "t2"});
    const Loaded loaded = Load(1001);
    ASSERT_NE(loaded.learning, nullptr);
    Content().currentLearningModule = loaded.learning;
    Content().currentNativeModule = loaded.native;
    // A folder where the list belongs: it cannot be opened for writing.
    const std::string list = ListPath("TopicsSelected_SpanishEnglish1001");
    // Loading has already written the list as a file, and a folder cannot be created under that
    // name until the file is gone.
    std::filesystem::remove(list);
    ASSERT_TRUE(std::filesystem::create_directories(list));

    Content().SetTopicSelected(2);
    const std::string logged = ReadLog();
    std::filesystem::remove(list);
    // The load selected topic 0 and the click added topic 2; the module keeps both although the
    // list could not be written.
    EXPECT_EQ(Selection(loaded.learning), (std::vector<int>{0, 2}));
    EXPECT_NE(logged.find("Couldn't open to write, file " + list), std::string::npos) << logged;
}

TEST_F(ModuleSelectionTest, TopicChecksWithoutACurrentModuleChangeNothing)
{
    // No module is current and the stored number reads 0, so a list written by mistake would have
    // the name ending in 0 that is checked here.
    UsePair("Spanish", "English");
    Content().SetTopicSelected(0);
    EXPECT_FALSE(Exists(ListPath("TopicsSelected_SpanishEnglish0")));
}

} // namespace

} // namespace ModuleSelectionTestCases
