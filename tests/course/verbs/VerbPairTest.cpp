/*
 * Checks how a verb pair draws a person and a tense and gives the matching forms in two languages.
 * A pair holds infinitives and lists of allowed persons and tenses, while the forms come from two
 * static tables, which the fixture fills before each of its tests and empties afterwards. Test
 * forms spell out their tense and person, so counting texts shows what was drawn. Other tests
 * cover tense names, failed lookups, cloning and reloading.
 */
#include "course/verbs/VerbPair.h"

#include "core/util/Random.h"
#include "tests/course/CourseTestSupport.h"
#include "tests/support/ErrorText.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace VerbPairTestCases
{

using namespace Tesk;

namespace
{

// Every form names its verb, tense and person ("hablar Future 3"), so a drawn pair shows what
// was drawn.
void AddVerb(VerbTable& table, const wchar_t* infinitive)
{
    Conjugation conjugation;
    for (int t = 0; t < TenseCount; ++t)
    {
        // Persons are added in order because a form is reached by position: person 3 lands at
        // index 2.
        PersonForms forms;
        for (int person = 1; person <= 6; ++person)
        {
            String form(infinitive);
            form << L" " << TenseName(static_cast<Tense>(t)) << L" " << person;
            forms.Add(form);
        }
        conjugation.Add(static_cast<Tense>(t), forms);
    }
    table.Add(String(infinitive), conjugation);
}

SVArray<int, int> Persons(std::initializer_list<int> values)
{
    SVArray<int, int> persons;
    for (int value : values)
        persons.Append(value);
    return persons;
}

// Repeats are kept: a tense given twice takes two places in the list and so gets two chances in
// the draw.
SVArray<Tense, Tense> Tenses(std::initializer_list<Tense> values)
{
    SVArray<Tense, Tense> tenses;
    for (Tense value : values)
        tenses.Append(value);
    return tenses;
}

class VerbPairTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fixed seed repeats the same draws in every run, so the count limits below do not fail
        // by chance.
        SeedRandom(12345);
        AddVerb(VerbPair::learningVerbs, L"hablar");
        AddVerb(VerbPair::nativeVerbs, L"speak");
    }
    // The tables are static and outlive the test, so verbs left in them would reach later tests.
    void TearDown() override
    {
        VerbPair::learningVerbs.RemoveAll();
        VerbPair::nativeVerbs.RemoveAll();
    }

    // Draws n pairs and counts them by learning text; fails when a pair does not agree.
    std::map<std::string, int> Draw(VerbPair& verb, int n)
    {
        std::map<std::string, int> counts;
        for (int i = 0; i < n; ++i)
        {
            String learning, native;
            verb.GetTexts(learning, native);
            std::string l = learning.ToStdString(), e = native.ToStdString();
            // Cutting at the first blank drops the infinitive, so "hablar Future 3" and "speak
            // Future 3" both leave " Future 3". This needs infinitives of one word.
            EXPECT_EQ(l.substr(l.find(' ')), e.substr(e.find(' '))) << "person and tense agree";
            ++counts[l];
        }
        return counts;
    }
};

// Turns what GetTexts throws into text, "(no error)" when nothing was thrown. The strings are the
// caller's, so a test sees which one was assigned before the throw.
std::string Caught(VerbPair& verb, String& learning, String& native)
{
    return Tesk::Testing::ThrownErrorText([&] { verb.GetTexts(learning, native); });
}

} // namespace

TEST(TenseTest, NamesAreExactAndAnythingElseIsInvalid)
{
    EXPECT_EQ(TenseFromName(String(L"Present")), Present);
    EXPECT_EQ(TenseFromName(String(L"PluperfectSubjunctive")), PluperfectSubjunctive);
    EXPECT_EQ(TenseFromName(String(L"present")), InvalidTense);
    EXPECT_EQ(TenseFromName(String(L" Future")), InvalidTense);
    EXPECT_EQ(TenseFromName(String()), InvalidTense);
    for (int t = 0; t < TenseCount; ++t)
        EXPECT_EQ(TenseFromName(TenseName(static_cast<Tense>(t))), t);
    EXPECT_EQ(TenseName(InvalidTense), String(L"Error"));
    EXPECT_EQ(InvalidTense, 16);

    VArray<String, String> names;
    names.AppendPointer(new String(L"Future"));
    names.AppendPointer(new String(L"Futur"));
    // An unknown name keeps its place in the list as InvalidTense instead of being dropped.
    const SVArray<Tense, Tense> tenses = TensesFromNames(names);
    ASSERT_EQ(tenses.GetCount(), 2u);
    EXPECT_EQ(tenses[0], Future);
    EXPECT_EQ(tenses[1], InvalidTense);
}

// Two persons and two tenses make four forms, so 4000 draws give about 1000 each, and 800 to 1200
// leaves room for chance. Exactly four keys show that nothing outside the lists was drawn.
TEST_F(VerbPairTest, DrawsOnlyTheAllowedPersonsAndTensesEachAboutEquallyOften)
{
    VerbPair verb(nullptr, String(L"hablar"), String(L"speak"), Persons({1, 3}), Tenses({Present, Future}));
    const std::map<std::string, int> counts = Draw(verb, 4000);
    ASSERT_EQ(counts.size(), 4u);
    for (const char* form : {"hablar Present 1", "hablar Present 3", "hablar Future 1", "hablar Future 3"})
    {
        ASSERT_EQ(counts.count(form), 1u) << form;
        EXPECT_GT(counts.at(form), 800) << form;
        EXPECT_LT(counts.at(form), 1200) << form;
    }
}

