#include "speech/linux/SpeechClass.h"

#include "core/log/ErrorLog.h"
#include "core/util/MillisecondCounter.h"
#include "speech/audio/JUCEAudioSink.h"
#include "speech/audio/NullAudioSink.h"
#include "speech/tts/TTS.h"
#include "speech/tts/TTSImp.h"

#include <espeak-ng/espeak_ng.h>
#include <espeak-ng/speak_lib.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <mutex>

namespace Tesk
{

/** The engine's functions, from libespeak-ng loaded when speech first starts rather than with the
    program. The library brings some thirty others with it (the sound server's client and its
    codecs), which every start of the program would map and link before its first line ran, and
    so would the embedded browser's child process, which starts from this same program but never
    speaks: both starts are on the way to the first page. */
struct EngineLibrary
{
    decltype(&espeak_Initialize) Initialize = nullptr;
    decltype(&espeak_SetSynthCallback) SetSynthCallback = nullptr;
    decltype(&espeak_SetVoiceByName) SetVoiceByName = nullptr;
    decltype(&espeak_SetParameter) SetParameter = nullptr;
    decltype(&espeak_Synth) Synth = nullptr;
    decltype(&espeak_ListVoices) ListVoices = nullptr;
};

namespace
{

constexpr std::uint32_t listingLifetimeMs = 1000;
constexpr int slowestWpm = 80;
constexpr int fastestWpm = 450;

std::string Lower(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

/** The language and region subtags of a tag ("en-gb-x-rp" gives "en" and "gb"). */
void SplitTag(const std::string& tag, std::string& language, std::string& region)
{
    const size_t dash = tag.find('-');
    language = tag.substr(0, dash);
    region.clear();
    if (dash != std::string::npos)
    {
        const size_t next = tag.find('-', dash + 1);
        region = tag.substr(dash + 1, next == std::string::npos ? std::string::npos : next - dash - 1);
    }
}

/** The locale code a voice answers for, from its tags: the code of its first tag's language and
    region; for a first tag without a region, its language's first code in the table; failing
    those, the code of the first later tag whose language and region are in the table. Empty when
    none is. */
std::string CodeForTags(const std::vector<std::string>& tags)
{
    int rowCount = 0;
    const LocaleRow* rows = GetLocaleTable(rowCount);
    auto exactCode = [&](const std::string& language, const std::string& region) -> std::string
    {
        for (int i = 0; i < rowCount; ++i)
        {
            const std::string code = String(rows[i].localeCode).ToStdString();
            if (Lower(code) == language + "-" + region)
                return code;
        }
        return std::string();
    };
    for (size_t t = 0; t < tags.size(); ++t)
    {
        std::string language, region;
        SplitTag(tags[t], language, region);
        if (!region.empty())
        {
            const std::string code = exactCode(language, region);
            if (!code.empty())
                return code;
        }
        else if (t == 0)
        {
            for (int i = 0; i < rowCount; ++i)
            {
                const std::string code = String(rows[i].localeCode).ToStdString();
                if (Lower(code.substr(0, code.find('-'))) == language)
                    return code;
            }
        }
    }
    return std::string();
}

template <typename Function>
bool Bind(void* library, const char* name, Function& function)
{
    function = reinterpret_cast<Function>(dlsym(library, name));
    return function != nullptr;
}

/** The engine's library, loaded once and kept until the process ends; null when it cannot be
    loaded (the failure is logged). Under engineLock. */
const EngineLibrary* LoadEngine()
{
    static EngineLibrary engine;
    static bool loaded = false;
    static bool tried = false;
    if (tried)
        return loaded ? &engine : nullptr;
    tried = true;
    void* library = dlopen("libespeak-ng.so.1", RTLD_NOW | RTLD_LOCAL);
    loaded = library != nullptr && Bind(library, "espeak_Initialize", engine.Initialize) &&
             Bind(library, "espeak_SetSynthCallback", engine.SetSynthCallback) &&
             Bind(library, "espeak_SetVoiceByName", engine.SetVoiceByName) &&
             Bind(library, "espeak_SetParameter", engine.SetParameter) &&
             Bind(library, "espeak_Synth", engine.Synth) &&
             Bind(library, "espeak_ListVoices", engine.ListVoices);
    if (!loaded)
    {
        const char* reason = dlerror();
        ErrorInfo* error =
            MakeErrorInfo(String(L"The speech engine's library could not be loaded; speech is silent:"),
                          String(reason != nullptr ? reason : "a function is missing"));
        LogError(error);
    }
    return loaded ? &engine : nullptr;
}

int CollectSamples(short* wav, int count, espeak_EVENT* events)
{
    if (wav != nullptr && count > 0 && events != nullptr && events->user_data != nullptr)
    {
        auto* samples = static_cast<std::vector<std::int16_t>*>(events->user_data);
        samples->insert(samples->end(), wav, wav + count);
    }
    return 0; // go on
}

} // namespace

SpeechBridge& GetPlatformSpeechBridge()
{
    return SpeechClass::Shared();
}

SpeechClass& SpeechClass::Shared()
{
    static std::once_flag once;
    static SpeechClass* instance = nullptr;
    std::call_once(once, [] { instance = new SpeechClass; });
    return *instance;
}

SpeechClass::SpeechClass()
{
    CritSectionLock lock(engineLock);
    // Read here only, so one process speaks from one data folder for its whole life.
    const char* dataPath = std::getenv("VELNORA_ESPEAK_DATA");
    if (dataPath != nullptr && dataPath[0] == '\0')
        dataPath = nullptr;
    engine = LoadEngine();
    if (engine == nullptr)
        return;
    const int rate = engine->Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, dataPath, espeakINITIALIZE_DONT_EXIT);
    if (rate <= 0)
    {
        ErrorInfo* error =
            MakeErrorInfo(String(L"Speech engine data not found; speech is silent. Code"), rate);
        LogError(error);
        return;
    }
    sampleRate = rate;
    engine->SetSynthCallback(&CollectSamples);
}

int SpeechClass::WordsPerMinute(int rate)
{
    const double perUnit = TTS::MillisecondsPerUnit(TTS::GetMinimumRate(), TTS::GetMaximumRate(), rate);
    const double wpm = perUnit > 0 ? 29000.0 / perUnit : fastestWpm;
    return std::clamp(static_cast<int>(wpm), slowestWpm, fastestWpm);
}

bool SpeechClass::Synthesise(const char* text, const char* voiceIdentifier, int wpm, int volume,
                             std::vector<std::int16_t>& samples, UtteranceRecord* applied)
{
    samples.clear();
    CritSectionLock lock(engineLock);
    if (sampleRate <= 0)
        return false;
    const bool named = voiceIdentifier != nullptr && voiceIdentifier[0] != '\0';
    if (!named || engine->SetVoiceByName(voiceIdentifier) != EE_OK)
        engine->SetVoiceByName(ESPEAKNG_DEFAULT_VOICE);
    engine->SetParameter(espeakRATE, wpm, 0);
    engine->SetParameter(espeakVOLUME, volume, 0);
    engine->SetParameter(espeakPITCH, pitch, 0);
    const size_t size = std::strlen(text) + 1;
    engine->Synth(text, size, 0, POS_CHARACTER, 0, espeakCHARS_UTF8, nullptr, &samples);
    if (applied != nullptr)
    {
        // What was set, which the engine speaks with: reading its current values back after a
        // synthesis gives the first rate of the process, not the last one set.
        applied->wpm = wpm;
        applied->volume = volume;
        applied->pitch = pitch;
    }
    return true;
}

void SpeechClass::Speak(const char* text, const char* voiceIdentifier, int rate, int volume, int pauseMs)
{
    UtteranceRecord record;
    record.text = String(text);
    record.identifier = String(voiceIdentifier);
    record.wpm = WordsPerMinute(rate);
    record.volume = volume;
    record.pitch = pitch;

    std::vector<std::int16_t> samples;
    const bool spoken = Synthesise(text, voiceIdentifier, record.wpm, volume, samples, &record);
    const int rateHz = spoken ? sampleRate : 22050;
    if (spoken)
    {
        // Never longer than the speaker's wait: too long a sound is made again, faster by its
        // excess. The engine's pauses do not shrink with the rate, so one try may not be enough;
        // each try is at least a tenth faster than the last, so the tries end at the fastest
        // rate after a handful whatever the text.
        const double limit =
            0.95 * TTS::EstimateDuration(record.text, TTS::GetMinimumRate(), TTS::GetMaximumRate(), rate);
        auto lasts = [&samples, rateHz] { return 1000.0 * static_cast<double>(samples.size()) / rateHz; };
        while (limit > 0 && lasts() > limit && record.wpm < fastestWpm)
        {
            const int byExcess = static_cast<int>(record.wpm * lasts() / limit) + 1;
            const int faster = std::min(fastestWpm, std::max(byExcess, record.wpm + record.wpm / 10 + 1));
            Synthesise(text, voiceIdentifier, faster, volume, samples, &record);
        }
        // Still too long at the fastest rate (mostly the engine's own pauses): the end that the
        // speaker's wait would cut off anyway goes, so the sound never outlasts the wait.
        if (limit > 0 && lasts() > limit)
            samples.resize(static_cast<size_t>(limit * rateHz / 1000.0));
    }
    if (pauseMs > 0)
        samples.insert(samples.end(), static_cast<size_t>(static_cast<long long>(pauseMs) * rateHz / 1000),
                       0);
    record.ms = static_cast<int>(1000LL * static_cast<long long>(samples.size()) / rateHz);
    Sink().Play(record, std::move(samples), rateHz);
}

AudioSink& SpeechClass::Sink()
{
    if (!sink)
    {
        const char* choice = std::getenv("VELNORA_AUDIO");
        if (choice == nullptr || std::strcmp(choice, "none") != 0)
            sink = JUCEAudioSink::Open();
        if (!sink)
            sink = std::make_unique<NullAudioSink>();
    }
    return *sink;
}

void SpeechClass::RefreshVoices()
{
    const std::uint32_t now = GetMilliseconds();
    if (listed && now - listedAt <= listingLifetimeMs)
        return;
    voices.clear();
    listed = true;
    listedAt = now;
    if (sampleRate <= 0)
        return;
    for (const espeak_VOICE** v = engine->ListVoices(nullptr); v != nullptr && *v != nullptr; ++v)
    {
        Voice voice;
        voice.identifier = (*v)->identifier != nullptr ? (*v)->identifier : "";
        voice.name = (*v)->name != nullptr ? (*v)->name : "";
        // Each language is a priority byte and a NUL-terminated tag; an empty tag ends the list.
        for (const char* tag = (*v)->languages; tag != nullptr && tag[0] != '\0' && tag[1] != '\0';
             tag += std::strlen(tag + 1) + 2)
            voice.tags.push_back(Lower(tag + 1));
        voice.code = Lower(CodeForTags(voice.tags));
        voices.push_back(std::move(voice));
    }
}

void SpeechClass::GetVoiceNamesForCode(const char* localeCode, char* buffer, int bufferSize)
{
    if (buffer == nullptr || bufferSize <= 0)
        return;
    buffer[0] = '\0';
    const std::string wanted = Lower(localeCode != nullptr ? localeCode : "");
    std::string answer;
    {
        CritSectionLock lock(engineLock);
        RefreshVoices();
        for (const Voice& voice : voices)
        {
            if (voice.code.empty() || voice.code != wanted)
                continue;
            const std::string entry = "\"" + voice.identifier + "," + voice.name + "\"";
            // Whole entries only: one that does not fit (with the NUL) is left out.
            if (answer.size() + entry.size() + 1 > static_cast<size_t>(bufferSize))
                continue;
            answer += entry;
        }
    }
    std::memcpy(buffer, answer.c_str(), answer.size() + 1);
}

} // namespace Tesk
