/*
 * Lists the sentence pairs a topic can produce and checks how a module looks up shared groups and
 * named choices. ListTopicVariants treats each free choice as a digit of a counter, generates once
 * per combination and returns the pairs in the order of their texts, keeping one pair for each
 * native sentence. To do so it forces indexes on the topic's own elements and suspends its
 * filters, and all of that has to be put back, even after an error.
 */
#include "course/model/Module.h"

#include "tests/course/model/ModelBuilder.h"

#include <gtest/gtest.h>

namespace ModuleTestCases
{

using namespace CourseModelTest;
using Tesk::String;

namespace
{

using Variants = Tesk::NonSortableVArray<Tesk::pair<String, String>, Tesk::pair<String, String>>;

// The module is a member, so each test starts with an empty one. The first topic a test adds
// becomes topic 0, the one List reads.
class ModuleTest : public ::testing::Test
{
protected:
    void SetUp() override { ResetGenerationState(); }
    void TearDown() override { ResetGenerationState(); }

    /** The variants of topic 0 as "learning=native" lines, and the count returned. */
    std::pair<int, std::vector<std::wstring>> List(int limit = -1, int maxCount = -1)
    {
        // A limit or maxCount of -1 sets no bound. The returned count must equal the number of
        // pairs stored, which is checked here for every test that uses List.
        Variants variants;
        int count = Tesk::ListTopicVariants(module.GetTopics(), 0, variants, limit, maxCount);
        std::vector<std::wstring> lines;
        for (unsigned long i = 0; i < variants.GetCount(); ++i)
            lines.push_back(W(variants[i].first) + L"|" + W(variants[i].second));
        EXPECT_EQ(static_cast<unsigned long>(count), variants.GetCount());
        return {count, lines};
    }

    // Makes an unnamed choice with numbered options: prefix "a", count 3 and native prefix "x"
    // give a1/x1, a2/x2 and a3/x3. With sameNative the native texts carry no number and are all
    // equal. The handle owns the choice while its options are added.
    SafeItem<Element> Letters(const wchar_t* prefix, int count, const wchar_t* nativePrefix,
                              bool sameNative = false)
    {
        auto* choice = new Tesk::RandomChoiceElement(&module, nullptr, L"");
        SafeItem<Element> handle(choice);
        for (int i = 1; i <= count; ++i)
        {
            std::wstring l = prefix + std::to_wstring(i);
            std::wstring n = sameNative ? std::wstring(nativePrefix) : nativePrefix + std::to_wstring(i);
            choice->AddOption(Phrase(&module, l.c_str(), n.c_str()));
        }
        return handle;
    }

