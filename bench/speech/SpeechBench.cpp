// The speech thread's hand-over against a bare synthesis of the same sentence, and the six voice
// lists against one listing of the engine's voices, in the same run.

#include "course/languages/CourseLanguages.h"
#include "speech/audio/NullAudioSink.h"
#include "speech/linux/SpeechClass.h"
#include "speech/tts/TTS.h"

#include <benchmark/benchmark.h>
#include <espeak-ng/speak_lib.h>

#include <atomic>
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

/** The engine's bridge, noting when each utterance has been handed over. */
class TimedBridge : public Tesk::SpeechBridge
{
public:
    void Speak(const char* text, const char* voiceIdentifier, int rate, int volume, int pauseMs) override
    {
        Tesk::SpeechClass::Shared().Speak(text, voiceIdentifier, rate, volume, pauseMs);
        handedOver.store(std::chrono::steady_clock::now().time_since_epoch().count());
    }
    void GetVoiceNamesForCode(const char* localeCode, char* buffer, int bufferSize) override
    {
        Tesk::SpeechClass::Shared().GetVoiceNamesForCode(localeCode, buffer, bufferSize);
    }
    std::atomic<std::chrono::steady_clock::rep> handedOver{0};
};

// From the call of Speak to the moment the speech thread has handed the utterance over: the
// queue, the thread's wake-up, the synthesis (twice when the first is too long) and the sink.
void HandOver(benchmark::State& state)
{
    benchmark::DoNotOptimize(silent);
    TimedBridge bridge;
    Tesk::SpeechBridge* previous = Tesk::SetSpeechBridge(&bridge);
    Tesk::TTS::Start();
    {
        Tesk::TTS speaker(L"English");
        (void)speaker.SelectVoice(L"USA,English (America)");
        for (auto _ : state)
        {
            const auto start = std::chrono::steady_clock::now();
            speaker.Speak(sentence, 100, 100);
            const std::chrono::steady_clock::time_point handed{
                std::chrono::steady_clock::duration(bridge.handedOver.load())};
            state.SetIterationTime(std::chrono::duration<double>(handed - start).count());
        }
    }
    Tesk::TTS::Stop();
    Tesk::SetSpeechBridge(previous);
    const auto records = Tesk::NullAudioSink::GetRecords();
    if (!records.empty())
        state.counters["wpm"] = records.back().wpm; // above 257: synthesised a second time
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
        for (const Tesk::CourseLanguage& language : Tesk::courseLanguages)
        {
            auto list = Tesk::TTS::GetVoiceList(language.name);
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
