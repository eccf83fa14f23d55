/*
 * Checks the ordering of items by their labels and the building of sentences from a single group.
 * A label is compared by its number, then by the rest, and an item has one label for each
 * language, so a group can give two word orders. Generating builds the items, lets sorters
 * rearrange the learning side, splits the text at Speak elements and records native texts by
 * English label. Group output is raw: capitals, full stops and trimming are left to the topic.
 */
#include "course/model/TranslationGroup.h"

#include "tests/course/model/ModelBuilder.h"
#include "tests/support/ErrorText.h"

#include <gtest/gtest.h>

#include <memory>

namespace TranslationGroupTestCases
{

using namespace CourseModelTest;
using Tesk::AlphaNumericLabel;
using Tesk::String;

namespace
{

TEST(AlphaNumericLabelTest, LabelsOrderByNumberThenSuffix)
{
    struct Case
    {
        const wchar_t* a;
        const wchar_t* b;
        int expected;
    };
    // The number counts before the text, so "12a" comes after "3". With equal numbers the suffix
    // decides by character code, which puts "10B" before "10a". Labels without a number come
    // before those with one, and "07" comes before "7" although both have the value 7.
    const Case cases[] = {
        {L"2", L"10", -1}, {L"10", L"10a", -1},  {L"10a", L"10b", -1}, {L"10b", L"11", -1},
        {L"9", L"10", -1}, {L"10", L"10", 0},    {L"10a", L"10", 1},   {L"12a", L"3", 1},
        {L"a", L"1", -1},  {L"10B", L"10a", -1}, {L" 4", L"4", -1},    {L"07", L"7", -1},
        {L"7", L"07", 1},  {L"", L"0", -1},      {L"4 ", L"4", 1},     {L"4 a", L"4a", -1},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(AlphaNumericLabel::Compare(c.a, c.b), c.expected) << W(c.a) << " vs " << W(c.b);
        // Swapping the arguments must flip the sign, or a map sorted by this comparison could not
        // find its keys reliably.
        EXPECT_EQ(AlphaNumericLabel::Compare(c.b, c.a), -c.expected) << W(c.b) << " vs " << W(c.a);
    }
    // Equal only when the texts are: labels that split alike are still distinct keys.
    EXPECT_FALSE(AlphaNumericLabel(L"07") == AlphaNumericLabel(L"7"));
    EXPECT_TRUE(AlphaNumericLabel(L"7a") == AlphaNumericLabel(L"7a"));
}

// The keys go in unsorted and come out in label order; plain text order would put "2" last. Find
// needs the exact text, so "010a" does not match "10a".
TEST(AlphaNumericLabelTest, ALabelMapKeepsLabelOrder)
{
    Tesk::Map<int, AlphaNumericLabel> map;
    const wchar_t* labels[] = {L"11", L"10b", L"2", L"10a", L"10"};
    for (const wchar_t* label : labels)
        map.Add(label, 0);
    std::vector<std::wstring> keys;
    for (unsigned long i = 0; i < map.GetCount(); ++i)
        keys.push_back(W(map.GetKey(i)));
    EXPECT_EQ(keys, (std::vector<std::wstring>{L"2", L"10", L"10a", L"10b", L"11"}));
    EXPECT_NE(map.Find(L"10a"), -1);
    EXPECT_EQ(map.Find(L"010a"), -1);
}

class TranslationGroupTest : public ::testing::Test
{
protected:
    void SetUp() override { ResetGenerationState(); }
    void TearDown() override { ResetGenerationState(); }

    static Tesk::ComponentSorter* MakeSorter(const wchar_t* triggerLabel, const wchar_t* triggerPhrase,
                                             const std::vector<const wchar_t*>& order)
    {
        Tesk::VArray<AlphaNumericLabel, AlphaNumericLabel> labels;
        for (const wchar_t* label : order)
            labels.AppendPointer(new AlphaNumericLabel(label));
        return new Tesk::ComponentSorter(triggerLabel, triggerPhrase, labels);
    }

