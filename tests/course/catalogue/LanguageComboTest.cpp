/*
 * Checks how a module name or number leads to a grade and a level, and how installed language
 * pairs are kept in a map under keys such as "Spanish_English". The grade and level taken from a
 * number lead from a pair through GetGrade and GetLevel to the level that holds the modules. The
 * tests go down that path: parsing, then pair keys and the choice of an available pair, then
 * grades, levels and modules, and last the unloading. The tree is held by counted handles, so
 * several tests compare handles or reference counts instead of contents.
 */
#include "course/catalogue/LanguageCombo.h"
#include "course/catalogue/ModuleNumber.h"

#include "tests/course/catalogue/CatalogueTestSupport.h"

#include <gtest/gtest.h>

namespace LanguageComboTestCases
{

using namespace CatalogueTest;
using Tesk::Grade;
using Tesk::LanguageCombo;
using Tesk::LanguageComboMap;
using Tesk::Level;
using Tesk::Module;
using Tesk::SafeItem;
using Tesk::String;

namespace
{

//==============================================================================
// Module numbers and module names

TEST(ModuleNumberTest, NamesGiveNumberGradeAndLevel)
{
    struct Case
    {
        const wchar_t* name;
        int number, grade, level;
    };
    // A number above 0 gives grade number / 20000 + 1 and level (number % 20000) / 1000. For 21003
    // that is 1 + 1 = 2 and 1003 / 1000 = 1; for 59999 it is 2 + 1 = 3 and 19999 / 1000 = 19. A
    // name without a number gives 0 for all three. A "." costs the name its last four characters,
    // however long the extension is, so "Module15.z" shrinks to "Module" and has no digits left.
    const Case cases[] = {
        {L"Module1001", 1001, 1, 1},
        {L"Spanish_English_Module21003.zip", 21003, 2, 1},
        {L"Module40999", 40999, 3, 0},
        {L"Module59999", 59999, 3, 19},
        {L"1234", 1234, 1, 1},
        {L"readme.txt", 0, 0, 0},
        {L"Module12.zip", 12, 1, 0},
        {L"Module12.txt", 12, 1, 0},
        {L"Module12.html", 12, 1, 0}, // the conversion stops at the "." left over
        {L"Module", 0, 0, 0},
        {L"", 0, 0, 0},
        // Shorter than the extension that the "." makes it cut: nothing is left to read.
        {L"a.b", 0, 0, 0},
        {L".txt", 0, 0, 0},
        {L"Module1.x", 0, 0, 0},
        {L"Module15.z", 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(W(String(c.name)));
        // No row expects -1, so an output that the parser left unwritten would fail, even where 0
        // is the right answer.
        int grade = -1, level = -1, number = -1;
        Tesk::ParseModuleName(String(c.name), grade, level, number);
        EXPECT_EQ(number, c.number);
        EXPECT_EQ(grade, c.grade);
        EXPECT_EQ(level, c.level);
    }
}

TEST(ModuleNumberTest, SplitGivesGradeLevelAndDecimalText)
{
    struct Case
    {
        int number, grade, level;
        const char* text;
    };
    // The rows sit on both sides of the steps: 999 and 1000 differ in level, 19999 and 20000 in
    // grade. Zero stands apart with grade 0 instead of 1. The split does not limit its results:
    // 19999 gives level 19 and 60000 gives grade 4, for which GetLevel and GetGrade return null
    // handles.
    const Case cases[] = {
        {0, 0, 0, "0"},         {999, 1, 0, "999"},      {1000, 1, 1, "1000"},
        {3999, 1, 3, "3999"},   {15999, 1, 15, "15999"}, {19999, 1, 19, "19999"},
        {20000, 2, 0, "20000"}, {23000, 2, 3, "23000"},  {60000, 4, 0, "60000"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.number);
        int grade = -1, level = -1;
        EXPECT_EQ(W(Tesk::SplitModuleNumber(c.number, grade, level)), c.text);
        EXPECT_EQ(grade, c.grade);
        EXPECT_EQ(level, c.level);
    }
}

//==============================================================================
// Pair keys

TEST(LanguagePairTest, KeysAreSplitAtTheFirstUnderscore)
{
    LanguageCombo pair(String(L"Spanish_English"));
    EXPECT_EQ(W(pair.GetLearning()), "Spanish");
    EXPECT_EQ(W(pair.GetNative()), "English");

    // Without an underscore both halves stay empty; the whole text does not become the learning
    // language.
    LanguageCombo single(String(L"Spanish"));
    EXPECT_TRUE(single.GetLearning().IsEmpty());
    EXPECT_TRUE(single.GetNative().IsEmpty());
}

TEST(LanguagePairTest, OnlyTwoCourseLanguagesMakeAPairKey)
{
    struct Case
    {
        const wchar_t* key;
        bool accepted;
    };
    // Both halves must be exact names, so upper and lower case count. In
    // "Spanish_English_Module1001" the first underscore leaves "English_Module1001" as the second
    // half, which is no language name.
    const Case cases[] = {
        {L"Spanish_English", true},     {L"Dutch_Italian", true},
        {L"German_French", true},       {L"Spanish", false},
        {L"spanish_English", false},    {L"Spanish_ENGLISH", false},
        {L"Korbish_English", false},    {L"_English", false},
        {L"Spanish_", false},           {L"Spanish_English_Module1001", false},
        {L"../Spanish_English", false}, {L"Spanish_English/..", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(W(String(c.key)));
        EXPECT_EQ(Tesk::IsLanguagePairKey(String(c.key)), c.accepted);

        // A new map for each row lets the count show that a refused key left nothing behind.
        LanguageComboMap pairs;
        EXPECT_EQ(Tesk::AddLanguageCombo(pairs, String(c.key)), c.accepted);
        EXPECT_EQ(pairs.GetCount(), c.accepted ? 1u : 0u);
    }
}

TEST(LanguagePairTest, AddingAPresentKeyKeepsItsPair)
{
    LanguageComboMap pairs;
    ASSERT_TRUE(Tesk::AddLanguageCombo(pairs, String(L"Spanish_English")));
    ASSERT_TRUE(Tesk::AddLanguageCombo(pairs, String(L"French_English")));
    // Taken before the key is added again, so that the comparison below can tell the old pair from
    // a replacement.
    SafeItem<LanguageCombo> first = pairs.GetItem(String(L"Spanish_English"));
    ASSERT_TRUE(Tesk::AddLanguageCombo(pairs, String(L"Spanish_English")));

    EXPECT_EQ(pairs.GetCount(), 2u);
    EXPECT_EQ(pairs.GetItem(String(L"Spanish_English")), first);
    EXPECT_TRUE(pairs.GetItem(String(L"German_English")).IsNull());

    // Keys come out sorted, not in the order of adding: French was added second.
    // MatchAvailableCombo depends on this order when several pairs fit.
    Tesk::VArray<String, String> keys = pairs.GetKeys();
    ASSERT_EQ(keys.GetCount(), 2u);
    EXPECT_EQ(W(keys[0]), "French_English");
    EXPECT_EQ(W(keys[1]), "Spanish_English");
}

TEST(LanguagePairTest, MatchKeepsTheNativeLanguageThenTheLearningOne)
{
    struct Case
    {
        const char* what;
        const wchar_t* learning;
        const wchar_t* native;
        const char* expected; // learning|native afterwards
    };
    // The keys in order are French_English, German_Spanish, Italian_English. Italian with Spanish
    // is not installed, so the native Spanish leads to German_Spanish. Dutch with English fits two
    // pairs by its native language, and French_English comes first. No pair has Dutch as native
    // language, so for German with Dutch the learning language decides.
    const Case cases[] = {
        {"installed pair", L"German", L"Spanish", "German|Spanish"},
        {"native kept", L"Italian", L"Spanish", "German|Spanish"},
        {"native kept, first key in order", L"Dutch", L"English", "French|English"},
        {"learning kept", L"German", L"Dutch", "German|Spanish"},
        {"neither: first key", L"Dutch", L"Dutch", "French|English"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        LanguageComboMap pairs;
        Tesk::AddLanguageCombo(pairs, String(L"German_Spanish"));
        Tesk::AddLanguageCombo(pairs, String(L"French_English"));
        Tesk::AddLanguageCombo(pairs, String(L"Italian_English"));

        // The call reads the wanted languages from these strings and writes its choice back into
        // them, so each row needs fresh ones.
        String learning(c.learning), native(c.native);
        Tesk::MatchAvailableCombo(pairs, learning, native);
        EXPECT_EQ(W(learning) + "|" + W(native), c.expected);
    }

    // With no pair to offer the request stays as it was, so unchanged strings do not prove that
    // the pair is installed.
    LanguageComboMap none;
    String learning(L"Italian"), native(L"Dutch");
    Tesk::MatchAvailableCombo(none, learning, native);
    EXPECT_EQ(W(learning) + "|" + W(native), "Italian|Dutch");
}

TEST(LanguagePairTest, MatchPassesOverKeysWithoutUnderscoreAndEmptyHandles)
{
    // Keys that AddLanguageCombo would refuse can still be put in the map by hand.
    LanguageComboMap pairs;
    // In key order the bare "Dutch" comes first, yet it is not taken. The request matches the key
    // "Italian_German" exactly, but that entry holds a null handle, so the native German leads to
    // French_German instead.
    pairs.Add(String(L"Dutch"), SafeItem<LanguageCombo>(new LanguageCombo(String(L"Dutch"))));
    pairs.Add(String(L"Italian_German"), SafeItem<LanguageCombo>());
    Tesk::AddLanguageCombo(pairs, String(L"French_German"));
    String learning(L"Italian"), native(L"German");
    Tesk::MatchAvailableCombo(pairs, learning, native); // a key without a pair is not an installed pair
    EXPECT_EQ(W(learning) + "|" + W(native), "French|German");

    // A map that is not empty but has no usable pair acts like an empty one.
    LanguageComboMap onlyBare;
    onlyBare.Add(String(L"Dutch"), SafeItem<LanguageCombo>(new LanguageCombo(String(L"Dutch"))));
    learning = String(L"Italian");
    native = String(L"German");
    Tesk::MatchAvailableCombo(onlyBare, learning, native);
    EXPECT_EQ(W(learning) + "|" + W(native), "Italian|German");
}

//==============================================================================
// Grades, levels and modules of an installed pair

TEST(LanguagePairTest, GradesAndLevelsExistOnlyInsideTheirRanges)
{
    LanguageCombo pair(String(L"Spanish_English"));
    // Grades run from 1 to 3. Other numbers give a null handle, which a caller must test for
    // before asking it for a level.
    for (int grade : {-1, 0, 4, 60})
        EXPECT_TRUE(pair.GetGrade(grade).IsNull()) << grade;

    SafeItem<Grade> grade = pair.GetGrade(3);
    ASSERT_FALSE(grade.IsNull());
    EXPECT_EQ(grade->GetNumber(), 3);
    EXPECT_EQ(grade->GetOwner(), &pair);
    EXPECT_EQ(pair.GetGrade(3), grade); // made once, then shared

    // Levels run from 1 to 15, fewer than the 0 to 19 that splitting a number can give.
    for (int level : {-1, 0, 16, 19})
        EXPECT_TRUE(grade->GetLevel(level).IsNull()) << level;
    SafeItem<Level> first = grade->GetLevel(1);
    SafeItem<Level> last = grade->GetLevel(15);
    ASSERT_FALSE(first.IsNull());
    ASSERT_FALSE(last.IsNull());
    EXPECT_NE(first, last);
    EXPECT_EQ(grade->GetLevel(15), last);
    EXPECT_EQ(last->GetOwner(), grade.Get());

    // The module loader's way: a number whose level is 0 or whose grade is past 3 finds no level.
    for (int number : {12, 60000, 0})
    {
        int g = 0, l = 0;
        Tesk::SplitModuleNumber(number, g, l);
        // 12 gives grade 1, which exists, and level 0, which does not. 60000 gives grade 4 and 0
        // gives grade 0, so there the handle itself is null and the "||" keeps it from being
        // followed.
        SafeItem<Grade> found = pair.GetGrade(g);
        EXPECT_TRUE(found.IsNull() || found->GetLevel(l).IsNull()) << number;
    }
}

TEST(LanguagePairTest, OneModuleForPairsWithEnglishAndTwoOtherwise)
{
    Level level(nullptr);
    level.AddModule(1001);
    level.AddModule(1001);
    SafeItem<Module> shared = level.GetLearningModule(1001);
    ASSERT_FALSE(shared.IsNull());
    EXPECT_EQ(level.GetNativeModule(1001), shared);
    EXPECT_EQ(shared->GetNumber(), 1001);
    EXPECT_EQ(shared->GetOwner(), &level);
    EXPECT_EQ(shared.GetRefCount(), 3u); // both maps and this handle: the second add made nothing

    // Makes two modules with the same number, one for each map, where AddModule puts a single one
    // in both.
    level.AddModulePair(1002);
    SafeItem<Module> learning = level.GetLearningModule(1002);
    SafeItem<Module> native = level.GetNativeModule(1002);
    ASSERT_FALSE(learning.IsNull());
    ASSERT_FALSE(native.IsNull());
    EXPECT_NE(learning, native);

    // The first call for a number settles it: 1002 keeps its two modules and 1001 its shared one,
    // whichever call follows.
    level.AddModule(1002); // after a pair: nothing changes
    level.AddModulePair(1001);
    EXPECT_EQ(level.GetLearningModule(1002), learning);
    EXPECT_EQ(level.GetNativeModule(1002), native);
    EXPECT_EQ(level.GetNativeModule(1001), shared);

    EXPECT_TRUE(level.GetLearningModule(1003).IsNull());
    EXPECT_TRUE(level.GetNativeModule(1003).IsNull());
}

TEST(LanguagePairTest, UnloadingDropsLevelsAndModulesButKeepsGradesAndHeldHandles)
{
    LanguageComboMap pairs;
    Tesk::AddLanguageCombo(pairs, String(L"Spanish_English"));
    Tesk::AddLanguageCombo(pairs, String(L"French_German"));

    SafeItem<LanguageCombo> spanish = pairs.GetItem(String(L"Spanish_English"));
    SafeItem<Grade> grade = spanish->GetGrade(2);
    SafeItem<Level> level = grade->GetLevel(1);
    level->AddModule(21003);
    SafeItem<Module> kept = level->GetLearningModule(21003);
    pairs.GetItem(String(L"French_German"))->GetGrade(1)->GetLevel(1)->AddModulePair(1001);

    // A level handle still held here could keep the old level alive, and with it the references to
    // the module that the count at the end expects to be gone.
    level = SafeItem<Level>();
    Tesk::UnloadLanguageCombos(pairs);

    EXPECT_EQ(spanish->GetGrade(2), grade);
    // The grade survives and makes a new, empty level on request, so modules have to be added
    // again after unloading.
    SafeItem<Level> fresh = grade->GetLevel(1);
    EXPECT_TRUE(fresh->GetLearningModule(21003).IsNull());
    EXPECT_TRUE(
        pairs.GetItem(String(L"French_German"))->GetGrade(1)->GetLevel(1)->GetNativeModule(1001).IsNull());

    // The handle taken before the release still holds its module, now alone.
    ASSERT_FALSE(kept.IsNull());
    EXPECT_EQ(kept->GetNumber(), 21003);
    EXPECT_EQ(kept.GetRefCount(), 1u);
}

} // namespace

} // namespace LanguageComboTestCases
