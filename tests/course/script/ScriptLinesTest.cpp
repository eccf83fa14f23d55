// Lines, words, comments, line numbers and include files of course scripts.

#include "course/script/ScriptWords.h"
#include "tests/course/script/ScriptTestSupport.h"

#include "course/model/ChoiceElement.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

namespace ScriptLinesTestCases
{

using namespace Tesk;
using CourseTest::Head;
using CourseTest::ScriptFolder;

namespace
{
// Ends in one blank, and the tests append the word and then two blanks before "at line", so the
// spacing of the messages counts too.
const std::string unknown = "Unrecognised keyword (possibly mis-spelt shared group name?) ";

// Calls the splitter directly, without file or module, and turns each word back into UTF-8 so that
// gtest can compare and print plain std::string lists.
std::vector<std::string> Words(const char* utf8)
{
    std::vector<String> words;
    SplitScriptWords(String(utf8), words);
    std::vector<std::string> result;
    for (const String& word : words)
        result.push_back(word.ToStdString());
    return result;
}
} // namespace

TEST(ScriptWordsTest, QuotesGroupBlanksAndTwoQuotesGiveAnEmptyWord)
{
    using List = std::vector<std::string>;
    // Two blanks or a tab separate words just as one blank does, while the blanks inside quotes
    // stay part of the word.
    EXPECT_EQ(Words("Phrase  \"buenos días\"\t\"good morning\""),
              (List{"Phrase", "buenos días", "good morning"}));
    EXPECT_EQ(Words("Phrase \"\" x"), (List{"Phrase", "", "x"}));
    // A quote right after letters starts a new word: ab"c d" gives "ab" and "c d", not one joined
    // word.
    EXPECT_EQ(Words("ab\"c d\""), (List{"ab", "c d"}));
    // A quote that is never closed takes the rest of the text as its word and raises no error.
    EXPECT_EQ(Words("Phrase \"open to the end"), (List{"Phrase", "open to the end"}));
    // A lone quote gives no word at all, unlike the pair "", which gives one empty word.
    EXPECT_EQ(Words("\""), List{});
}

TEST(ScriptWordsTest, CommaListsKeepBlanksAndDropEmptyEntries)
{
    std::vector<String> entries;
    // The empty second field is dropped, so the index of an entry need not be its place in the
    // text: 3 stands third but becomes entries[1].
    SplitAtCommas(String(L"1,,3, 4"), entries);
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0], String(L"1"));
    EXPECT_EQ(entries[1], String(L"3"));
    EXPECT_EQ(entries[2], String(L" 4"));
}

// The misspelt keyword Frase serves as a probe: the line number in its message shows how the lines
// before it were counted, or that they were skipped as comments.
TEST(ScriptLinesTest, EveryLineCountsAndCommentsAreWholeFirstWords)
{
    struct Case
    {
        const char* script;
        std::string message;
    };
    const Case cases[] = {
        {"LANGUAGE Spanish\n \t \nFrase\n", unknown + "Frase  at line 3"},
        {"LANGUAGE Spanish\r\n\r\n# a comment\r\nFrase\r\n", unknown + "Frase  at line 4"},
        {"LANGUAGE Spanish\r\rFrase\r", unknown + "Frase  at line 3"},
        {"LANGUAGE Spanish\n#glued\n", unknown + "#glued  at line 2"},
        {"LANGUAGE Spanish\n/*glued\n", unknown + "/*glued  at line 2"},
        {"LANGUAGE Spanish\n\"\nFrase\n", unknown + "Frase  at line 3"},
        // A "*/" later on a line neither ends the comment that the line opens nor one already open.
        {"LANGUAGE Spanish\n/* some words */\nFrase\nstill a comment */\n*/ text after is ignored\nFrase\n",
         unknown + "Frase  at line 6"},
        // A block comment that is never closed runs to the end of the file.
        {"LANGUAGE Spanish\nVERSION 1\n/*\nFrase\n", "(no error)"},
    };
    for (const Case& c : cases)
    {
        // A new folder for each case gives it a module of its own, so nothing compiled by an
        // earlier case can change the message.
        ScriptFolder folder;
        EXPECT_EQ(folder.Compile(c.script), c.message) << c.script;
    }
}

