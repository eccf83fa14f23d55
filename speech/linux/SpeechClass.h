#pragma once

#include "core/threads/CritSection.h"
#include "speech/audio/AudioSink.h"
#include "speech/tts/SpeechBridge.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Tesk
{

/** The bridge to libespeak-ng: one instance for the process, made on first use (std::call_once)
    and never released.

    libespeak-ng runs in its synchronous mode: Speak synthesises the whole utterance into memory on
    the calling thread (the speech thread), then hands the sound to the sink, which plays it (or,
    without a device, only records it) and returns at once. An utterance longer than 95% of its
    speaking-time estimate is synthesised again, faster by that excess (a few times if need be, up
    to the fastest rate, each try faster than the last by a tenth at least); what is still too long
    at the fastest rate loses its end, so the sound never outlasts the wait of its speaker. The
    record names the rate the sound was last made with.

    Every call into libespeak-ng runs under the one lock "engineLock", which is never held while
    anybody waits for speech. Voice answers read one shared copy of the engine's voice listing,
    taken again when it is more than a second old.

    Without the engine's library or its data (espeak_Initialize fails) there are no voices and
    speech is silent; the failure is logged once. The library is loaded as the instance is made,
    not with the program (see SpeechClass.cpp).

    The engine's data folder is the environment variable VELNORA_ESPEAK_DATA, read once when the
    instance is made; unset or empty, the engine looks in its own default places. It is a seam for
    tests (an empty folder shows the bridge without data) and for packages that ship the data
    beside the program. */
struct EngineLibrary;

class SpeechClass : public SpeechBridge
{
public:
    static SpeechClass& Shared();

    void Speak(const char* text, const char* voiceIdentifier, int rate, int volume, int pauseMs) override;
    void GetVoiceNamesForCode(const char* localeCode, char* buffer, int bufferSize) override;

    /** espeakRATE for a speaking rate: 29000 / the estimate's ms per unit over 7..103, 80..450. */
    static int WordsPerMinute(int rate);

    /** Synthesises text with the voice (empty: the engine's default) into samples; false when the
        engine is not there. When applied is given, its wpm, volume and pitch are set to those this
        synthesis was made with. For the benchmarks and Speak. */
    bool Synthesise(const char* text, const char* voiceIdentifier, int wpm, int volume,
                    std::vector<std::int16_t>& samples, UtteranceRecord* applied = nullptr);

    int GetSampleRate() const { return sampleRate; }
    bool IsAvailable() const { return sampleRate > 0; }

    static constexpr int pitch = 50; // the engine's normal pitch

private:
    struct Voice
    {
        std::string identifier;
        std::string name;
        std::vector<std::string> tags; // its languages, in the engine's order, lower case
        std::string code;              // the locale code it answers for, lower case; empty for none
    };

    SpeechClass();
    void RefreshVoices() REQUIRES(engineLock);
    AudioSink& Sink(); // on the speech thread

    CritSection engineLock{"engineLock"};
    const EngineLibrary* engine = nullptr; // set by the constructor, null without the library
    int sampleRate = 0;                    // 0: no engine
    std::vector<Voice> voices GUARDED_BY(engineLock);
    std::uint32_t listedAt GUARDED_BY(engineLock) = 0;
    bool listed GUARDED_BY(engineLock) = false;
    std::unique_ptr<AudioSink> sink;
};

} // namespace Tesk
