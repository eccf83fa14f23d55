// Keywords, where each one works, their messages and the checks at the end of a script.

#include "tests/course/script/ScriptTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ScriptKeywordsTestCases
{

using namespace Tesk;
using CourseTest::Head;
using CourseTest::ScriptFolder;

namespace
{

// The compiler adds the word it did not know. A wrong keyword and a group that is not declared yet
// give the same message, because a line that starts with neither a keyword nor a known group
// cannot be told apart further.
const std::string unknown = "Unrecognised keyword (possibly mis-spelt shared group name?) ";

// The situations of the compiler, each as the lines that lead to it after a head that declares
// the shared group "Grp" and leaves nothing open (lines 1 to 6).
struct Situation
{
    const char* name;
    const char* lines;
    int testLine; // the number of the line under test
};

// The head ends its topic, so that each situation starts with no topic, group or item to add to.
// "Grp" is declared here for the rows that use it.
const char* const situationHead = "LANGUAGE Spanish\nVERSION 1\nShared Grp\nPhrase \"g\" \"g\"\n"
                                  "Start-Topic \"a\" \"b\"\nEnd-Topic\n";

// The order matters: position s here belongs to messages[s] of each row.
const Situation situations[] = {
    {"H", "", 7},
    {"T", "Start-Topic \"a\" \"b\"\n", 8},
    {"TI", "Start-Topic \"a\" \"b\"\nItem 1 1\n", 9},
    {"C", "Start-Topic \"a\" \"b\"\nItem 1 1\nStart-Choices\nPhrase x y\n", 11},
    {"S", "Shared G\n", 8},
    {"SI", "Shared G\nItem 1 1\n", 9},
};

// A null message: the line is accepted there (the end-of-file checks may still complain, but
// without a line number).
struct Row
{
    const char* line;
    // Given without the line number, which the test adds from the situation, so that one text can
    // serve several columns.
    const char* messages[6]; // H, T, TI, C, S, SI
};

// These texts are shared by several cells of the table.
const char* const noTopic = "No topic started for an End-Topic declaration to conclude";
const char* const openTopic = "Previous topic not yet concluded with an End-Topic declaration";
const char* const itemFirst =
    "A topic or shared translation group must be started before you can use keyword Item";
const char* const choicesOpen =
    "Previous item does not have a matching number of Start-Choices and End-Choices declarations";
const char* const genderItem = "GenderDependencyOf needs to be declared for an Item";
const char* const nowhere = "No random choice, item or translation group to add to";
const char* const noCall = "No current item to add shared group element of name Grp";
const char* const noEndChoices = "End-Choices without matching Start-Choices";
const char* const filterTopic = "Filter needs an open topic: put it between Start-Topic and End-Topic";
// The same text comes in two forms: with a line number when an included file ends while a topic is
// open, and without one at the end of the main script.
const char* const unclosed = "Closing topic has no End-Topic keyword";
const char* const sorterTopic = "Sorter needs an open topic: put it between Start-Topic and End-Topic";

// Read across, a row shows where one line is accepted. "Item 2 2", for example, needs a topic or a
// group, is refused while a choice is open, and passes in the other four situations. End-Topic, on
// the other hand, is accepted even with a choice still open.
const Row rows[] = {
    {"MODULE \"a\" \"b\"", {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr}},
    // Accepted everywhere, but an included file must end the topic that is open when it ends.
    {"INCLUDE blank.txt", {nullptr, unclosed, unclosed, unclosed, nullptr, nullptr}},
    {"Shared X",
     {nullptr, nullptr, nullptr, "Start-Choices not closed by End-Choices in a previous Shared", nullptr,
      nullptr}},
    {"Start-Topic \"c\" \"d\"", {nullptr, openTopic, openTopic, openTopic, nullptr, nullptr}},
    {"End-Topic", {noTopic, nullptr, nullptr, nullptr, noTopic, noTopic}},
    {"Item 2 2", {itemFirst, nullptr, nullptr, choicesOpen, nullptr, nullptr}},
    {"GenderDependencyOf 1", {genderItem, genderItem, nullptr, nullptr, genderItem, nullptr}},
    {"Filter Learning a b", {filterTopic, nullptr, nullptr, nullptr, filterTopic, filterTopic}},
    {"Sorter 1 a 2 1", {sorterTopic, nullptr, nullptr, nullptr, sorterTopic, sorterTopic}},
    {"Phrase x y",
     {"A topic, item or shared item must be declared before you can use keyword Phrase", nowhere, nullptr,
      nullptr, nullptr, nullptr}},
    {"Start-Choices",
     {"A topic, item or shared item must be declared before you can use keyword Start-Choices", nowhere,
      nullptr, nullptr, nullptr, nullptr}},
    {"Choose Grp", {nowhere, nowhere, nullptr, nullptr, nullptr, nullptr}},
    {"Verb hablar speak 1 Present", {nowhere, nowhere, nullptr, nullptr, nullptr, nullptr}},
    {"Speak",
     {"No topic for SPEAK", "No item for SPEAK", nullptr, "Cannot add SPEAK to current radom choice",
      "No topic for SPEAK", "No topic for SPEAK"}},
    {"End-Choices", {noEndChoices, noEndChoices, noEndChoices, nullptr, noEndChoices, noEndChoices}},
    {"Grp", {noCall, noCall, nullptr, nullptr, noCall, nullptr}},
};

} // namespace

// Compiles one script for every pair of row and situation: the head, the lines of the situation
// and the line under test as the last one.
TEST(ScriptKeywordsTest, EachKeywordWorksOnlyInItsSituations)
{
    for (const Row& row : rows)
    {
        for (int s = 0; s < 6; ++s)
        {
            const Situation& situation = situations[s];
            // A new folder and module for each pair, so that groups and topics from one script
            // cannot affect the next.
            ScriptFolder folder;
            // Written for every script, though only the INCLUDE row reads it. It holds just a
            // comment line, so the row tests the keyword and not the contents.
            folder.WriteInclude("blank.txt", "# nothing to add\n");
            const std::string message =
                folder.Compile(std::string(situationHead) + situation.lines + row.line + "\n");
            const std::string context = std::string(row.line) + " in " + situation.name;
            // The whole message cannot be compared with "(no error)" here, since a situation that
            // leaves its topic open ends with the complaint about End-Topic. That one has no line
            // number, so the absence of " at line " shows that the tested line itself was
            // accepted.
            if (row.messages[s] == nullptr)
                EXPECT_EQ(message.find(" at line "), std::string::npos) << context << ": " << message;
            else
                EXPECT_EQ(message,
                          row.messages[s] + std::string("  at line ") + std::to_string(situation.testLine))
                    << context;
        }
    }
}

// While a group is open inside a topic, items and their phrases go to the group, and topic
// settings such as Filter still go to the topic. Speak is refused, because it needs an item of the
// topic itself.
TEST(ScriptKeywordsTest, SharedGroupInsideATopicTakesTheItemsButNotSpeak)
{
    ScriptFolder folder;
    EXPECT_EQ(folder.Compile(Head() + "Start-Topic a b\nShared Inner\nItem 1 1\nSpeak\n"),
              "Cannot add SPEAK to current shared translation group  at line 6");

    ScriptFolder items;
    ASSERT_EQ(items.Compile(Head() +
                            "Start-Topic a b\nItem 1 1\nPhrase x y\nShared Inner\nItem 1 1\nPhrase p q\n"
                            "Filter Learning a b\nEnd-Topic\n"),
              "(no error)");
    ASSERT_EQ(items.module->GetTopics().GetCount(), 1u);
    Topic* topic = items.module->GetTopics()[0];
    // Both items are labelled 1 1, and this is no duplicate: the group and the topic each keep
    // their own labels.
    EXPECT_EQ(topic->GetItemCount(), 1u) << "the second item went to the group";
    EXPECT_EQ(topic->GetFilterCount(), 1u) << "the filter went to the topic";
    EXPECT_EQ(items.module->FindSharedGroup(String(L"Inner"))->GetItemCount(), 1u);
}

// The cases go from the first line of a script to the lines inside an item. Each stops at its
// first error, so a script only needs to be complete up to the faulty line.
TEST(ScriptKeywordsTest, MessagesOfTheStructureKeywords)
{
    struct Case
    {
        std::string script;
        std::string message;
    };
    const std::string topic = Head() + "Start-Topic a b\nItem 1 1\n"; // the next line is 5
    const Case cases[] = {
        {"LANGUAGE Spanish extra\n", "First line must be: LANGUAGE name  at line 1"},
        {"VERSION 1\n", "First line must be: LANGUAGE name  at line 1"},
        {"\nLANGUAGE Spanish\nVERSION 1\n", unknown + "LANGUAGE  at line 2"},
        {"LANGUAGE Spanish\nLANGUAGE Spanish\n", unknown + "LANGUAGE  at line 2"},
        {"LANGUAGE Korbish\n",
         "LANGUAGE must be Dutch, English, French, German, Italian or Spanish, not Korbish  at line 1"},
        {"LANGUAGE ../../x\n",
         "LANGUAGE must be Dutch, English, French, German, Italian or Spanish, not ../../x  at line 1"},
        {"LANGUAGE Spanish\nVERSION\n", "VERSION needs version number  at line 2"},
        {"LANGUAGE Spanish\nVERSION 1 2\n", "VERSION needs version number  at line 2"},
        {Head() + "LEVEL 1 \"Same\" \"Same\"\n", "Needing translation from English for:  Same  at line 3"},
        {Head() + "LEVEL 1 \"a\"\n",
         "Level number, English text and Learning language text needed after keyword LEVEL  at line 3"},
        {Head() + "LEVEL-MANIFEST \"x\" \"x\"\n", "Needing translation from English for:  x  at line 3"},
        {Head() + "LEVEL-MANIFEST \"x\"\n",
         "English text and Learning language text needed after keyword LEVEL-MANIFEST  at line 3"},
        {Head() + "MODULE \"x\"\n",
         "Line must be: MODULE English-title <learning language>-title  at line 3"},
        {Head() + "MANIFEST \"x\" \"x\"\n", "MANIFEST needing translation from English:  x  at line 3"},
        {Head() + "MANIFEST a b c\n",
         "English phrase and Learning language translation needed after keyword MANIFEST  at line 3"},
        {Head() + "Shared\n", "Needs shared element name and no other word after keyword Shared  at line 3"},
        {Head() + "Shared G extra\n",
         "Needs shared element name and no other word after keyword Shared  at line 3"},
        {Head() + "Shared G\nShared G\n",
         "There already exists (maybe in an include file) the shared element of name  G  at line 4"},
        {Head() + "Start-Topic \"only one\"\n", "New topic requires quoted descriptions  at line 3"},
        {topic + "Item 2\n",
         "Needs learning language and English language ordering numbers after keyword \"Item\"  at line 5"},
        {topic + "Item 1 2\n", "Duplicate learning language ordering  at line 5"},
        {topic + "GenderDependencyOf\n", "GenderDependencyOf requires learning order item number on which "
                                         "this item is gender dependent  at line 5"},
        {topic + "Filter Native a\n",
         "Filter requires Native/Learning, plus phrase to search for, plus phrase to substitute  at line 5"},
        {topic + "Sorter 1 a 2\n",
         "Sorter requires trigger learning-language label, plus trigger phrase plus at least two "
         "learning-language ordering labels Sorter  at line 5"},
        {topic + "Frase a b\n", unknown + "Frase  at line 5"},
        {topic + "Later\nShared Later\n", unknown + "Later  at line 5"},
        // Filters that would never stop replacing.
        {topic + "Filter Learning \"\" x\n", "Filter needs a text to search for  at line 5"},
        {topic + "Filter Native \"a\" \"a a\"\n",
         "Filter replacement must not contain the text it replaces: a  at line 5"},
        {topic + "Filter Native \" el \" \" el \"\n",
         "Filter replacement must not contain the text it replaces:  el   at line 5"},
    };
    for (const Case& c : cases)
    {
        ScriptFolder folder;
        EXPECT_EQ(folder.Compile(c.script), c.message) << c.script;
    }
}

// Shows the other side of the translation checks: different texts pass, and MODULE accepts equal
// titles, where LEVEL and MANIFEST refuse them. A second VERSION line is allowed too.
TEST(ScriptKeywordsTest, HeadLinesWithDifferentTextsPassAndAreNotKept)
{
    ScriptFolder folder;
    EXPECT_EQ(folder.Compile(Head() + "LEVEL 1 \"Beginners\" \"Principiantes\"\nLEVEL-MANIFEST a b\n"
                                      "MODULE \"Same\" \"Same\"\nMANIFEST a b\nVERSION 7\n"),
              "(no error)");
    EXPECT_EQ(folder.module->GetTopics().GetCount(), 0u);
}

// These checks run once the last line has been read, so their messages carry no line number. Only
// the first failure is reported, in this order: an unclosed topic, a Choose without its named
// choice, and a missing version.
TEST(ScriptKeywordsTest, EndOfFileChecksAndTheirOrder)
{
    struct Case
    {
        std::string script;
        std::string message;
    };
    const std::string noVersion =
        "Minimum software version number must be declared with VERSION keyword. It is absent from the file.";
    // A complete topic whose only fault is the unknown name. Behind a head without VERSION it
    // shows that the name is reported before the version.
    const std::string chooser = "Start-Topic a b\nItem 1 1\nChoose Nobody\nEnd-Topic\n";
    // A VERSION line counts only if it gives a number above 0, and the last one decides: 2
    // followed by 0 fails. When several names are unknown, the first in the script is reported, so
    // "Nobody" comes before "Other".
    const Case cases[] = {
        {"LANGUAGE Spanish\n", noVersion},
        {"LANGUAGE Spanish\nVERSION v2\n", noVersion},
        {"LANGUAGE Spanish\nVERSION 0\n", noVersion},
        {"LANGUAGE Spanish\nVERSION 2\nVERSION 0\n", noVersion},
        {Head() + "Start-Topic a b\n", "Closing topic has no End-Topic keyword"},
        {"LANGUAGE Spanish\nStart-Topic a b\nItem 1 1\nChoose Nobody\n",
         "Closing topic has no End-Topic keyword"},
        {Head() + chooser, "No Start-Choices uses preset name: Nobody"},
        {"LANGUAGE Spanish\n" + chooser, "No Start-Choices uses preset name: Nobody"},
        {Head() +
             "Start-Topic a b\nItem 1 1\nChoose Someone\nStart-Choices Someone\nPhrase x y\nEnd-Choices\n"
             "Choose Nobody\nChoose Other\nEnd-Topic\n",
         "No Start-Choices uses preset name: Nobody"},
        // A named choice declared after the "Choose" that uses it still counts.
        {Head() + "Start-Topic a b\nItem 1 1\nChoose Later\nItem 2 2\nStart-Choices Later\nPhrase x "
                  "y\nEnd-Choices\n"
                  "End-Topic\n",
         "(no error)"},
    };
    for (const Case& c : cases)
    {
        ScriptFolder folder;
        EXPECT_EQ(folder.Compile(c.script), c.message) << c.script;
    }
}

// Labels are compared by number first and then by letter: 9 comes before 10, although it would
// come after it as text, and 2a lies between 2 and 3. An equal label fails like a smaller one.
TEST(ScriptKeywordsTest, EnglishOrderLabelsMustIncreaseWithinAGroup)
{
    struct Case
    {
        std::vector<const char*> labels;
        int failing; // the 0-based item that fails, or -1
    };
    const Case cases[] = {
        {{"1", "2", "2a", "3"}, -1}, {{"1", "3", "2"}, 2},  {{"1", "1"}, 1},
        {{"9", "10"}, -1},           {{"10", "9"}, 1},      {{"2a", "2b", "3"}, -1},
        {{"2b", "2a"}, 1},           {{"2", "2a", "2"}, 2},
    };
    for (const Case& c : cases)
    {
        std::string script = Head() + "Start-Topic a b\n";
        // The learning labels simply count up from 1, so they never clash and only the English
        // label can cause a failure.
        for (std::size_t i = 0; i < c.labels.size(); ++i)
            script += "Item " + std::to_string(i + 1) + " " + c.labels[i] + "\n";
        const std::string expected = c.failing < 0
                                         ? "Closing topic has no End-Topic keyword"
                                         : "Item label out of sequence, or possible duplicate  at line " +
                                               std::to_string(4 + c.failing);
        ScriptFolder folder;
        EXPECT_EQ(folder.Compile(script), expected) << script;
    }
}

// A Phrase directly after Shared opens an item by itself. That item takes learning label 1 but
// leaves no English label behind to compare the next one with.
TEST(ScriptKeywordsTest, FirstElementOfASharedGroupMakesItemOneWithoutALastLabel)
{
    ScriptFolder anyLabel;
    // "Item 5 1" passes with English label 1, which would be out of sequence if the item opened by
    // the phrase had counted as 1 there too.
    EXPECT_EQ(anyLabel.Compile(Head() + "Shared G\nPhrase a b\nItem 5 1\n"), "(no error)");
    EXPECT_EQ(anyLabel.module->FindSharedGroup(String(L"G"))->GetItemCount(), 2u);

    ScriptFolder takenLabel;
    // The learning label 1 is already taken by the item the phrase opened, so "Item 1 7" is a
    // duplicate although no earlier Item line exists.
    EXPECT_EQ(takenLabel.Compile(Head() + "Shared G\nPhrase a b\nItem 1 7\n"),
              "Duplicate learning language ordering  at line 5");
}

} // namespace ScriptKeywordsTestCases
