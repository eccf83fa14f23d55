/*
 * Plays queued speech on the default output. Play turns each utterance into floats at the device's
 * rate on the caller's thread and appends it; the device's callback drains the queue from the
 * front into whatever block size it is asked for. Both threads share the queue, the position in
 * its front and the rate under queueLock, and the resampling stays outside that lock so that the
 * callback is not kept waiting.
 */
#include "speech/audio/JUCEAudioSink.h"

#include <algorithm>
#include <cstring>

namespace Tesk
{

std::unique_ptr<JUCEAudioSink> JUCEAudioSink::Open()
{
    std::unique_ptr<JUCEAudioSink> sink(new JUCEAudioSink);
    const juce::String error = sink->devices.initialiseWithDefaultDevices(0, 2);
    juce::AudioIODevice* device = sink->devices.getCurrentAudioDevice();
    // A device without output channels counts as a failed open too.
    if (error.isNotEmpty() || device == nullptr || device->getOutputChannelNames().isEmpty())
        return nullptr;
    sink->deviceRate = device->getCurrentSampleRate() > 0 ? device->getCurrentSampleRate() : 44100.0;
    sink->devices.addAudioCallback(sink.get());
    return sink;
}

JUCEAudioSink::~JUCEAudioSink()
{
    // Detached first: queue and queueLock are declared after devices, so they are destroyed before
    // it, and a callback still running would use them.
    devices.removeAudioCallback(this);
    devices.closeAudioDevice();
}

void JUCEAudioSink::Play(const UtteranceRecord&, std::vector<std::int16_t> samples, int sampleRate)
{
    if (samples.empty() || sampleRate <= 0)
        return;
    std::vector<float> source(samples.size());
    for (size_t i = 0; i < samples.size(); ++i)
        source[i] = static_cast<float>(samples[i]) / 32768.0f;

    double rate;
    {
        std::lock_guard<std::mutex> lock(queueLock);
        rate = deviceRate;
    }
    // For 22050 Hz speech on a 44100 Hz device the ratio is 0.5, so 1000 samples become 2000.
    const double ratio = static_cast<double>(sampleRate) / rate; // input samples per output sample
    const int outputCount = static_cast<int>(static_cast<double>(source.size()) / ratio);
    std::vector<float> resampled(static_cast<size_t>(std::max(outputCount, 0)));
    // The interpolator reads a little ahead: give it the source's last sample a few times more.
    source.insert(source.end(), 8, source.back());
    juce::LagrangeInterpolator interpolator;
    interpolator.process(ratio, source.data(), resampled.data(), outputCount);

    std::lock_guard<std::mutex> lock(queueLock);
    queue.push_back(std::move(resampled));
}

void JUCEAudioSink::audioDeviceIOCallbackWithContext(const float* const*, int,
                                                     float* const* outputChannelData, int numOutputChannels,
                                                     int numSamples,
                                                     const juce::AudioIODeviceCallbackContext&)
{
    // Zeroed, so whatever the queue cannot fill stays silent.
    std::vector<float> mono(static_cast<size_t>(numSamples), 0.0f);
    {
        std::lock_guard<std::mutex> lock(queueLock);
        size_t filled = 0;
        while (filled < mono.size() && !queue.empty())
        {
            const std::vector<float>& front = queue.front();
            // With 512 samples wanted and 100 left in the front, this takes 100, drops that
            // utterance and goes on to the next for the other 412, so utterances join without a
            // gap.
            const size_t take = std::min(mono.size() - filled, front.size() - playedOfFront);
            std::memcpy(mono.data() + filled, front.data() + playedOfFront, take * sizeof(float));
            filled += take;
            playedOfFront += take;
            if (playedOfFront >= front.size())
            {
                queue.pop_front();
                playedOfFront = 0;
            }
        }
    }
    for (int channel = 0; channel < numOutputChannels; ++channel)
        if (outputChannelData[channel] != nullptr)
            std::memcpy(outputChannelData[channel], mono.data(), mono.size() * sizeof(float));
}

void JUCEAudioSink::audioDeviceAboutToStart(juce::AudioIODevice* device)
{
    std::lock_guard<std::mutex> lock(queueLock);
    if (device != nullptr && device->getCurrentSampleRate() > 0)
        deviceRate = device->getCurrentSampleRate();
}

void JUCEAudioSink::audioDeviceStopped() {}

} // namespace Tesk
