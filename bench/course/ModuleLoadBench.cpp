// Loading the sample module through the content manager of a headless application, against the
// floor of compiling its unpacked script alone in the same run.
//
// Cold: the pairs' trees released and the unpacked script deleted, so that a load unpacks the
// module bundle, splits it into the pair folder, compiles the script, reads the topic list and
// assembles and reads the topic help. It should stay within three times the bare compile.
// Warm: the second load of a built module, which touches no file; every call is timed on its
// own, and the median should stay under 5 us and the 99th percentile under 20 us.

#include "app/DovrelApp.h"

#include "bench/support/BenchSupport.h"
#include "core/files/PlatformServices.h"
#include "course/model/Module.h"
#include "server/ContentLibrary.h"
#include "shell/app/AppMessage.h"
#include "shell/app/ProxyAppImpInterface.h"
#include "tests/support/ScratchFolder.h"

#include <Poco/Base64Decoder.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <iterator>
#include <memory>

#include <sstream>
#include <string>
#include <vector>

#ifndef VELNORA_SAMPLE_COURSE
#error "VELNORA_SAMPLE_COURSE names the sample course folder"
#endif

namespace fs = std::filesystem;
using BenchSupport::ReadWhole;
using BenchSupport::WriteWhole;

namespace
{

/** The application with the sample course installed: its language pack's files in the pair
    folder and the module's bundle in "Downloads", as an installation pass leaves them. */
struct Environment
{
    std::unique_ptr<Tesk::Testing::ScratchFolder> scratch;
    std::unique_ptr<DovrelApp> app;
    fs::path pairFolder;
    fs::path script;

    bool SetUp()
    {
        scratch = BenchSupport::MakeScratchHome("velnora-module-bench");
        if (!scratch)
            return false;
        app = BenchSupport::StartHeadlessApplication();
        if (!app)
            return false;
        app->GetLanguagePair().SetLearningLanguage(L"Spanish");
        app->GetLanguagePair().SetNativeLanguage(L"English");
        Tesk::AddLanguageCombo(app->GetContentManager().GetPairs(), L"Spanish_English");

        const fs::path data(app->GetDataFolder().ToStdString());
        const fs::path sample(VELNORA_SAMPLE_COURSE);
        pairFolder = data / "SpanishEnglish";
        script = pairFolder / "Scripts/Spanish/Module1001/script.txt";

        // The module's files go into its bundle, everything else straight into the pair folder.
        std::vector<std::pair<std::string, std::string>> moduleFiles;
        for (const auto& entry : fs::recursive_directory_iterator(sample))
        {
            if (!entry.is_regular_file())
                continue;
            const std::string relative = fs::relative(entry.path(), sample).generic_string();
            if (relative.find("/Module1001/") != std::string::npos)
                moduleFiles.emplace_back("SpanishEnglish/" + relative, ReadWhole(entry.path()));
            else
                WriteWhole(pairFolder / relative, ReadWhole(entry.path()));
        }
        // Help sources of the bundle's five topics, unless the sample has its own.
        const bool ownHelp =
            std::any_of(moduleFiles.begin(), moduleFiles.end(),
                        [](const auto& file) { return file.first.find("/Help/") != std::string::npos; });
        for (int topic = 1; topic <= 5 && !ownHelp; ++topic)
        {
            const std::string folder = "SpanishEnglish/Help/Module1001/Topic" + std::to_string(topic) + "/";
            moduleFiles.emplace_back(folder + "help.txt", "<p>How to say it, step by step.</p>\n");
            moduleFiles.emplace_back(folder + "Spanish.txt", "Hola, buenos días.\n\nhola\nbuenos días\n");
            moduleFiles.emplace_back(folder + "English.txt", "Hello, good morning.\n\nhello\ngood morning\n");
        }
        std::istringstream base64(Tesk::Server::ZipAsBase64("Spanish_English_Module1001.txt",
                                                            Tesk::Server::MakeTextBundle(moduleFiles)));
        Poco::Base64Decoder decoder(base64);
        WriteWhole(data / "Downloads/Spanish_English_Module1001.zip",
                   std::string(std::istreambuf_iterator<char>(decoder), std::istreambuf_iterator<char>()));
        return true;
    }

