/*
 * Drives text elements directly through GetTexts, without an item or group around them. An empty
 * native text makes a phrase write both of its texts. A filled one makes it work in reverse,
 * supplying the learning text only if the native text is its own in the current gender. The gender
 * and the published choice indexes are static, so one call's effects reach the next, and the
 * phrase tests run under a fixture that resets them.
 */
#include "course/model/Element.h"

#include "tests/course/model/ModelBuilder.h"

#include <gtest/gtest.h>

namespace ElementTestCases
{

using namespace CourseModelTest;
using Tesk::FixedElement;
using Tesk::String;

namespace
{

// The state reset here outlives a test object. Resetting before and after keeps a gender or preset
// index from reaching another test, whatever order they run in.
class FixedElementTest : public ::testing::Test
{
protected:
    void SetUp() override { ResetGenerationState(); }
    void TearDown() override { ResetGenerationState(); }
};

// One row for ApplyGenderSplit. Gender 0 takes the part before the marker and 1 the part after it.
// A user gender of -1 means undecided, and only then does defaultGender count.
struct GenderSplitCase
{
    int userGender;
    int defaultGender;
    const wchar_t* text;
    const wchar_t* expected;
};

TEST_F(FixedElementTest, GenderSplitTakesTheFormOfTheUserOrTheDefaultGender)
{
    // The first two rows set the default against the user's gender to show that the user's wins.
    // With -1 the same text follows the default: 0 gives "cansado" and 1 gives "cansada". A text
    // without the marker comes back whole, and a marker with nothing after it gives an empty
    // female form.
    const GenderSplitCase cases[] = {
        {0, 1, L"cansado-MALE/FEMALE-cansada", L"cansado"},
        {1, 0, L"cansado-MALE/FEMALE-cansada", L"cansada"},
        {-1, 0, L"cansado-MALE/FEMALE-cansada", L"cansado"},
        {-1, 1, L"cansado-MALE/FEMALE-cansada", L"cansada"},
        // Only the first marker counts: the female form keeps everything after it.
        {1, 0, L"a-MALE/FEMALE-b-MALE/FEMALE-c", L"b-MALE/FEMALE-c"},
        {0, 0, L"a-MALE/FEMALE-b-MALE/FEMALE-c", L"a"},
        {1, 1, L"no marker here", L"no marker here"},
        {1, 1, L"-MALE/FEMALE-", L""},
        // The marker is matched exactly, case included.
        {1, 1, L"a-male/female-b", L"a-male/female-b"},
    };
    for (const auto& c : cases)
    {
        FixedElement::userGender = c.userGender;
        FixedElement::defaultGender = c.defaultGender;
        EXPECT_EQ(W(FixedElement::ApplyGenderSplit(c.text)), c.expected)
            << c.text << " gender " << c.userGender;
    }
}

TEST_F(FixedElementTest, SetGenderKnowsOnlyTheExactWords)
{
    const std::pair<const wchar_t*, int> cases[] = {
        {L"Male", 0}, {L"Female", 1}, {L"male", -1}, {L"FEMALE", -1}, {L"", -1}, {L"Male ", -1},
    };
    for (const auto& c : cases)
    {
        // 5 is a value SetGender gives for none of these words. Without it, the -1 left by "male"
        // would let the later rows pass even if the call wrote nothing.
        FixedElement::userGender = 5;
        FixedElement::SetGender(c.first);
        EXPECT_EQ(FixedElement::userGender, c.second) << c.first;
    }
}

TEST_F(FixedElementTest, ChooseDefaultGenderDrawsBothGenders)
{
    bool seen[2] = {false, false};
    // With an even draw, the chance that 64 tries miss one gender is 2 in 2^64.
    for (int i = 0; i < 64; ++i)
    {
        FixedElement::ChooseDefaultGender();
        // This must stop the test, because the value indexes the two-entry array on the next line.
        ASSERT_TRUE(FixedElement::defaultGender == 0 || FixedElement::defaultGender == 1);
        seen[FixedElement::defaultGender] = true;
    }
    EXPECT_TRUE(seen[0] && seen[1]);
}

TEST_F(FixedElementTest, ForwardUseWritesBothTextsAndPublishesItsChoiceValue)
{
    // Under "Male" the part before the marker is taken from both texts, whatever the words mean,
    // so "ella" and "she" are expected.
    FixedElement phrase(nullptr, L"ella-MALE/FEMALE-él", L"she-MALE/FEMALE-he", L"Person", 2);
    FixedElement::SetGender(L"Male");
    String learning;
    String native;
    phrase.GetTexts(learning, native);
    EXPECT_EQ(W(learning), L"ella");
    EXPECT_EQ(W(native), L"she");
    EXPECT_EQ(Tesk::Element::presetIndexes[L"Person"], 2);

    // A second use overwrites the published index rather than adding a second entry.
    Tesk::Element::SetPresetIndex(L"Person", 0);
    // native still holds "she" from the first call, so this use runs in reverse. The phrase
    // recognises its own text and publishes 2 over the 0 set just above.
    phrase.GetTexts(learning, native);
    EXPECT_EQ(Tesk::Element::presetIndexes.GetCount(), 1u);
    EXPECT_EQ(Tesk::Element::presetIndexes[L"Person"], 2);
}

TEST_F(FixedElementTest, EachTextOfAPhraseSplitsOnItsOwnMarker)
{
    struct Case
    {
        const wchar_t* learning;
        const wchar_t* native;
        const wchar_t* expectedLearning;
        const wchar_t* expectedNative;
    };
    // The marker may stand in one text only, and then the other stays whole. In the last row it
    // begins at position 14 of the learning text but at 1 of the native text, so a position found
    // in one cannot serve for the other.
    const Case cases[] = {
        {L"m-MALE/FEMALE-f", L"tired", L"f", L"tired"},
        {L"cansado", L"tired (m)-MALE/FEMALE-tired (f)", L"cansado", L"tired (f)"},
        {L"long masculine-MALE/FEMALE-f", L"x-MALE/FEMALE-long feminine", L"f", L"long feminine"},
    };
    FixedElement::SetGender(L"Female");
    for (const Case& c : cases)
    {
        FixedElement phrase(nullptr, c.learning, c.native);
        String learning;
        String native;
        phrase.GetTexts(learning, native);
        EXPECT_EQ(W(learning), c.expectedLearning) << c.learning;
        EXPECT_EQ(W(native), c.expectedNative) << c.native;
        // The same phrase in reverse: the native form goes in, and the empty learning text must
        // come back as the matching form.
        String reversed;
        String given(c.expectedNative);
        phrase.GetTexts(reversed, given);
        EXPECT_EQ(W(reversed), c.expectedLearning) << c.learning;
    }
}

TEST_F(FixedElementTest, ReverseUseMatchesOnlyItsOwnNativeTextInTheCurrentGender)
{
    FixedElement phrase(nullptr, L"cansado-MALE/FEMALE-cansada", L"tired (m)-MALE/FEMALE-tired (f)", L"Mood",
                        1);
    FixedElement::SetGender(L"Female");

    String learning;
    String native(L"tired (f)");
    phrase.GetTexts(learning, native);
    EXPECT_EQ(W(learning), L"cansada");
    EXPECT_EQ(W(native), L"tired (f)");
    EXPECT_EQ(Tesk::Element::presetIndexes[L"Mood"], 1);

    // The male form's native text no longer matches once the split has chosen the female form: both texts
    // come back empty and nothing is published.
    Tesk::Element::presetIndexes.RemoveAll();
    // The first use published "Mood", so the map is emptied to let the Find below show whether
    // this call publishes again. learning is empty beforehand, so the visible effect is on native,
    // which goes in filled and comes back empty.
    learning.Clear();
    native = L"tired (m)";
    phrase.GetTexts(learning, native);
    EXPECT_TRUE(learning.IsEmpty());
    EXPECT_TRUE(native.IsEmpty());
    EXPECT_EQ(Tesk::Element::presetIndexes.Find(L"Mood"), -1);
}

TEST_F(FixedElementTest, ContainsComparesWithTheStoredTextBeforeTheSplit)
{
    // After the reset the split would yield "el", yet Contains does not find "el": the stored
    // text, marker included, has to be given.
    FixedElement phrase(nullptr, L"el-MALE/FEMALE-la", L"the");
    EXPECT_TRUE(phrase.Contains(L"el-MALE/FEMALE-la", nullptr));
    EXPECT_FALSE(phrase.Contains(L"el", nullptr));
    EXPECT_FALSE(phrase.Contains(L"la", nullptr));
}

TEST_F(FixedElementTest, CloneIsAnIndependentElementWithTheSameContent)
{
    FixedElement phrase(nullptr, L"uno", L"one", L"Number", 0);
    // copy holds the clone as a plain Element, so the cast also checks that the concrete type
    // survived. fixed points into copy and is valid only while copy holds it.
    SafeItem<Element> copy = phrase.Clone();
    auto* fixed = dynamic_cast<FixedElement*>(copy.Get());
    ASSERT_NE(fixed, nullptr);
    EXPECT_NE(fixed, &phrase);
    EXPECT_EQ(W(fixed->GetLearning()), L"uno");
    EXPECT_EQ(W(fixed->GetNative()), L"one");
    EXPECT_EQ(W(fixed->GetChoiceName()), L"Number");
    EXPECT_EQ(fixed->GetChoiceValue(), 0);
}

TEST(SpeakElementTest, WritesTheMarkerForwardAndReverse)
{
    Tesk::SpeakElement speak(nullptr);
    String learning;
    String native;
    speak.GetTexts(learning, native);
    EXPECT_EQ(W(learning), L"__SPEAK__");
    EXPECT_EQ(W(native), L"__SPEAK__");

    // Unlike a phrase, this element does not compare the native text it is given. It overwrites
    // "something else" with the marker instead of emptying both texts.
    learning.Clear();
    native = L"something else";
    speak.GetTexts(learning, native);
    EXPECT_EQ(W(learning), L"__SPEAK__");
    EXPECT_EQ(W(native), L"__SPEAK__");
    EXPECT_EQ(W(Tesk::SpeakElement::GetMarker()), L"__SPEAK__");
}

} // namespace

} // namespace ElementTestCases
