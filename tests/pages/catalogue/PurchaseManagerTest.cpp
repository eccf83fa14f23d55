/*
 * Drives PurchaseManager against real files in a scratch folder. A record built in memory is
 * written into a reply document, its "Combo" element goes to UpdateCombos, and the tests then look
 * at three things: the returned error, the entry that GetCombo hands out, and the files on disc. A
 * second manager on the same folder stands in wherever a record has to come from the file, because
 * a manager answers for a held pair from memory. Whole folder trees are compared before and after
 * calls that must leave the disc alone.
 */
#include "pages/catalogue/PurchaseManager.h"

#include "core/log/ErrorLog.h"
#include "core/xml/XML.h"
#include "shell/app/BasicApplication.h"
#include "tests/support/Bytes.h"
#include "tests/support/ErrorText.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <utility>

namespace PurchaseManagerTestCases
{

using Tesk::CatalogueCombo;
using Tesk::CatalogueGrade;
using Tesk::CatalogueLevel;
using Tesk::CatalogueModule;
using Tesk::SafeItem;
using Tesk::String;
using Tesk::XML;
using Tesk::XMLTag;
using Tesk::Testing::ErrorText;
using Tesk::Testing::Exists;
using Tesk::Testing::ReadBytes;
using Tesk::Testing::ScratchFolder;
using Tesk::Testing::WriteBytes;

namespace
{

/** A pair's record with grade 1, level 1 (titled title) and module 1001 with two topics; or,
    without levels, grade 1 alone when keepGrade is set and no grade otherwise. */
CatalogueCombo MakeRecord(const char* learning, const char* native, const char* title, bool withLevel = true,
                          bool keepGrade = false)
{
    // With neither flag set the record goes back with its two languages and no grades, which
    // UpdateCombos takes as a request to remove the pair.
    CatalogueCombo record{String(learning), String(native)};
    if (!withLevel && !keepGrade)
        return record;
    CatalogueGrade grade(1);
    if (withLevel)
    {
        CatalogueLevel level(String(L"1"), String(title), String(L"Premiers mots"), String(L"Beginners"),
                             String(L"First words"));
        CatalogueModule module(String(L"1001"), String(L"Premiers pas"), String(L"Saluer"),
                               String(L"First steps"), String(L"Greet people"));
        module.version = 3;
        module.AddTopic(String(L"Salutations"), String(L"Greetings"));
        module.AddTopic(String(L"Couleurs"), String(L"Colours"));
        // The parts are joined from the inside out, topics into module, module into level, level
        // into grade, so that each one is complete when it is handed on.
        level.modules.Add(module.number, module);
        grade.levels.Add(level.number, level);
    }
    record.grades.Add(grade.number, grade);
    return record;
}

/** A reply document holding the record's "Combo" element, as the server sends it. */
struct Reply
{
    explicit Reply(const CatalogueCombo& record) : document(String(L"PurchasesInfo"))
    {
        record.WriteXML(document.top);
    }
    // The tag belongs to the document in this Reply, so it must not be used after the Reply is
    // gone. A temporary Reply inside the UpdateCombos call is enough, since it lives until the end
    // of the full expression.
    XMLTag* Combo() const { return document.top->FindChild(String(L"Combo"), nullptr); }
    XML document;
};

/** The record written out in the file layout, to compare two records field for field. */
std::string Layout(const CatalogueCombo& record)
{
    // The top tag has the same name for every record, so two layouts can differ only through what
    // the records themselves write.
    XML document(String(L"Layout"));
    record.WriteXML(document.top);
    String out;
    document.top->WriteLines(out, 0);
    return out.ToStdString();
}

/** Every file below root with its content, so that a test sees anything written or deleted. */
std::map<std::string, std::string> Tree(const std::string& root)
{
    std::map<std::string, std::string> files;
    // Keys are relative to root, for example "French_English.xml", and a folder is entered with a
    // fixed marker as its content. An added or missing empty folder therefore changes the map too.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
        files[std::filesystem::relative(entry.path(), root).string()] =
            entry.is_regular_file() ? ReadBytes(entry.path().string()) : std::string("(folder)");
    return files;
}

/** A scratch tree whose sub-folder "data" is the manager's data folder, so that a write that
    escapes the data folder still lands where the test looks. */
class PurchaseManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(scratch.IsValid());
        // Only here does the data folder come into being; the manager member was already
        // constructed with its path.
        std::filesystem::create_directories(scratch.Path("data"));
        ASSERT_TRUE(logs.IsValid());
        Tesk::SetLogFolder(logs.Text()); // the record reader logs what it leaves out
    }
    // Runs before the fixture's members are destroyed, so the log setting, which would outlast the
    // fixture, stops naming this test's folder while logs still exists.
    void TearDown() override { Tesk::SetLogFolder(String()); }

