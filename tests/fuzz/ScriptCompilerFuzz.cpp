// Course scripts and their include files arrive in downloaded bundles, so the compiler must
// survive any text: no crash, leak, overflow or undefined behaviour, and no endless loop.
//
// The input is a script, a NUL byte, and the text of one include file, which the script can
// name as "inc.txt". Both are written in the folder layout of a language pair, the include file
// in the includes folder of the language that the script's first line names.

#include "core/text/String.h"
#include "course/model/Module.h"
#include "course/script/ScriptParser.h"
#include "course/script/ScriptWords.h"
#include "tests/fuzz/FuzzScratch.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace
{

const std::filesystem::path& Root()
{
    return FuzzScratch::Folder("velnora-script-fuzz");
}

void WriteFile(const std::filesystem::path& path, const char* bytes, std::size_t size)
{
    // Each language's folders are made once; most runs only rewrite the two files.
    static std::set<std::filesystem::path> made;
    if (made.insert(path.parent_path()).second)
        std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes, static_cast<std::streamsize>(size));
}

// The language of a first line "LANGUAGE <name>", when it is one that the compiler takes.
std::string LanguageOf(const char* script, std::size_t size)
{
    std::size_t end = 0;
    while (end < size && script[end] != '\n' && script[end] != '\r')
        ++end;
    const Tesk::String line = Tesk::String::FromUTF8(script, end);
    std::vector<Tesk::String> words;
    Tesk::SplitScriptWords(line, words);
    if (words.size() == 2 && Tesk::ScriptParser::IsLanguageName(words[1]))
        return words[1].ToStdString();
    return "Spanish";
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const char* bytes = reinterpret_cast<const char*>(data);
    std::size_t scriptSize = 0;
    while (scriptSize < size && bytes[scriptSize] != '\0')
        ++scriptSize;
    const char* include = bytes + scriptSize + (scriptSize < size ? 1 : 0);
    const std::size_t includeSize = size - static_cast<std::size_t>(include - bytes);

    const std::string language = LanguageOf(bytes, scriptSize);
    const std::filesystem::path scripts = Root() / "Scripts" / language;
    const std::filesystem::path script = scripts / "Module1" / "script.txt";
    WriteFile(script, bytes, scriptSize);
    WriteFile(scripts / (language + "Includes") / "inc.txt", include, includeSize);

    Tesk::Module module(nullptr, 1);
    {
        Tesk::ScriptParser parser;
        delete parser.ParseScript(Tesk::String(script.string().c_str()), &module);
    }
    return 0;
}
