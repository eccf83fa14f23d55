/*
 * Checks how an item turns its elements into one pair of texts. Build runs the elements in order:
 * the first normally works forward, and the later ones work in reverse on the native text so far.
 * A paired group can supply that native text from the start. A gender dependency is a separate
 * step, applied once the item and its master have both been built, because it replaces a finished
 * learning text.
 */
#include "course/model/Item.h"

#include "tests/course/model/ModelBuilder.h"
#include "tests/support/ErrorText.h"

#include <gtest/gtest.h>

#include <memory>

namespace ItemTestCases
{

using namespace CourseModelTest;
using Tesk::String;

namespace
{

class ItemTest : public ::testing::Test
{
protected:
    void SetUp() override { ResetGenerationState(); }
    void TearDown() override { ResetGenerationState(); }

    // Builds the item and returns its pair, checking on the way that GetTexts and the two single
    // getters agree. The counterpart text is passed even when empty, and a null paired group means
    // ordinary generation.
    static std::pair<std::wstring, std::wstring> Build(Tesk::Item& item, const wchar_t* native = L"",
                                                       Tesk::TranslationGroup* paired = nullptr)
    {
        const String counterpart(native);
        item.Build(&counterpart, paired);
        String learning;
        String nativeText;
        item.GetTexts(learning, nativeText);
        EXPECT_EQ(W(item.GetLearningText()), W(learning));
        EXPECT_EQ(W(item.GetNativeText()), W(nativeText));
        return {W(learning), W(nativeText)};
    }

    static std::pair<std::wstring, std::wstring> P(const wchar_t* l, const wchar_t* n) { return {l, n}; }

