#pragma once

// A bridge with set voice answers that records what it is asked to speak; a gate lets a test hold
// the speech thread inside the platform call for one text.

#include "speech/tts/SpeechBridge.h"
#include "tests/support/Patience.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace SpeechTest
{

struct Spoken
{
    std::string text;
    std::string identifier;
    int rate;
    int volume;
    int pause;
    std::chrono::steady_clock::time_point at;
};

class ScriptedBridge : public Tesk::SpeechBridge
{
public:
    ScriptedBridge() : previous(Tesk::SetSpeechBridge(this)) {}
    ~ScriptedBridge() override { Tesk::SetSpeechBridge(previous); }

    std::map<std::string, std::string> answers; // by locale code; set before use

    void Speak(const char* text, const char* voiceIdentifier, int rate, int volume, int pauseMs) override
    {
        std::unique_lock<std::mutex> lock(mutex);
        spoken.push_back({text, voiceIdentifier, rate, volume, pauseMs, std::chrono::steady_clock::now()});
        changed.notify_all();
        changed.wait(lock, [&] { return held != text; });
    }

    void GetVoiceNamesForCode(const char* localeCode, char* buffer, int bufferSize) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        const auto found = answers.find(localeCode);
        const std::string answer = found == answers.end() ? std::string() : found->second;
        const size_t n = std::min(answer.size(), static_cast<size_t>(bufferSize - 1));
        std::memcpy(buffer, answer.data(), n);
        buffer[n] = '\0';
    }

    /** The speech thread stops inside the platform call for text until Release, or until another
        text is held in its place. */
    void Hold(const std::string& text)
    {
        std::lock_guard<std::mutex> lock(mutex);
        held = text;
        changed.notify_all();
    }
    void Release()
    {
        std::lock_guard<std::mutex> lock(mutex);
        held.clear();
        changed.notify_all();
    }

    /** Waits until count utterances have reached the bridge; a failure naming them when the
        patience of a test runs out first. */
    ::testing::AssertionResult WaitForSpoken(size_t count)
    {
        std::unique_lock<std::mutex> lock(mutex);
        if (changed.wait_for(lock, Tesk::Testing::Patience(), [&] { return spoken.size() >= count; }))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << "waiting for " << count << " utterances at the bridge, " << spoken.size()
               << " came: " << Tesk::Testing::GaveUpAfter(Tesk::Testing::Patience());
    }

    std::vector<Spoken> Said()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return spoken;
    }

private:
    Tesk::SpeechBridge* previous;
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<Spoken> spoken;
    std::string held;
};

} // namespace SpeechTest