TEST(ScriptLinesTest, EmptyQuotedArgumentStillCountsAsAWord)
{
    ScriptFolder folder;
    // If the splitter dropped the empty word, "nothing" would move into the place of the learning
    // text and the native text would be missing.
    ASSERT_EQ(folder.Compile(Head() + "Shared G\nPhrase \"\" \"nothing\"\n"), "(no error)");
    SafeItem<SharedTranslationGroup> group = folder.module->FindSharedGroup(String(L"G"));
    ASSERT_FALSE(group.IsNull());
    // The group has no Item line, yet its phrase sits in one item, at index 0.
    ASSERT_EQ(group->GetItemCount(), 1u);
    // The cast gives null for any other kind of element, so the pointer has to be checked before
    // the two texts are read.
    auto* phrase = dynamic_cast<FixedElement*>(group->GetItem(0)->GetElement(0));
    ASSERT_NE(phrase, nullptr);
    EXPECT_TRUE(phrase->GetLearning().IsEmpty());
    EXPECT_EQ(phrase->GetNative(), String(L"nothing"));
}

TEST(ScriptLinesTest, MissingOrEmptyScriptGivesTheFileLayersMessage)
{
    ScriptFolder folder;
    ScriptParser parser;
    const String missing = folder.folder.Path("nowhere/script.txt");
    // ErrorText gives "(no error)" for success and the message otherwise, so one comparison covers
    // both. The message carries no line suffix here, because the script file itself fails and not
    // one of its lines.
    EXPECT_EQ(Tesk::Testing::ErrorText(parser.ParseScript(missing, folder.module.get())),
              "Couldn't open to read, file " + missing.ToStdString());
    const String empty = folder.WriteScript("");
    EXPECT_EQ(Tesk::Testing::ErrorText(parser.ParseScript(empty, folder.module.get())),
              "Unexpected end of file when reading from " + empty.ToStdString());
}

TEST(ScriptIncludeTest, ErrorsCarryOneLineSuffixPerIncludingLevel)
{
    ScriptFolder folder;
    folder.WriteInclude("colours.txt", "Shared Colour\n\nFrase\n");
    EXPECT_EQ(folder.Compile(Head() + "\n\n\n\n\n\n\nINCLUDE colours.txt\n"),
              unknown + "Frase  at line 3  at line 10");
}

TEST(ScriptIncludeTest, IncludedFileMayNotHoldTheHeadKeywords)
{
    struct Case
    {
        const char* include;
        std::string message;
    };
    const Case cases[] = {
        {"LEVEL 1 a b\n", "Use in include file of forbidden keyword: LEVEL  at line 1  at line 3"},
        {"LEVEL-MANIFEST a b\n",
         "Use in include file of forbidden keyword: LEVEL-MANIFEST  at line 1  at line 3"},
        {"MODULE a b\n", "Use in include file of forbidden keyword: MODULE  at line 1  at line 3"},
        {"MANIFEST a b\n", "Use in include file of forbidden keyword: MANIFEST  at line 1  at line 3"},
        {"VERSION 2\n", unknown + "VERSION  at line 1  at line 3"},
        {"LANGUAGE Spanish\n", unknown + "LANGUAGE  at line 1  at line 3"},
    };
    for (const Case& c : cases)
    {
        ScriptFolder folder;
        folder.WriteInclude("inc.txt", c.include);
        EXPECT_EQ(folder.Compile(Head() + "INCLUDE inc.txt\n"), c.message) << c.include;
    }
}

TEST(ScriptIncludeTest, IncludeLineShapeAndPlace)
{
    struct Case
    {
        std::string script;
        std::string message;
    };
    // INCLUDE takes exactly one name, so none and two give the same message. No a.txt is written
    // in any case, so the third message also shows that the place of the line is checked before
    // the file is opened.
    const Case cases[] = {
        {Head() + "INCLUDE\n", "INCLUDE needs file name  at line 3"},
        {Head() + "INCLUDE a.txt b.txt\n", "INCLUDE needs file name  at line 3"},
        {"# no language on line 1\nVERSION 1\nINCLUDE a.txt\n",
         "INCLUDE cannot be called before LANGUAGE and MODULE keywords used  at line 3"},
    };
    for (const Case& c : cases)
    {
        ScriptFolder folder;
        EXPECT_EQ(folder.Compile(c.script), c.message) << c.script;
    }
}

