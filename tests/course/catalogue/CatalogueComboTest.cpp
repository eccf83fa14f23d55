/*
 * Takes language-pair catalogues through the XML reader and writer and checks the results down to
 * single bytes. The file tests fill a record from a fixture or by hand, let WriteCatalogueFile put
 * it into a scratch folder under its pair key, and compare the bytes with a fixture, a literal or
 * an earlier write. The reading tests go the other way: they parse a whole reply or a short text,
 * hand its "Combo" element to CatalogueCombo::ReadXML, and look at which records came through and
 * how their texts were filled. Library errors are turned into text, so "(no error)" stands for
 * success throughout.
 */
#include "course/catalogue/CatalogueCombo.h"
#include "course/catalogue/CatalogueFile.h"
#include "course/catalogue/ModuleNumber.h"

#include "tests/course/catalogue/CatalogueTestSupport.h"
#include "tests/support/Bytes.h"
#include "tests/support/ErrorText.h"
#include "tests/support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace CatalogueComboTestCases
{

using namespace CatalogueTest;
using Tesk::CatalogueCombo;
using Tesk::CatalogueGrade;
using Tesk::CatalogueLevel;
using Tesk::CatalogueModule;
using Tesk::SafeItem;
using Tesk::String;
using Tesk::Testing::ErrorText;
using Tesk::Testing::ReadBytes;
using Tesk::Testing::ScratchFolder;

namespace
{

// The tests only read from this folder; whatever they write goes into a scratch folder of their
// own. The files are compared byte for byte, so an editor that changes line ends or adds a final
// newline breaks tests.
const std::filesystem::path fixtures = std::filesystem::path(VELNORA_TEST_DATA) / "course" / "catalogue";

/** The "Combo" element of a parsed reply (the top element's child of that name). */
SafeItem<CatalogueCombo> ReadReply(Tesk::XML& document, const std::filesystem::path& file)
{
    // GoogleTest's ASSERT macros need a function that returns void, so a failed read is recorded
    // with EXPECT and the caller's own ASSERT ends the test.
    EXPECT_EQ(ErrorText(document.Read(ToString(file))), "(no error)");
    return CatalogueCombo::ReadXML(document.top->FindChild(String(L"Combo"), nullptr));
}

/** The module of that number, found as the catalogue's users find it: by its grade and level. */
const CatalogueModule* FindModule(const CatalogueCombo& combo, int number)
{
    int grade = 0;
    int level = 0;
    // The module number holds its own place in the catalogue: 2004 gives grade 1, level 2, and
    // 21005 gives grade 2, level 1. Both variables are filled by the call.
    Tesk::SplitModuleNumber(number, grade, level);
    const CatalogueGrade* g = combo.grades.FindValue(grade);
    // Each lookup runs only if the one before it found something, so a missing grade or level
    // comes out as a null module.
    const CatalogueLevel* l = g ? g->levels.FindValue(level) : nullptr;
    return l ? l->modules.FindValue(number) : nullptr;
}

// Joins each topic's two titles into one string, as in "Frutta|Fruit", so that a single vector
// comparison checks the count, the order and the pairing of the topics together.
std::vector<std::string> TopicLines(const CatalogueModule& module)
{
    std::vector<std::string> lines;
    for (unsigned long i = 0; i < module.topics.GetCount(); ++i)
        lines.push_back(W(module.topics[i].first) + "|" + W(module.topics[i].second));
    return lines;
}

//==============================================================================
// Catalogue files: written byte for byte in the one layout that the reader and writer share.

TEST(CatalogueFileTest, ReadAndWrittenBackIsByteForByteTheSameFile)
{
    for (const char* key : {"German_Dutch", "French_Italian"})
    {
        SCOPED_TRACE(key);
        SafeItem<CatalogueCombo> combo;
        // The key is also the file's name without ".xml", which is how the two ReadBytes calls
        // below find the same file in both folders. A failed ASSERT leaves the whole test, so the
        // second key is then not tried.
        ASSERT_EQ(ErrorText(Tesk::ReadCatalogueFile(ToString(fixtures), String(key), combo)), "(no error)");
        ASSERT_FALSE(combo.IsNull());
        // The key is made a std::string first because comparing two char pointers would compare
        // addresses, not letters.
        if (std::string(key) == "German_Dutch") // the file escapes what the record holds plainly
        {
            EXPECT_EQ(W(combo->grades[2].levels[1].learningDescription), "Sätze mit 'und' & \"aber\"");
        }

        // Declared inside the loop, so each key is written to a folder of its own.
        ScratchFolder out("velnora-catalogue-roundtrip");
        ASSERT_EQ(ErrorText(Tesk::WriteCatalogueFile(out.Text(), *combo)), "(no error)");
        const std::string original = ReadBytes(fixtures / (std::string(key) + ".xml"));
        const std::string written = ReadBytes(out.Path(std::string(key) + ".xml"));
        EXPECT_EQ(written, original);
    }
}

// The server sends the record at every refresh: one that did not change is not written again,
// one that did always is.
TEST(CatalogueFileTest, ARecordIsWrittenAgainOnlyWhenItChanged)
{
    ScratchFolder out("velnora-catalogue-again");
    const std::string path = out.Path("Spanish_English.xml");
    // Identifies the file by its inode number. Equal bytes cannot show whether an unchanged record
    // was written a second time, but a new file put in place of the old one has another inode. A
    // file that cannot be examined gives 0.
    const auto fileId = [&path]
    {
        struct stat status = {};
        return ::stat(path.c_str(), &status) == 0 ? status.st_ino : 0;
    };
    CatalogueCombo combo(String(L"Spanish"), String(L"English"));
    combo.grades.Add(1, CatalogueGrade(1));
    combo.grades[1].levels.Add(
        1, CatalogueLevel(String(L"1"), String(L"Uno"), String(L""), String(L"One"), String(L"")));
    ASSERT_EQ(ErrorText(Tesk::WriteCatalogueFile(out.Text(), combo)), "(no error)");
    const std::string first = ReadBytes(path);
    const auto firstId = fileId();
    // Rules out the value for a failed stat; otherwise two failures would compare as equal below
    // and look like an untouched file.
    ASSERT_NE(firstId, 0u);
    ASSERT_EQ(ErrorText(Tesk::WriteCatalogueFile(out.Text(), combo)), "(no error)");
    EXPECT_EQ(fileId(), firstId) << "the same record was written again";

    combo.grades[1].levels.Add(
        2, CatalogueLevel(String(L"2"), String(L"Dos"), String(L""), String(L"Two"), String(L"")));
    ASSERT_EQ(ErrorText(Tesk::WriteCatalogueFile(out.Text(), combo)), "(no error)");
    // The first check shows that the file changed at all, the second that the added level is what
    // reached it.
    EXPECT_NE(ReadBytes(path), first);
    EXPECT_NE(ReadBytes(path).find("Dos"), std::string::npos);
}

TEST(CatalogueFileTest, WriterLaysOutTabsCrLfSelfClosingTagsAndNoMarkOrNul)
{
    CatalogueCombo combo(String(L"Spanish"), String(L"English"));
    CatalogueLevel level(String(L"1"), String(L"Uno"), String(L""), String(L"One"), String(L""));
    combo.grades.Add(1, CatalogueGrade(1));
    combo.grades[1].levels.Add(1, level);

    ScratchFolder out("velnora-catalogue-layout");
    ASSERT_EQ(ErrorText(Tesk::WriteCatalogueFile(out.Text(), combo)), "(no error)");
    const std::string bytes = ReadBytes(out.Path("Spanish_English.xml"));

    // The root element is named by the pair key, like the file. Every level deeper adds one tab,
    // and each line ends in CR LF, the last one too. Empty descriptions are still written, as
    // self-closing tags: the reader takes a level's four texts by position and leaves out a level
    // that has only three, so dropping an empty one would lose the level.
    const std::string expected = "<?xml version=\"1.0\"?>\r\n"
                                 "<Spanish_English>\r\n"
                                 "\t<Combo learning=\"Spanish\" native=\"English\">\r\n"
                                 "\t\t<Grades>\r\n"
                                 "\t\t\t<Grade gradenumber=\"1\">\r\n"
                                 "\t\t\t\t<Levels>\r\n"
                                 "\t\t\t\t\t<Level levelnumber=\"1\">\r\n"
                                 "\t\t\t\t\t\t<learningtitle>Uno</learningtitle>\r\n"
                                 "\t\t\t\t\t\t<learningdescription />\r\n"
                                 "\t\t\t\t\t\t<nativetitle>One</nativetitle>\r\n"
                                 "\t\t\t\t\t\t<nativedescription />\r\n"
                                 "\t\t\t\t\t\t<Modules />\r\n"
                                 "\t\t\t\t\t</Level>\r\n"
                                 "\t\t\t\t</Levels>\r\n"
                                 "\t\t\t</Grade>\r\n"
                                 "\t\t</Grades>\r\n"
                                 "\t</Combo>\r\n"
                                 "</Spanish_English>\r\n";
    EXPECT_EQ(bytes, expected); // no byte-order mark before, no NUL after
}

TEST(CatalogueFileTest, CatalogueBuiltOutOfOrderIsWrittenInNumberOrderWithTrimmedTexts)
{
    // The same catalogue as the German_Dutch fixture, added in scrambled order and with blanks
    // around some texts.
    CatalogueCombo combo(String(L"German"), String(L"Dutch"));

    // The records are built from the inside out, each one complete before it is added to its
    // parent, so nothing here depends on whether Add copies. The numbers are passed as text, and
    // the parsed number member then serves as the key. 21003 belongs to grade 2, level 1, which is
    // where it is added.
    CatalogueModule travel(String(L"21003"), String(L"Reisen"), String(L"Mit Zug und Bus"), String(L"Reizen"),
                           String(L"Met trein en bus"));
    travel.version = 3;
    travel.AddTopic(String(L"Am Bahnhof"), String(L"Op het station"));
    CatalogueLevel middle(String(L"1"), String(L"Mitte"), String(L"Sätze mit 'und' & \"aber\""),
                          String(L"Midden"), String(L"Zinnen"));
    middle.modules.Add(travel.number, travel);
    CatalogueGrade second(2);
    second.levels.Add(middle.number, middle);
    combo.grades.Add(2, second);

    // Module 1002 is built and added before 1001, as grade 2 is before grade 1 and level 2 before
    // level 1. Its last text is a lone blank, which trimming leaves empty, so it must be written
    // just like the empty description.
    CatalogueModule food(String(L"1002"), String(L"Essen"), String(L""), String(L"Eten"), String(L" "));
    food.version = 1;
    CatalogueModule greetings(String(L"1001"), String(L"  Grüße\t"), String(L"Hallo und tschüss"),
                              String(L"Groeten"), String(L"Hallo en tot ziens  "));
    greetings.version = 2;
    // Topics carry no number of their own and are not sorted: the writer numbers them by position.
    // Unlike the grades, levels and modules, they must therefore be added in the fixture's order.
    greetings.AddTopic(String(L" Hallo "), String(L"Hallo"));
    greetings.AddTopic(String(L"Farben"), String(L"Kleuren"));
    greetings.AddTopic(String(L"Zahlen bis zehn"), String(L"\tGetallen tot tien"));
    CatalogueLevel start(String(L"1"), String(L"Anfang"), String(L"Die ersten Schritte"), String(L"Begin"),
                         String(L"De eerste stappen"));
    start.modules.Add(food.number, food);
    start.modules.Add(greetings.number, greetings);
    CatalogueLevel further(String(L"2"), String(L"Weiter"), String(L""), String(L"Verder"), String(L""));
    CatalogueGrade first(1);
    first.levels.Add(further.number, further);
    first.levels.Add(start.number, start);
    combo.grades.Add(1, first);

    ScratchFolder out("velnora-catalogue-order");
    ASSERT_EQ(ErrorText(Tesk::WriteCatalogueFile(out.Text(), combo)), "(no error)");
    EXPECT_EQ(ReadBytes(out.Path("German_Dutch.xml")), ReadBytes(fixtures / "German_Dutch.xml"));
}

TEST(CatalogueFileTest, PairKeysThatAreNotTwoCourseLanguagesNameNoFile)
{
    ScratchFolder out("velnora-catalogue-keys");
    // A key becomes a file name, so a name with path steps would lead out of the folder. The
    // others are an unknown name, a known one in the wrong case, and an empty one.
    for (const wchar_t* learning : {L"../../tmp/x", L"Korbish", L"spanish", L""})
    {
        CatalogueCombo combo{String(learning), String(L"English")};
        EXPECT_NE(ErrorText(Tesk::WriteCatalogueFile(out.Text(), combo)), "(no error)");

        // Starts out null in each round, so the IsNull check shows that the refused read left
        // nothing behind.
        SafeItem<CatalogueCombo> read;
        EXPECT_NE(ErrorText(Tesk::ReadCatalogueFile(ToString(fixtures), combo.GetPairKey(), read)),
                  "(no error)");
        EXPECT_TRUE(read.IsNull());
    }
    // Looks once after the loop, which covers all the refused writes together.
    EXPECT_TRUE(std::filesystem::is_empty(out.Path()));
    // Shows that the folder read from is really there, so the reads above failed because of their
    // keys and not because of a wrong path.
    EXPECT_TRUE(std::filesystem::exists(fixtures / "German_Dutch.xml"));

    // The same outcome for another cause: these language names are used elsewhere in the tests,
    // but the folder holds no such file.
    SafeItem<CatalogueCombo> missing;
    EXPECT_NE(ErrorText(Tesk::ReadCatalogueFile(out.Text(), String(L"Dutch_German"), missing)), "(no error)");
    EXPECT_TRUE(missing.IsNull());
}

TEST(CatalogueFileTest, SampleCourseCatalogueListsModule1001WithItsTopics)
{
    const std::filesystem::path sample =
        std::filesystem::path(VELNORA_TEST_DATA) / ".." / ".." / "server" / "content" / "catalogue";
    SafeItem<CatalogueCombo> combo;
    ASSERT_EQ(ErrorText(Tesk::ReadCatalogueFile(ToString(sample), String(L"Spanish_English"), combo)),
              "(no error)");
    EXPECT_EQ(W(combo->learning), "Spanish");
    EXPECT_EQ(W(combo->native), "English");

    // 1001 splits into grade 1, level 1, so the module is found only if it is filed there. The
    // ASSERT keeps a null result from being dereferenced below.
    const CatalogueModule* module = FindModule(*combo, 1001);
    ASSERT_NE(module, nullptr);
    // The version and the topic count repeat what the sample course holds, so a change to that
    // module's content has to be made here as well.
    EXPECT_EQ(module->version, 1);
    EXPECT_EQ(module->topics.GetCount(), 5u);

    // The shipped file is in exactly the layout that the writer gives.
    ScratchFolder out("velnora-catalogue-sample");
    ASSERT_EQ(ErrorText(Tesk::WriteCatalogueFile(out.Text(), *combo)), "(no error)");
    EXPECT_EQ(ReadBytes(out.Path("Spanish_English.xml")), ReadBytes(sample / "Spanish_English.xml"));
}

//==============================================================================
// Reading a reply: attributes and texts by position, topics in file order, texts untrimmed.

TEST(CatalogueReadTest, ReplyIsReadByPositionWithTopicsInFileOrderAndTextsAsSent)
{
    Tesk::XML document;
    SafeItem<CatalogueCombo> combo = ReadReply(document, fixtures / "reply.xml");
    ASSERT_FALSE(combo.IsNull());

    // The attributes stand as native, learning: the first is taken as the learning language.
    EXPECT_EQ(W(combo->learning), "English");
    EXPECT_EQ(W(combo->native), "Italian");

    ASSERT_EQ(combo->grades.GetCount(), 1u);
    const CatalogueGrade& grade = combo->grades[1];
    ASSERT_EQ(grade.levels.GetCount(), 2u);
    // GetKey and GetValue count positions from 0, while square brackets look up by number:
    // levels[2] is level 2, at position 1.
    EXPECT_EQ(grade.levels.GetKey(0), 1); // in number order, whatever the file's order
    EXPECT_EQ(grade.levels.GetKey(1), 2);

    // A level without "Modules" has none.
    EXPECT_EQ(grade.levels[1].modules.GetCount(), 0u);

    // The level's texts are taken by position, so its exchanged children exchange the fields.
    const CatalogueLevel& level = grade.levels[2];
    // The positions are learning title, learning description, native title, native description.
    // The second child therefore fills learningDescription, whatever its tag says.
    EXPECT_EQ(W(level.learningTitle), "Next steps");
    EXPECT_EQ(W(level.learningDescription), "Passi successivi");
    EXPECT_EQ(W(level.nativeTitle), "More words");
    EXPECT_EQ(W(level.nativeDescription), "Altre parole");

    // One number twice in a level gives two records of that number.
    ASSERT_EQ(level.modules.GetCount(), 2u);
    EXPECT_EQ(level.modules.GetKey(0), 2001);
    EXPECT_EQ(level.modules.GetKey(1), 2001);
    // Both records have the key 2001, so the one wanted is picked by its version, 3, and the test
    // does not depend on the order of equal keys.
    const CatalogueModule& market =
        level.modules.GetValue(0).version == 3 ? level.modules.GetValue(0) : level.modules.GetValue(1);
    // The blanks at both ends survive reading; they are taken off only when the record is written,
    // as the next test shows.
    EXPECT_EQ(W(market.learningTitle), " Al mercato ");
    EXPECT_EQ(TopicLines(market),
              (std::vector<std::string>{"Frutta|Fruit", "Prezzi|Prices", "Pagare|Paying"}));
}

TEST(CatalogueReadTest, WrittenAndReadAgainTextsLoseTheirBlanksAndTopicsAreRenumbered)
{
    Tesk::XML reply;
    SafeItem<CatalogueCombo> combo = ReadReply(reply, fixtures / "reply.xml");
    ASSERT_FALSE(combo.IsNull());
    // Make the pair a valid key the other way round, as the languages were read swapped.
    std::swap(combo->learning, combo->native);

    ScratchFolder out("velnora-catalogue-rewrite");
    ASSERT_EQ(ErrorText(Tesk::WriteCatalogueFile(out.Text(), *combo)), "(no error)");
    const std::string bytes = ReadBytes(out.Path("Italian_English.xml"));
    EXPECT_NE(bytes.find("<learningtitle>Al mercato</learningtitle>"), std::string::npos);
    // The search text runs across the line break, which ties the number to the title below it:
    // Frutta, first in the list, must get 1 and Pagare, the third, must get 3. The ten tabs are
    // the depth of a topic's title, so the text also depends on the layout.
    EXPECT_NE(
        bytes.find("<Topic topicnumber=\"1\">\r\n\t\t\t\t\t\t\t\t\t\t<learningtitle>Frutta</learningtitle>"),
        std::string::npos);
    EXPECT_NE(
        bytes.find("<Topic topicnumber=\"3\">\r\n\t\t\t\t\t\t\t\t\t\t<learningtitle>Pagare</learningtitle>"),
        std::string::npos);
    // The empty list keeps its element, and the module comes back when the file is read again: the
    // count below is still 2.
    EXPECT_NE(bytes.find("<Topics />"), std::string::npos);  // the module without topics
    EXPECT_NE(bytes.find("<Modules />"), std::string::npos); // the level without "Modules"

    SafeItem<CatalogueCombo> again;
    ASSERT_EQ(ErrorText(Tesk::ReadCatalogueFile(out.Text(), String(L"Italian_English"), again)),
              "(no error)");
    const CatalogueLevel& level = again->grades[1].levels[2];
    ASSERT_EQ(level.modules.GetCount(), 2u);
    const CatalogueModule& market =
        level.modules.GetValue(0).version == 3 ? level.modules.GetValue(0) : level.modules.GetValue(1);
    // The reader keeps blanks, as seen with the reply, so their absence here is the writer's
    // doing.
    EXPECT_EQ(W(market.learningTitle), "Al mercato");
    EXPECT_EQ(TopicLines(market),
              (std::vector<std::string>{"Frutta|Fruit", "Prezzi|Prices", "Pagare|Paying"}));
}

TEST(CatalogueReadTest, IncompleteRecordsAreLeftOutAndLogged)
{
    // Set up before the reply is read, since the records checked below are logged during that
    // read.
    ScratchLog log;
    Tesk::XML document;
    SafeItem<CatalogueCombo> combo = ReadReply(document, fixtures / "malformed.xml");
    ASSERT_FALSE(combo.IsNull());

    // Left out: a grade without its number, one without levels, a level with three texts, and in
    // the good level the modules without a version, without topics, with a topic lacking a title,
    // and two whose numbers belong to another level and another grade.
    ASSERT_EQ(combo->grades.GetCount(), 1u);
    const CatalogueGrade& grade = combo->grades[1];
    ASSERT_EQ(grade.levels.GetCount(), 1u);
    const CatalogueLevel& level = grade.levels[1];
    ASSERT_EQ(level.modules.GetCount(), 1u);
    const CatalogueModule& module = level.modules[1006];
    EXPECT_EQ(module.version, 2);
    EXPECT_EQ(TopicLines(module), (std::vector<std::string>{"Bonjour|Hello"}));

    // One record for each thing left out: two grades, one level and five modules make 8. What
    // stood inside a dropped grade or level adds none.
    EXPECT_EQ(log.RecordCount(), 8u);
    const std::string records = log.Contents();
    // 2004 splits into grade 1, level 2, and 21005 into grade 2, level 1, while both are listed
    // under grade 1, level 1. A misplaced module is dropped, not moved to where it belongs.
    EXPECT_NE(records.find("module 2004 listed under grade 1 level 1 belongs to grade 1 level 2"),
              std::string::npos);
    EXPECT_NE(records.find("module 21005 listed under grade 1 level 1 belongs to grade 2 level 1"),
              std::string::npos);
    // One incomplete topic costs the whole module, not just that topic.
    EXPECT_NE(records.find("module 1003 has a topic without its two titles"), std::string::npos);
}

TEST(CatalogueReadTest, ComboWithoutItsLanguagesOrGradesGivesNoCatalogue)
{
    // The read member says whether a catalogue is expected at all; grades is compared only when
    // there is one.
    struct Case
    {
        const char* what;
        const wchar_t* text;
        bool read;
        size_t grades;
    };
    // A missing "Grades" gives no catalogue, but an empty one gives a catalogue without grades. A
    // grade that lacks "Levels" is dropped alone and the catalogue stays, whereas an empty
    // "Levels" keeps its grade. The attributes named a and b show that the languages are taken by
    // position. The last case is fetched again as cases[4] below, so new cases belong after it.
    const Case cases[] = {
        {"one attribute", L"<Combo learning=\"Dutch\">\n<Grades />\n</Combo>", false, 0},
        {"no Grades", L"<Combo learning=\"Dutch\" native=\"English\">\n<Levels />\n</Combo>", false, 0},
        {"empty Grades", L"<Combo learning=\"Dutch\" native=\"English\">\n<Grades />\n</Combo>", true, 0},
        {"grade without levels child",
         L"<Combo a=\"Dutch\" b=\"English\">\n<Grades>\n<Grade gradenumber=\"1\">\n"
         L"<Level />\n</Grade>\n</Grades>\n</Combo>",
         true, 0},
        {"number read as leading digits",
         L"<Combo a=\"Dutch\" b=\"English\">\n<Grades>\n<Grade gradenumber=\"2x\">\n"
         L"<Levels />\n</Grade>\n</Grades>\n</Combo>",
         true, 1},
    };
    ScratchLog log;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Tesk::XML document;
        ASSERT_EQ(ErrorText(document.Parse(String(L"<?xml version=\"1.0\"?>\n") + c.text)), "(no error)");
        // "Combo" is itself the top element in these texts, so it is passed on directly, without
        // the search for a child that ReadReply makes.
        SafeItem<CatalogueCombo> combo = CatalogueCombo::ReadXML(document.top);
        EXPECT_EQ(!combo.IsNull(), c.read);
        if (!combo.IsNull())
        {
            EXPECT_EQ(combo->grades.GetCount(), c.grades);
        }
    }
    EXPECT_TRUE(CatalogueCombo::ReadXML(nullptr).IsNull());

    // The table only counts grades, and a count of 1 does not tell which number was read from
    // "2x". The case is therefore parsed once more to see that the grade's key is 2.
    Tesk::XML leadingDigits;
    ASSERT_EQ(ErrorText(leadingDigits.Parse(String(L"<?xml version=\"1.0\"?>\n") + cases[4].text)),
              "(no error)");
    EXPECT_EQ(CatalogueCombo::ReadXML(leadingDigits.top)->grades.GetKey(0), 2);
}

} // namespace

} // namespace CatalogueComboTestCases
