/*
 * Checks how a group declared once in a module serves several callers by name. A call element
 * looks the group up, makes its own deep copy on first use and takes its texts and gender answers
 * from that copy, so the declared group acts as a template. The tests build small courses through
 * the ModelBuilder helpers, generate from them and compare learning and native sentences. Later
 * tests cover paired generation across two modules, module lifetime and the limit on nested calls.
 */
#include "course/model/SharedTranslationGroup.h"

#include "tests/course/model/ModelBuilder.h"
#include "tests/support/ErrorText.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>

namespace SharedTranslationGroupTestCases
{

using namespace CourseModelTest;
using Tesk::GroupCallElement;
using Tesk::SharedTranslationGroup;
using Tesk::String;

namespace
{

// ResetGenerationState takes no argument and so acts on state outside the fixture, which one test
// could pass on to the next. TearDown runs before the members are destroyed, so the module still
// exists during the second reset.
class SharedTranslationGroupTest : public ::testing::Test
{
protected:
    void SetUp() override { ResetGenerationState(); }
    void TearDown() override { ResetGenerationState(); }

    // Yields null when element 0 is not a call. The tests dereference the result directly, so the
    // item must have the call as its first element.
    static GroupCallElement* CallOf(Tesk::Item* item)
    {
        return dynamic_cast<GroupCallElement*>(item->GetElement(0));
    }

