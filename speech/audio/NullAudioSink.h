#pragma once

#include "speech/audio/AudioSink.h"

#include <vector>

namespace Tesk
{

/** The sink when no sound device opens, or when VELNORA_AUDIO is "none": the sound is dropped and
    each utterance's record is kept, so that the speech can be timed and checked without a device.
    The records are process-wide, guarded by a lock of their own; any thread may read them. */
class NullAudioSink : public AudioSink
{
public:
    void Play(const UtteranceRecord& record, std::vector<std::int16_t> samples, int sampleRate) override;

    /** Every utterance recorded so far in this process, oldest first. */
    static std::vector<UtteranceRecord> GetRecords();
    static void ClearRecords();
};

} // namespace Tesk