    /** The state of a first load: no tree built, no script unpacked. */
    void MakeCold()
    {
        app->GetContentManager().UnloadLanguagePairs();
        std::error_code ignored;
        fs::remove(script, ignored);
    }

    void TearDown()
    {
        app.reset();
        scratch.reset();
    }
};

Environment* environment = nullptr;

Tesk::Module* LoadSample()
{
    Tesk::Module* learning = nullptr;
    Tesk::Module* native = nullptr;
    environment->app->GetContentManager().LoadModule(1001, learning, native);
    return learning;
}

void BareLoadScript(benchmark::State& state)
{
    // One unpacking, to have the script the content manager compiles.
    environment->MakeCold();
    if (LoadSample() == nullptr || LoadSample()->GetTopics().GetCount() != 5)
    {
        state.SkipWithError("the sample module did not load");
        return;
    }
    const Tesk::String path(environment->script.string().c_str());
    for (auto _ : state)
    {
        Tesk::Module module(nullptr, 1001);
        module.LoadScript(path);
        benchmark::DoNotOptimize(module.GetTopics().GetCount());
    }
}
BENCHMARK(BareLoadScript)->Unit(benchmark::kMicrosecond);

void ColdLoadModule(benchmark::State& state)
{
    for (auto _ : state)
    {
        state.PauseTiming();
        environment->MakeCold();
        state.ResumeTiming();
        Tesk::Module* module = LoadSample();
        if (module == nullptr || module->GetTopics().GetCount() != 5 ||
            module->GetTopics()[0]->GetHelpText().IsEmpty())
        {
            state.SkipWithError("the sample module did not load with its help");
            return;
        }
    }
}
BENCHMARK(ColdLoadModule)->Unit(benchmark::kMicrosecond);

// The steps of a cold load one by one, to show where its time goes.
void ColdStepUnzip(benchmark::State& state)
{
    const Tesk::String data = environment->app->GetDataFolder();
    const Tesk::String downloads = data + L"/Downloads";
    for (auto _ : state)
    {
        Tesk::ErrorInfo* error = Tesk::Unzip(downloads + L"/Spanish_English_Module1001.zip", downloads);
        if (error != nullptr)
        {
            delete error;
            state.SkipWithError("unzip failed");
            return;
        }
    }
}
BENCHMARK(ColdStepUnzip)->Unit(benchmark::kMicrosecond);

void ColdStepSplit(benchmark::State& state)
{
    const Tesk::String data = environment->app->GetDataFolder();
    const Tesk::String bundle = data + L"/Downloads/Spanish_English_Module1001.txt";
    const Tesk::String pair(environment->pairFolder.string().c_str());
    for (auto _ : state)
    {
        Tesk::ErrorInfo* error = ContentManager::SplitTextBundle(bundle, data, pair);
        if (error != nullptr)
        {
            delete error;
            state.SkipWithError("split failed");
            return;
        }
    }
}
BENCHMARK(ColdStepSplit)->Unit(benchmark::kMicrosecond);

void ColdStepAssembleHelp(benchmark::State& state)
{
    const Tesk::String help((environment->pairFolder / "Help/Module1001").string().c_str());
    for (auto _ : state)
    {
        Tesk::ErrorInfo* error = environment->app->GetHelpManager().AssembleTopicHelp(
            help, help + L"/Assembled", L"Spanish", L"English");
        if (error != nullptr)
        {
            delete error;
            state.SkipWithError("assembly failed");
            return;
        }
    }
}
BENCHMARK(ColdStepAssembleHelp)->Unit(benchmark::kMicrosecond);

void WarmLoadModule(benchmark::State& state)
{
    environment->MakeCold();
    if (LoadSample() == nullptr)
    {
        state.SkipWithError("the sample module did not load");
        return;
    }
    std::vector<double> nanoseconds;
    nanoseconds.reserve(1 << 20);
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(LoadSample());
        const auto end = std::chrono::steady_clock::now();
        if (nanoseconds.size() < nanoseconds.capacity())
            nanoseconds.push_back(std::chrono::duration<double, std::nano>(end - start).count());
    }
    BenchSupport::ReportPercentiles(state, nanoseconds, "us", 1000.0);
}
BENCHMARK(WarmLoadModule)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    return BenchSupport::RunWithEnvironment(argc, argv, environment);
}
