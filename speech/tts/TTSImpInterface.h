#pragma once

#include "core/containers/VarArray.h"
#include "core/errors/ErrorInfo.h"
#include "core/text/String.h"

namespace Tesk
{

/** The platform speech object of one course language: it selects one of the language's voices and
    hands utterances to the synthesiser. Made by TTSImp::Create and owned by the Tesk::TTS of the
    language. SelectVoice may run on any thread; Speak runs on the speech thread only. */
class TTSImpInterface
{
public:
    /** One installed voice. Its voice name, region + "," + name, is what the configuration stores,
        the voice page offers and SelectVoice takes. */
    struct VoiceInfo
    {
        String region;     // region name of the locale row that produced the voice ("Spain", "UK")
        String localeCode; // that row's locale code ("es-ES")
        String identifier; // the synthesiser's identifier, used to speak with the voice
        String name;       // the synthesiser's display name

        String GetVoiceName() const { return region + L"," + name; }
    };

    /** Voices kept in order of region, then name (code-unit order), found by voice name. */
    class VoiceList : public VArray<VoiceInfo, String>
    {
    public:
        VoiceList() = default;
        VoiceList(const VoiceList& other) : VArray<VoiceInfo, String>(other) {}
        VoiceList& operator=(const VoiceList& other)
        {
            VArray<VoiceInfo, String>::operator=(other);
            return *this;
        }
        ~VoiceList() override = default;

        /** The key is a voice name, split at its first comma into region and name. */
        int KeyCompare(const void* key, const void* element) const override;
        int DataCompare(const void* a, const void* b) const override;
    };

    TTSImpInterface() = default;
    virtual ~TTSImpInterface() = default;
    TTSImpInterface(const TTSImpInterface&) = delete;
    TTSImpInterface& operator=(const TTSImpInterface&) = delete;

    /** Makes the named voice current; null on success, else "Voice not available: " + name. */
    [[nodiscard]] virtual ErrorInfo* SelectVoice(const String& voiceName) = 0;
    /** Hands one utterance to the synthesiser: rate 0..200 (100 normal), volume 0..100, a pause of
        silence after it in milliseconds. */
    virtual void Speak(const String& text, int rate, int volume, int pauseMs) = 0;
};

} // namespace Tesk
