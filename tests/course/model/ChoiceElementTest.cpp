/*
 * Checks the elements that pick one of several options while a sentence is generated, and the
 * "Choose" elements that fix such a pick beforehand. A Choose stores an index under a name in
 * presetIndexes, and a choice of that name then takes this option instead of drawing one. Choices
 * register by name in their module, where a Choose finds them, so they must be alive when it runs.
 * Presets, played picks and the replay queue are static and outlive a single test, which is why
 * the fixture resets the state around each one.
 */
#include "course/model/ChoiceElement.h"

#include "tests/course/model/ModelBuilder.h"
#include "tests/support/ErrorText.h"

#include <gtest/gtest.h>

#include <memory>

namespace ChoiceElementTestCases
{

using namespace CourseModelTest;
using Tesk::Module;
using Tesk::PresetChoiceElement;
using Tesk::RandomChoiceElement;
using Tesk::String;

namespace
{

// The state is reset on both sides, so that a test neither inherits presets or queued picks nor
// leaves them to tests elsewhere. Tests that expect exact counts in playedChoices depend on this.
class ChoiceElementTest : public ::testing::Test
{
protected:
    void SetUp() override { ResetGenerationState(); }
    void TearDown() override { ResetGenerationState(); }

    /** The number that Random would give next after seeding with seed: tells whether an operation drew. */
    static unsigned int FirstDrawAfterSeed(unsigned int seed)
    {
        // The caller seeds again with the same value, runs the operation and draws once more. An
        // equal number means that the operation took nothing from the sequence, since a draw of
        // its own would have moved it on.
        Tesk::SeedRandom(seed);
        return Tesk::Random(1000000);
    }

    // An empty native text asks for a free choice. A given one asks for the learning text that
    // belongs to it, and is passed in the same string that receives the result.
    static std::pair<std::wstring, std::wstring> Texts(Element& element, const wchar_t* native = L"")
    {
        String learning;
        String nativeText(native);
        element.GetTexts(learning, nativeText);
        return {W(learning), W(nativeText)};
    }

