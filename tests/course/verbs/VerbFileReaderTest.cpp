/*
 * Checks how verb files become a table of finished forms, one string per tense and person. The
 * fixture tests read a sample folder and look up single forms, whose spelling shows which prefix,
 * stem and suffix went in. The others write short files to temporary folders and compare error
 * texts or the verbs left after a failure. Two tests also hand the same text straight to the
 * reader, so disc and memory must agree.
 */
#include "course/verbs/VerbFileReader.h"

#include "core/files/Directory.h"
#include "tests/course/CourseTestSupport.h"
#include "tests/support/Bytes.h"
#include "tests/support/ErrorText.h"

#include <gtest/gtest.h>

#include <string>

namespace VerbFileReaderTestCases
{

using namespace Tesk;
using Tesk::Testing::ErrorText;

namespace
{

const String tablesFolder = String(VELNORA_TEST_DATA "/course/verbs/Tables");

// Persons count from 1 to 6 here but from 0 in the table, so person 6 is index 5. Person 0 would
// wrap to a huge unsigned index.
String Form(VerbTable& table, const wchar_t* infinitive, Tense tense, int person)
{
    return table[String(infinitive)][tense][static_cast<std::uint64_t>(person - 1)];
}

// Walks every position, because Find gives a single position and cannot tell one entry from two.
int CountEntries(const VerbTable& table, const wchar_t* infinitive)
{
    int count = 0;
    for (std::uint64_t i = 0; i < table.GetCount(); ++i)
        count += table.GetKey(i) == String(infinitive) ? 1 : 0;
    return count;
}

class VerbTablesTest : public ::testing::Test
{
protected:
    // A fatal failure in SetUp keeps the test body from running, so no form is looked up in a
    // partly filled table.
    void SetUp() override { ASSERT_EQ(ErrorText(ReadVerbFiles(tablesFolder, table)), "(no error)"); }
    VerbTable table;
};

} // namespace

// Sample forms spell out their parts: p6-ear-6 is prefix p6-, stem ear and suffix -6. Imperfect
// shows a prefix alone and Future a suffix alone.
TEST_F(VerbTablesTest, RegularVerbJoinsPrefixStemAndSuffixOfEachTense)
{
    EXPECT_EQ(Form(table, L"early", Present, 1), String(L"p1-ear-1"));
    EXPECT_EQ(Form(table, L"early", Present, 6), String(L"p6-ear-6"));
    EXPECT_EQ(Form(table, L"early", Imperfect, 3), String(L"i3-ear"));
    EXPECT_EQ(Form(table, L"early", Future, 2), String(L"ear-f2"));
}

TEST_F(VerbTablesTest, TenseInNeitherTableIsTheStemAloneForEveryPerson)
{
    for (int person = 1; person <= 6; ++person)
        EXPECT_EQ(Form(table, L"early", Perfect, person), String(L"ear"));
    // Tenses that no table mentions are stored too, so the verb has an entry for each of the
    // sixteen.
    EXPECT_EQ(table[String(L"early")].GetCount(), 16u);
}

// The line changes one tense's stem from root to infinitive from that point on, so its place in
// the file matters: late gets late plus -f1 in Future, but Present still uses lat.
TEST_F(VerbTablesTest, RootInfinitiveTenseUsesTheInfinitiveForLaterVerbsOfItsFileOnly)
{
    EXPECT_EQ(Form(table, L"early", Future, 1), String(L"ear-f1")) << "declared before the line";
    EXPECT_EQ(Form(table, L"late", Future, 1), String(L"late-f1"));
    EXPECT_EQ(Form(table, L"late", Present, 1), String(L"p1-lat-1")) << "other tenses keep the root";
    EXPECT_EQ(Form(table, L"alone", Future, 1), String(L"al")) << "another file keeps the root";
}

// An override replaces one part and leaves the others to the tables: Present 4 of odd swaps its
// stem for X4 but keeps p4- and -4. Conditional 2 puts c before the root od, while after, which
// lacks that override, keeps its bare root aft.
TEST_F(VerbTablesTest, IrregularOverridesChangeOnlyTheirVerb)
{
    EXPECT_EQ(Form(table, L"odd", Present, 4), String(L"p4-X4-4"));
    EXPECT_EQ(Form(table, L"odd", Future, 5), String(L"odd")) << "empty suffixes over the infinitive stem";
    EXPECT_EQ(Form(table, L"odd", Conditional, 2), String(L"cod"))
        << "a prefix tense the file never declared";
    EXPECT_EQ(Form(table, L"odd", Imperfect, 1), String(L"i1-od"));
    EXPECT_EQ(Form(table, L"after", Conditional, 2), String(L"aft"));
    EXPECT_EQ(Form(table, L"after", Future, 3), String(L"after-f3"));
}

TEST_F(VerbTablesTest, FileWithoutSectionsBuildsIrregularVerbsFromRootAndOverrides)
{
    EXPECT_EQ(Form(table, L"alone", Present, 6), String(L"s6"));
    EXPECT_EQ(Form(table, L"alone", Imperfect, 1), String(L"al"));
}

// A repeated infinitive adds a second entry instead of replacing the first or failing.
TEST_F(VerbTablesTest, InfinitiveDeclaredTwiceIsStoredTwiceAndOtherFilesAreNotRead)
{
    EXPECT_EQ(CountEntries(table, L"early"), 2);
    EXPECT_EQ(table.Find(String(L"never")), -1) << "notes.md is no verb file";
}

TEST(VerbFileReaderTest, FolderWithoutVerbFiles)
{
    CourseTest::TempFolder folder;
    folder.Write("readme.md", "REGULAR \"x\" \"y\"\n");
    VerbTable table;
    EXPECT_EQ(ErrorText(ReadVerbFiles(folder.Path(), table)),
              "No script files found in " + folder.Root().string());
    const String missing = folder.Path("missing");
    EXPECT_EQ(ErrorText(ReadVerbFiles(missing, table)), "No script files found in " + missing.ToStdString());
}

TEST(VerbFileReaderTest, EachMessageNamesTheFileAndLine)
{
    struct Case
    {
        const char* text;
        const char* message; // "@" stands for " in " + path + " at line "
    };
    // A blank line closes a section, so the second case, which has none, reads REGULAR as a faulty
    // line of the section still open.
    const Case cases[] = {
        {"REGULAR_SUFFIXES\nTENSE Present a b c d e\n", "Bad syntax at line @2"},
        {"REGULAR_SUFFIXES\nTENSE Present a b c d e f\nREGULAR \"x\" \"y\"\n", "Bad syntax at line @3"},
        {"REGULAR_PREFIXES\nCOMMENT inside a section\n", "Bad syntax at line @2"},
        {"REGULAR_PREFIXES\nTENSE Presnt a b c d e f\n", "Bad tense at line @2"},
        {"REGULAR_SUFFIXES\nTENSE Future a b c d e f\n\nREGULAR_SUFFIXES\nTENSE Future a b c d e f\n",
         "Tense already present at line @5"},
        {"ROOT_INFINITVE\n", "ROOT_INFINITVE needs tense @1"},
        {"ROOT_INFINITVE Future Present\n", "ROOT_INFINITVE needs tense @1"},
        {"COMMENT nothing yet\nREGULAR \"x\" \"y\"\n", "No prefixes or suffixes declared yet at line @2"},
        {"REGULAR_SUFFIXES\nTENSE Future a b c d e f\n\nREGULAR \"x\"\n",
         "Regular or irregular verb needs quoted infinitive and root @4"},
        {"IRREGULAR \"x\" \"y\" \"z\"\n", "Regular or irregular verb needs quoted infinitive and root @1"},
        {"IRREGULAR x y\nSTEM Present a b c\n\n", "STEM needs tense and six person declensions@2"},
        {"IRREGULAR x y\nPREFIXES Present a b c d e f g\n\n",
         "PREFIXES needs tense and six person declensions@2"},
        {"IRREGULAR x y\nSUFFIXES\n\n", "SUFFIXES needs tense and six person declensions@2"},
        {"IRREGULAR x y\nSTEM Presnt a b c d e f\n\n", "Bad tense at line @2"},
        {"IRREGULAR x y\nSTEM Present a b c d e f\n",
         "After an IRREGULAR declaration last line of file must be a blank line"},
        {"IRREGULAR x y\n \t\n", "After an IRREGULAR declaration last line of file must be a blank line"},
    };
    for (const Case& c : cases)
    {
        CourseTest::TempFolder folder;
        const String path = folder.Write("v.txt", c.text);
        std::string expected = c.message;
        const std::size_t at = expected.find('@');
        if (at != std::string::npos)
            expected.replace(at, 1, " in " + path.ToStdString() + " at line ");
        VerbTable table;
        EXPECT_EQ(ErrorText(ReadVerbFiles(folder.Path(), table)), expected) << c.text;
        VerbTable fromText;
        EXPECT_EQ(ErrorText(VerbFileReader(path, fromText).ReadText(String(c.text))), expected)
            << "in memory: " << c.text;
    }
}

TEST(VerbFileReaderTest, TextInMemoryReadsAsTheFileOnDisc)
{
    VerbTable fromDisc;
    ASSERT_EQ(ErrorText(ReadVerbFiles(tablesFolder, fromDisc)), "(no error)");
    VerbTable fromText;
    // Both texts fill one table in this order, because verbs are compared with the folder's by
    // position.
    for (const char* name : {"1-regular.txt", "2-irregular.txt"})
    {
        const std::string path = tablesFolder.ToStdString() + "/" + name;
        ASSERT_EQ(ErrorText(VerbFileReader(String(path.c_str()), fromText)
                                .ReadText(String(Tesk::Testing::ReadBytes(path).c_str()))),
                  "(no error)");
    }
    // This check is fatal because the loop uses positions of fromDisc to index both tables.
    ASSERT_EQ(fromText.GetCount(), fromDisc.GetCount());
    for (std::uint64_t verb = 0; verb < fromDisc.GetCount(); ++verb)
    {
        ASSERT_EQ(fromText.GetKey(verb), fromDisc.GetKey(verb));
        for (std::uint64_t tense = 0; tense < static_cast<std::uint64_t>(TenseCount); ++tense)
        {
            for (std::uint64_t person = 0; person < 6; ++person)
                EXPECT_EQ(fromText.GetValue(verb).GetValue(tense)[person],
                          fromDisc.GetValue(verb).GetValue(tense)[person])
                    << fromDisc.GetKey(verb).ToStdString() << " " << tense << " " << person;
        }
    }

    // An empty text is an empty file.
    VerbTable empty;
    EXPECT_EQ(ErrorText(VerbFileReader(String(L"/v/empty.txt"), empty).ReadText(String())),
              "Unexpected end of file when reading from /v/empty.txt");
}

// A verb is stored when its block is closed, so a file that ends inside a block loses that verb
// but keeps the earlier ones.
TEST(VerbFileReaderTest, IrregularBlockCutShortIsDroppedButOneEndedByBlanksIsKept)
{
    CourseTest::TempFolder cut;
    cut.Write("v.txt", "IRREGULAR \"kept\" \"k\"\n\nIRREGULAR \"lost\" \"l\"\nSTEM Present a b c d e f\n");
    VerbTable table;
    delete ReadVerbFiles(cut.Path(), table);
    EXPECT_NE(table.Find(String(L"kept")), -1);
    EXPECT_EQ(table.Find(String(L"lost")), -1);

    // A line of three blanks closes the block well enough to store its verb, but the read still
    // ends there with an error.
    CourseTest::TempFolder blanks;
    blanks.Write("v.txt", "IRREGULAR \"blank\" \"b\"\n   \nIRREGULAR \"later\" \"l\"\n\n");
    VerbTable other;
    delete ReadVerbFiles(blanks.Path(), other);
    EXPECT_NE(other.Find(String(L"blank")), -1);
    EXPECT_EQ(other.Find(String(L"later")), -1) << "the read stops at the message";
}

TEST(VerbFileReaderTest, FirstFailureStopsTheFolderAndKeepsEarlierVerbs)
{
    CourseTest::TempFolder folder;
    folder.Write("a.txt", "IRREGULAR \"first\" \"f\"\n\n");
    const String bad = folder.Write("b.txt", "");
    folder.Write("c.txt", "IRREGULAR \"third\" \"t\"\n\n");
    VerbTable table;
    EXPECT_EQ(ErrorText(ReadVerbFiles(folder.Path(), table)),
              "Unexpected end of file when reading from " + bad.ToStdString());
    EXPECT_NE(table.Find(String(L"first")), -1);
    EXPECT_EQ(table.Find(String(L"third")), -1);
}

TEST(VerbFileReaderTest, QuotedFormsMayHoldBlanksOrBeEmpty)
{
    CourseTest::TempFolder folder;
    folder.Write("v.txt", "REGULAR_PREFIXES\n"
                          "TENSE Future \"I will \" \"you will \" \"\" \"\" \"\" \"\"\n"
                          "\n"
                          "REGULAR \"go\" \"go\"\n");
    VerbTable table;
    ASSERT_EQ(ErrorText(ReadVerbFiles(folder.Path(), table)), "(no error)");
    EXPECT_EQ(Form(table, L"go", Future, 1), String(L"I will go"));
    EXPECT_EQ(Form(table, L"go", Future, 3), String(L"go"));
}

} // namespace VerbFileReaderTestCases
