#pragma once

namespace Tesk
{

/** What the library asks of the platform synthesiser, in plain UTF-8: list the voices of a
    locale code and speak a text with one of them.

    The voice-list answer is the entries of every matching voice one after the other, each a
    double quote, the voice's identifier, a comma, its display name and a double quote; an empty
    answer means no voice. It never exceeds the buffer (NUL included): entries that do not fit are
    left out whole.

    The platform's bridge (speech/linux) is made on first use and kept for the process's life. A
    test may put a scripted bridge in its place; the bridges may be called from any thread. */
class SpeechBridge
{
public:
    virtual ~SpeechBridge() = default;

    /** Synthesises and plays the text, or queues it for playing, and returns: the speech thread
        relies on it never waiting for the end of the sound. */
    virtual void Speak(const char* text, const char* voiceIdentifier, int rate, int volume, int pauseMs) = 0;
    virtual void GetVoiceNamesForCode(const char* localeCode, char* buffer, int bufferSize) = 0;
};

/** The platform's bridge, made once on first use. */
SpeechBridge& GetPlatformSpeechBridge();

/** Puts bridge (not owned; null for the platform's) behind the entry points; returns the one
    installed before, null for the platform's. */
SpeechBridge* SetSpeechBridge(SpeechBridge* bridge);

} // namespace Tesk

/** Entry point: speaks through the installed bridge. */
void SpeechClassSpeak(const char* text, const char* voiceIdentifier, int rate, int volume, int pauseMs);
/** Entry point: the voice-list answer of the installed bridge for a locale code. */
void SpeechClassGetVoiceNamesForCode(const char* localeCode, char* buffer, int bufferSize);