    // The file name is the pair key with ".xml" added: "French_English" gives
    // data/French_English.xml below the scratch folder.
    std::string FilePath(const std::string& key) const { return scratch.Path("data/" + key + ".xml"); }
    std::map<std::string, std::string> DataTree() const { return Tree(scratch.Path("data")); }

    ScratchFolder logs{"velnora-catalogue-log"};
    ScratchFolder scratch{"velnora-catalogue"};
    // Must stay declared after scratch, because members are initialised in the order of
    // declaration and this one takes its path from there. GoogleTest makes a new fixture for every
    // test, so no held record carries over to the next.
    PurchaseManager manager{scratch.Text("data")};
};

//==============================================================================
TEST_F(PurchaseManagerTest, APairNotHeldGivesAnEmptyHandle)
{
    EXPECT_FALSE(manager.HasCombos());
    EXPECT_TRUE(manager.GetCombo(String(L"French_English")).IsNull());

    // Success is recognised by the text "(no error)", so a failure shows the actual error message
    // in the test output. The key comes from the record itself: learning language, underscore,
    // native language.
    ASSERT_EQ(ErrorText(manager.UpdateCombos(Reply(MakeRecord("French", "English", "v1")).Combo())),
              "(no error)");
    EXPECT_TRUE(manager.HasCombos());
    EXPECT_TRUE(manager.GetCombo(String(L"English_French")).IsNull()); // the order of the languages counts
    EXPECT_TRUE(manager.GetCombo(String(L"french_english")).IsNull()); // and their case
    EXPECT_FALSE(manager.GetCombo(String(L"French_English")).IsNull());
}

TEST_F(PurchaseManagerTest, ASavedRecordHasThePairAsTopTagOneComboChildAndReadsBackTheSame)
{
    const CatalogueCombo record = MakeRecord("French", "English", "v1");
    ASSERT_EQ(ErrorText(manager.UpdateCombos(Reply(record).Combo())), "(no error)");

    // The file is read with the plain XML class first, so that its layout is checked without
    // relying on the manager's own reading.
    XML file;
    ASSERT_EQ(ErrorText(file.Read(String(FilePath("French_English").c_str()))), "(no error)");
    EXPECT_EQ(file.top->name.ToStdString(), "French_English");
    ASSERT_EQ(file.top->children.GetCount(), 1u);
    EXPECT_EQ(file.top->children[0]->name.ToStdString(), "Combo");

    // A new manager holds nothing yet, so the record it gives can only have come from the file.
    PurchaseManager reader(scratch.Text("data"));
    ASSERT_EQ(ErrorText(reader.LoadCombo(String(L"French_English"))), "(no error)");
    const SafeItem<CatalogueCombo> read = reader.GetCombo(String(L"French_English"));
    ASSERT_FALSE(read.IsNull());
    EXPECT_EQ(Layout(*read), Layout(record));
    EXPECT_EQ(Layout(*manager.GetCombo(String(L"French_English"))), Layout(record));
}

