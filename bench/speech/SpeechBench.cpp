// The speech thread's hand-over against a bare synthesis of the same sentence, and the six voice
// lists against one listing of the engine's voices, in the same run.

#include "speech/linux/SpeechClass.h"
#include "speech/tts/TTS.h"

#include <benchmark/benchmark.h>
#include <espeak-ng/speak_lib.h>

#include <chrono>
#include <cstdlib>

namespace
{

const char* const sentence = "I speak your language.";
const bool silent = [] { return ::setenv("VELNORA_AUDIO", "none", 1) == 0; }();

// The peer: one synthesis of the sentence into memory, set up as the bridge sets it up.
void BareSynth(benchmark::State& state)
{
    std::vector<std::int16_t> samples;
    for (auto _ : state)
    {
        Tesk::SpeechClass::Shared().Synthesise(sentence, "gmw/en-US", Tesk::SpeechClass::WordsPerMinute(100),
                                               100, samples);
        benchmark::DoNotOptimize(samples.data());
    }
}

// Queue, speech thread, bridge and sink: a whole Speak, less the estimated time it then sleeps.
void HandOver(benchmark::State& state)
{
    benchmark::DoNotOptimize(silent);
    Tesk::TTS::Start();
    {
        Tesk::TTS speaker(L"English");
        (void)speaker.SelectVoice(L"USA,English (America)");
        const int estimate = Tesk::TTS::EstimateDuration(sentence, 100, 100, 100);
        for (auto _ : state)
        {
            const auto start = std::chrono::steady_clock::now();
            speaker.Speak(sentence, 100, 100);
            const double elapsed =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            state.SetIterationTime(elapsed - estimate / 1000.0);
        }
    }
    Tesk::TTS::Stop();
}

void OneListing(benchmark::State& state)
{
    Tesk::SpeechClass::Shared(); // the engine is initialised
    for (auto _ : state)
        benchmark::DoNotOptimize(espeak_ListVoices(nullptr));
}

void SixVoiceLists(benchmark::State& state)
{
    for (auto _ : state)
        for (const wchar_t* language : {L"Dutch", L"English", L"French", L"German", L"Italian", L"Spanish"})
        {
            auto list = Tesk::TTS::GetVoiceList(language);
            benchmark::DoNotOptimize(list.GetCount());
        }
}

} // namespace

BENCHMARK(BareSynth)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(HandOver)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(6)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(OneListing)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(SixVoiceLists)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
