/*
 * Runs HelpManager::AssembleTopicHelp over topic folders written into scratch folders and compares
 * the assembled files byte for byte. Each topic folder gives one HTML text made of the help, an
 * optional note, a block of example sentences and a block of word pairs. A table of cases drives
 * the parameterised test, with small builders supplying the expected frame so that a row spells
 * out just what it is about. Separate tests cover one fully written-out topic, a missing source
 * folder, language names that must be refused and the sample module kept in the source tree.
 */
#include "pages/help/HelpManager.h"

#include "core/log/ErrorLog.h"
#include "tests/pages/help/FakeHelpHost.h"
#include "tests/support/Bytes.h"
#include "tests/support/ErrorText.h"
#include "tests/support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace TopicHelpAssemblyTestCases
{

using Tesk::String;
using Tesk::Testing::ErrorText;
using Tesk::Testing::Exists;
using Tesk::Testing::ReadBytes;
using Tesk::Testing::ScratchFolder;
using Tesk::Testing::WriteBytes;

namespace
{

using Files = std::vector<std::pair<std::string, std::string>>;

// The fixed frame of every assembled text, around what a case is about.
const std::string head = "<div id=\"page1\">\r\n\t<div class=\"content\">\r\n";
// One closing tag with two uses. After Examples, which already closes the content division, it
// closes page1 when no word block follows. Before Words it closes the content division instead,
// because no example block was there to do so, and Words then closes page1 itself.
const std::string noWords = "</div>\r\n";

// Expected example block when both languages have sentences. Each argument holds finished lines
// that end in CR LF, such as "hola\r\n", already trimmed and escaped as the output should show
// them. The last closing tag ends the content division opened in head, so a word block or noWords
// must follow to close page1.
std::string Examples(const std::string& examples, const std::string& translations)
{
    return "\r\n\t<div class=\"translation\">\r\n\t<p>\r\n\tExample:<br />\r\n" + examples +
           "\t</p>\r\n\t<p>\r\n\tTranslation:<br />\r\n" + translations + "\t</p>\r\n\t</div>\r\n</div>\r\n";
}

// Expected word block. A line has the form "uno = one <br />\r\n", and the last closing tag ends
// page1, so nothing may come after this block in an expected text.
std::string Words(const std::string& lines)
{
    return "\t<div class=\"form\">\r\n\t<h2>Useful Words and Phrases</h2>\r\n\t<p>\r\n" + lines +
           "\t</p>\r\n\t</div>\r\n</div>\r\n";
}

/** A topic folder of the four files, each a line file unless it is the help or the note. */
Files Topic(const std::string& folder, const std::string& help, const std::string& spanish,
            const std::string& english)
{
    // The note, special.txt, is not among these; a case that needs one appends it with operator+.
    // The two language files carry the names that the test passes to AssembleTopicHelp, so these
    // names and the arguments there have to change together.
    return {
        {folder + "/help.txt", help}, {folder + "/Spanish.txt", spanish}, {folder + "/English.txt", english}};
}

// Joins file lists so that a case can put several topics and loose files into one source folder.
// The left side is taken by value, so the caller's list stays as it was.
Files operator+(Files a, const Files& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// One row of the table. Rows are filled by position, so a new or moved field has to be followed in
// every row.
struct AssemblyCase
{
    // Also the source of the test's name, so it must differ from the other rows in its letters and
    // digits, not just in spaces or punctuation.
    const char* name;
    Files sources;                       // below the source folder
    std::vector<std::string> errorParts; // texts the error holds; none: no error
    // The test adds the NUL itself before comparing, so a row that wrote one would expect two.
    Files assembled;                     // expected files of the assembled folder, without their NUL byte
    // Names with their extension, as in "Topic2.txt". Used for folders that are no topics and for
    // topics that a failure kept from being written.
    std::vector<std::string> absent;     // files the assembled folder must not hold
};

// Failures name the case rather than dump its bytes.
void PrintTo(const AssemblyCase& c, std::ostream* out)
{
    *out << c.name;
}

// GoogleTest builds a new fixture for each row, so no files, host or manager carry over from one
// case to the next. Member order matters: help is constructed from host, so host has to be
// declared first, and it is then also destroyed after help.
class TopicHelpAssemblyTest : public ::testing::TestWithParam<AssemblyCase>
{
protected:
    void SetUp() override
    {
        // A fatal failure here keeps the test body from running, so nothing is written through a
        // scratch folder that could not be made.
        ASSERT_TRUE(scratch.IsValid());
        ASSERT_TRUE(logs.IsValid());
        Tesk::SetLogFolder(logs.Text());
    }
    // Runs before the fixture's members are destroyed, so the log folder no longer points at the
    // logs folder once that member goes.
    void TearDown() override { Tesk::SetLogFolder(String()); }

    ScratchFolder scratch{"velnora-topic-help"};
    ScratchFolder logs{"velnora-topic-help-log"};
    FakeHelpHost host;
    HelpManager help{host};
};

TEST_P(TopicHelpAssemblyTest, AssemblesEachTopicFolder)
{
    const AssemblyCase& c = GetParam();
    // The folders below src come from the paths alone: "Topic1/help.txt" is written as
    // src/Topic1/help.txt. A failed write stops the case, since the comparison would then say
    // nothing about the assembly.
    for (const auto& [path, bytes] : c.sources)
        ASSERT_TRUE(WriteBytes(scratch.Path("src/" + path), bytes));
    // An earlier assembly's file that a failing case must leave alone.
    ASSERT_TRUE(WriteBytes(scratch.Path("src/Assembled/Old.txt"), "old"));

    // The target lies inside the source folder. That does not make it a topic, because its name
    // does not begin with Topic. The third argument names the language of the examples and words,
    // the fourth the native language that explains them.
    const std::string error = ErrorText(help.AssembleTopicHelp(
        scratch.Text("src"), scratch.Text("src/Assembled"), String(L"Spanish"), String(L"English")));
    // ErrorText gives exactly this text for a success, so a row without error parts demands
    // success and not merely some unlisted message.
    if (c.errorParts.empty())
    {
        EXPECT_EQ(error, "(no error)");
    }
    // Only the parts are fixed, so the wording around them may change. A call that wrongly
    // succeeded fails here too, because "(no error)" contains none of the listed file names.
    for (const std::string& part : c.errorParts)
        EXPECT_NE(error.find(part), std::string::npos) << error;

    // Comparing whole strings, length included, proves that exactly one NUL ends the file and
    // nothing follows it.
    for (const auto& [name, text] : c.assembled)
        EXPECT_EQ(ReadBytes(scratch.Path("src/Assembled/" + name)), text + std::string(1, '\0')) << name;
    for (const std::string& name : c.absent)
        EXPECT_FALSE(Exists(scratch.Path("src/Assembled/" + name))) << name;
    // Checked after successful cases too: an assembly writes its topics' files but does not clear
    // the folder first.
    EXPECT_EQ(ReadBytes(scratch.Path("src/Assembled/Old.txt")), "old");
}

// In a language file the lines before the first empty line are sentences and those after it are
// words, paired by position with the other language. With "\nuno\ndos\ntres\n" against "\none\n"
// there are no sentences, and the single native word serves all three lines. An empty file counts
// as unreadable: for a language file that is an error, while the note is simply left out. A
// failing topic ends the run, so with Topic2 broken Topic1.txt exists and Topic3.txt does not.
const AssemblyCase cases[] = {
    {"a help without a paragraph end drops the note",
     Topic("Topic1", "<h2>Hola</h2>", "hola\n", "hello\n") + Files{{"Topic1/special.txt", "<p>Note</p>"}},
     {},
     {{"Topic1.txt", head + "<h2>Hola</h2>\r\n" + Examples("hola\r\n", "hello\r\n") + noWords}},
     {}},
    {"first lines empty: no examples, every further line is a word",
     Topic("Topic1", "<p>h</p>", "\r\nuno\r\ndos\r\n", "\r\none\r\ntwo\r\n"),
     {},
     {{"Topic1.txt", head + "<p>h</p>\r\n" + noWords + Words("uno = one <br />\r\ndos = two <br />\r\n")}},
     {}},
    {"a word line empty after trimming keeps only its line break",
     Topic("Topic1", "<p>h</p>", "\n  \t\nuno\n", "\nnada\none\n"),
     {},
     {{"Topic1.txt", head + "<p>h</p>\r\n" + noWords + Words(" <br />\r\nuno = one <br />\r\n")}},
     {}},
    {"a shorter native word list repeats its last line",
     Topic("Topic1", "<p>h</p>", "\nuno\ndos\ntres\n", "\none\n"),
     {},
     {{"Topic1.txt", head + "<p>h</p>\r\n" + noWords +
                         Words("uno = one <br />\r\ndos = one <br />\r\ntres = one <br />\r\n")}},
     {}},
    {"examples and translations are trimmed, a native word is not",
     Topic("Topic1", "<p>h</p>", "  hola \t\n\n  uno  \n", "\thello  \n   \n  one  \n"),
     {},
     {{"Topic1.txt",
       head + "<p>h</p>\r\n" + Examples("hola\r\n", "hello\r\n") + Words("uno =   one   <br />\r\n")}},
     {}},
    {"examples without translations still close their block",
     Topic("Topic1", "<p>h</p>", "hola\n", "\n"),
     {},
     {{"Topic1.txt", head +
                         "<p>h</p>\r\n\r\n\t<div class=\"translation\">\r\n\t<p>\r\n\tExample:<br />\r\n"
                         "hola\r\n\t</p>\r\n\t</div>\r\n</div>\r\n" +
                         noWords}},
     {}},
    {"translations without examples open their block",
     Topic("Topic1", "<p>h</p>", "\n", "hello\n"),
     {},
     {{"Topic1.txt", head +
                         "<p>h</p>\r\n\r\n\t<div class=\"translation\">\r\n\t<p>\r\n\tTranslation:<br />\r\n"
                         "hello\r\n\t</p>\r\n\t</div>\r\n</div>\r\n" +
                         noWords}},
     {}},
    {"plain-text lines are escaped, the help's markup is not",
     Topic("Topic1", "<p>a & b</p>", "<b>hola</b>\n\nx<y\n", "\"hi\"\n\n'z'&\n"),
     {},
     {{"Topic1.txt", head + "<p>a & b</p>\r\n" +
                         Examples("&lt;b&gt;hola&lt;/b&gt;\r\n", "&quot;hi&quot;\r\n") +
                         Words("x&lt;y = &#39;z&#39;&amp; <br />\r\n")}},
     {}},
    {"byte-order marks and CR LF, LF and CR line ends",
     Topic("Topic1", "\xEF\xBB\xBF<p>h</p>", "\xEF\xBB\xBFhola\r\n\runo\n", "hello\n\r\none"),
     {},
     {{"Topic1.txt",
       head + "<p>h</p>\r\n" + Examples("hola\r\n", "hello\r\n") + Words("uno = one <br />\r\n")}},
     {}},
    {"only folders named Topic* are topics, each written under its own name",
     Topic("Topic2", "<p>2</p>", "\nb\n", "\nB\n") + Topic("Topic10", "<p>10</p>", "\na\n", "\nA\n") +
         Topic("Other", "<p>o</p>", "\no\n", "\nO\n") + Files{{"TopicFile", "not a folder"}},
     {},
     {{"Topic10.txt", head + "<p>10</p>\r\n" + noWords + Words("a = A <br />\r\n")},
      {"Topic2.txt", head + "<p>2</p>\r\n" + noWords + Words("b = B <br />\r\n")}},
     {"Other.txt", "TopicFile.txt"}},
    {"an unreadable note is left out",
     Topic("Topic1", "<p>h</p>", "\nuno\n", "\none\n") + Files{{"Topic1/special.txt", ""}},
     {},
     {{"Topic1.txt", head + "<p>h</p>\r\n" + noWords + Words("uno = one <br />\r\n")}},
     {}},
    {"a missing help ends the assembly, earlier topics kept",
     Topic("Topic1", "<p>1</p>", "\nuno\n", "\none\n") +
         Files{{"Topic2/Spanish.txt", "\n"}, {"Topic2/English.txt", "\n"}} +
         Topic("Topic3", "<p>3</p>", "\ntres\n", "\nthree\n"),
     {"Topic2/help.txt"},
     {{"Topic1.txt", head + "<p>1</p>\r\n" + noWords + Words("uno = one <br />\r\n")}},
     {"Topic2.txt", "Topic3.txt"}},
    {"both missing language files are named in one error",
     Files{{"Topic1/help.txt", "<p>h</p>"}},
     {"Spanish.txt", "English.txt"},
     {},
     {"Topic1.txt"}},
    {"an empty language file is a read error",
     Topic("Topic1", "<p>h</p>", "", "\none\n"),
     {"Spanish.txt"},
     {},
     {"Topic1.txt"}},
    {"no Topic* folders assemble nothing", Files{{"Notes/help.txt", "<p>h</p>"}}, {}, {}, {"Notes.txt"}},
};

INSTANTIATE_TEST_SUITE_P(Cases, TopicHelpAssemblyTest, ::testing::ValuesIn(cases),
                         [](const ::testing::TestParamInfo<AssemblyCase>& param)
                         {
                             // GoogleTest accepts only letters, digits and underscores in a
                             // parameter's name and requires each name to be unique, so everything
                             // else is dropped: "a missing help ends" would become
                             // "amissinghelpends".
                             std::string name;
                             for (const char* p = param.param.name; *p; ++p)
                                 if ((*p >= 'a' && *p <= 'z') || (*p >= 'A' && *p <= 'Z') ||
                                     (*p >= '0' && *p <= '9'))
                                     name += *p;
                             return name;
                         });

} // namespace

namespace
{

TEST(TopicHelpAssembly, OneTopicIsWrittenByteForByte)
{
    ScratchFolder scratch("velnora-topic-help");
    ASSERT_TRUE(scratch.IsValid());
    // The help has two paragraphs, which shows where the note goes: its lead-in is put before the
    // last paragraph end, not the first.
    ASSERT_TRUE(WriteBytes(scratch.Path("Module1001/Topic1/help.txt"),
                           "<h2>Greetings</h2>\r\n<p>Say hello.</p>\r\n<p>Say goodbye.</p>"));
    ASSERT_TRUE(WriteBytes(scratch.Path("Module1001/Topic1/special.txt"), "<p>Mind the accent.</p>"));
    // The literal is split after \xAD because a hex escape takes every hex digit that follows, and
    // the "a" of "as" would be read as part of it. The "s" after \xB3 is no hex digit, so that
    // word needs no split.
    ASSERT_TRUE(WriteBytes(scratch.Path("Module1001/Topic1/Spanish.txt"),
                           "  hola  \r\nbuenos d\xC3\xAD"
                           "as\r\n\r\nhola\r\n adi\xC3\xB3s\r\n"));
    // Mixes CR LF and LF on purpose, and the blanks around "goodbye" are kept: " = " and " <br />"
    // add one more on each side, giving "=  goodbye  <br />".
    ASSERT_TRUE(WriteBytes(scratch.Path("Module1001/Topic1/English.txt"),
                           "hello\r\ngood morning\n\nhello\n goodbye \n"));

    FakeHelpHost host;
    HelpManager help(host);
    // The assembled folder's missing levels are made.
    ASSERT_EQ(
        ErrorText(help.AssembleTopicHelp(scratch.Text("Module1001"), scratch.Text("out/Module1001/Assembled"),
                                         String(L"Spanish"), String(L"English"))),
        "(no error)");

    const std::string expected = "<div id=\"page1\">\r\n"
                                 "\t<div class=\"content\">\r\n"
                                 "<h2>Greetings</h2>\r\n"
                                 "<p>Say hello.</p>\r\n"
                                 "<p>Say goodbye. <br />  <br />Note: </p>\r\n"
                                 "<p>Mind the accent.</p>\r\n"
                                 "\r\n"
                                 "\t<div class=\"translation\">\r\n"
                                 "\t<p>\r\n"
                                 "\tExample:<br />\r\n"
                                 "hola\r\n"
                                 "buenos d\xC3\xAD"
                                 "as\r\n"
                                 "\t</p>\r\n"
                                 "\t<p>\r\n"
                                 "\tTranslation:<br />\r\n"
                                 "hello\r\n"
                                 "good morning\r\n"
                                 "\t</p>\r\n"
                                 "\t</div>\r\n"
                                 "</div>\r\n"
                                 "\t<div class=\"form\">\r\n"
                                 "\t<h2>Useful Words and Phrases</h2>\r\n"
                                 "\t<p>\r\n"
                                 "hola = hello <br />\r\n"
                                 "adi\xC3\xB3s =  goodbye  <br />\r\n"
                                 "\t</p>\r\n"
                                 "\t</div>\r\n"
                                 "</div>\r\n";
    EXPECT_EQ(ReadBytes(scratch.Path("out/Module1001/Assembled/Topic1.txt")),
              expected + std::string(1, '\0'));

    // Assembled again over its own output: the file is replaced, not appended to.
    ASSERT_EQ(
        ErrorText(help.AssembleTopicHelp(scratch.Text("Module1001"), scratch.Text("out/Module1001/Assembled"),
                                         String(L"Spanish"), String(L"English"))),
        "(no error)");
    EXPECT_EQ(ReadBytes(scratch.Path("out/Module1001/Assembled/Topic1.txt")),
              expected + std::string(1, '\0'));
}

TEST(TopicHelpAssembly, AMissingSourceFolderAssemblesNothing)
{
    ScratchFolder scratch("velnora-topic-help");
    FakeHelpHost host;
    HelpManager help(host);
    // The target lies below the missing source folder. Since an assembly makes the missing levels
    // of its target, the check that follows would find "none" if the target were made before the
    // source was looked for.
    EXPECT_EQ(ErrorText(help.AssembleTopicHelp(scratch.Text("none"), scratch.Text("none/Assembled"),
                                               String(L"Spanish"), String(L"English"))),
              "(no error)");
    EXPECT_FALSE(Exists(scratch.Path("none")));
}

TEST(TopicHelpAssembly, LanguagesThatAreNotCourseLanguagesNameNoFile)
{
    ScratchFolder scratch("velnora-topic-help");
    ASSERT_TRUE(WriteBytes(scratch.Path("src/Topic1/help.txt"), "<p>h</p>"));
    ASSERT_TRUE(WriteBytes(scratch.Path("src/Topic1/Spanish.txt"), "\nuno\n"));
    ASSERT_TRUE(WriteBytes(scratch.Path("src/secret.txt"), "\nkey\n")); // ../secret.txt from the topic
    FakeHelpHost host;
    HelpManager help(host);
    // Each name is tried in both language positions, next to a Spanish.txt that does exist. For
    // "../secret" the file it would lead to exists as well and holds a usable word list, so a
    // missing file cannot be the reason for that error.
    for (const wchar_t* native : {L"../secret", L"", L"english"})
    {
        EXPECT_NE(ErrorText(help.AssembleTopicHelp(scratch.Text("src"), scratch.Text("src/Assembled"),
                                                   String(L"Spanish"), String(native))),
                  "(no error)");
        EXPECT_NE(ErrorText(help.AssembleTopicHelp(scratch.Text("src"), scratch.Text("src/Assembled"),
                                                   String(native), String(L"Spanish"))),
                  "(no error)");
    }
    // A refused language leaves no trace: not even the target folder is made.
    EXPECT_FALSE(Exists(scratch.Path("src/Assembled")));
}

} // namespace

namespace
{

/** The lines of a file that uses LF line ends, without a last empty one. */
std::vector<std::string> Lines(const std::string& bytes)
{
    std::vector<std::string> lines;
    std::string::size_type start = 0;
    // A final LF leaves start at the size and ends the loop, so "a\n\nb\n" gives "a", "" and "b".
    // Empty lines inside the text are kept, which the search for the separating line relies on.
    while (start < bytes.size())
    {
        // Without a further LF the rest of the text is the last line, and start then moves past
        // the end.
        std::string::size_type end = bytes.find('\n', start);
        if (end == std::string::npos)
            end = bytes.size();
        lines.push_back(bytes.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

TEST(TopicHelpAssembly, TheSampleModulesHelpAssemblesForEachOfItsFiveTopics)
{
    // The sample module is read in place and the output goes to a scratch folder, so the run adds
    // nothing to the source tree.
    const std::string sources =
        std::string(VELNORA_TEST_DATA) + "/../../server/content/courses/SpanishEnglish/Help/Module1001";
    ScratchFolder scratch("velnora-topic-help");
    FakeHelpHost host;
    HelpManager help(host);
    ASSERT_EQ(ErrorText(help.AssembleTopicHelp(String(sources.c_str()), scratch.Text("Assembled"),
                                               String(L"Spanish"), String(L"English"))),
              "(no error)");

    for (int topic = 1; topic <= 5; ++topic)
    {
        SCOPED_TRACE(topic);
        const std::string folder = sources + "/Topic" + std::to_string(topic);
        const std::vector<std::string> spanish = Lines(ReadBytes(folder + "/Spanish.txt"));
        const std::vector<std::string> english = Lines(ReadBytes(folder + "/English.txt"));
        // Line for line: as many examples as translations, as many words as their meanings.
        ASSERT_EQ(spanish.size(), english.size());
        // The first empty line parts the sentences from the words. Lines keeps a CR, so in a CR LF
        // file this line would be "\r" and would not be found.
        const auto spanishBreak = std::find(spanish.begin(), spanish.end(), "");
        const auto englishBreak = std::find(english.begin(), english.end(), "");
        ASSERT_NE(spanishBreak, spanish.end());
        // Both files have the same number of lines, so equal positions also prove that the English
        // file has its separating line.
        EXPECT_EQ(spanishBreak - spanish.begin(), englishBreak - english.begin());
        EXPECT_GE(spanishBreak - spanish.begin(), 2);
        // The distance to the end counts the empty line itself, hence the minus one: 2 sentences,
        // the empty line and 5 words make 8 lines, and 8 - 2 - 1 = 5.
        const long words = static_cast<long>(spanish.end() - spanishBreak) - 1;
        EXPECT_GE(words, 5);

        const std::string text = ReadBytes(scratch.Path("Assembled/Topic" + std::to_string(topic) + ".txt"));
        EXPECT_NE(text.find("Example:<br />"), std::string::npos);
        EXPECT_NE(text.find("Translation:<br />"), std::string::npos);
        EXPECT_NE(text.find("<h2>Useful Words and Phrases</h2>"), std::string::npos);
        // Counts " = " over the whole text, so the sample's help, notes and sentences must not
        // contain it themselves. Attributes such as class="form" have no blanks around the sign
        // and do not count.
        long pairs = 0;
        for (std::string::size_type at = text.find(" = "); at != std::string::npos;
             at = text.find(" = ", at + 3))
            ++pairs;
        EXPECT_EQ(pairs, words);
        // A word line that is empty after trimming is written as " <br />" alone, directly after
        // the previous line's CR LF.
        EXPECT_EQ(text.find("\r\n <br />"), std::string::npos); // no empty word line
        EXPECT_EQ(text.back(), '\0');
    }
    EXPECT_FALSE(Exists(scratch.Path("Assembled/Topic6.txt")));
}

} // namespace

} // namespace TopicHelpAssemblyTestCases