TEST_F(PurchaseManagerTest, ANewerRecordReplacesTheEntryWhileAHandleCopiedOutKeepsTheOldOne)
{
    ASSERT_EQ(ErrorText(manager.UpdateCombos(Reply(MakeRecord("French", "English", "v1")).Combo())),
              "(no error)");
    // The update below must put a new record in the entry, not write into the old one; otherwise
    // this handle would show "v2" as well.
    const SafeItem<CatalogueCombo> old = manager.GetCombo(String(L"French_English"));
    ASSERT_EQ(ErrorText(manager.UpdateCombos(Reply(MakeRecord("French", "English", "v2")).Combo())),
              "(no error)");

    const SafeItem<CatalogueCombo> now = manager.GetCombo(String(L"French_English"));
    EXPECT_NE(Layout(*now).find("v2"), std::string::npos);
    EXPECT_NE(Layout(*old).find("v1"), std::string::npos);
    EXPECT_NE(ReadBytes(FilePath("French_English")).find("v2"), std::string::npos);

    // One entry, not two: a record without levels takes the pair out completely.
    ASSERT_EQ(ErrorText(manager.UpdateCombos(Reply(MakeRecord("French", "English", "", false)).Combo())),
              "(no error)");
    EXPECT_FALSE(manager.HasCombos());
}

TEST_F(PurchaseManagerTest, ARecordWithoutLevelsRemovesThePairAndDeletesItsFileOnce)
{
    // The second round starts with Spanish_English still held from the first and saves
    // French_English anew, so both forms of an empty record meet a pair that has a file.
    for (bool keepGrade : {false, true}) // no grade at all, or a grade without levels
    {
        SCOPED_TRACE(keepGrade ? "a grade without levels" : "no grades");
        ASSERT_EQ(ErrorText(manager.UpdateCombos(Reply(MakeRecord("Spanish", "English", "es")).Combo())),
                  "(no error)");
        ASSERT_EQ(ErrorText(manager.UpdateCombos(Reply(MakeRecord("French", "English", "fr")).Combo())),
                  "(no error)");
        const SafeItem<CatalogueCombo> held = manager.GetCombo(String(L"French_English"));

        const Reply empty(MakeRecord("French", "English", "", false, keepGrade));
        ASSERT_EQ(ErrorText(manager.UpdateCombos(empty.Combo())), "(no error)");
        EXPECT_TRUE(manager.GetCombo(String(L"French_English")).IsNull());
        EXPECT_FALSE(Exists(FilePath("French_English")));
        EXPECT_EQ(held->grades.GetCount(), 1u); // a copied handle outlives the removal
        EXPECT_FALSE(manager.GetCombo(String(L"Spanish_English")).IsNull());

        // By now the pair is neither held nor on disc. Removing it once more must still succeed
        // and leave the other pair's file untouched.
        const auto before = DataTree();
        EXPECT_EQ(ErrorText(manager.UpdateCombos(empty.Combo())), "(no error)");
        EXPECT_EQ(DataTree(), before);
        EXPECT_TRUE(manager.HasCombos());
    }
}

TEST_F(PurchaseManagerTest, LoadingAHeldPairReadsNoFile)
{
    ASSERT_EQ(ErrorText(manager.UpdateCombos(Reply(MakeRecord("French", "English", "v1")).Combo())),
              "(no error)");
    const SafeItem<CatalogueCombo> held = manager.GetCombo(String(L"French_English"));

    // Changed on disc, then unreadable, then gone: the held record answers each time.
    PurchaseManager other(scratch.Text("data"));
    // The second manager writes "v2" to the shared file without the first one knowing, so memory
    // and disc now disagree.
    ASSERT_EQ(ErrorText(other.UpdateCombos(Reply(MakeRecord("French", "English", "v2")).Combo())),
              "(no error)");
    EXPECT_EQ(ErrorText(manager.LoadCombo(String(L"French_English"))), "(no error)");
    ASSERT_TRUE(WriteBytes(FilePath("French_English"), "not xml"));
    EXPECT_EQ(ErrorText(manager.LoadCombo(String(L"French_English"))), "(no error)");
    std::filesystem::remove(FilePath("French_English"));
    EXPECT_EQ(ErrorText(manager.LoadCombo(String(L"French_English"))), "(no error)");

    // The two later loads would have failed had they read the file, but the first would have
    // succeeded with "v2". Only this comparison with the handle taken earlier shows that it did
    // not.
    EXPECT_TRUE(manager.GetCombo(String(L"French_English")) == held);
}

