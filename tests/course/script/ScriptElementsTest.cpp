// The element keywords and what the compiler builds from a script.

#include "tests/course/script/ScriptTestSupport.h"

#include "course/model/ChoiceElement.h"
#include "course/model/SharedTranslationGroup.h"
#include "course/verbs/VerbPair.h"

#include <gtest/gtest.h>

#include <string>

namespace ScriptElementsTestCases
{

using namespace Tesk;
using CourseTest::Head;
using CourseTest::ScriptFolder;

namespace
{

const std::string inItem = Head() + "Start-Topic a b\nItem 1 1\n"; // the next line is 5

// Compiles body as the one topic of a script and returns that topic's first item.
class CompiledItem
{
public:
    // Adds the End-Topic itself, so body holds only the lines that belong to the item. When the
    // script does not give exactly one topic, item stays null, which is why the tests assert the
    // message before they use it.
    explicit CompiledItem(const std::string& body)
    {
        message = folder.Compile(inItem + body + "End-Topic\n");
        if (folder.module->GetTopics().GetCount() == 1)
            item = folder.module->GetTopics()[0]->GetItem(0);
    }
    // Gives null when there is no item, when i is past the last element and when the element is of
    // another type. One ASSERT_NE against nullptr thus checks both presence and type.
    template <typename T>
    T* Element(unsigned long i) const
    {
        return item != nullptr && i < item->GetElementCount() ? dynamic_cast<T*>(item->GetElement(i))
                                                              : nullptr;
    }