    Tesk::Module module{nullptr, 1001};
};

TEST_F(ModuleTest, OneChoiceGivesItsOptionsInTheOrderOfTheirTexts)
{
    Tesk::Topic* topic = AddTopic(module);
    // The options are given as gato, abeja, perro, so the expected order shows sorting by text and
    // not the order of adding.
    AddItem(*topic, L"1", L"1",
            {Choice(&module, L"",
                    {Phrase(&module, L"gato", L"a cat"), Phrase(&module, L"abeja", L"a bee"),
                     Phrase(&module, L"perro", L"a dog")})});
    auto result = List();
    EXPECT_EQ(result.first, 3);
    EXPECT_EQ(result.second,
              (std::vector<std::wstring>{L"Abeja.|A bee.", L"Gato.|A cat.", L"Perro.|A dog."}));
}

TEST_F(ModuleTest, IndependentChoicesMultiplyAndTheLimitBoundsEveryDigit)
{
    Tesk::Topic* topic = AddTopic(module);
    AddItem(*topic, L"1", L"1", {Letters(L"a", 3, L"x")});
    AddItem(*topic, L"2", L"2", {Letters(L"b", 2, L"y")});
    auto all = List();
    EXPECT_EQ(all.first, 6);
    EXPECT_EQ(all.second, (std::vector<std::wstring>{L"A1 b1.|X1 y1.", L"A1 b2.|X1 y2.", L"A2 b1.|X2 y1.",
                                                     L"A2 b2.|X2 y2.", L"A3 b1.|X3 y1.", L"A3 b2.|X3 y2."}));
    // The limit applies to each choice separately: 3 options are cut to 2 and the other 2 stay, so
    // 2 x 2 = 4 pairs remain.
    EXPECT_EQ(List(2).first, 4);
    // maxCount bounds the whole list instead. The one pair kept is the first combination, the
    // first option of both choices.
    auto first = List(-1, 1);
    EXPECT_EQ(first.first, 1);
    EXPECT_EQ(first.second, (std::vector<std::wstring>{L"A1 b1.|X1 y1."}));
}

TEST_F(ModuleTest, OfPairsWithOneNativeSentenceOnlyTheFirstFoundIsListed)
{
    Tesk::Topic* topic = AddTopic(module);
    AddItem(*topic, L"1", L"1", {Letters(L"a", 3, L"x")});
    // b1 and b2 share the native text "y", so the 3 x 2 = 6 combinations give only 3 different
    // native sentences. For each of them b1 is reached before b2 and is the one kept.
    AddItem(*topic, L"2", L"2", {Letters(L"b", 2, L"y", true)});
    auto result = List();
    EXPECT_EQ(result.first, 3);
    EXPECT_EQ(result.second, (std::vector<std::wstring>{L"A1 b1.|X1 y.", L"A2 b1.|X2 y.", L"A3 b1.|X3 y."}));
}

TEST_F(ModuleTest, AChooseDrivesTheNamedChoicesOfItsName)
{
    Tesk::Topic* topic = AddTopic(module);
    AddItem(*topic, L"1", L"1", {Choose(&module, L"Person")});
    AddItem(*topic, L"2", L"2",
            {Choice(&module, L"Person",
                    {Phrase(&module, L"yo", L"I"), Phrase(&module, L"t\u00FA", L"you"),
                     Phrase(&module, L"ella", L"she")})});
    AddItem(*topic, L"3", L"3",
            {Choice(&module, L"Person",
                    {Phrase(&module, L"corro", L"run"), Phrase(&module, L"corres", L"run"),
                     Phrase(&module, L"corre", L"runs")})});
    // The two "Person" choices follow the index of the Choose and add no digits of their own, so
    // there are 3 pairs and not 3 x 3 = 9. Mixed pairs such as "Yo corres" must not appear.
    auto result = List();
    EXPECT_EQ(result.first, 3);
    EXPECT_EQ(result.second, (std::vector<std::wstring>{L"Ella corre.|She runs.", L"T\u00FA corres.|You run.",
                                                        L"Yo corro.|I run."}));
}

TEST_F(ModuleTest, NestedChoicesAndSharedGroupsAreDigitsToo)
{
    Tesk::SharedTranslationGroup* group = AddShared(module, L"Drink");
    AddItem(*group, L"1", L"1", {Letters(L"d", 2, L"w")});
    Tesk::Topic* topic = AddTopic(module);
    auto* outer = new Tesk::RandomChoiceElement(&module, nullptr, L"");
    SafeItem<Element> outerHandle(outer);
    outer->AddOption(Phrase(&module, L"nada", L"nothing"));
    // The nested choice counts only when the outer one selects it, so the outer choice gives 1 + 2
    // = 3 possibilities and not 2 x 2.
    outer->AddOption(Letters(L"c", 2, L"z"));
    AddItem(*topic, L"1", L"1", {outerHandle});
    Tesk::Item* call = AddItem(*topic, L"2", L"2", {});
    call->AddElement(Call(&module, call, L"Drink"));
    auto result = List();
    // (nada, c1, c2) x (d1, d2)
    EXPECT_EQ(result.first, 6);
    // The order is by sentence text, so the c options come before "nada" although "nada" is the
    // first option.
    EXPECT_EQ(result.second.front(), L"C1 d1.|Z1 w1.");
    EXPECT_EQ(result.second.back(), L"Nada d2.|Nothing w2.");
}

TEST_F(ModuleTest, SpecialSentencesOfTheWordList)
{
    Tesk::Topic* topic = AddTopic(module);
    AddItem(*topic, L"1", L"1", {Phrase(&module, L"2+2=4", L"two and two make four")});
    // List puts in the only bar, so the pair returned is "2+2" and "4.=Two and two make four.": it
    // divides at the equals sign inside the learning sentence.
    EXPECT_EQ(List().second, (std::vector<std::wstring>{L"2+2|4.=Two and two make four."}));

    // A later sentence that repeats the first stands alone.
    Tesk::Module buildUp(nullptr, 2);
    Tesk::Topic* steps = AddTopic(buildUp);
    AddItem(*steps, L"1", L"1", {Phrase(&buildUp, L"hola", L"hello")});
    // The marker item separates the first "hola" from the later sentence that repeats it, so the
    // list holds one pair, with the longer sentence.
    AddItem(*steps, L"2", L"2", {Speak(&buildUp)});
    AddItem(*steps, L"3", L"3", {Phrase(&buildUp, L"hola. adi\u00F3s", L"hello. goodbye")});
    Variants variants;
    EXPECT_EQ(Tesk::ListTopicVariants(buildUp.GetTopics(), 0, variants, -1, -1), 1);
    EXPECT_EQ(W(variants[0].first), L"Hola. Adi\u00F3s.");
}

TEST_F(ModuleTest, TheEnumerationPutsBackWhatItChanged)
{
    Tesk::Topic* topic = AddTopic(module);
    // The test keeps its own handle to the choice so that it can read the element's fields after
    // the listing.
    SafeItem<Element> choice = Letters(L"ala", 2, L"wing");
    AddItem(*topic, L"1", L"1", {choice});
    topic->AddFilter(new Tesk::Filter(false, L"a", L"e"));
    // A limit of 5 is above the 2 options, so it cuts nothing but still makes the listing touch
    // indexLimit, which gives the checks below something to verify.
    auto result = List(5);
    // The filters were suspended while listing.
    EXPECT_EQ(result.second, (std::vector<std::wstring>{L"Ala1.|Wing1.", L"Ala2.|Wing2."}));
    // -1 means neither forced nor limited. A value left behind would pin or narrow the choice in
    // later ordinary generations.
    EXPECT_EQ(choice->forcedIndex, -1);
    EXPECT_EQ(choice->indexLimit, -1);
    EXPECT_FALSE(topic->filtersSuspended);
    EXPECT_EQ(Generate(*topic).learning.size(), 1u);

    // An error in the middle of the enumeration: nothing is listed and the same things are put back.
    AddItem(*topic, L"2", L"2", {Choose(&module, L"Missing")});
    result = List(5);
    // The error does not reach the caller. It sees a count of 0 and an empty list.
    EXPECT_EQ(result.first, 0);
    EXPECT_TRUE(result.second.empty());
    EXPECT_EQ(choice->forcedIndex, -1);
    EXPECT_EQ(choice->indexLimit, -1);
    EXPECT_FALSE(topic->filtersSuspended);

    Variants variants;
    // The module has one topic, so index 3 is out of range and gives 0 as well.
    EXPECT_EQ(Tesk::ListTopicVariants(module.GetTopics(), 3, variants, -1, -1), 0);
}

TEST_F(ModuleTest, ATopicWithoutChoicesGivesOneGeneration)
{
    // Without choices there are no digits to turn, which still leaves one combination and not
    // zero.
    Tesk::Topic* topic = AddTopic(module);
    AddItem(*topic, L"1", L"1", {Phrase(&module, L"buenas noches", L"good night")});
    auto result = List();
    EXPECT_EQ(result.first, 1);
    EXPECT_EQ(result.second, (std::vector<std::wstring>{L"Buenas noches.|Good night."}));
}

TEST_F(ModuleTest, SharedGroupsAreFoundByTheirExactName)
{
    Tesk::SharedTranslationGroup* group = AddShared(module, L"Colour");
    // The handle must refer to the very group that was added. A name that is not found, such as
    // one in another case, gives a null handle and no error.
    EXPECT_EQ(module.FindSharedGroup(L"Colour").Get(), group);
    EXPECT_TRUE(module.FindSharedGroup(L"colour").IsNull());
    EXPECT_TRUE(module.FindSharedGroup(L"").IsNull());
}

TEST_F(ModuleTest, DeletingATopicTakesItsNamedChoicesOutOfTheModule)
{
    // A failed compile deletes the topic it had not finished.
    auto* unfinished = new Tesk::Topic(&module);
    AddItem(*unfinished, L"1", L"1",
            {Choice(&module, L"Weather", {Phrase(&module, L"llueve", L"it rains")})});
    // The named choice is known to the module even though the topic was not added. Without this
    // check, the one after the delete would also pass if it had never been registered.
    ASSERT_NE(module.FindNamedChoice(L"Weather"), nullptr);
    delete unfinished;
    EXPECT_EQ(module.FindNamedChoice(L"Weather"), nullptr);
    // The entry itself must be gone. One left in the map would refer to a choice that was deleted
    // with its topic.
    EXPECT_EQ(module.GetNamedChoices().GetCount(), 0u);
}

} // namespace

} // namespace ModuleTestCases