TEST_F(PurchaseManagerTest, AFileThatCannotBeLoadedHoldsNothing)
{
    // Both files are well-formed and have the right top tag, so loading has to fail on what is
    // inside: the first has no Combo, the second a Combo without its native language.
    ASSERT_TRUE(WriteBytes(FilePath("German_English"), "<?xml version=\"1.0\"?>\r\n<German_English>\r\n"
                                                       "\t<Other />\r\n</German_English>\r\n"));
    ASSERT_TRUE(WriteBytes(FilePath("Italian_English"), "<?xml version=\"1.0\"?>\r\n<Italian_English>\r\n"
                                                        "\t<Combo learning=\"Italian\">\r\n\t\t<Grades />\r\n"
                                                        "\t</Combo>\r\n</Italian_English>\r\n"));
    // A readable file beside the data folder, which a key with a path in it would reach.
    PurchaseManager outside(scratch.Text());
    // This saves French_English.xml directly in the scratch folder. Simply joining folder and key
    // would turn "../French_English" into data/../French_English.xml, a valid record, and the load
    // would wrongly succeed.
    ASSERT_EQ(ErrorText(outside.UpdateCombos(Reply(MakeRecord("French", "English", "v1")).Combo())),
              "(no error)");
    struct Case
    {
        const wchar_t* key;
        const char* why;
    };
    const Case cases[] = {
        {L"Dutch_English", "no file"},
        {L"German_English", "no Combo element"},
        {L"Italian_English", "a Combo with one language"},
        {L"../French_English", "a key that is not two course languages"},
        {L"", "an empty key"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.why);
        EXPECT_NE(ErrorText(manager.LoadCombo(String(c.key))), "(no error)");
        EXPECT_TRUE(manager.GetCombo(String(c.key)).IsNull());
    }
    // Also catches a record that was stored under some other key than the one asked for.
    EXPECT_FALSE(manager.HasCombos());
}

TEST_F(PurchaseManagerTest, AHostileOrIncompleteRecordIsAnErrorThatReplacesAndDeletesNothing)
{
    ASSERT_EQ(ErrorText(manager.UpdateCombos(Reply(MakeRecord("Spanish", "English", "es")).Combo())),
              "(no error)");
    const SafeItem<CatalogueCombo> held = manager.GetCombo(String(L"Spanish_English"));
    // Taken over the whole scratch folder and not just "data", so that a file written one level up
    // is noticed.
    const auto before = Tree(scratch.Path());

    struct Case
    {
        const char* learning;
        const char* native;
        const char* why;
    };
    // The languages become a file name, which is what makes these dangerous. "Spanish" with
    // "English/../../x" would give data/Spanish_English/../../x.xml, which is x.xml beside the
    // data folder. The lower-case pair would name the held pair's file on a file system that
    // ignores case.
    const Case hostile[] = {
        {"..", "English", "a parent folder"},
        {"", "", "empty languages: the key \"_\""},
        {"Spanish_English", "English", "a pair key as one language"},
        {"Spanish", "../English", "a path in a language"},
        {"Spanish", "English/../../x", "a path through the data folder"},
        {"Configura", "tion", "a folder of the data folder"},
        {"spanish", "english", "the languages in lower case"},
        {"Spanish ", "English", "a blank after a language"},
    };
    for (const Case& c : hostile)
    {
        SCOPED_TRACE(c.why);
        // With levels, and without, which would otherwise delete the file its key names.
        for (bool withLevel : {true, false})
        {
            const Reply reply(MakeRecord(c.learning, c.native, "hostile", withLevel));
            EXPECT_NE(ErrorText(manager.UpdateCombos(reply.Combo())), "(no error)");
        }
    }

    // Incomplete elements, the last of them for the held pair itself.
    EXPECT_NE(ErrorText(manager.UpdateCombos(nullptr)), "(no error)");
    // These tags are put together by hand so that each lacks one thing: here the native language,
    // next the right tag name, last the Grades child.
    XMLTag oneLanguage(nullptr, String(L"Combo"));
    oneLanguage.AddAttribute(String(L"learning"), String(L"Spanish"));
    oneLanguage.AddChild(String(L"Grades"));
    EXPECT_NE(ErrorText(manager.UpdateCombos(&oneLanguage)), "(no error)");
    XMLTag otherName(nullptr, String(L"Module"));
    otherName.AddAttribute(String(L"learning"), String(L"Spanish"));
    otherName.AddAttribute(String(L"native"), String(L"English"));
    otherName.AddChild(String(L"Grades"));
    EXPECT_NE(ErrorText(manager.UpdateCombos(&otherName)), "(no error)");
    // A missing Grades element must not be taken for an empty one. An empty one asks for removal,
    // and here that would delete the held pair's file.
    XMLTag noGrades(nullptr, String(L"Combo"));
    noGrades.AddAttribute(String(L"learning"), String(L"Spanish"));
    noGrades.AddAttribute(String(L"native"), String(L"English"));
    EXPECT_NE(ErrorText(manager.UpdateCombos(&noGrades)), "(no error)");

    EXPECT_EQ(Tree(scratch.Path()), before);
    EXPECT_TRUE(manager.GetCombo(String(L"Spanish_English")) == held);
}