    // Holds the module that item points into, so item is valid only as long as this object.
    ScriptFolder folder;
    std::string message;
    Item* item = nullptr;
};

} // namespace

// Each body puts its faulty line after an item that has just been opened, and the message must
// name that line.
TEST(ScriptElementsTest, MessagesOfTheElementKeywords)
{
    struct Case
    {
        std::string body;
        std::string message;
    };
    const Case cases[] = {
        {"Phrase a b c\n", "Learning language phrase and English translation phrase needed after keyword, "
                           "and choice name if used must "
                           "have following choice value Phrase  at line 5"},
        {"Phrase a\n", "Learning language phrase and English translation phrase needed after keyword, and "
                       "choice name if used must "
                       "have following choice value Phrase  at line 5"},
        {"Start-Choices Name extra\n", "Too many options  at line 5"},
        {"Start-Choices\nEnd-Choices\n", "No options added to random choice being ended  at line 6"},
        {"Choose\n", "No preset choice name, or too many options given  at line 5"},
        {"Choose a Record c\n", "No preset choice name, or too many options given  at line 5"},
        {"Choose a Again\n", "Wrong preset choice type given  at line 5"},
        {"Verb hablar speak 1\n", "Verb requires infinitives, person list and tenses lists  at line 5"},
        {"Phrase x y\nSpeak\n", "SPEAK must be the sole element of an item  at line 6"},
        {"Start-Choices\nStart-Choices\nPhrase a b\nEnd-Choices\nItem 2 2\n",
         "Previous item does not have a matching number of Start-Choices and End-Choices declarations  at "
         "line 9"},
        {"Start-Choices\nPhrase a b\nEnd-Choices\nEnd-Choices\n",
         "End-Choices without matching Start-Choices  at line 8"},
        // Persons and tenses that could never pick a form.
        {"Verb hablar speak 0 Present\n", "Verb person list must hold numbers from 1 to 6, not 0  at line 5"},
        {"Verb hablar speak one Present\n",
         "Verb person list must hold numbers from 1 to 6, not one  at line 5"},
        {"Verb hablar speak 1,7 Present\n",
         "Verb person list must hold numbers from 1 to 6, not 1,7  at line 5"},
        {"Verb hablar speak , Present\n", "Verb person list must hold numbers from 1 to 6, not ,  at line 5"},
        {"Verb hablar speak 1 ,,\n", "Verb tense list names no tense: ,,  at line 5"},
    };
    for (const Case& c : cases)
    {
        ScriptFolder folder;
        // No End-Topic is added. The expected errors come up while the lines are read, so the
        // missing End-Topic is never what gets reported.
        EXPECT_EQ(folder.Compile(inItem + c.body), c.message) << c.body;
    }
}

// A group that led back to itself would expand without end, so the compiler refuses the line that
// makes the call. The cases reach it from an item, from inside an open choice and in a group
// declared within a topic.
TEST(ScriptElementsTest, SharedGroupThatReachesItselfIsRefused)
{
    struct Case
    {
        std::string script;
        std::string message;
    };
    // In the accepted case C calls B and A, and B calls A as well. Reaching A by two paths is
    // allowed, and so is calling C twice in a row, since neither leads back to a group that is
    // still being built.
    const Case cases[] = {
        {Head() + "Shared G\nItem 1 1\nG\n",
         "Shared group calls itself, directly or through other groups: G  at line 5"},
        {Head() + "Shared G\nStart-Choices\nPhrase a b\nG\n",
         "Shared group calls itself, directly or through other groups: G  at line 6"},
        {Head() + "Start-Topic a b\nShared G\nItem 1 1\nG\n",
         "Shared group calls itself, directly or through other groups: G  at line 6"},
        // Calling groups declared earlier, from a group or a topic, is what groups are for.
        {Head() + "Shared A\nPhrase a a\nShared B\nItem 1 1\nA\nShared C\nItem 1 1\nB\nA\n"
                  "Start-Topic t t\nItem 1 1\nC\nC\nEnd-Topic\n",
         "(no error)"},
    };
    for (const Case& c : cases)
    {
        ScriptFolder folder;
        EXPECT_EQ(folder.Compile(c.script), c.message) << c.script;
    }
}

// The three lines differ only in their last words: no choice value, a number, and a word that is
// not a number.
TEST(ScriptElementsTest, PhraseKeepsItsTextsAndItsOptionalChoiceValue)
{
    CompiledItem item("Phrase \"el coche\" \"the car\"\nPhrase a b Colour 2\nPhrase c d Colour x\n");
    ASSERT_EQ(item.message, "(no error)");
    ASSERT_EQ(item.item->GetElementCount(), 3u);
    auto* plain = item.Element<FixedElement>(0);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->GetLearning(), String(L"el coche"));
    EXPECT_EQ(plain->GetNative(), String(L"the car"));
    EXPECT_TRUE(plain->GetChoiceName().IsEmpty());
    // Marks a phrase without a choice value. It differs from 0, which a phrase can really hold.
    EXPECT_EQ(plain->GetChoiceValue(), -1);
    EXPECT_EQ(item.Element<FixedElement>(1)->GetChoiceName(), String(L"Colour"));
    EXPECT_EQ(item.Element<FixedElement>(1)->GetChoiceValue(), 2);
    // "x" is no number, and it is read as 0 without an error.
    EXPECT_EQ(item.Element<FixedElement>(2)->GetChoiceValue(), 0);
}

// The outer choice must end up with three options: the phrase a, the inner choice and the phrase
// d. The inner one keeps b and c. This shows that the first End-Choices goes back to the outer
// choice and not to the item.
TEST(ScriptElementsTest, NestedChoiceIsAnOptionAndLinesAfterItGoToTheOuterChoice)
{
    CompiledItem item("Start-Choices Outer\nPhrase a a\nStart-Choices\nPhrase b b\nPhrase c c\nEnd-Choices\n"
                      "Phrase d d\nEnd-Choices\nPhrase e e\n");
    ASSERT_EQ(item.message, "(no error)");
    ASSERT_EQ(item.item->GetElementCount(), 2u);
    auto* outer = item.Element<RandomChoiceElement>(0);
    ASSERT_NE(outer, nullptr);
    // A choice name is registered with the module, where it can be found without knowing the item
    // that holds it.
    EXPECT_EQ(item.folder.module->FindNamedChoice(String(L"Outer")), outer);
    ASSERT_EQ(outer->GetOptionCount(), 3);
    auto* inner = dynamic_cast<RandomChoiceElement*>(outer->GetOption(1));
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->GetParent(), outer);
    EXPECT_EQ(inner->GetOptionCount(), 2);
    EXPECT_NE(dynamic_cast<FixedElement*>(outer->GetOption(2)), nullptr);
    EXPECT_NE(item.Element<FixedElement>(1), nullptr) << "after the outer End-Choices lines go to the item";
}

