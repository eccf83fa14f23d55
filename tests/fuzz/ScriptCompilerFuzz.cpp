// Course scripts and their include files arrive in downloaded bundles, so the compiler must
// survive any text: no crash, leak, overflow or undefined behaviour, and no endless loop. What it
// compiled must then generate: a few sentences of every topic, and its variants listed with small
// limits, each of which must end.
//
// The input is a script, a NUL byte, and the text of one include file, which the script can
// name as "inc.txt" in the includes folder of the language that the script's first line names.
//
// Built twice. By default the script and the include are texts in memory, the way most runs can
// afford. With VELNORA_FUZZ_DISC both are written as files in the folder layout of a language pair
// and read back through the file layer, which then also decodes the byte-order marks; every run
// costs two file writes, so that variant runs fewer times.

#include "core/text/String.h"
#include "core/util/Random.h"
#include "course/languages/CourseLanguages.h"
#include "course/model/Module.h"
#include "course/script/ScriptParser.h"
#include "course/script/ScriptWords.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#if VELNORA_FUZZ_DISC
#include "tests/fuzz/FuzzScratch.h"

#include <filesystem>
#include <fstream>
#include <set>
#endif

namespace
{

// The language of a first line "LANGUAGE <name>", when it is one that the compiler takes.
std::string LanguageOf(const char* script, std::size_t size)
{
    std::size_t end = 0;
    while (end < size && script[end] != '\n' && script[end] != '\r')
        ++end;
    const Tesk::String line = Tesk::String::FromUTF8(script, end);
    std::vector<Tesk::String> words;
    Tesk::SplitScriptWords(line, words);
    if (words.size() == 2 && Tesk::IsCourseLanguage(words[1]))
        return words[1].ToStdString();
    return "Spanish";
}

#if VELNORA_FUZZ_DISC
void WriteFile(const std::filesystem::path& path, const char* bytes, std::size_t size)
{
    // Each language's folders are made once; most runs only rewrite the two files.
    static std::set<std::filesystem::path> made;
    if (made.insert(path.parent_path()).second)
        std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes, static_cast<std::streamsize>(size));
}

Tesk::ErrorInfo* Compile(const std::string& language, const char* script, std::size_t scriptSize,
                         const char* include, std::size_t includeSize, Tesk::Module& module)
{
    const std::filesystem::path scripts = FuzzScratch::Folder("velnora-script-fuzz") / "Scripts" / language;
    const std::filesystem::path path = scripts / "Module1" / "script.txt";
    WriteFile(path, script, scriptSize);
    WriteFile(scripts / (language + "Includes") / "inc.txt", include, includeSize);
    Tesk::ScriptParser parser;
    return parser.ParseScript(Tesk::String(path.string().c_str()), &module);
}
#else
Tesk::ErrorInfo* Compile(const std::string& language, const char* script, std::size_t scriptSize,
                         const char* include, std::size_t includeSize, Tesk::Module& module)
{
    // The same layout as on disc, but nothing of it exists there.
    const Tesk::String path(("/velnora-fuzz/Scripts/" + language + "/Module1/script.txt").c_str());
    Tesk::MemoryIncludes includes;
    includes.Add(Tesk::ScriptParser::IncludeFolderFor(path, Tesk::String(language.c_str())),
                 Tesk::String(L"inc.txt"), Tesk::String::FromUTF8(include, includeSize));
    Tesk::ScriptParser parser(includes);
    return parser.ParseScriptText(path, Tesk::String::FromUTF8(script, scriptSize), &module);
}
#endif

// FNV-1a of the input, so that a run repeats its random choices exactly.
unsigned int SeedOf(const std::uint8_t* data, std::size_t size)
{
    std::uint32_t hash = 2166136261u;
    for (std::size_t i = 0; i < size; ++i)
        hash = (hash ^ data[i]) * 16777619u;
    return hash;
}

bool Holds(const std::uint8_t* data, std::size_t size, const std::string& text)
{
    const char* bytes = reinterpret_cast<const char*>(data);
    return std::string(bytes, size).find(text) != std::string::npos;
}

// Generation: each topic yields a few sentences and lists its variants with small limits.
// Each native sentence stands beside the learning sentence of its place, and the native side
// always ends with the part after the last "Speak", even when that part is empty on both sides:
// so the native side has as many sentences as the learning side, or one more. A phrase whose
// own text is the speak marker breaks its side alone, which a script may do; such an input
// skips that check.
void Generate(Tesk::Module& module, bool markerInInput)
{
    const auto& topics = module.GetTopics();
    for (unsigned long t = 0; t < topics.GetCount(); ++t)
    {
        for (int round = 0; round < 3; ++round)
        {
            Tesk::SentenceList learning;
            Tesk::SentenceList native;
            topics[t]->Generate(learning, native, nullptr);
            const unsigned long l = learning.GetCount();
            const unsigned long n = native.GetCount();
            // An element's error yields no sentence at all.
            if (l + n > 0 && !markerInInput && n != l && n != l + 1)
                std::abort();
        }

        static constexpr int maxCount = 6;
        using Variant = Tesk::pair<Tesk::String, Tesk::String>;
        Tesk::NonSortableVArray<Variant, Variant> variants;
        const int listed = Tesk::ListTopicVariants(topics, static_cast<int>(t), variants, 1, maxCount);
        if (listed < 0 || listed > maxCount || static_cast<unsigned long>(listed) != variants.GetCount())
            std::abort();
    }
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

    Tesk::Module module(nullptr, 1);
    delete Compile(LanguageOf(bytes, scriptSize), bytes, scriptSize, include, includeSize, module);
    // A failed compilation keeps the topics ended before the failing line: they generate too.
    Tesk::SeedRandom(SeedOf(data, size));
    Generate(module, Holds(data, size, "__SPEAK__"));
    return 0;
}