TEST_F(PurchaseManagerTest, ARecordThatCannotBeSavedIsHeldAllTheSame)
{
    // The folder "missing" is never created, so the save fails while the record itself is good.
    // The entry has to be there despite the returned error.
    PurchaseManager lost(scratch.Text("missing"));
    EXPECT_NE(ErrorText(lost.UpdateCombos(Reply(MakeRecord("French", "English", "v1")).Combo())),
              "(no error)");
    EXPECT_FALSE(lost.GetCombo(String(L"French_English")).IsNull());
}

TEST_F(PurchaseManagerTest, ARecordTheFullDiscCannotTakeLeavesTheSavedFileWhole)
{
    ASSERT_EQ(ErrorText(manager.UpdateCombos(Reply(MakeRecord("Spanish", "English", "v1")).Combo())),
              "(no error)");
    const std::map<std::string, std::string> saved = DataTree();
    // The old file must fit under the limit set below, while the new title alone, with 8003
    // characters, exceeds 4096 bytes. The failure then comes during the write of the new record.
    ASSERT_LT(saved.at("Spanish_English.xml").size(), 4096u);

    // A newer record longer than what the disc still takes.
    const std::string longTitle = "v2 " + std::string(8000, 't');
    Tesk::ErrorInfo* error = nullptr;
    {
        // The limit lives only in this block, so it covers the update and is gone before the
        // checks read files; error is declared outside to survive it.
        Tesk::Testing::FileSizeLimit full(4096);
        ASSERT_TRUE(full.IsSet()) << full.Refusal();
        error = manager.UpdateCombos(Reply(MakeRecord("Spanish", "English", longTitle.c_str())).Combo());
    }
    ASSERT_NE(error, nullptr) << "the caller learns that the record was not saved";
    EXPECT_TRUE(Tesk::IsLackOfRoom(error)) << error->GetMessage().ToStdString();
    EXPECT_NE(ErrorText(error).find(FilePath("Spanish_English")), std::string::npos);
    // A partly written file left behind would show up as an extra key in this map.
    EXPECT_EQ(DataTree(), saved) << "the saved catalogue whole, and nothing beside it";
    EXPECT_NE(Layout(*manager.GetCombo(String(L"Spanish_English"))).find("v2 ttt"), std::string::npos)
        << "the newer record is held all the same";
}

TEST_F(PurchaseManagerTest, WithoutADataFolderNothingIsWrittenOrDeleted)
{
    // No folder given and no running application: a path would start at the root.
    ASSERT_EQ(Tesk::BasicApplication::GetInstance(), nullptr);
    PurchaseManager homeless;
    const std::string rootFile = "/Dutch_German.xml";
    // If the file were there beforehand, its presence after the update would say nothing about the
    // manager.
    ASSERT_FALSE(Exists(rootFile));
    EXPECT_NE(ErrorText(homeless.UpdateCombos(Reply(MakeRecord("Dutch", "German", "v1")).Combo())),
              "(no error)");
    EXPECT_FALSE(Exists(rootFile));
    // A different pair is loaded on purpose: a record that could not be saved is still held, so
    // loading Dutch_German could succeed without looking for a file.
    EXPECT_NE(ErrorText(homeless.LoadCombo(String(L"Italian_German"))), "(no error)");
}