// Present fills two of three places, so about 2000 of 3000 draws fall to it and 1000 to Future, a
// ratio near 2.
TEST_F(VerbPairTest, AnEntryWrittenTwiceIsDrawnTwiceAsOften)
{
    VerbPair verb(nullptr, String(L"hablar"), String(L"speak"), Persons({2}),
                  Tenses({Present, Future, Present}));
    const std::map<std::string, int> counts = Draw(verb, 3000);
    const double ratio = static_cast<double>(counts.at("hablar Present 2")) / counts.at("hablar Future 2");
    EXPECT_GT(ratio, 1.7);
    EXPECT_LT(ratio, 2.3);
}

// Half the list is InvalidTense, so 200 draws should bring both outcomes; the totals at the end
// prove that both branches ran.
TEST_F(VerbPairTest, MisspeltTenseFailsOnlyWhenItIsDrawn)
{
    VerbPair verb(nullptr, String(L"hablar"), String(L"speak"), Persons({1}),
                  Tenses({Present, InvalidTense}));
    int failed = 0, built = 0;
    for (int i = 0; i < 200; ++i)
    {
        String learning(L"before"), native(L"before");
        const std::string message = Caught(verb, learning, native);
        if (message == "(no error)")
        {
            ++built;
            EXPECT_EQ(learning, String(L"hablar Present 1"));
            continue;
        }
        ++failed;
        EXPECT_EQ(message, "Unable to find keyed item in map");
        EXPECT_EQ(learning, String(L"before")) << "the learning lookup failed first";
        EXPECT_EQ(native, String(L"before"));
    }
    EXPECT_GT(failed, 0);
    EXPECT_GT(built, 0);
}

// The learning text is assigned before the native lookup, so after an error one string may be new
// and the other old.
TEST_F(VerbPairTest, MissingNativeVerbFailsAfterTheLearningTextIsSet)
{
    VerbPair verb(nullptr, String(L"hablar"), String(L"talk"), Persons({1}), Tenses({Present}));
    String learning, native(L"untouched");
    EXPECT_EQ(Caught(verb, learning, native), "Unable to find keyed item in map");
    EXPECT_EQ(learning, String(L"hablar Present 1"));
    EXPECT_EQ(native, String(L"untouched"));
}

// Both checks come before any assignment, which is why learning is still empty after two failures.
TEST_F(VerbPairTest, ElementWithoutPersonsOrWithAPersonOutOfRangeFailsInOrder)
{
    VerbPair none(nullptr, String(L"hablar"), String(L"speak"), Persons({}), Tenses({Present}));
    String learning, native;
    EXPECT_EQ(Caught(none, learning, native), "Verb has no person or no tense to choose from: hablar");
    VerbPair seventh(nullptr, String(L"hablar"), String(L"speak"), Persons({7}), Tenses({Present}));
    EXPECT_EQ(Caught(seventh, learning, native), "Verb person must be a number from 1 to 6: 7");
    EXPECT_TRUE(learning.IsEmpty());
}

TEST_F(VerbPairTest, CloneCarriesInfinitivesAndLists)
{
    VerbPair verb(nullptr, String(L"hablar"), String(L"speak"), Persons({1, 1, 5}), Tenses({Future}));
    // Clone hands back an Element, so the cast checks the copy's real type. The copy must stay in
    // scope while clone is used.
    SafeItem<Element> copy = verb.Clone();
    auto* clone = dynamic_cast<VerbPair*>(copy.GetItem());
    ASSERT_NE(clone, nullptr);
    EXPECT_NE(clone, &verb);
    EXPECT_EQ(clone->GetLearningInfinitive(), String(L"hablar"));
    EXPECT_EQ(clone->GetNativeInfinitive(), String(L"speak"));
    ASSERT_EQ(clone->GetPersons().GetCount(), 3u);
    EXPECT_EQ(clone->GetPersons()[2], 5);
    ASSERT_EQ(clone->GetTenses().GetCount(), 1u);
    EXPECT_EQ(clone->GetTenses()[0], Future);
}

// Without the fixture nothing cleans up here, so the last reload has to leave both tables empty
// for later tests.
TEST(VerbTablesReloadTest, ReloadEmptiesBothTablesAndReadsTheNativeFolderOnlyAfterTheLearningOne)
{
    AddVerb(VerbPair::learningVerbs, L"stale");
    const String verbs = String(VELNORA_TEST_DATA "/course/verbs");
    ErrorInfo* error = ReloadVerbTables(verbs + L"/Tables", verbs + L"/Tables");
    EXPECT_EQ(error, nullptr);
    delete error;
    EXPECT_EQ(VerbPair::learningVerbs.Find(String(L"stale")), -1);
    EXPECT_NE(VerbPair::nativeVerbs.Find(String(L"odd")), -1);

    // The native table is still full from the first reload and its folder exists, so a count of 0
    // shows that it was emptied and then not read once the learning folder had failed.
    error = ReloadVerbTables(verbs + L"/Missing", verbs + L"/Tables");
    ASSERT_NE(error, nullptr);
    delete error;
    EXPECT_EQ(VerbPair::learningVerbs.GetCount(), 0u);
    EXPECT_EQ(VerbPair::nativeVerbs.GetCount(), 0u);
}

} // namespace VerbPairTestCases
