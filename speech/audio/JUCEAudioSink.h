#pragma once

#include "speech/audio/AudioSink.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <deque>
#include <memory>
#include <mutex>

namespace Tesk
{

/** Speech played on the default sound output through the toolkit's device manager. Each
    utterance is resampled to the device's rate when it arrives and queued; the device's callback
    plays the queue in order, every utterance whole and after the one before, silence when it is
    empty. The queue is guarded by a lock that the callback holds only to copy samples out. */
class JUCEAudioSink : public AudioSink, private juce::AudioIODeviceCallback
{
public:
    /** The sink on the default output, or null when no output device opens. */
    static std::unique_ptr<JUCEAudioSink> Open();
    ~JUCEAudioSink() override;

    void Play(const UtteranceRecord& record, std::vector<std::int16_t> samples, int sampleRate) override;

private:
    JUCEAudioSink() = default;

    void audioDeviceIOCallbackWithContext(const float* const* inputChannelData, int numInputChannels,
                                          float* const* outputChannelData, int numOutputChannels,
                                          int numSamples,
                                          const juce::AudioIODeviceCallbackContext& context) override;
    void audioDeviceAboutToStart(juce::AudioIODevice* device) override;
    void audioDeviceStopped() override;

    juce::AudioDeviceManager devices;
    double deviceRate = 44100.0;
    std::mutex queueLock;
    std::deque<std::vector<float>> queue; // utterances not yet played whole, at the device's rate
    size_t playedOfFront = 0;             // samples of the front utterance already played
};

} // namespace Tesk