TEST(ScriptIncludeTest, NameMustBePlainAndStayInsideTheIncludesFolder)
{
    // Both kinds of slash are refused on every platform, and so is ".." even in the middle of a
    // name, as in a..b. The last entry is two quote characters, which the splitter turns into an
    // empty name.
    const char* names[] = {"../Module1/script.txt", "/etc/hostname", "sub/file.txt",
                           "sub\\file.txt",         "a..b",          "\"\""};
    for (const char* name : names)
    {
        ScriptFolder folder;
        // The message shows the name after splitting, so for the quoted empty name nothing stands
        // between "not " and the line suffix.
        const std::string shown = std::string(name) == "\"\"" ? "" : name;
        EXPECT_EQ(folder.Compile(Head() + "INCLUDE " + name + "\n"),
                  "INCLUDE needs a plain file name of the includes folder, not " + shown + "  at line 3")
            << name;
    }

    ScriptFolder linked;
    const String outside = linked.folder.Write("elsewhere.txt", "Shared Outside\nPhrase a b\n");
    linked.WriteInclude("ok.txt", "Shared Inside\nPhrase a b\n");
    // The name link.txt is plain and passes the name check, so only the place the link leads to
    // can give it away. Without an error_code argument this call throws where links cannot be
    // made, and the test then fails.
    std::filesystem::create_symlink(outside.ToStdString(), linked.IncludePath("link.txt"));
    EXPECT_EQ(linked.Compile(Head() + "INCLUDE ok.txt\nINCLUDE link.txt\n"),
              "INCLUDE file lies outside the includes folder: link.txt  at line 4");
    EXPECT_FALSE(linked.module->FindSharedGroup(String(L"Inside")).IsNull());
    EXPECT_TRUE(linked.module->FindSharedGroup(String(L"Outside")).IsNull());
}

