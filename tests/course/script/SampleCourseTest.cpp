// The sample course that ships with the application (Spanish for English speakers, module
// 1001) compiles, its verb files cover its verbs, and it generates sentences that agree.

#include "tests/course/script/ScriptTestSupport.h"

#include "core/util/Random.h"
#include "course/model/ChoiceElement.h"
#include "course/model/SharedTranslationGroup.h"
#include "course/verbs/VerbPair.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <regex>
#include <set>
#include <string>

namespace SampleCourseTestCases
{

using namespace Tesk;

namespace
{

// The sample course lives in the content server's folder, in data-folder shape.
const std::string pairFolder = VELNORA_TEST_DATA "/../../server/content/courses/SpanishEnglish";

using Texts = std::map<std::string, std::string>;

// The compiled course is shared by the tests of the suite, so what a test does change (the random
// sequence and the learner's gender) is put back in SetUp before the next one runs.
class SampleCourseTest : public ::testing::Test
{
protected:
    // Errors are kept as text instead of being asserted here. SetUp then fails each test with the
    // compiler's own message, so a broken script is reported wherever it matters.
    static void SetUpTestSuite()
    {
        // Held by a raw pointer that belongs to the suite: TearDownTestSuite deletes it, and the
        // topics, items and elements the tests look at are reached through it.
        module = new Module(nullptr, 1001);
        ScriptParser parser;
        compileMessage = Tesk::Testing::ErrorText(parser.ParseScript(
            String((pairFolder + "/Scripts/Spanish/Module1001/script.txt").c_str()), module));
        // The first folder fills VerbPair::learningVerbs and the second VerbPair::nativeVerbs.
        // Swapping them would look up "hablar" among the English verbs.
        verbsMessage =
            Tesk::Testing::ErrorText(ReloadVerbTables(String((pairFolder + "/Verbs/Spanish").c_str()),
                                                      String((pairFolder + "/Verbs/English").c_str())));
    }
    // The verb tables and the gender are static, so they outlive this suite. Without the cleanup,
    // later suites in the same process would start with the Spanish and English verbs loaded.
    static void TearDownTestSuite()
    {
        delete module;
        module = nullptr;
        VerbPair::learningVerbs.RemoveAll();
        VerbPair::nativeVerbs.RemoveAll();
        FixedElement::SetGender(String());
    }
    // GoogleTest skips the body of a test whose SetUp failed fatally. The bodies therefore rely on
    // a course that compiled, loaded verb tables and topic indexes 0 to 4.
    void SetUp() override
    {
        ASSERT_EQ(compileMessage, "(no error)");
        ASSERT_EQ(verbsMessage, "(no error)");
        ASSERT_EQ(module->GetTopics().GetCount(), 5u);
        // Seeding before each test makes its sentences independent of which tests ran before it,
        // so the checks that count combinations and minimum numbers give the same result whenever
        // a test is run alone or with others.
        SeedRandom(20240601);
        // The greeting test ends with the gender set to Female, so it has to be set again here.
        FixedElement::SetGender(String(L"Male"));
    }

    // Generates topic index runs times and hands every (learning, native) sentence list to check.
    static void Generate(
        int index, int runs,
        const std::function<void(const std::vector<std::string>&, const std::vector<std::string>&)>& check)
    {
        Topic* topic = module->GetTopics()[static_cast<std::uint64_t>(index)];
        for (int run = 0; run < runs; ++run)
        {
            // New lists for each run, so that check sees the sentences of one run only and
            // l.size() is the number of sentences in a single exercise.
            SentenceList learning, native;
            topic->Generate(learning, native, nullptr);
            std::vector<std::string> l, n;
            for (std::uint64_t i = 0; i < learning.GetCount(); ++i)
                l.push_back(learning[i].ToStdString());
            for (std::uint64_t i = 0; i < native.GetCount(); ++i)
                n.push_back(native[i].ToStdString());
            // Lets check index n with the positions of l. A fatal failure here leaves Generate,
            // not the test that called it; one inside check ends only that run, and the loop goes
            // on with the next.
            ASSERT_EQ(l.size(), n.size());
            check(l, n);
        }
    }

