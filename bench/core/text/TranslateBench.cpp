// The shipped German translations loaded as the application loads them for a German speaker: the
// page texts ("ResStrings/German_html.txt") and then the messages, captions and country names
// ("ResStrings/German.txt") into one fresh dictionary, each load publishing its copy for
// Translate. Every load is timed on its own; median and 99th percentile over 1,000 loads.

#include "core/containers/Map.h"
#include "core/text/String.h"
#include "core/text/Translate.h"

#include "bench/support/BenchSupport.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

namespace
{

const Tesk::String folder(VELNORA_GERMAN_TRANSLATIONS "/");

void LoadGermanTranslations(Tesk::Map<Tesk::String, Tesk::String>& dictionary)
{
    Tesk::LoadTranslations(folder + L"German_html.txt", &dictionary);
    Tesk::LoadTranslations(folder + L"German.txt", &dictionary);
}

void LoadTranslations_ShippedGerman(benchmark::State& state)
{
    // Once outside the timing: both files must have been read, a page label and a message alike.
    {
        Tesk::Map<Tesk::String, Tesk::String> dictionary;
        LoadGermanTranslations(dictionary);
        if (!(Tesk::Translate(L"Change Level") == L"Stufe wechseln") || dictionary.GetCount() < 300)
        {
            state.SkipWithError("the German translations were not loaded");
            return;
        }
        state.counters["entries"] = static_cast<double>(dictionary.GetCount());
    }

    std::vector<double> nanoseconds;
    nanoseconds.reserve(static_cast<size_t>(state.max_iterations));
    for (auto _ : state)
    {
        Tesk::Map<Tesk::String, Tesk::String> dictionary;
        const auto start = std::chrono::steady_clock::now();
        LoadGermanTranslations(dictionary);
        const auto end = std::chrono::steady_clock::now();
        nanoseconds.push_back(std::chrono::duration<double, std::nano>(end - start).count());
        benchmark::DoNotOptimize(dictionary.GetCount());
    }
    Tesk::UseTranslations(nullptr);
    BenchSupport::ReportPercentiles(state, nanoseconds, "us", 1000.0);
}
BENCHMARK(LoadTranslations_ShippedGerman)->Iterations(1000)->Unit(benchmark::kMicrosecond);

} // namespace