/** A catalogue host that answers only with its data folder. */
class FolderHost : public CatalogueHost
{
public:
    explicit FolderHost(String folder) : dataFolder(std::move(folder)) {}
    String GetDataFolderPath() override { return dataFolder; }
    String GetLevelName(int) override { return String(); }
    String GetSecondFlagColour(const String&) override { return String(); }
    void ShowWait(const String&) override {}
    void EndWait() override {}
    String GetLocalLanguageName(const String&, const String&) override { return String(); }
    String GetEmail() override { return String(); }
    String GetDeviceID() override { return String(); }
    Tesk::VArray<String, String> GetInstalledPairKeys() override { return {}; }
    Tesk::ErrorInfo* RefreshCourseFiles() override { return nullptr; }

    String dataFolder;
};

TEST_F(PurchaseManagerTest, WithoutAFolderOfItsOwnTheCataloguesLiveInTheHostsDataFolder)
{
    // The host is not the running application: there is none.
    ASSERT_EQ(Tesk::BasicApplication::GetInstance(), nullptr);
    // Managers get only a pointer to the host, so it is declared before them and is destroyed
    // after them.
    FolderHost host(scratch.Text("data"));
    PurchaseManager writer;
    writer.SetHost(&host);
    ASSERT_EQ(ErrorText(writer.UpdateCombos(Reply(MakeRecord("Dutch", "German", "v1")).Combo())),
              "(no error)");
    EXPECT_TRUE(Exists(FilePath("Dutch_German")));

    // A fresh manager shows that loading, like saving, takes the folder from the host.
    PurchaseManager reader;
    reader.SetHost(&host);
    ASSERT_EQ(ErrorText(reader.LoadCombo(String(L"Dutch_German"))), "(no error)");
    const SafeItem<CatalogueCombo> read = reader.GetCombo(String(L"Dutch_German"));
    ASSERT_FALSE(read.IsNull());
    EXPECT_EQ(Layout(*read), Layout(MakeRecord("Dutch", "German", "v1")));
}

TEST_F(PurchaseManagerTest, ReadersOnOtherThreadsSeeWholeEntriesWhileADownloadReplacesThem)
{
    const Reply full(MakeRecord("French", "English", "v1"));
    const Reply empty(MakeRecord("French", "English", "", false));
    const Reply other(MakeRecord("German", "English", "v1"));
    std::atomic<bool> done{false};
    // The reader thread only counts what it finds wrong; the verdict is given on the main thread
    // after the join.
    std::atomic<int> wrong{0};

    std::thread reader(
        [&]
        {
            while (!done.load())
            {
                const SafeItem<CatalogueCombo> combo = manager.GetCombo(String(L"French_English"));
                // The full record has exactly one grade and the empty one is never held, so a
                // handle is either null or has one grade. Any other count means a half-changed
                // entry was seen.
                if (!combo.IsNull() && combo->grades.GetCount() != 1)
                    ++wrong;
                // The results are not used; the calls are there to run at the same time as the
                // updates.
                manager.HasCombos();
                manager.GetCombo(String(L"German_English"));
            }
        });
    for (int i = 0; i < 50; ++i)
    {
        // EXPECT and not ASSERT inside this loop: a failed ASSERT would leave the test with the
        // thread still joinable, and destroying such a std::thread ends the program. Each round
        // adds French_English and takes it out again, so the reader meets both states.
        EXPECT_EQ(ErrorText(manager.UpdateCombos(full.Combo())), "(no error)");
        EXPECT_EQ(ErrorText(manager.UpdateCombos(other.Combo())), "(no error)");
        EXPECT_EQ(ErrorText(manager.UpdateCombos(empty.Combo())), "(no error)");
    }
    // The flag has to be set before the join, or the reader would loop for ever. The join in turn
    // must come before the captured locals go out of scope.
    done = true;
    reader.join();
    EXPECT_EQ(wrong.load(), 0);
}

} // namespace

} // namespace PurchaseManagerTestCases