    // Static because SetUpTestSuite runs before any fixture object exists.
    static Module* module;
    static std::string compileMessage;
    static std::string verbsMessage;
};

Module* SampleCourseTest::module = nullptr;
std::string SampleCourseTest::compileMessage;
std::string SampleCourseTest::verbsMessage;

// Matches text against pattern, or fails with both.
bool Match(const std::string& text, const char* pattern, std::smatch& parts)
{
    // The whole text has to match, so a missing full stop or an extra word is a mismatch. The
    // parts refer to characters inside text rather than copying them, so text must live as long as
    // parts is used.
    const bool matched = std::regex_match(text, parts, std::regex(pattern));
    // A non-fatal check, so that the caller gets the false result and can leave before it reads
    // groups that were never filled.
    EXPECT_TRUE(matched) << '"' << text << "\" does not match " << pattern;
    return matched;
}

// Walks everything an element can lead to and adds each verb it meets, without removing repeats: a
// verb in a group called from two places is added twice. A null element fails all three casts and
// adds nothing. The recursion ends because the compiler refuses a group that reaches itself.
void CollectVerbs(Element* element, std::vector<VerbPair*>& verbs)
{
    if (auto* verb = dynamic_cast<VerbPair*>(element))
        verbs.push_back(verb);
    // Goes through all the options, not a drawn one, so a verb that is rarely picked is still
    // checked.
    if (auto* choice = dynamic_cast<RandomChoiceElement*>(element))
    {
        for (int i = 0; i < choice->GetOptionCount(); ++i)
            CollectVerbs(choice->GetOption(i), verbs);
    }
    if (auto* call = dynamic_cast<GroupCallElement*>(element))
    {
        SafeItem<SharedTranslationGroup> copy = call->GetSharedCopy();
        // The null test is part of the loop condition, so a call without a group copy simply adds
        // no verbs.
        for (unsigned long i = 0; !copy.IsNull() && i < copy.GetItem()->GetItemCount(); ++i)
            for (unsigned long e = 0; e < copy.GetItem()->GetItem(i)->GetElementCount(); ++e)
                CollectVerbs(copy.GetItem()->GetItem(i)->GetElement(e), verbs);
    }
}

} // namespace

// Checks the script against the verb files without generating anything, so the result does not
// depend on the random draws.
TEST_F(SampleCourseTest, EveryVerbOfTheScriptIsInBothTables)
{
    std::vector<VerbPair*> verbs;
    for (std::uint64_t t = 0; t < module->GetTopics().GetCount(); ++t)
    {
        Topic* topic = module->GetTopics()[t];
        for (unsigned long i = 0; i < topic->GetItemCount(); ++i)
        {
            for (unsigned long e = 0; e < topic->GetItem(i)->GetElementCount(); ++e)
                CollectVerbs(topic->GetItem(i)->GetElement(e), verbs);
        }
    }
    // Guards the loop below: if the walk stopped finding verbs, the loop would check nothing and
    // pass.
    EXPECT_EQ(verbs.size(), 6u);
    for (VerbPair* verb : verbs)
    {
        // Find gives a position, or -1 when the table lacks the infinitive. Both sides are needed,
        // since one Verb line produces a Spanish and an English form.
        EXPECT_NE(VerbPair::learningVerbs.Find(verb->GetLearningInfinitive()), -1);
        EXPECT_NE(VerbPair::nativeVerbs.Find(verb->GetNativeInfinitive()), -1);
        // A misspelt tense does not stop the compiler; it is stored as InvalidTense. The "(no
        // error)" check in SetUp cannot notice it, so it is looked for here.
        for (std::uint64_t i = 0; i < verb->GetTenses().GetCount(); ++i)
            EXPECT_NE(verb->GetTenses()[i], InvalidTense);
    }
}

// Tests the loaded tables directly, so a wrong ending in a verb file shows up here by itself and
// not only as a failed sentence elsewhere.
TEST_F(SampleCourseTest, VerbFilesConjugateRegularAndIrregularVerbs)
{
    struct Case
    {
        VerbTable* table;
        const wchar_t* infinitive;
        Tense tense;
        // Numbered 1 to 6 as in the scripts: I, you, he, we, you (plural), they.
        int person;
        // English forms carry their pronoun ("he speaks"), while Spanish forms are the bare verb.
        const wchar_t* form;
    };
    const Case cases[] = {
        {&VerbPair::learningVerbs, L"hablar", Present, 5, L"habláis"},
        {&VerbPair::learningVerbs, L"hablar", Future, 1, L"hablaré"},
        {&VerbPair::learningVerbs, L"estar", Present, 1, L"estoy"},
        {&VerbPair::learningVerbs, L"estar", Future, 3, L"estará"},
        {&VerbPair::learningVerbs, L"ir", Present, 4, L"vamos"},
        {&VerbPair::learningVerbs, L"ir", Future, 1, L"iré"},
        {&VerbPair::learningVerbs, L"tener", Present, 1, L"tengo"},
        {&VerbPair::learningVerbs, L"tener", Future, 2, L"tendrás"},
        {&VerbPair::learningVerbs, L"querer", Present, 4, L"queremos"},
        {&VerbPair::learningVerbs, L"vivir", Present, 4, L"vivimos"},
        {&VerbPair::nativeVerbs, L"speak", Present, 3, L"he speaks"},
        {&VerbPair::nativeVerbs, L"speak", Future, 6, L"they will speak"},
        {&VerbPair::nativeVerbs, L"have", Present, 3, L"he has"},
        {&VerbPair::nativeVerbs, L"be", Present, 2, L"you are"},
        {&VerbPair::nativeVerbs, L"be", Future, 1, L"I will be"},
        {&VerbPair::nativeVerbs, L"go", Present, 3, L"he goes"},
    };
    // Persons count from 1 but the forms from 0, hence the subtraction: person 5 of "hablar" in
    // the present reads slot 4, "habláis".
    for (const Case& c : cases)
        EXPECT_EQ((*c.table)[String(c.infinitive)][c.tense][static_cast<std::uint64_t>(c.person - 1)],
                  String(c.form))
            << String(c.infinitive).ToStdString();
}

TEST_F(SampleCourseTest, GreetingThenHowTheLearnerFeelsInTheLearnersGender)
{
    const Texts greetings = {{"Hola.", "Hello."},
                             {"Buenos días.", "Good morning."},
                             {"Buenas tardes.", "Good afternoon."},
                             {"Buenas noches.", "Good evening."}};
    const Texts verbs = {{"Estoy", "I am"}, {"Estaré", "I will be"}};
    const Texts male = {{"cansado", "tired"}, {"contento", "happy"}, {"listo", "ready"}, {"bien", "well"}};
    // Only "bien" is in both maps, because it has no gender. Any other form of the wrong gender is
    // missing from the current map and fails the lookup.
    const Texts female = {{"cansada", "tired"}, {"contenta", "happy"}, {"lista", "ready"}, {"bien", "well"}};
    for (const Texts* feelings : {&male, &female})
    {
        // Set before Generate, because the gender is read from static state and is not an argument
        // of the generator.
        FixedElement::SetGender(String(feelings == &male ? L"Male" : L"Female"));
        Generate(0, 100,
                 [&](const std::vector<std::string>& l, const std::vector<std::string>& n)
                 {
                     ASSERT_EQ(l.size(), 2u);
                     // The count is asserted before at() is called, so an unexpected greeting is
                     // reported with its text instead of ending the test with an exception.
                     ASSERT_EQ(greetings.count(l[0]), 1u) << l[0];
                     EXPECT_EQ(greetings.at(l[0]), n[0]);
                     std::smatch learning, native;
                     if (!Match(l[1], "(\\S+) (\\S+)\\.", learning) ||
                         !Match(n[1], "(I am|I will be) (\\S+)\\.", native))
                         return;
                     ASSERT_EQ(verbs.count(learning[1]), 1u) << l[1];
                     EXPECT_EQ(verbs.at(learning[1]), native[1].str());
                     ASSERT_EQ(feelings->count(learning[2]), 1u) << l[1];
                     EXPECT_EQ(feelings->at(learning[2]), native[2].str());
                 });
    }
}

TEST_F(SampleCourseTest, ArticleAndColourAgreeWithTheNounThroughChoose)
{
    const Texts verbs = {{"Tengo", "I have"}, {"Tienes", "You have"}, {"Tiene", "He has"}};
    // The bool is true for a feminine noun, which needs "una" and a feminine colour.
    const std::map<std::string, std::pair<std::string, bool>> nouns = {{"coche", {"car", false}},
                                                                       {"libro", {"book", false}},
                                                                       {"casa", {"house", true}},
                                                                       {"mesa", {"table", true}}};
    const std::map<std::string, std::pair<std::string, int>> colours = {
        // 0 masculine, 1 feminine, 2 both
        {"rojo", {"red", 0}},    {"roja", {"red", 1}},      {"negro", {"black", 0}},
        {"negra", {"black", 1}}, {"blanco", {"white", 0}},  {"blanca", {"white", 1}},
        {"verde", {"green", 2}}, {"naranja", {"orange", 2}}};
    std::set<std::string> seenNative;
    Generate(1, 300,
             [&](const std::vector<std::string>& l, const std::vector<std::string>& n)
             {
                 ASSERT_EQ(l.size(), 1u);
                 std::smatch learning, native;
                 if (!Match(l[0], "(\\S+) (un|una) (\\S+) (\\S+)\\.", learning) ||
                     !Match(n[0], "(I have|You have|He has) (a|an) (\\S+) (\\S+)\\.", native))
                     return;
                 ASSERT_EQ(nouns.count(learning[3]), 1u) << l[0];
                 ASSERT_EQ(colours.count(learning[4]), 1u) << l[0];
                 const auto& noun = nouns.at(learning[3]);
                 const auto& colour = colours.at(learning[4]);
                 EXPECT_EQ(verbs.at(learning[1]), native[1].str());
                 EXPECT_EQ(learning[2].str(), noun.second ? "una" : "un") << l[0];
                 // Colours with one form for both genders, such as "verde", fit any noun; the
                 // others must carry the noun's gender, so "casa" (1) accepts "roja" (1) but not
                 // "rojo" (0).
                 EXPECT_TRUE(colour.second == 2 || colour.second == (noun.second ? 1 : 0)) << l[0];
                 // The English article follows the word after it, which is the colour and not the
                 // noun. Of the five colours only "orange" begins with a vowel.
                 EXPECT_EQ(native[2].str(), colour.first == "orange" ? "an" : "a") << n[0];
                 EXPECT_EQ(native[3].str(), colour.first);
                 EXPECT_EQ(native[4].str(), noun.first);
                 seenNative.insert(native[3].str() + " " + native[4].str());
             });
    // Four nouns times five English colours. The English words are counted because "rojo" and
    // "roja" are both "red" and would otherwise count as two colours.
    EXPECT_EQ(seenNative.size(), 20u) << "every colour with every noun";
}

// A run gives one sentence of one of two kinds, told apart by its Spanish wording: "Voy al
// mercado." or "Vivo cerca de la playa." Each kind has its own verb map, and both share the
// places.
TEST_F(SampleCourseTest, PlacesTakeTheContractedArticleAndVerbsAgreeInPersonAndTense)
{
    const Texts going = {{"Voy", "I go"},      {"Vas", "You go"},       {"Va", "He goes"},
                         {"Iré", "I will go"}, {"Irás", "You will go"}, {"Irá", "He will go"}};
    const Texts living = {{"Vivo", "I live"}, {"Vive", "He lives"}};
    // True marks a feminine place. Feminine places keep the article apart ("a la", "de la"), while
    // masculine ones contract it ("al", "del").
    const std::map<std::string, std::pair<std::string, bool>> places = {{"mercado", {"market", false}},
                                                                        {"parque", {"park", false}},
                                                                        {"playa", {"beach", true}},
                                                                        {"estación", {"station", true}}};
    // One sentence a lesson can take apart: where somebody goes, or where somebody lives.
    std::set<std::string> seenVerbs;
    int goingSentences = 0;
    int livingSentences = 0;
    Generate(2, 200,
             [&](const std::vector<std::string>& l, const std::vector<std::string>& n)
             {
                 ASSERT_EQ(l.size(), 1u);
                 std::smatch learning, native;
                 // Called directly and not through Match, because a sentence that does not fit
                 // here is no failure: it is then expected to be about living somewhere.
                 if (std::regex_match(l[0], learning, std::regex("(\\S+) (al|a la) (\\S+)\\.")))
                 {
                     ++goingSentences;
                     ASSERT_TRUE(Match(n[0], "(.+) to the (\\S+)\\.", native));
                     ASSERT_EQ(going.count(learning[1]), 1u) << l[0];
                     EXPECT_EQ(going.at(learning[1]), native[1].str());
                     const auto& place = places.at(learning[3]);
                     EXPECT_EQ(learning[2].str(), place.second ? "a la" : "al") << l[0];
                     EXPECT_EQ(native[2].str(), place.first);
                     seenVerbs.insert(learning[1]);
                     return;
                 }
                 ++livingSentences;
                 if (Match(l[0], "(\\S+) cerca (del|de la) (\\S+)\\.", learning) &&
                     Match(n[0], "(.+) near the (\\S+)\\.", native))
                 {
                     ASSERT_EQ(living.count(learning[1]), 1u) << l[0];
                     EXPECT_EQ(living.at(learning[1]), native[1].str());
                     const auto& place = places.at(learning[3]);
                     EXPECT_EQ(learning[2].str(), place.second ? "de la" : "del") << l[0];
                     EXPECT_EQ(native[2].str(), place.first);
                 }
             });
    // Only the verbs of the going sentences are collected, so six means that every entry of the
    // going map was seen.
    EXPECT_EQ(seenVerbs.size(), 6u) << "three persons in the present and the future";
    // Both kinds have to turn up in more than a fifth of the 200 runs, so neither branch of the
    // callback can go unused.
    EXPECT_GT(goingSentences, 40);
    EXPECT_GT(livingSentences, 40);
}

// The second sentence must repeat what the first one drew, in the same order: "las peras y los
// tomates" is followed by "Las peras cuestan dos euros y los tomates cuestan un euro."
TEST_F(SampleCourseTest, SecondSentenceNamesTheFruitAndTheVegetableOfTheFirstInTheirOrder)
{
    const Texts fruit = {{"las manzanas", "apples"}, {"las peras", "pears"}, {"las naranjas", "oranges"}};
    const Texts vegetables = {{"los tomates", "tomatoes"}, {"las patatas", "potatoes"}};
    std::set<std::string> seen;
    Generate(
        3, 200,
        [&](const std::vector<std::string>& l, const std::vector<std::string>& n)
        {
            ASSERT_EQ(l.size(), 2u);
            std::smatch first, again, firstNative, againNative;
            // The capital L stays outside the group, so again[1] is "as peras" for "Las peras".
            // The comparison below puts the small "l" back in front.
            if (!Match(l[0], "\\S+ (l\\S+ \\S+) y (l\\S+ \\S+)\\.", first) ||
                !Match(l[1], "L(\\S+ \\S+) cuestan dos euros y (l\\S+ \\S+) cuestan un euro\\.", again) ||
                !Match(n[0], "(I|He) (will )?buys? the (\\S+) and the (\\S+)\\.", firstNative) ||
                !Match(n[1], "The (\\S+) cost two euros and the (\\S+) cost one euro\\.", againNative))
                return;
            ASSERT_EQ(fruit.count(first[1]), 1u) << l[0];
            ASSERT_EQ(vegetables.count(first[2]), 1u) << l[0];
            EXPECT_EQ("l" + again[1].str(), first[1].str()) << l[0] << " / " << l[1];
            EXPECT_EQ(again[2].str(), first[2].str()) << l[0] << " / " << l[1];
            EXPECT_EQ(fruit.at(first[1]), firstNative[3].str());
            EXPECT_EQ(vegetables.at(first[2]), firstNative[4].str());
            EXPECT_EQ(againNative[1].str(), firstNative[3].str());
            EXPECT_EQ(againNative[2].str(), firstNative[4].str());
            seen.insert(first[1].str() + " " + first[2].str());
        });
    // Three kinds of fruit times two vegetables.
    EXPECT_EQ(seen.size(), 6u) << "every fruit with every vegetable";
}

TEST_F(SampleCourseTest, ObjectPronounMovesBeforeTheVerb)
{
    // Covers all the topics of the course, not just the one generated below.
    for (std::uint64_t t = 0; t < module->GetTopics().GetCount(); ++t)
        EXPECT_FALSE(module->GetTopics()[t]->skipTuition) << "topic " << t + 1;
    // Written in small letters, as the verb appears after "Lo". A verb that opens the sentence is
    // converted before it is looked up.
    const Texts wanting = {{"quiero", "I want"}, {"quieres", "You want"}, {"quiere", "He wants"}};
    const Texts things = {{"el pan", "the bread"}, {"la sopa", "the soup"}, {"el café", "the coffee"}};
    int pronouns = 0;
    Generate(4, 200,
             [&](const std::vector<std::string>& l, const std::vector<std::string>& n)
             {
                 ASSERT_EQ(l.size(), 1u);
                 std::smatch learning, native;
                 if (std::regex_match(l[0], learning, std::regex("Lo (\\S+)\\.")))
                 {
                     ++pronouns;
                     ASSERT_TRUE(Match(n[0], "(.+) it\\.", native));
                     ASSERT_EQ(wanting.count(learning[1]), 1u) << l[0];
                     EXPECT_EQ(wanting.at(learning[1]), native[1].str());
                     return;
                 }
                 if (!Match(l[0], "(\\S+) (\\S+ \\S+)\\.", learning) ||
                     !Match(n[0], "(.+) (the \\S+)\\.", native))
                     return;
                 std::string verb = learning[1];
                 // Turns the capital into a small letter: 'Q' - 'A' + 'a' is 'q', so "Quiero"
                 // becomes "quiero". This works because the expected verbs begin with a plain
                 // letter without an accent.
                 verb[0] = static_cast<char>(verb[0] - 'A' + 'a');
                 ASSERT_EQ(wanting.count(verb), 1u) << l[0];
                 EXPECT_EQ(wanting.at(verb), native[1].str());
                 EXPECT_EQ(things.at(learning[2]), native[2].str());
             });
    // Without a minimum the test would pass even if the pronoun form were never generated.
    EXPECT_GT(pronouns, 20);
}

} // namespace SampleCourseTestCases