    // module is declared before group because group is constructed with its address. Members are
    // destroyed in reverse, so module also outlives group.
    Tesk::Module module{nullptr, 1};
    Tesk::TranslationGroup group{&module};
};

TEST_F(ItemTest, ASinglePhraseYieldsItsPairAfterTheGenderSplit)
{
    Tesk::Item* item = AddItem(group, L"1", L"1", {Phrase(&module, L"listo-MALE/FEMALE-lista", L"ready")});
    // The gender is set after the phrase was created, which shows that the split is made at Build
    // and not when the text is stored.
    Tesk::FixedElement::SetGender(L"Female");
    EXPECT_EQ(Build(*item), P(L"lista", L"ready"));
}

TEST_F(ItemTest, LaterElementsWorkInReverseOnTheNativeTextSoFar)
{
    struct Case
    {
        const char* what;
        std::vector<SafeItem<Element>> elements;
        std::pair<std::wstring, std::wstring> expected;
    };
    // The first "Choose" takes index 1 from the replay queue.
    Tesk::PresetChoiceElement::replayQueue.Append(1);
    // In the first row index 1 is published under "Pet", so the choice takes its second option,
    // "gato". In the second row "dog" is looked up among the options and "perro" replaces "can".
    // The only choice named "Pet" stands in the first row; the Choose in the fourth has none in
    // its own item.
    const Case cases[] = {
        {"a Choose leaves nothing, and the choice takes its preset",
         {Choose(&module, L"Pet"),
          Choice(&module, L"Pet", {Phrase(&module, L"perro", L"dog"), Phrase(&module, L"gato", L"cat")})},
         P(L"gato", L"cat")},
        {"a choice after a phrase supplies the learning text of the matching option",
         {Phrase(&module, L"can", L"dog"),
          Choice(&module, L"", {Phrase(&module, L"gato", L"cat"), Phrase(&module, L"perro", L"dog")})},
         P(L"perro", L"dog")},
        {"a choice with no matching option empties the learning text",
         {Phrase(&module, L"can", L"dog"), Choice(&module, L"", {Phrase(&module, L"gato", L"cat")})},
         P(L"", L"dog")},
        {"a Choose after a phrase writes nothing, so only the native text stays",
         {Phrase(&module, L"can", L"dog"), Choose(&module, L"Pet")},
         P(L"", L"dog")},
        {"a phrase with another native text leaves the pair as it was",
         {Phrase(&module, L"gato", L"cat"), Phrase(&module, L"perro", L"dog")},
         P(L"gato", L"cat")},
    };
    int n = 0;
    for (const auto& c : cases)
    {
        // The items all go into one group, which is keyed by label, so each row gets a number of
        // its own, from 1 to 5.
        std::wstring label = std::to_wstring(++n);
        Tesk::Item* item = AddItem(group, label.c_str(), label.c_str(), c.elements);
        EXPECT_EQ(Build(*item), c.expected) << c.what;
    }
}

TEST_F(ItemTest, InPairedGenerationTheFirstGroupsNativeTextDrivesEveryElement)
{
    Tesk::TranslationGroup first(&module);
    AddItem(first, L"1", L"1", {Phrase(&module, L"perro", L"dog")});
    Tesk::SentenceList learning;
    Tesk::SentenceList native;
    // The first group is generated before the paired build, so its item "1" already holds its
    // texts when the other group refers to it.
    first.Generate(learning, native, nullptr);

    // Working forward, this choice could take either option. Given "dog" from the item with the
    // same label, it must take the second, "Hund".
    Tesk::Item* matching = AddItem(
        group, L"1", L"1",
        {Choice(&module, L"", {Phrase(&module, L"Katze", L"cat"), Phrase(&module, L"Hund", L"dog")})});
    EXPECT_EQ(Build(*matching, L"dog", &first), P(L"Hund", L"dog"));

    // Without an entry for its English label the item works forward.
    Tesk::Item* other = AddItem(group, L"2", L"2", {Phrase(&module, L"heute", L"today")});
    EXPECT_EQ(Build(*other, L"", &first), P(L"heute", L"today"));
}

TEST_F(ItemTest, AGenderDependentItemTakesTheGenderOfItsMaster)
{
    Tesk::Item* master = AddItem(group, L"1", L"1",
                                 {Choice(&module, L"SubjectGender",
                                         {Phrase(&module, L"él", L"he"), Phrase(&module, L"ella", L"she")})});
    // Both options share the native text "tired", so the native text alone cannot decide between
    // them; the index has to come from the master.
    Tesk::Item* dependent =
        AddItem(group, L"2", L"2",
                {Choice(&module, L"TiredGender",
                        {Phrase(&module, L"cansado", L"tired"), Phrase(&module, L"cansada", L"tired")})});
    dependent->SetGenderDependency(L"1");

    for (int gender = 0; gender < 2; ++gender)
    {
        Tesk::Element::SetPresetIndex(L"SubjectGender", gender);
        // The dependent's own preset is the opposite of the master's. For gender 0 it first builds
        // "cansada", and only the dependency turns that into "cansado", so the check cannot pass
        // by accident.
        Tesk::Element::SetPresetIndex(L"TiredGender", 1 - gender);
        Build(*master);
        Build(*dependent);
        // Both items must be built by now: the step reads what the master produced and changes the
        // text the dependent holds.
        dependent->ApplyGenderDependency();
        EXPECT_EQ(W(dependent->GetLearningText()), gender == 0 ? L"cansado" : L"cansada");
    }

    // When none of its elements knows the text, the learning text stays.
    Tesk::Item* unrelated = AddItem(group, L"3", L"3", {Phrase(&module, L"aquí", L"here")});
    unrelated->SetGenderDependency(L"1");
    Build(*unrelated);
    unrelated->ApplyGenderDependency();
    EXPECT_EQ(W(unrelated->GetLearningText()), L"aquí");
}

TEST_F(ItemTest, AGenderDependencyOnAMissingLabelFails)
{
    Tesk::Item* item = AddItem(group, L"1", L"1", {Phrase(&module, L"a", L"a")});
    // The label is accepted without a lookup. The error comes only when the dependency is applied,
    // and there it is thrown to the caller.
    item->SetGenderDependency(L"9");
    EXPECT_EQ(Tesk::Testing::ThrownErrorText([&] { item->ApplyGenderDependency(); }),
              "Unable to find keyed item in map");
}

TEST_F(ItemTest, CloneCopiesElementsAndLabelsButNotTexts)
{
    Tesk::Item* item =
        AddItem(group, L"1", L"4b",
                {Phrase(&module, L"a", L"A"), Choice(&module, L"", {Phrase(&module, L"b", L"B")})});
    item->SetGenderDependency(L"2");
    // The original is built before it is cloned, so the empty text in the copy shows that texts
    // are left behind and were not simply missing.
    auto built = Build(*item);
    SafeItem<Tesk::Item> copy = item->Clone();
    EXPECT_EQ(copy->GetParent(), &group);
    EXPECT_EQ(W(copy->GetEnglishLabel()), L"4b");
    EXPECT_EQ(W(copy->GetGenderDependency()), L"2");
    ASSERT_EQ(copy->GetElementCount(), 2u);
    // The copy has elements of its own, and the cast below shows that they keep their concrete
    // type.
    EXPECT_NE(copy->GetElement(0), item->GetElement(0));
    EXPECT_NE(dynamic_cast<Tesk::RandomChoiceElement*>(copy->GetElement(1)), nullptr);
    EXPECT_TRUE(copy->GetLearningText().IsEmpty());
    // The pair is the same on each build although a choice is involved: "A" matches none of its
    // options, so the learning text is emptied and "A" stays as the native text.
    EXPECT_EQ(Build(*copy), built);
}

} // namespace

} // namespace ItemTestCases
