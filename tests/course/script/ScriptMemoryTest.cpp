// Course scripts compiled from texts in memory, with their includes from a folder in memory: the
// same module and the same messages as from the disc.

#include "core/util/Random.h"
#include "course/model/Module.h"
#include "course/script/ScriptParser.h"
#include "tests/support/Bytes.h"
#include "tests/support/ErrorText.h"
#include "tests/support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace ScriptMemoryTestCases
{

using namespace Tesk;
using Tesk::Testing::ErrorText;

namespace
{

// Both paths are relative to the scratch folder and have to fit each other: for a script in
// Module1 the parser looks for Spanish includes in SpanishIncludes beside it.
const std::string scriptPath = "Scripts/Spanish/Module1/script.txt";
const std::string includeFolder = "Scripts/Spanish/SpanishIncludes";

using Files = std::map<std::string, std::string>; // include name -> text

// One script and its include files, compiled from the disc and from memory under the same paths.
class TwoWays
{
public:
    // Writes the files for the disc run and keeps the texts for the memory run. The includes
    // folder is made even when there are no includes, so a case with none still has a folder to
    // look in.
    TwoWays(const std::string& scriptText, const Files& includeFiles)
        : script(scriptText), includes(includeFiles)
    {
        EXPECT_TRUE(Tesk::Testing::WriteBytes(folder.Path(scriptPath), script));
        std::filesystem::create_directories(folder.Path(includeFolder));
        for (const auto& [name, text] : includes)
            EXPECT_TRUE(Tesk::Testing::WriteBytes(folder.Path(includeFolder + "/" + name), text));
    }

    // Has to run before FromMemory, which deletes the files this reads.
    std::string FromDisc(Module& module) const
    {
        ScriptParser parser;
        return ErrorText(parser.ParseScript(folder.Text(scriptPath), &module));
    }

    std::string FromMemory(Module& module) const
    {
        // Declared before the parser that is built on it, so it is destroyed after that parser.
        MemoryIncludes memory;
        // Each text goes in under the same folder path that the disc run uses; otherwise the
        // parser would not find it, or the messages would name another path.
        for (const auto& [name, text] : includes)
            memory.Add(folder.Text(includeFolder), String(name.c_str()), String(text.c_str()));
        // Nothing below may come from the disc: the files go before the compilation.
        std::filesystem::remove_all(folder.Path("Scripts"));
        ScriptParser parser(memory);
        // The path is still passed although its file is gone, since the includes folder and the
        // messages depend on it.
        return ErrorText(parser.ParseScriptText(folder.Text(scriptPath), String(script.c_str()), &module));
    }

    // Public because the tests build the paths in their expected messages from it.
    Tesk::Testing::ScratchFolder folder{"velnora-script-memory"};

private:
    std::string script;
    Files includes;
};

// Both compilations of the same script, each into its own module.
struct Compiled
{
    TwoWays ways;
    Module disc{nullptr, 1};
    Module memory{nullptr, 1};
    std::string discMessage;
    std::string memoryMessage;

    // The order of the two calls matters: the memory run removes the script and its includes from
    // the disc. Each run fills its own module, so shared groups of the first cannot clash with
    // those of the second.
    Compiled(const std::string& script, const Files& includes) : ways(script, includes)
    {
        discMessage = ways.FromDisc(disc);
        memoryMessage = ways.FromMemory(memory);
    }

    std::string IncludeFolder() const { return ways.folder.Path(includeFolder); }
};

// Every topic's sentences over a few seeded generations, joined as "learning=native".
std::vector<std::string> Sentences(Module& module)
{
    std::vector<std::string> result;
    // Seeding anew on each call gives both modules the same run of random numbers, so equal
    // modules must give equal sentences. A difference in the order of topics or choices would
    // shift the numbers and show up.
    SeedRandom(20240611);
    for (unsigned long t = 0; t < module.GetTopics().GetCount(); ++t)
    {
        for (int round = 0; round < 8; ++round)
        {
            SentenceList learning;
            SentenceList native;
            module.GetTopics()[t]->Generate(learning, native, nullptr);
            // The learning list sets the length. A missing native sentence appears as nothing
            // after the "=", so it still makes the results differ.
            for (unsigned long i = 0; i < learning.GetCount(); ++i)
                result.push_back(learning[i].ToStdString() + "=" +
                                 (i < native.GetCount() ? native[i].ToStdString() : std::string()));
        }
    }
    return result;
}

const char* const head = "LANGUAGE Spanish\nVERSION 1\n";

} // namespace

TEST(ScriptMemoryTest, ScriptWithAnIncludeGivesTheSameModuleAsFromDisc)
{
    // The line "Colour" uses the name of the shared group as a keyword, so the INCLUDE that
    // declares the group has to come before the topic.
    const std::string script = std::string(head) + "INCLUDE colours.txt\n"
                                                   "Start-Topic \"Colours\" \"Colores\"\n"
                                                   "Item 2 1\n"
                                                   "Start-Choices\n"
                                                   "Phrase \"la casa\" \"the house\"\n"
                                                   "Phrase \"el coche\" \"the car\"\n"
                                                   "Phrase \"la flor\" \"the flower\"\n"
                                                   "End-Choices\n"
                                                   "Item 1 2\n"
                                                   "Colour\n"
                                                   "Item 3 3\n"
                                                   "Speak\n"
                                                   "Item 4 4\n"
                                                   "Phrase \"es bonito\" \"is nice\"\n"
                                                   "End-Topic\n";
    const Files includes = {{"colours.txt",
                             "Shared Colour\nStart-Choices\nPhrase roja red\nPhrase azul blue\n"
                             "Phrase verde green\nEnd-Choices\n"}};
    Compiled compiled(script, includes);
    // Asserted first, because two modules that both failed to compile could give two empty lists,
    // which would compare as equal.
    ASSERT_EQ(compiled.discMessage, "(no error)");
    ASSERT_EQ(compiled.memoryMessage, "(no error)");
    ASSERT_EQ(compiled.memory.GetTopics().GetCount(), 1u);

    const std::vector<std::string> fromDisc = Sentences(compiled.disc);
    EXPECT_EQ(Sentences(compiled.memory), fromDisc);
    // The include's group reached the sentences, and the seeded choices varied.
    ASSERT_FALSE(fromDisc.empty());
    // Joined into one text so that a failed search can print every sentence.
    std::string all;
    for (const std::string& sentence : fromDisc)
        all += sentence + "\n";
    EXPECT_NE(all.find("Es bonito.=Is nice."), std::string::npos) << all;
    // The word red occurs only in the include, so finding it proves that the group was used. It is
    // one of three colours picked at random, so another seed or fewer rounds could miss it.
    EXPECT_NE(all.find(" red."), std::string::npos) << all;
    bool varied = false;
    for (const std::string& sentence : fromDisc)
        varied = varied || sentence != fromDisc.front();
    EXPECT_TRUE(varied);
}

TEST(ScriptMemoryTest, IncludeNamesAreRefusedAndFailAsOnDisc)
{
    struct Case
    {
        std::string line;    // the script's third line
        Files includes;      // what the includes folder holds
        std::string message; // from the disc, with "@" for the includes folder's path
    };
    const std::string plain = "INCLUDE needs a plain file name of the includes folder, not ";
    // A lone "." passes the name check and is stopped only as lying outside the folder, while ".."
    // already fails as a name. sub/a.txt is refused although the folder holds an a.txt, so the
    // name is not cut down to its last part.
    const Case cases[] = {
        {"INCLUDE ../Module1/script.txt", {}, plain + "../Module1/script.txt  at line 3"},
        {"INCLUDE sub/a.txt", {{"a.txt", "# a\n"}}, plain + "sub/a.txt  at line 3"},
        {"INCLUDE \"sub\\a.txt\"", {}, plain + "sub\\a.txt  at line 3"},
        {"INCLUDE ..", {}, plain + "..  at line 3"},
        {"INCLUDE .", {}, "INCLUDE file lies outside the includes folder: .  at line 3"},
        {"INCLUDE \"\"", {}, plain + "  at line 3"},
        {"INCLUDE missing.txt",
         {{"other.txt", "# other\n"}},
         "Couldn't open to read, file @/missing.txt  at line 3"},
        {"INCLUDE empty.txt",
         {{"empty.txt", ""}},
         "Unexpected end of file when reading from @/empty.txt  at line 3"},
        // An include file's own INCLUDE lines look in a folder that does not exist.
        {"INCLUDE outer.txt",
         {{"outer.txt", "# shared things\nINCLUDE inner.txt\n"}, {"inner.txt", "Shared Inner\nPhrase a b\n"}},
         "Couldn't open to read, file @/outer.txtSpanishIncludes/inner.txt  at line 2  at line 3"},
    };
    for (const Case& c : cases)
    {
        Compiled compiled(head + c.line + "\n", c.includes);
        std::string expected = c.message;
        // The scratch path is known only once Compiled exists, so the table holds "@" in its
        // place. Only the first one is replaced, and no message has more than one.
        const std::size_t at = expected.find('@');
        if (at != std::string::npos)
            expected.replace(at, 1, compiled.IncludeFolder());
        EXPECT_EQ(compiled.discMessage, expected) << c.line;
        // Compared with the disc message itself, so this line checks that the two ways agree even
        // when the expected text above is out of date.
        EXPECT_EQ(compiled.memoryMessage, compiled.discMessage) << c.line;
    }
}

TEST(ScriptMemoryTest, EmptyScriptTextFailsAsAnEmptyFile)
{
    // The memory run must name the script's path in the message too, although that file has been
    // deleted by then.
    Compiled compiled("", {});
    EXPECT_EQ(compiled.discMessage,
              "Unexpected end of file when reading from " + compiled.ways.folder.Path(scriptPath));
    EXPECT_EQ(compiled.memoryMessage, compiled.discMessage);
}

} // namespace ScriptMemoryTestCases