    Tesk::Module module{nullptr, 1};
    // Declared after module because it is built with a pointer to it; the group is also destroyed
    // first.
    Tesk::TranslationGroup group{&module};
};

// Label "1a" falls between 1 and 2, so the learning side reads el, coche, rojo. The native side
// follows the second labels and reads red, the, car.
TEST_F(TranslationGroupTest, EachLanguageFollowsItsOwnLabels)
{
    AddItem(group, L"2", L"1", {Phrase(&module, L"rojo", L"red")});
    AddItem(group, L"1", L"2", {Phrase(&module, L"el", L"the")});
    AddItem(group, L"1a", L"3", {Phrase(&module, L"coche", L"car")});
    Sentences s = Generate(group);
    EXPECT_EQ(s.learning, (std::vector<std::wstring>{L"el coche rojo "}));
    EXPECT_EQ(s.native, (std::vector<std::wstring>{L"red the car "}));
}

// AddItem reports a refusal by returning an error object, which the test then owns. The refused
// item still counts in the item list, but neither order map gains an entry.
TEST_F(TranslationGroupTest, ADuplicateLearningLabelIsRefused)
{
    AddItem(group, L"1", L"1", {Phrase(&module, L"a", L"a")});
    SafeItem<Tesk::Item> second(new Tesk::Item(&group, AlphaNumericLabel(L"2")));
    std::unique_ptr<Tesk::ErrorInfo> error(group.AddItem(second, L"1"));
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(W(error->GetMessage()), L"Duplicate learning language ordering");
    EXPECT_EQ(group.GetItemCount(), 2u);
    EXPECT_EQ(group.GetLearningOrderMap().GetCount(), 1u);
    EXPECT_EQ(group.GetEnglishOrderMap().GetCount(), 1u);
}

TEST_F(TranslationGroupTest, SpeakSplitsTheSentences)
{
    AddItem(group, L"1", L"1", {Phrase(&module, L"hola", L"hello")});
    AddItem(group, L"2", L"2", {Speak(&module)});
    AddItem(group, L"3", L"3", {Phrase(&module, L"adiós", L"goodbye")});
    Sentences middle = Generate(group);
    EXPECT_EQ(middle.learning, (std::vector<std::wstring>{L"hola ", L"adiós "}));
    EXPECT_EQ(middle.native, (std::vector<std::wstring>{L"hello ", L"goodbye "}));

    // A final "Speak": the learning list drops the empty last sentence, the native list keeps it.
    Tesk::TranslationGroup last(&module);
    AddItem(last, L"1", L"1", {Phrase(&module, L"hola", L"hello")});
    AddItem(last, L"2", L"2", {Speak(&module)});
    // The two lists can differ in length, here one against two, so code that pairs sentences by
    // position must not rely on equal counts.
    Sentences end = Generate(last);
    EXPECT_EQ(end.learning, (std::vector<std::wstring>{L"hola "}));
    EXPECT_EQ(end.native, (std::vector<std::wstring>{L"hello ", L""}));
}

TEST_F(TranslationGroupTest, AnItemWithoutTextsIsLeftOut)
{
    // Choose needs an existing Choice of that name in the module, so this one is made first and
    // kept although no item holds it.
    SafeItem<Element> named =
        Choice(&module, L"Mood", {Phrase(&module, L"x", L"x"), Phrase(&module, L"y", L"y")});
    AddItem(group, L"1", L"1", {Phrase(&module, L"uno", L"one")});
    AddItem(group, L"2", L"2", {Choose(&module, L"Mood")});
    AddItem(group, L"3", L"3", {Phrase(&module, L"tres", L"three")});
    Sentences s = Generate(group);
    EXPECT_EQ(s.learning, (std::vector<std::wstring>{L"uno tres "}));
    EXPECT_EQ(s.native, (std::vector<std::wstring>{L"one three "}));
    EXPECT_EQ(group.GetNativeByEnglishLabel().GetCount(), 2u);
}

TEST_F(TranslationGroupTest, TheNativeMapHoldsTheTextsOfTheLastBuildOnly)
{
    SafeItem<Element> choice =
        Choice(&module, L"", {Phrase(&module, L"s\u00ED", L"yes"), Phrase(&module, L"ja", L"")});
    AddItem(group, L"1", L"1", {Phrase(&module, L"uno", L"one")});
    AddItem(group, L"2", L"2", {choice});

    // forcedIndex fixes the pick, which makes the builds repeatable: 0 gives "yes" and 1 gives an
    // empty native text. FindValue returns null for a missing label, so the count is asserted
    // before the result is dereferenced.
    choice->forcedIndex = 0;
    Generate(group);
    ASSERT_EQ(group.GetNativeByEnglishLabel().GetCount(), 2u);
    EXPECT_EQ(W(*group.GetNativeByEnglishLabel().FindValue(L"2")), L"yes");

    // The second build gives item 2 no native text: its entry of the first build must not survive.
    choice->forcedIndex = 1;
    Generate(group);
    EXPECT_EQ(group.GetNativeByEnglishLabel().GetCount(), 1u);
    EXPECT_EQ(group.GetNativeByEnglishLabel().FindValue(L"2"), nullptr);
    EXPECT_EQ(W(*group.GetNativeByEnglishLabel().FindValue(L"1")), L"one");

    choice->forcedIndex = 0;
    Generate(group);
    EXPECT_EQ(W(*group.GetNativeByEnglishLabel().FindValue(L"2")), L"yes");
}

TEST_F(TranslationGroupTest, AnErrorInABuildLeavesTheItemsBeforeItFinished)
{
    // Phrases take their texts only once the whole group is built: an error on the way must still give them.
    Tesk::Item* first = AddItem(group, L"1", L"1", {Phrase(&module, L"uno", L"one")});
    AddItem(group, L"2", L"2", {Choice(&module, L"", {Phrase(&module, L"dos", L"two")})});
    AddItem(group, L"3", L"3", {Choose(&module, L"Missing")}); // the module has no such choice
    Tesk::Item* last = AddItem(group, L"4", L"4", {Phrase(&module, L"cuatro", L"four")});
    Tesk::SentenceList learning;
    Tesk::SentenceList native;
    // The error passes through to the caller, but the group first finishes what it has built:
    // items 1 and 2 have their texts and native entries, item 4 has none, and no sentence reaches
    // the lists.
    EXPECT_EQ(Tesk::Testing::ThrownErrorText([&] { group.Generate(learning, native, nullptr); }),
              "Unable to find keyed item in map");
    EXPECT_EQ(W(first->GetLearningText()), L"uno");
    EXPECT_EQ(W(first->GetNativeText()), L"one");
    EXPECT_EQ(group.GetNativeByEnglishLabel().GetCount(), 2u);
    EXPECT_EQ(W(*group.GetNativeByEnglishLabel().FindValue(L"2")), L"two");
    EXPECT_TRUE(last->GetLearningText().IsEmpty()); // never built
    EXPECT_EQ(learning.GetCount(), 0u);
}

TEST_F(TranslationGroupTest, ASorterReordersTheNamedItemsWhenItsTriggerFires)
{
    struct Case
    {
        const char* what;
        const wchar_t* subject;
        const wchar_t* triggerPhrase;
        std::vector<const wchar_t*> order;
        const wchar_t* expected;
    };
    // The listed items share out the places they already hold. With 9, 4, 2 the label 9 is
    // skipped, and items 4 and 2 fill the second and fourth places, giving "yo ya veo lo". The
    // subject "yo " does not equal the trigger "yo", although its blank is trimmed in the output.
    const Case cases[] = {
        {"the trigger phrase swaps the two items", L"yo", L"yo", {L"3", L"2"}, L"yo veo lo ya "},
        {"another phrase leaves the order", L"tú", L"yo", {L"3", L"2"}, L"tú lo veo ya "},
        {"a label that no item has is skipped", L"yo", L"yo", {L"9", L"4", L"2"}, L"yo ya veo lo "},
        {"the trigger is compared before trimming", L"yo ", L"yo", {L"3", L"2"}, L"yo lo veo ya "},
        {"a label given twice moves its item once", L"yo", L"yo", {L"3", L"3", L"2"}, L"yo veo lo ya "},
    };
    for (const auto& c : cases)
    {
        // A new group for each case keeps the sorter of one case out of the next.
        Tesk::TranslationGroup sorted(&module);
        AddItem(sorted, L"1", L"1", {Phrase(&module, c.subject, L"I")});
        AddItem(sorted, L"2", L"2", {Phrase(&module, L"lo", L"it")});
        AddItem(sorted, L"3", L"3", {Phrase(&module, L"veo", L"see")});
        AddItem(sorted, L"4", L"4", {Phrase(&module, L"ya", L"now")});
        sorted.AddSorter(MakeSorter(L"1", c.triggerPhrase, c.order));
        Sentences s = Generate(sorted);
        ASSERT_EQ(s.learning.size(), 1u) << c.what;
        EXPECT_EQ(s.learning[0], c.expected) << c.what;
        // Sorters work on the learning side; the native order stays the same in all cases.
        EXPECT_EQ(s.native[0], L"I it see now ") << c.what;
    }
}

// The first element creates an item labelled 1 in both orders. Once an item exists, the call adds
// nothing and returns null, so a caller has to check the result.
TEST_F(TranslationGroupTest, TheFirstElementOfAnItemlessGroupMakesItemOne)
{
    Tesk::Item* item = group.AddFirstElement(Phrase(&module, L"a", L"A"));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(W(item->GetEnglishLabel()), L"1");
    EXPECT_EQ(group.GetLearningOrderMap().Find(L"1"), 0);
    EXPECT_EQ(item->GetElementCount(), 1u);
    EXPECT_EQ(group.AddFirstElement(Phrase(&module, L"b", L"B")), nullptr);
    EXPECT_EQ(group.GetItemCount(), 1u);
}

} // namespace

} // namespace TranslationGroupTestCases