    // As a fixture member the module outlives the elements that a test body creates. They point to
    // it, and named choices take themselves out of it when they are destroyed.
    Module module{nullptr, 1};
};

/** Runs f, which must throw the map's lookup error, and disposes of the error. */
template <typename F>
void ExpectMapLookupError(F f)
{
    EXPECT_EQ(Tesk::Testing::ThrownErrorText(f), "Unable to find keyed item in map");
}

TEST_F(ChoiceElementTest, AChoiceWithOneOptionAlwaysYieldsIt)
{
    SafeItem<Element> choice = Choice(&module, L"", {Phrase(&module, L"sí", L"yes")});
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(Texts(*choice), std::make_pair(std::wstring(L"sí"), std::wstring(L"yes")));
}

TEST_F(ChoiceElementTest, TwoOptionsMostlyAlternateBecauseTheLastPickIsAvoided)
{
    SafeItem<Element> choice =
        Choice(&module, L"", {Phrase(&module, L"a", L"a"), Phrase(&module, L"b", L"b")});
    // Starts empty, which equals neither option, so the first round cannot count as a repeat.
    std::wstring last;
    int repeats = 0;
    int as = 0;
    const int rounds = 400;
    for (int i = 0; i < rounds; ++i)
    {
        std::wstring now = Texts(*choice).first;
        if (now == last)
            ++repeats;
        if (now == L"a")
            ++as;
        last = now;
    }
    // Independent draws would repeat about half of the time; avoiding the last pick for four draws leaves
    // about one repeat in sixteen.
    EXPECT_LT(repeats, rounds / 6);
    // Near alternation gives about 200 of each in 400 rounds; the limits of 133 and 266 leave room
    // for chance.
    EXPECT_GT(as, rounds / 3);
    EXPECT_LT(as, 2 * rounds / 3);
}

TEST_F(ChoiceElementTest, ReverseUseTakesTheFirstOptionWithTheSameNativeText)
{
    // Two options share the native text "car", so the order of the options decides: "coche" stands
    // before "carro".
    SafeItem<Element> choice = Choice(&module, L"",
                                      {Phrase(&module, L"coche", L"car"), Phrase(&module, L"carro", L"car"),
                                       Phrase(&module, L"moto", L"motorbike")});
    EXPECT_EQ(Texts(*choice, L"car"), std::make_pair(std::wstring(L"coche"), std::wstring(L"car")));
    EXPECT_EQ(Texts(*choice, L"motorbike"),
              std::make_pair(std::wstring(L"moto"), std::wstring(L"motorbike")));
    // No match: nothing is written, so the native text stays as given.
    EXPECT_EQ(Texts(*choice, L"bus"), std::make_pair(std::wstring(), std::wstring(L"bus")));
}

TEST_F(ChoiceElementTest, ANounGenderChoiceChoosesForwardAndItsOptionChecksTheNativeText)
{
    SafeItem<Element> choice =
        Choice(&module, L"NounGender",
               {Phrase(&module, L"el perro", L"the dog"), Phrase(&module, L"la perra", L"the bitch")});
    // Preset 1 picks "la perra" although the given text is "the dog". That option finds its own
    // "the bitch" does not match and leaves both texts empty, whereas an ordinary choice would
    // search its options for the match. With preset 0 the picked option does match.
    Tesk::Element::SetPresetIndex(L"NounGender", 1);
    EXPECT_EQ(Texts(*choice, L"the dog"), std::make_pair(std::wstring(), std::wstring()));
    Tesk::Element::SetPresetIndex(L"NounGender", 0);
    EXPECT_EQ(Texts(*choice, L"the dog"),
              std::make_pair(std::wstring(L"el perro"), std::wstring(L"the dog")));
}

TEST_F(ChoiceElementTest, APresetIndexDecidesANamedChoiceButNotAnUnnamedOne)
{
    SafeItem<Element> named =
        Choice(&module, L"Person",
               {Phrase(&module, L"yo", L"I"), Phrase(&module, L"tú", L"you"), Phrase(&module, L"él", L"he")});
    SafeItem<Element> unnamed = Choice(&module, L"", {Phrase(&module, L"x", L"x")});
    Tesk::Element::SetPresetIndex(L"Person", 2);
    // Index 7 lies beyond the single option and would select nothing if it were used, so getting
    // "x" shows that a choice without a name does not look up a preset.
    Tesk::Element::SetPresetIndex(L"", 7);
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_EQ(Texts(*named).first, L"él");
        EXPECT_EQ(Texts(*unnamed).first, L"x");
    }
}

TEST_F(ChoiceElementTest, AnIndexBeyondTheOptionsSelectsNothing)
{
    SafeItem<Element> choice =
        Choice(&module, L"Size", {Phrase(&module, L"grande", L"big"), Phrase(&module, L"pequeño", L"small")});
    // With two options the valid indexes are 0 and 1, so 2 is the first one past the end. It is
    // neither wrapped nor cut down to the last option.
    Tesk::Element::SetPresetIndex(L"Size", 2);
    EXPECT_EQ(Texts(*choice), std::make_pair(std::wstring(), std::wstring()));

    // Without this the preset would still be there, and the second check would not rest on the
    // forced index alone.
    Tesk::Element::presetIndexes.RemoveAll();
    choice->forcedIndex = 5;
    EXPECT_EQ(Texts(*choice), std::make_pair(std::wstring(), std::wstring()));
}

TEST_F(ChoiceElementTest, AChoiceWithoutOptionsWritesNothingAndDrawsNothing)
{
    const unsigned int seed = 777;
    unsigned int expected = FirstDrawAfterSeed(seed);
    RandomChoiceElement empty(&module, nullptr, L"");
    // Repeats the seed used for the expected number, so that the draw after GetTexts can be
    // compared with it.
    Tesk::SeedRandom(seed);
    String learning;
    String native;
    empty.GetTexts(learning, native);
    EXPECT_TRUE(learning.IsEmpty());
    EXPECT_TRUE(native.IsEmpty());
    EXPECT_EQ(Tesk::Random(1000000), expected);
}

TEST_F(ChoiceElementTest, ForcedIndexIsUsedAndReported)
{
    SafeItem<Element> choice =
        Choice(&module, L"", {Phrase(&module, L"a", L"A"), Phrase(&module, L"b", L"B")});
    // GetTexts sets forcedIndexUsed when it takes this index. NextVariant reads that flag to tell
    // whether the choice had a part in the sentence.
    choice->forcedIndex = 1;
    EXPECT_EQ(Texts(*choice).first, L"b");
    EXPECT_TRUE(choice->forcedIndexUsed);
}

TEST_F(ChoiceElementTest, NextVariantCountsLikeADigit)
{
    SafeItem<Element> choice =
        Choice(&module, L"",
               {Phrase(&module, L"a", L"A"), Phrase(&module, L"b", L"B"), Phrase(&module, L"c", L"C")});
    // Stepping through variants works like counting: false means that this digit moved on and the
    // work is done, true means that the next choice has to move.
    choice->forcedIndex = 0;

    // A choice that the sentence did not use passes the carry on and keeps its index.
    choice->forcedIndexUsed = false;
    EXPECT_TRUE(choice->NextVariant());
    EXPECT_EQ(choice->forcedIndex, 0);

    choice->forcedIndexUsed = true;
    // With three options the index goes 0, 1, 2 and back to 0. The step back to 0 returns true as
    // the carry and sets cycled.
    EXPECT_FALSE(choice->NextVariant());
    EXPECT_EQ(choice->forcedIndex, 1);
    EXPECT_FALSE(choice->NextVariant());
    EXPECT_TRUE(choice->NextVariant());
    EXPECT_EQ(choice->forcedIndex, 0);
    EXPECT_TRUE(choice->cycled);

    // The limit wraps the digit early.
    choice->cycled = false;
    // The index is 0 again here. A limit of 2 leaves it the values 0 and 1 although there are
    // three options, so the second step already carries.
    choice->indexLimit = 2;
    EXPECT_FALSE(choice->NextVariant());
    EXPECT_TRUE(choice->NextVariant());
    EXPECT_TRUE(choice->cycled);
}

TEST_F(ChoiceElementTest, GenderQueriesOfAGenderChoiceAnswerFromItsOwnOptions)
{
    SafeItem<Element> gender =
        Choice(&module, L"SubjectGender", {Phrase(&module, L"él", L"he"), Phrase(&module, L"ella", L"she")});
    // IndexOf gives the position of a text among the options, or -1. TextForIndex uses its second
    // argument to find the options that contain that word and returns the one at the given index:
    // from "ella" and 0 it gets "él". A word found nowhere gives an empty text.
    EXPECT_EQ(gender->IndexOf(L"ella"), 1);
    EXPECT_EQ(gender->IndexOf(L"él"), 0);
    EXPECT_EQ(gender->IndexOf(L"ello"), -1);
    EXPECT_EQ(W(gender->TextForIndex(0, L"ella")), L"él");
    EXPECT_EQ(W(gender->TextForIndex(1, L"ella")), L"ella");
    EXPECT_EQ(W(gender->TextForIndex(0, L"nadie")), L"");

    // Without "Gender" in its name a choice answers only from nested choices.
    SafeItem<Element> plain =
        Choice(&module, L"Subject", {Phrase(&module, L"él", L"he"), Phrase(&module, L"ella", L"she")});
    EXPECT_EQ(plain->IndexOf(L"ella"), -1);
}

TEST_F(ChoiceElementTest, GenderQueriesWalkThroughNestedChoices)
{
    SafeItem<Element> adjectives =
        Choice(&module, L"",
               {Choice(&module, L"TiredGender",
                       {Phrase(&module, L"cansado", L"tired"), Phrase(&module, L"cansada", L"tired")}),
                Choice(&module, L"TallGender",
                       {Phrase(&module, L"alto", L"tall"), Phrase(&module, L"alta", L"tall")})});
    // The index counts within the inner choice that holds the word. "cansado" is 0 and "alta" is 1
    // in their own choices, so the masculine and feminine forms of different adjectives line up.
    EXPECT_EQ(adjectives->IndexOf(L"alta"), 1);
    EXPECT_EQ(adjectives->IndexOf(L"cansado"), 0);
    EXPECT_EQ(W(adjectives->TextForIndex(0, L"alta")), L"alto");
    EXPECT_EQ(W(adjectives->TextForIndex(1, L"cansado")), L"cansada");

    // The path takes one index for each level of nesting: 1 for the "TallGender" choice among the
    // outer options, and 1 for "alta" inside it.
    Tesk::SVArray<unsigned long, unsigned long> path;
    EXPECT_TRUE(adjectives->Contains(L"alta", &path));
    ASSERT_EQ(path.GetCount(), 2u);
    EXPECT_EQ(path[0], 1u);
    EXPECT_EQ(path[1], 1u);
}

TEST_F(ChoiceElementTest, NamedChoicesEnterAndLeaveTheModuleThemselves)
{
    // Creating a named choice is enough to register it, and a later one of the same name takes
    // over the entry.
    auto first = std::make_unique<RandomChoiceElement>(&module, nullptr, L"Animal");
    EXPECT_EQ(module.FindNamedChoice(L"Animal"), first.get());
    auto second = std::make_unique<RandomChoiceElement>(&module, nullptr, L"Animal");
    EXPECT_EQ(module.FindNamedChoice(L"Animal"), second.get());

    // The replaced choice leaves the entry of its successor alone.
    first.reset();
    EXPECT_EQ(module.FindNamedChoice(L"Animal"), second.get());

    // A clone registers under the same name and takes the entry from its original. When the clone
    // goes, the entry goes with it: the original is still alive but is not put back.
    SafeItem<Element> copy = second->Clone();
    EXPECT_EQ(module.FindNamedChoice(L"Animal"), copy.Get());
    copy = SafeItem<Element>();
    EXPECT_EQ(module.FindNamedChoice(L"Animal"), nullptr);

    // A "Choose" of a name whose choice is gone fails in an orderly way instead of reading freed memory.
    second.reset();
    // Creating the Choose succeeds even though the name has no entry; the lookup happens, and
    // fails, when its texts are asked for.
    SafeItem<Element> choose = Choose(&module, L"Animal");
    ExpectMapLookupError([&] { Texts(*choose); });
}

TEST_F(ChoiceElementTest, CloneCopiesTheOptionsDeeply)
{
    SafeItem<Element> original =
        Choice(&module, L"", {Phrase(&module, L"a", L"A"), Phrase(&module, L"b", L"B")});
    SafeItem<Element> copy = original->Clone();
    auto* o = dynamic_cast<RandomChoiceElement*>(original.Get());
    auto* c = dynamic_cast<RandomChoiceElement*>(copy.Get());
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(c->GetOptionCount(), 2);
    // Different addresses show that the copy has options of its own, so it does not depend on
    // those of the original.
    EXPECT_NE(c->GetOption(0), o->GetOption(0));
    EXPECT_EQ(W(dynamic_cast<Tesk::FixedElement*>(c->GetOption(1))->GetLearning()), L"b");
}

TEST_F(ChoiceElementTest, PlainChooseAvoidsTheIndexTakenLast)
{
    // This handle is not used again, but it keeps the choice alive and so its entry in the module,
    // which both Choose elements need.
    SafeItem<Element> named =
        Choice(&module, L"Fruit",
               {Phrase(&module, L"a", L"a"), Phrase(&module, L"b", L"b"), Phrase(&module, L"c", L"c")});
    SafeItem<Element> first = Choose(&module, L"Fruit");
    SafeItem<Element> second = Choose(&module, L"Fruit");
    int last = -1;
    for (int i = 0; i < 60; ++i)
    {
        // The two elements take turns, yet no index follows itself: the last pick is kept by name
        // in lastPlainChoices and not in the element. Each round also adds one entry to
        // playedChoices, 60 in all.
        Texts(i % 2 == 0 ? *first : *second);
        int now = Tesk::Element::presetIndexes[L"Fruit"];
        EXPECT_NE(now, last) << "round " << i;
        EXPECT_EQ(Tesk::PresetChoiceElement::lastPlainChoices[L"Fruit"], now);
        last = now;
    }
    EXPECT_EQ(Tesk::PresetChoiceElement::playedChoices.GetCount(), 60u);
}

TEST_F(ChoiceElementTest, ChooseOfAChoiceWithFewerThanTwoOptionsPresetsZeroWithoutDrawing)
{
    SafeItem<Element> single = Choice(&module, L"Only", {Phrase(&module, L"a", L"a")});
    SafeItem<Element> choose = Choose(&module, L"Only");
    const unsigned int seed = 4242;
    unsigned int expected = FirstDrawAfterSeed(seed);
    Tesk::SeedRandom(seed);
    // A Choose writes no text itself; its effect is the preset that the named choice reads later.
    // With one option there is nothing to decide, so it stores 0 and leaves the random sequence
    // alone.
    EXPECT_EQ(Texts(*choose), std::make_pair(std::wstring(), std::wstring()));
    EXPECT_EQ(Tesk::Element::presetIndexes[L"Only"], 0);
    EXPECT_EQ(Tesk::Random(1000000), expected);
}

TEST_F(ChoiceElementTest, ReplayWithoutRecordFails)
{
    SafeItem<Element> named =
        Choice(&module, L"Colour", {Phrase(&module, L"a", L"a"), Phrase(&module, L"b", L"b")});
    // Replaying needs a pick recorded earlier under this name. There is none, so generation throws
    // the lookup error and does not fall back to a draw.
    SafeItem<Element> replay = Choose(&module, L"Colour", PresetChoiceElement::ReplayMode);
    ExpectMapLookupError([&] { Texts(*replay); });
}

TEST_F(ChoiceElementTest, TheReplayQueueComesBeforeEverythingElse)
{
    SafeItem<Element> named =
        Choice(&module, L"Day",
               {Phrase(&module, L"a", L"a"), Phrase(&module, L"b", L"b"), Phrase(&module, L"c", L"c")});
    SafeItem<Element> choose = Choose(&module, L"Day");
    // Queued picks are used from the front, 2 and then 1, and each is removed by its use. The
    // forced index 0 waits until the queue is empty, so the first two rounds leave forcedIndexUsed
    // false.
    PresetChoiceElement::replayQueue.Append(2);
    PresetChoiceElement::replayQueue.Append(1);
    choose->forcedIndex = 0;
    Texts(*choose);
    EXPECT_EQ(Tesk::Element::presetIndexes[L"Day"], 2);
    Texts(*choose);
    EXPECT_EQ(Tesk::Element::presetIndexes[L"Day"], 1);
    EXPECT_FALSE(choose->forcedIndexUsed);
    // Replayed picks are not played again.
    EXPECT_EQ(PresetChoiceElement::playedChoices.GetCount(), 0u);
    // The queue is now empty, and the forced index takes effect.
    Texts(*choose);
    EXPECT_EQ(Tesk::Element::presetIndexes[L"Day"], 0);
    EXPECT_TRUE(choose->forcedIndexUsed);
}

TEST_F(ChoiceElementTest, CloneOfAChooseKeepsTheNameButNotTheMode)
{
    // No choice called "Colour" is needed, since neither creating nor cloning a Choose looks the
    // name up. The copy of a recording element is a plain one, so code that clones it must not
    // count on it to record.
    SafeItem<Element> record = Choose(&module, L"Colour", PresetChoiceElement::RecordMode);
    SafeItem<Element> copy = record->Clone();
    auto* preset = dynamic_cast<PresetChoiceElement*>(copy.Get());
    ASSERT_NE(preset, nullptr);
    EXPECT_EQ(W(preset->GetPresetName()), L"Colour");
    EXPECT_EQ(preset->GetMode(), PresetChoiceElement::PlainMode);
}

} // namespace

} // namespace ChoiceElementTestCases