// A line that starts with the name of a declared group is a call to it. It goes wherever a Phrase
// would go: into the open choice first, and into the item once End-Choices is past. Further words
// on the line are ignored.
TEST(ScriptElementsTest, GroupCallInsideAChoiceIsOneOfItsOptions)
{
    ScriptFolder folder;
    ASSERT_EQ(folder.Compile(Head() +
                             "Shared Colour\nPhrase rojo red\nStart-Topic a b\nItem 1 1\nStart-Choices\n"
                             "Colour\nPhrase azul blue\nEnd-Choices\nColour ignored words\nEnd-Topic\n"),
              "(no error)");
    Item* item = folder.module->GetTopics()[0]->GetItem(0);
    ASSERT_EQ(item->GetElementCount(), 2u);
    auto* choice = dynamic_cast<RandomChoiceElement*>(item->GetElement(0));
    ASSERT_NE(choice, nullptr);
    auto* call = dynamic_cast<GroupCallElement*>(choice->GetOption(0));
    ASSERT_NE(call, nullptr);
    EXPECT_EQ(call->GetGroupName(), String(L"Colour"));
    // The call knows the item around it even though it is stored in the choice and not in the item
    // itself.
    EXPECT_EQ(call->GetItem(), item);
    EXPECT_NE(dynamic_cast<GroupCallElement*>(item->GetElement(1)), nullptr);
}

// A Choose line without a mode word is plain; Record and Replay select the other two modes.
TEST(ScriptElementsTest, ChooseKeepsItsNameAndMode)
{
    CompiledItem item("Start-Choices Fruit\nPhrase a a\nEnd-Choices\nChoose Fruit\nChoose Fruit Record\n"
                      "Choose Fruit Replay\n");
    ASSERT_EQ(item.message, "(no error)");
    const int modes[] = {PresetChoiceElement::PlainMode, PresetChoiceElement::RecordMode,
                         PresetChoiceElement::ReplayMode};
    for (unsigned long i = 0; i < 3; ++i)
    {
        // Element 0 is the Start-Choices block, so the three Choose lines are elements 1 to 3.
        auto* preset = item.Element<PresetChoiceElement>(i + 1);
        ASSERT_NE(preset, nullptr);
        EXPECT_EQ(preset->GetPresetName(), String(L"Fruit"));
        EXPECT_EQ(preset->GetMode(), modes[i]);
    }
}

// Lists are split at commas only. Empty entries are dropped, so "1,3,,3" gives 1, 3 and 3, and the
// repeated 3 is kept.
TEST(ScriptElementsTest, VerbListsKeepOrderDuplicatesAndMisspeltTenses)
{
    CompiledItem item("Verb hablar speak 1,3,,3 Present,Futur\nVerb ir go \"2 5\" \"Present, Future\"\n");
    ASSERT_EQ(item.message, "(no error)") << "tenses are looked up only when a sentence is built";
    auto* verb = item.Element<VerbPair>(0);
    ASSERT_NE(verb, nullptr);
    EXPECT_EQ(verb->GetLearningInfinitive(), String(L"hablar"));
    EXPECT_EQ(verb->GetNativeInfinitive(), String(L"speak"));
    ASSERT_EQ(verb->GetPersons().GetCount(), 3u);
    EXPECT_EQ(verb->GetPersons()[0], 1);
    EXPECT_EQ(verb->GetPersons()[1], 3);
    EXPECT_EQ(verb->GetPersons()[2], 3);
    ASSERT_EQ(verb->GetTenses().GetCount(), 2u);
    EXPECT_EQ(verb->GetTenses()[0], Present);
    // "Futur" keeps its place in the list as InvalidTense instead of being dropped, so the list is
    // as long as what was written.
    EXPECT_EQ(verb->GetTenses()[1], InvalidTense);

    auto* blanks = item.Element<VerbPair>(1);
    ASSERT_NE(blanks, nullptr);
    // A blank does not separate persons: "2 5" is a single entry, and its number ends at the
    // blank, so the 5 is lost.
    ASSERT_EQ(blanks->GetPersons().GetCount(), 1u);
    EXPECT_EQ(blanks->GetPersons()[0], 2) << "one entry, read up to its blank";
    ASSERT_EQ(blanks->GetTenses().GetCount(), 2u);
    EXPECT_EQ(blanks->GetTenses()[1], InvalidTense) << "\" Future\" names no tense";
}

