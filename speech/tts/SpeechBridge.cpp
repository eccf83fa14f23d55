/*
 * Forwards the speech entry points to the installed bridge, or to the platform's while none is
 * installed. The pointer is atomic, so it can be swapped while other threads speak.
 */
#include "speech/tts/SpeechBridge.h"

#include <atomic>

namespace Tesk
{

namespace
{

std::atomic<SpeechBridge*> installed{nullptr};

SpeechBridge& Current()
{
    SpeechBridge* bridge = installed.load();
    return bridge != nullptr ? *bridge : GetPlatformSpeechBridge();
}

} // namespace

SpeechBridge* SetSpeechBridge(SpeechBridge* bridge)
{
    return installed.exchange(bridge);
}

} // namespace Tesk

void SpeechClassSpeak(const char* text, const char* voiceIdentifier, int rate, int volume, int pauseMs)
{
    Tesk::Current().Speak(text, voiceIdentifier, rate, volume, pauseMs);
}

void SpeechClassGetVoiceNamesForCode(const char* localeCode, char* buffer, int bufferSize)
{
    if (buffer == nullptr || bufferSize <= 0)
        return;
    // Leaves an empty string when the bridge writes nothing.
    buffer[0] = '\0';
    Tesk::Current().GetVoiceNamesForCode(localeCode, buffer, bufferSize);
}
