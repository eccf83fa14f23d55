#pragma once

#include "core/threads/CritSection.h"
#include "speech/tts/TTSImpInterface.h"

namespace Tesk
{

/** One row of the locale table: the locales whose voices count for a course language. */
struct LocaleRow
{
    const wchar_t* language;      // English course-language name
    const wchar_t* region;        // region name, shown on the voice page
    const wchar_t* localeCode;    // "es-ES"
    const wchar_t* windowsLocale; // kept with the row, never consulted
};

/** The 42 rows, grouped by language, in the order they are visited. */
const LocaleRow* GetLocaleTable(int& rowCount);

/** The speech object of one course language over the platform bridge (SpeechClassSpeak and
    SpeechClassGetVoiceNamesForCode).

    The voice list is read once, when the object is made. The current voice's identifier is
    replaced by SelectVoice (any thread) and copied by Speak (the speech thread) under the small
    lock "TTSImp::voiceSection", so an utterance gets either the old or the new voice whole. */
class TTSImp : public TTSImpInterface
{
public:
    explicit TTSImp(const String& language);
    ~TTSImp() override;

    /** The platform factory: a new speech object for the language, owned by the caller. */
    static TTSImpInterface* Create(const String& language);

    /** The voices installed now for the language: each row of its group is asked for its voices;
        a voice whose region and name are already listed, or that an earlier row of the same
        locale code listed, is left out. Any other language name has no rows and no voices. */
    static VoiceList GetVoiceList(const String& language);

    [[nodiscard]] ErrorInfo* SelectVoice(const String& voiceName) override;
    void Speak(const String& text, int rate, int volume, int pauseMs) override;

    /** The identifier the next utterance is spoken with; empty until a voice is selected. */
    String GetCurrentVoiceId();

    /** The size of the buffer every voice-list answer is read into. */
    static constexpr int answerBufferSize = 4096;

private:
    VoiceList voices;
    String language;
    String currentVoiceId;
    CritSection voiceSection{"TTSImp::voiceSection"};
};

} // namespace Tesk