TEST(ScriptIncludeTest, IncludeFolderComesFromTheModuleFolderAlone)
{
    struct Case
    {
        const wchar_t* path;
        const wchar_t* folder;
    };
    // The folder of the module is replaced by the language name plus "Includes". In the second row
    // only Module3, next to the script, is replaced, not the folder named Module further up. A
    // script lying directly in Modules keeps that folder.
    const Case cases[] = {
        {L"/d/Scripts/Spanish/Module3/script.txt", L"/d/Scripts/Spanish/SpanishIncludes"},
        {L"/home/Module/data/Scripts/Spanish/Module3/script.txt",
         L"/home/Module/data/Scripts/Spanish/SpanishIncludes"},
        {L"/d/Modules/script.txt", L"/d/Modules/SpanishIncludes"},
        {L"/d/Modules/Module3/script.txt", L"/d/Modules/SpanishIncludes"},
        // An include file's own INCLUDE lines point at a folder that does not exist.
        {L"/d/Scripts/Spanish/SpanishIncludes/a.txt",
         L"/d/Scripts/Spanish/SpanishIncludes/a.txtSpanishIncludes"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ScriptParser::IncludeFolderFor(String(c.path), String(L"Spanish")), String(c.folder))
            << c.path;
}

TEST(ScriptIncludeTest, DataFolderWhosePathHoldsModuleStillFindsItsIncludes)
{
    // The fixture's pair folder lies below a folder named "ModuleKeeper".
    const String script = String(VELNORA_TEST_DATA "/course/ModuleKeeper/Scripts/Spanish/Module2/script.txt");
    Module module(nullptr, 2);
    ScriptParser parser;
    EXPECT_EQ(Tesk::Testing::ErrorText(parser.ParseScript(script, &module)), "(no error)");
    EXPECT_EQ(module.GetTopics().GetCount(), 1u);
    EXPECT_FALSE(module.FindSharedGroup(String(L"Kept")).IsNull());
}

TEST(ScriptIncludeTest, IncludeOfAnIncludeIsNotFound)
{
    ScriptFolder folder;
    // Both files lie in the includes folder, yet inner.txt is not found: the folder for a nested
    // INCLUDE is worked out from the path of outer.txt, which gives "outer.txtSpanishIncludes".
    folder.WriteInclude("outer.txt", "# shared things\nINCLUDE inner.txt\n");
    folder.WriteInclude("inner.txt", "Shared Inner\nPhrase a b\n");
    EXPECT_EQ(folder.Compile(Head() + "INCLUDE outer.txt\n"),
              "Couldn't open to read, file " + folder.IncludePath("outer.txtSpanishIncludes/inner.txt") +
                  "  at line 2  at line 3");
}

TEST(ScriptIncludeTest, CompilationGoesOnInTheStateTheIncludedFileLeft)
{
    ScriptFolder groupLeftOpen;
    // The include ends with its group, item and choice all open. The script's "c d" therefore
    // becomes the second option, End-Choices closes the choice, and "e f" follows as the second
    // element of the same item.
    groupLeftOpen.WriteInclude("group.txt", "Shared G\nItem 1 1\nStart-Choices\nPhrase a b\n");
    EXPECT_EQ(groupLeftOpen.Compile(Head() + "INCLUDE group.txt\nPhrase c d\nEnd-Choices\nPhrase e f\n"),
              "(no error)");
    SafeItem<SharedTranslationGroup> group = groupLeftOpen.module->FindSharedGroup(String(L"G"));
    ASSERT_FALSE(group.IsNull());
    ASSERT_EQ(group->GetItemCount(), 1u);
    Item* item = group->GetItem(0);
    ASSERT_EQ(item->GetElementCount(), 2u);
    auto* choice = dynamic_cast<RandomChoiceElement*>(item->GetElement(0));
    ASSERT_NE(choice, nullptr);
    EXPECT_EQ(choice->GetOptionCount(), 2);

    ScriptFolder unclosedTopic;
    unclosedTopic.WriteInclude("half.txt", "Item 2 2\nPhrase x y\n");
    EXPECT_EQ(unclosedTopic.Compile(Head() + "Start-Topic a b\nItem 1 1\nINCLUDE half.txt\n"),
              "Closing topic has no End-Topic keyword  at line 5");

    ScriptFolder openComment;
    openComment.WriteInclude("comment.txt", "/* the rest is a comment\n");
    EXPECT_EQ(openComment.Compile(Head() + "INCLUDE comment.txt\nFrase\n*/\nFrase\n"),
              unknown + "Frase  at line 6");
}

TEST(ScriptIncludeTest, ChooseNamesBeforeAnIncludeAreNotCheckedAtTheEnd)
{
    // No Start-Choices in this test declares the name Nobody. Both halves use this same topic and
    // differ only in which side of it the INCLUDE stands.
    const std::string topic = "Start-Topic a b\nItem 1 1\nChoose Nobody\nEnd-Topic\n";
    ScriptFolder before;
    before.WriteInclude("empty.txt", "# nothing\n");
    EXPECT_EQ(before.Compile(Head() + topic + "INCLUDE empty.txt\n"), "(no error)");

    ScriptFolder after;
    after.WriteInclude("empty.txt", "# nothing\n");
    // This check belongs to the end of the script and not to one of its lines, so the message has
    // no line suffix.
    EXPECT_EQ(after.Compile(Head() + "INCLUDE empty.txt\n" + topic),
              "No Start-Choices uses preset name: Nobody");
}

TEST(ScriptIncludeTest, SharedGroupOfAnIncludeCannotBeDeclaredAgain)
{
    ScriptFolder folder;
    folder.WriteInclude("groups.txt", "Shared Colour\nPhrase rojo red\n");
    EXPECT_EQ(
        folder.Compile(Head() + "INCLUDE groups.txt\nShared Colour\n"),
        "There already exists (maybe in an include file) the shared element of name  Colour  at line 4");
}

TEST(LoadScriptTest, CompilesOnlyAModuleWithoutTopics)
{
    ScriptFolder folder;
    const String path = folder.WriteScript(Head() + "Start-Topic a b\nItem 1 1\nPhrase x y\nEnd-Topic\n");
    folder.module->LoadScript(path);
    ASSERT_EQ(folder.module->GetTopics().GetCount(), 1u);
    // LoadScript returns nothing that is used here, so the count tells: the second call finds a
    // topic in the module and must not add another.
    folder.module->LoadScript(path);
    EXPECT_EQ(folder.module->GetTopics().GetCount(), 1u);
}

TEST(LoadScriptTest, FailedCompileKeepsWhatWasBuiltAndFailsAgainOnItsGroups)
{
    ScriptFolder folder;
    const std::string script =
        Head() + "Shared G\nStart-Choices Named\nPhrase a b\nEnd-Choices\n"
                 "Start-Topic t t\nItem 1 1\nStart-Choices Lost\nPhrase c d\nEnd-Choices\nFrase\n";
    EXPECT_EQ(folder.Compile(script), unknown + "Frase  at line 12");
    EXPECT_EQ(folder.module->GetTopics().GetCount(), 0u) << "the unfinished topic is deleted";
    EXPECT_NE(folder.module->FindNamedChoice(String(L"Named")), nullptr);
    // A pointer found here would belong to the topic that has just been deleted.
    EXPECT_EQ(folder.module->FindNamedChoice(String(L"Lost")), nullptr) << "no entry is left for its choice";
    EXPECT_EQ(folder.Compile(script),
              "There already exists (maybe in an include file) the shared element of name  G  at line 3");
}

} // namespace ScriptLinesTestCases