// The rule that Speak must stand alone is checked when the Speak line itself is read. A Phrase
// before it is refused, but one after it is accepted as a second element.
TEST(ScriptElementsTest, SpeakIsTheItemsElementAndLaterLinesAreNotRefused)
{
    CompiledItem item("Speak\nPhrase x y\n");
    ASSERT_EQ(item.message, "(no error)");
    ASSERT_EQ(item.item->GetElementCount(), 2u);
    EXPECT_NE(item.Element<SpeakElement>(0), nullptr);
}

// One script with four topics covers the words after the two titles. SkipTuition sets a flag,
// BadAccent selects another topic class, and an unknown word such as "Other" gives an ordinary
// topic.
TEST(ScriptElementsTest, TopicsKeepTheirOrderFlagsFiltersAndSorters)
{
    ScriptFolder folder;
    ASSERT_EQ(folder.Compile(
                  Head() + "Start-Topic a b SkipTuition\nItem 1 1\nPhrase x y\n"
                           "Filter Native \"a el\" al\nFilter native x y\nSorter 2 \"lo\" 3 1 2\nEnd-Topic\n"
                           "Start-Topic a b BadAccent\nEnd-Topic\n"
                           "Start-Topic a b SkipTuition extra\nEnd-Topic\n"
                           "Start-Topic a b Other\nItem 1 1\nGenderDependencyOf 2a\nEnd-Topic\n"),
              "(no error)");
    const SVArray<Topic*, Topic*>& topics = folder.module->GetTopics();
    ASSERT_EQ(topics.GetCount(), 4u);
    EXPECT_TRUE(topics[0]->skipTuition);
    EXPECT_NE(dynamic_cast<BadAccentTopic*>(topics[1]), nullptr);
    EXPECT_FALSE(topics[1]->skipTuition);
    EXPECT_FALSE(topics[2]->skipTuition) << "the flag counts only as the fourth and last word";
    EXPECT_EQ(dynamic_cast<BadAccentTopic*>(topics[3]), nullptr);
    EXPECT_EQ(topics[3]->GetItem(0)->GetGenderDependency(), AlphaNumericLabel(L"2a"));

    ASSERT_EQ(topics[0]->GetFilterCount(), 2u);
    // Each text contains what both filters look for, so a filter on the wrong side would show. The
    // native text turns "a el" into "al" but keeps its x, while the learning text turns x into y
    // but keeps its "a el".
    String learning(L"x a el"), native(L"a el x");
    topics[0]->ApplyFilters(learning, native);
    EXPECT_EQ(native, String(L"al x")) << "\"Native\" filters the native text";
    EXPECT_EQ(learning, String(L"y a el")) << "\"native\" is a learning filter";

    // The words of "Sorter 2 "lo" 3 1 2" are the trigger label, the trigger phrase and then the
    // order labels, however many follow.
    ASSERT_EQ(topics[0]->GetSorterCount(), 1u);
    const ComponentSorter& sorter = topics[0]->GetSorter(0);
    EXPECT_EQ(sorter.GetTriggerLabel(), AlphaNumericLabel(L"2"));
    EXPECT_EQ(sorter.GetTriggerPhrase(), String(L"lo"));
    const VArray<AlphaNumericLabel, AlphaNumericLabel>& labels = sorter.GetOrderLabels();
    ASSERT_EQ(labels.GetCount(), 3u);
    EXPECT_EQ(labels[0], AlphaNumericLabel(L"3")) << "in the order written";
    EXPECT_EQ(labels[1], AlphaNumericLabel(L"1"));
    EXPECT_EQ(labels[2], AlphaNumericLabel(L"2"));
}

} // namespace ScriptElementsTestCases