    Tesk::Module module{nullptr, 1};
};

// AddItem takes the learning label first, then the English label. By learning label the items read
// a, b, c; by English label they read C, A, B.
TEST_F(SharedTranslationGroupTest, ACopyHoldsClonedItemsInLearningOrderAndCopiedSorters)
{
    SharedTranslationGroup* group = AddShared(module, L"Phrase");
    AddItem(*group, L"3", L"1", {Phrase(&module, L"c", L"C")});
    AddItem(*group, L"1", L"2", {Phrase(&module, L"a", L"A")});
    AddItem(*group, L"2", L"3", {Phrase(&module, L"b", L"B")});
    Tesk::VArray<Tesk::AlphaNumericLabel, Tesk::AlphaNumericLabel> order;
    order.AppendPointer(new Tesk::AlphaNumericLabel(L"3"));
    order.AppendPointer(new Tesk::AlphaNumericLabel(L"1"));
    // The sorter watches learning label 2 for the text "b". When it fires, items 3 and 1 fill, in
    // that order, the two places they held between them, so a, b, c becomes c, b, a.
    group->AddSorter(new Tesk::ComponentSorter(L"2", L"b", order));

    SafeItem<SharedTranslationGroup> copy = SharedTranslationGroup::DeepCopy(*group);
    ASSERT_EQ(copy->GetItemCount(), 3u);
    const wchar_t* expectedOrder[] = {L"2", L"3", L"1"}; // English labels of learning labels 1, 2, 3
    for (unsigned long i = 0; i < 3; ++i)
    {
        EXPECT_EQ(W(copy->GetItem(i)->GetEnglishLabel()), expectedOrder[i]);
        EXPECT_NE(copy->GetItem(i), group->GetItem(i));
        EXPECT_EQ(copy->GetItem(i)->GetParent(), group); // the declared group stays the parent
    }
    ASSERT_EQ(copy->GetSorterCount(), 1u);
    EXPECT_EQ(W(copy->GetSorter(0).GetTriggerPhrase()), L"b");
    EXPECT_EQ(copy->GetOwner(), &module);

    // The copied sorter must fire in the copy and leave the native order alone. The trailing blank
    // stays because a group does no sentence clean-up.
    Sentences s = Generate(*copy.Get());
    EXPECT_EQ(s.learning, (std::vector<std::wstring>{L"c b a "}));
    EXPECT_EQ(s.native, (std::vector<std::wstring>{L"C A B "}));
}

TEST_F(SharedTranslationGroupTest, EveryCallSiteGeneratesFromItsOwnCopy)
{
    SharedTranslationGroup* group = AddShared(module, L"Colour");
    AddItem(*group, L"1", L"1",
            {Choice(&module, L"",
                    {Phrase(&module, L"rojo", L"red"), Phrase(&module, L"azul", L"blue"),
                     Phrase(&module, L"verde", L"green")})});
    Tesk::Topic* topic = AddTopic(module);
    Tesk::Item* first = AddItem(*topic, L"1", L"1", {});
    first->AddElement(Call(&module, first, L"Colour"));
    Tesk::Item* second = AddItem(*topic, L"2", L"2", {});
    second->AddElement(Call(&module, second, L"Colour"));

    std::set<std::wstring> seen;
    // Three colours at two call sites give nine pairs, of which three repeat one colour. Sites
    // tied to a single pick could yield just those three, so a fourth distinct sentence proves
    // that they choose independently.
    for (int i = 0; i < 30; ++i)
    {
        Sentences s = Generate(*topic);
        ASSERT_EQ(s.learning.size(), 1u);
        seen.insert(s.learning[0]);
    }
    // Both sites choose freely: the combinations of two different colours turn up as well as equal ones.
    EXPECT_GT(seen.size(), 3u);

    SafeItem<SharedTranslationGroup> a = CallOf(first)->GetSharedCopy();
    SafeItem<SharedTranslationGroup> b = CallOf(second)->GetSharedCopy();
    EXPECT_NE(a.Get(), b.Get());
    EXPECT_NE(a.Get(), group);
    EXPECT_EQ(a.Get(), CallOf(first)->GetSharedCopy().Get()); // made once, then kept
    EXPECT_NE(a->GetItem(0)->GetElement(0), b->GetItem(0)->GetElement(0));
    // The declared group itself is never generated.
    EXPECT_TRUE(group->GetItem(0)->GetLearningText().IsEmpty());

    // A clone of a call starts without a copy and makes its own.
    SafeItem<Element> clone = CallOf(first)->Clone();
    auto* cloned = dynamic_cast<GroupCallElement*>(clone.Get());
    ASSERT_NE(cloned, nullptr);
    EXPECT_NE(cloned->GetSharedCopy().Get(), a.Get());
}

// The copy generates two sentences, split by the Speak, but a call fills one learning and one
// native text and so takes the first of each. The "ignored" already in the native string must be
// overwritten, not added to.
TEST_F(SharedTranslationGroupTest, ACallYieldsTheFirstSentencesOfItsCopy)
{
    SharedTranslationGroup* group = AddShared(module, L"Greeting");
    AddItem(*group, L"1", L"1", {Phrase(&module, L"hola", L"hello")});
    AddItem(*group, L"2", L"2", {Speak(&module)});
    AddItem(*group, L"3", L"3", {Phrase(&module, L"adi\u00F3s", L"goodbye")});
    GroupCallElement call(&module, nullptr, L"Greeting");
    String learning;
    String native(L"ignored");
    call.GetTexts(learning, native);
    EXPECT_EQ(W(learning), L"hola ");
    EXPECT_EQ(W(native), L"hello ");

    // A call of a group that the module lacks yields no learning text and the joining "~".
    GroupCallElement missing(&module, nullptr, L"Nothing");
    learning.Clear();
    native.Clear();
    missing.GetTexts(learning, native);
    EXPECT_TRUE(learning.IsEmpty());
    EXPECT_EQ(W(native), L"~");
    EXPECT_EQ(missing.IndexOf(L"x"), -1);
    EXPECT_TRUE(missing.TextForIndex(0, L"x").IsEmpty());
}

// No text is generated first, so the queries themselves must bring the copy into being. Indexes
// count from zero within the Choice: "él" is 0 and "ella" is 1.
TEST_F(SharedTranslationGroupTest, GenderQueriesGoToTheFirstElementOfTheCopy)
{
    SharedTranslationGroup* group = AddShared(module, L"Subject");
    AddItem(*group, L"1", L"1",
            {Choice(&module, L"SubjectGender",
                    {Phrase(&module, L"\u00E9l", L"he"), Phrase(&module, L"ella", L"she")})});
    GroupCallElement call(&module, nullptr, L"Subject");
    EXPECT_EQ(call.IndexOf(L"ella"), 1);
    EXPECT_EQ(W(call.TextForIndex(0, L"ella")), L"\u00E9l");
    EXPECT_TRUE(call.Contains(L"\u00E9l", nullptr));
}

// The modules list the animals in opposite order, so passing on the bare index would pair "El
// perro" with "Die Katze". The German call has to match the English text: "the dog" is index 0 in
// Spanish and index 1 in German.
TEST_F(SharedTranslationGroupTest, InPairedGenerationTheCallFollowsItsCounterpartsCopy)
{
    Tesk::Module german(nullptr, 2);
    SharedTranslationGroup* animal = AddShared(module, L"Animal");
    AddItem(*animal, L"1", L"1",
            {Choice(&module, L"",
                    {Phrase(&module, L"el perro", L"the dog"), Phrase(&module, L"el gato", L"the cat")})});
    SharedTranslationGroup* tier = AddShared(german, L"Animal");
    AddItem(*tier, L"1", L"1",
            {Choice(&german, L"",
                    {Phrase(&german, L"die Katze", L"the cat"), Phrase(&german, L"der Hund", L"the dog")})});

    Tesk::Topic* first = AddTopic(module);
    Tesk::Item* item = AddItem(*first, L"1", L"1", {});
    item->AddElement(Call(&module, item, L"Animal"));
    AddItem(*first, L"2", L"2", {Phrase(&module, L"come", L"eats")});
    Tesk::Topic* second = AddTopic(german);
    Tesk::Item* paired = AddItem(*second, L"1", L"1", {});
    paired->AddElement(Call(&german, paired, L"Animal"));
    AddItem(*second, L"2", L"2", {Phrase(&german, L"frisst", L"eats")});

    std::set<std::wstring> seen;
    for (int i = 0; i < 20; ++i)
    {
        Sentences s = Generate(*first, second);
        std::wstring joined = s.learning[0] + L"=" + s.native[0];
        EXPECT_TRUE(joined == L"El perro come.=Der Hund frisst." ||
                    joined == L"El gato come.=Die Katze frisst.")
            << joined;
        seen.insert(joined);
    }
    EXPECT_EQ(seen.size(), 2u);
}

// The modules are held by pointer so that one can be destroyed in mid-test. After the Spanish
// reset, first and a point to freed objects and must not be used.
TEST_F(SharedTranslationGroupTest, APairedModuleKeepsNothingOfTheOtherModuleAfterGenerating)
{
    // The learning language's module may be unloaded while the native language's module stays.
    auto spanish = std::make_unique<Tesk::Module>(nullptr, 1);
    auto german = std::make_unique<Tesk::Module>(nullptr, 2);
    AddItem(*AddShared(*spanish, L"Pet"), L"1", L"1",
            {Choice(spanish.get(), L"Pet", {Phrase(spanish.get(), L"gato", L"cat")})});
    AddItem(*AddShared(*german, L"Pet"), L"1", L"1",
            {Choice(german.get(), L"Pet", {Phrase(german.get(), L"Katze", L"cat")})});
    Tesk::Topic* first = AddTopic(*spanish);
    Tesk::Item* a = AddItem(*first, L"1", L"1", {});
    a->AddElement(Call(spanish.get(), a, L"Pet"));
    Tesk::Topic* second = AddTopic(*german);
    Tesk::Item* b = AddItem(*second, L"1", L"1", {});
    b->AddElement(Call(german.get(), b, L"Pet"));

    Sentences s = Generate(*first, second);
    EXPECT_EQ(s.native, (std::vector<std::wstring>{L"Katze."}));
    spanish.reset();
    // This walks through the German call that was paired before. A pointer to a Spanish element
    // kept there would now lead to freed memory.
    EXPECT_EQ(Generate(*second).learning, (std::vector<std::wstring>{L"Katze."}));
    german.reset();
}

TEST_F(SharedTranslationGroupTest, NestingStopsAtTheFixedDepth)
{
    // A chain of groups, each calling the next: 16 levels generate, a 17th is refused.
    const int depth = GroupCallElement::maxCallDepth;
    // The loop includes depth itself, so a limit of 16 gives Level0 to Level16. A call of LevelN
    // passes through N + 1 groups: Level15 uses 16 and still yields the phrase of Level0, while
    // Level16 needs 17 and loses the whole sentence.
    for (int level = 0; level <= depth; ++level)
    {
        SharedTranslationGroup* group = AddShared(module, (L"Level" + std::to_wstring(level)).c_str());
        Tesk::Item* item = AddItem(*group, L"1", L"1", {});
        if (level == 0)
            item->AddElement(Phrase(&module, L"fondo", L"bottom"));
        else
            item->AddElement(Call(&module, item, (L"Level" + std::to_wstring(level - 1)).c_str()));
    }
    Tesk::Topic* deepEnough = AddTopic(module);
    Tesk::Item* a = AddItem(*deepEnough, L"1", L"1", {});
    a->AddElement(Call(&module, a, (L"Level" + std::to_wstring(depth - 1)).c_str()));
    EXPECT_EQ(Generate(*deepEnough).learning, (std::vector<std::wstring>{L"Fondo."}));

    Tesk::Topic* tooDeep = AddTopic(module);
    Tesk::Item* b = AddItem(*tooDeep, L"1", L"1", {});
    b->AddElement(Call(&module, b, (L"Level" + std::to_wstring(depth)).c_str()));
    Sentences s = Generate(*tooDeep);
    EXPECT_TRUE(s.learning.empty());
    EXPECT_TRUE(s.native.empty());
}

TEST_F(SharedTranslationGroupTest, AGroupThatCallsItselfEndsWithAnError)
{
    SharedTranslationGroup* loop = AddShared(module, L"Loop");
    Tesk::Item* item = AddItem(*loop, L"1", L"1", {});
    item->AddElement(Call(&module, item, L"Loop"));
    // This phrase tells a dropped sentence from a skipped call: if the inner call were merely
    // empty, "Otra vez." would still be generated.
    item->AddElement(Phrase(&module, L"otra vez", L"again"));
    Tesk::Topic* topic = AddTopic(module);
    Tesk::Item* use = AddItem(*topic, L"1", L"1", {});
    use->AddElement(Call(&module, use, L"Loop"));

    // The run is repeated because an abandoned generation must not leave nesting state behind that
    // changes the next one.
    for (int i = 0; i < 3; ++i)
    {
        Sentences s = Generate(*topic);
        EXPECT_TRUE(s.learning.empty());
    }
    Tesk::NonSortableVArray<Tesk::pair<String, String>, Tesk::pair<String, String>> variants;
    EXPECT_EQ(Tesk::ListTopicVariants(module.GetTopics(), 0, variants, -1, -1), 0);
    EXPECT_EQ(variants.GetCount(), 0u);

    GroupCallElement direct(&module, nullptr, L"Loop");
    // Outside a topic nothing catches the error, so it reaches the caller, and its text must name
    // the group.
    const std::string error = Tesk::Testing::ThrownErrorText([&] { direct.IndexOf(L"x"); });
    EXPECT_NE(error.find("Loop"), std::string::npos) << error;
}

} // namespace

} // namespace SharedTranslationGroupTestCases
