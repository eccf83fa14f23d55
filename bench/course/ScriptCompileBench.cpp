// Compiling a large course script against the floor of reading it: a generated script of
// 20,000 lines in 200 topics, compiled into a module, beside the same file only read line by
// line and split into words with the text-file classes. The compile should stay within three
// times the floor.
//
// Beside them, each shipped course script compiled, include file and all: the Spanish course
// first, then the other courses taught from English, so that each is measured against the one
// that has shipped longest. The English-learning pairs read the same scripts.

#include "core/files/LineParsableFile.h"
#include "core/text/TextTokenizer.h"
#include "course/languages/CourseLanguages.h"
#include "course/model/Module.h"
#include "course/script/ScriptParser.h"
#include "tests/support/ScratchFolder.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#ifndef VELNORA_SHIPPED_COURSES
#error "VELNORA_SHIPPED_COURSES names the content server's courses folder"
#endif

namespace
{

constexpr int topicCount = 200;
constexpr int itemsPerTopic = 14; // 7 lines each, with Start-Topic and End-Topic 100 lines a topic

// Writes the script once per run of the benchmark program and returns its path.
const std::string& ScriptPath()
{
    static const std::string path = []
    {
        static const Tesk::Testing::ScratchFolder folder("velnora-bench");
        if (!folder.IsValid())
            std::abort();
        const std::filesystem::path file =
            std::filesystem::path(folder.Path()) / "Scripts/Spanish/Module1/script.txt";
        std::filesystem::create_directories(file.parent_path());
        std::ofstream out(file, std::ios::binary);
        out << "LANGUAGE Spanish\nVERSION 1\n";
        for (int topic = 1; topic <= topicCount; ++topic)
        {
            out << "Start-Topic \"Topic " << topic << "\" \"Tema " << topic << "\"\n";
            for (int item = 1; item <= itemsPerTopic; ++item)
            {
                out << "Item " << item << " " << item << "\n"
                    << "Start-Choices\n"
                    << "Phrase \"el coche rojo\" \"the red car\"\n"
                    << "Phrase \"la casa blanca\" \"the white house\"\n"
                    << "Phrase \"el libro-MALE/FEMALE-la libreta\" \"the book\"\n"
                    << "End-Choices\n"
                    << "Verb hablar speak 1,2,3 Present,Future\n";
            }
            out << "End-Topic\n";
        }
        return file.string();
    }();
    return path;
}

/** Compiles the script at path into a new module once an iteration; false when it fails. */
bool CompileEachIteration(benchmark::State& state, const Tesk::String& path)
{
    for (auto _ : state)
    {
        auto* module = new Tesk::Module(nullptr, 1);
        Tesk::ErrorInfo* error = nullptr;
        {
            Tesk::ScriptParser parser;
            error = parser.ParseScript(path, module);
        }
        benchmark::DoNotOptimize(module->GetTopics().GetCount());
        // Taking the module apart is not compiling it.
        state.PauseTiming();
        delete module;
        state.ResumeTiming();
        if (error != nullptr)
        {
            state.SkipWithError(error->GetMessage().ToStdString().c_str());
            delete error;
            return false;
        }
    }
    return true;
}

void CompileScript(benchmark::State& state)
{
    if (CompileEachIteration(state, Tesk::String(ScriptPath().c_str())))
        state.SetItemsProcessed(state.iterations() * (2 + topicCount * (2 + 7 * itemsPerTopic)));
}

// The floor: the same file read with the line reader and every line split into words.
void ReadAndTokenize(benchmark::State& state)
{
    const Tesk::String path(ScriptPath().c_str());
    for (auto _ : state)
    {
        Tesk::LineParsableFile file(path);
        Tesk::ErrorInfo* error = file.Open();
        Tesk::String line;
        std::uint64_t words = 0;
        while (error == nullptr && file.GetNextLine(line, error, 0) != 0)
        {
            Tesk::TextTokenizer tokenizer(line);
            tokenizer.quoteMode = true;
            Tesk::String word;
            while (tokenizer.GetNextToken(word, 0))
                ++words;
        }
        delete error;
        benchmark::DoNotOptimize(words);
    }
    state.SetItemsProcessed(state.iterations() * (2 + topicCount * (2 + 7 * itemsPerTopic)));
}

// The Spanish course first, then every other course language of the table but English. This
// runs before main, so it builds no library string: the names are plain ASCII.
const bool shippedRegistered = []
{
    std::vector<std::string> languages{"Spanish"};
    for (const Tesk::CourseLanguage& language : Tesk::courseLanguages)
    {
        std::string name;
        for (const wchar_t* c = language.name; *c != L'\0'; ++c)
            name += static_cast<char>(*c);
        if (name != "Spanish" && name != "English")
            languages.push_back(name);
    }
    for (const std::string& name : languages)
    {
        const std::string path = std::string(VELNORA_SHIPPED_COURSES) + "/" + name + "English/Scripts/" +
                                 name + "/Module1001/script.txt";
        benchmark::RegisterBenchmark(("CompileShippedScript/" + name).c_str(), [path](benchmark::State& state)
                                     { CompileEachIteration(state, Tesk::String(path.c_str())); })
            ->Unit(benchmark::kMicrosecond);
    }
    return true;
}();

} // namespace

BENCHMARK(ReadAndTokenize)->Unit(benchmark::kMillisecond);
BENCHMARK(CompileScript)->Unit(benchmark::kMillisecond);
