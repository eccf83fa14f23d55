#pragma once

#include "core/text/String.h"

#include <cstdint>
#include <vector>

namespace Tesk
{

/** What one utterance was synthesised with, and how long its sound lasts (pause included). */
struct UtteranceRecord
{
    String text;
    String identifier; // as asked for; empty for the synthesiser's default voice
    int wpm = 0;
    int volume = 0;
    int pitch = 0;
    int ms = 0;
};

/** Where synthesised speech goes: a sound device, or nowhere. Play is called on the speech thread,
    one utterance after the other, and returns at once; a device plays the utterances in the order
    given, each whole and none over another. */
class AudioSink
{
public:
    virtual ~AudioSink() = default;

    /** samples: mono 16-bit sound at sampleRate. */
    virtual void Play(const UtteranceRecord& record, std::vector<std::int16_t> samples, int sampleRate) = 0;
};

} // namespace Tesk
