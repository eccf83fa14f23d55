#pragma once

#include "core/containers/Map.h"
#include "core/text/String.h"
#include "core/threads/CritSection.h"
#include "speech/tts/TTS.h"
#include "speech/tts/TTSImpInterface.h"
#include "speech/voices/VoiceLanguages.h"

/** The application's keeper of speaking voices. For each course language it holds the installed
    voices and, from the first GetSpeaker on, the language's speaker with the user's chosen voice
    selected; it stores the chosen voice per language ("Application", language + "Voice"), speaks
    samples, checks that a course has voices and builds the voice-choice page.

    Only the six course languages are taken: any other name is logged and ignored.

    Threads: the start-up task, the form-query thread and the pool tasks call it. Its map and texts
    are guarded by "VoiceManager::section", which is never held while a sample is spoken. The
    speakers it hands out live until the manager goes, which is after the speech thread has
    stopped. The configuration, the templates and the pages are those of the application it was
    made for (its VoiceLanguages host, which must outlive it). */
class VoiceManager
{
public:
    /** The variants the engine's voice names carry in brackets ("English (Scotland)") where one
        region has several voices: each translated, as a text of the interface, and shown in
        brackets after the voice's country. A variant not in the table is shown as the engine
        writes it. Constant: any thread. */
    static constexpr const wchar_t* engineVariants[] = {L"Great Britain", L"Lancaster",
                                                        L"New York City", L"Received Pronunciation",
                                                        L"Scotland",      L"West Midlands"};

    /** One language's entry. The speaker is owned by the manager. */
    struct SpeakerInfo
    {
        Tesk::TTSImpInterface::VoiceList voices;
        Tesk::TTS* speaker = nullptr;
    };

    explicit VoiceManager(VoiceLanguages& languages);
    ~VoiceManager();
    VoiceManager(const VoiceManager&) = delete;
    VoiceManager& operator=(const VoiceManager&) = delete;

    /** Reads the language's installed voices now into its entry (made when missing). */
    void LoadVoices(const Tesk::String& language);
    /** The language's speaker, made on first use with its stored voice selected and its rate
        range set; null for a language whose voices were never loaded. With no voice stored, or
        one no longer listed, the voice chosen (and stored) is: the stored one under another row
        of its locale, else the one of the learner's country, else the one of the language's main
        country, else the first. */
    Tesk::TTS* GetSpeaker(const Tesk::String& language);
    /** The stored voice name of the language; empty when none. */
    Tesk::String GetVoice(const Tesk::String& language);
    /** Stores the voice name for the language and selects it in the language's speaker. */
    void SetVoice(const Tesk::String& voiceName, const Tesk::String& language);
    /** Speaks the language's sample sentence at rate 100: volume 75 in the native language, else 100.
        Blocks for the estimated speaking time. */
    void SpeakSample(const Tesk::String& language);
    /** Loads the voices of both languages; true when both have some. Otherwise, when page is given,
        it is filled from the "voicesneeded_" template of the native language with the missing
        languages named. */
    bool CheckVoicesInstalled(const Tesk::String& learning, const Tesk::String& native, Tesk::String* page);
    /** Writes and shows the voice-choice page of language, with a button for alternate. */
    void ShowVoiceChoicePage(const Tesk::String& language, const Tesk::String& alternate, int purpose,
                             bool reload);

    /** The sample sentence of a course language; empty for any other name. */
    static Tesk::String GetSampleSentence(const Tesk::String& language);

    int GetPagePurpose();
    /** The language whose voice page was opened for purpose 3 (a new language to learn); the
        page's showing of the native language, through its alternate button, leaves it. */
    Tesk::String GetPurposeLanguage();
    void SetPendingLanguages(const Tesk::String& learning, const Tesk::String& native);
    Tesk::String GetPendingLearningLanguage();
    Tesk::String GetPendingNativeLanguage();

private:
    bool Accept(const Tesk::String& language, const wchar_t* operation);
    void LoadVoicesLocked(const Tesk::String& language) REQUIRES(section);
    Tesk::TTS* GetSpeakerLocked(const Tesk::String& language) REQUIRES(section);
    Tesk::String BuildVoicePage(const Tesk::String& language, const Tesk::String& alternate)
        REQUIRES(section);
    /** The country the personal details last gave; before any, the native language's main one.
        Takes no lock of this object: GetSpeakerLocked asks it with section held. */
    Tesk::String LearnersCountry();

    VoiceLanguages& languages;
    Tesk::CritSection section{"VoiceManager::section"};
    int pagePurpose GUARDED_BY(section) = 0;
    Tesk::String pendingLearningLanguage GUARDED_BY(section);
    Tesk::String pendingNativeLanguage GUARDED_BY(section);
    Tesk::String purposeLanguage GUARDED_BY(section);
    Tesk::Map<SpeakerInfo, Tesk::String> speakers GUARDED_BY(section);
};
