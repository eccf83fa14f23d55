#include "speech/linux/SpeechClass.h"
#include "core/log/ErrorLog.h"
#include "speech/audio/NullAudioSink.h"
#include "speech/tts/TTS.h"
#include "speech/tts/TTSImp.h"
#include "speech/voices/VoiceManager.h"
#include "tests/support/Bytes.h"
#include "tests/support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <set>
#include <string>

namespace
{

using Tesk::NullAudioSink;
using Tesk::SpeechClass;
using Tesk::TTS;

// Sound goes to the recording sink: there is no device to play it on.
const bool silent = [] { return ::setenv("VELNORA_AUDIO", "none", 1) == 0; }();

using Rows = std::map<std::string, std::set<std::string>>; // region: identifiers

Rows RowsOf(const Tesk::String& language)
{
    Rows rows;
    const auto list = TTS::GetVoiceList(language);
    for (std::uint64_t i = 0; i < list.GetCount(); ++i)
        rows[list[i].region.ToStdString()].insert(list[i].identifier.ToStdString());
    return rows;
}

struct LanguageVoices
{
    const wchar_t* language;
    Rows rows;
};

TEST(EspeakVoices, EachLanguageGetsTheVoicesOfItsLocaleRows)
{
    ASSERT_TRUE(silent);
    ASSERT_TRUE(SpeechClass::Shared().IsAvailable()) << "espeak-ng-data is not installed";
    const LanguageVoices table[] = {
        {L"Dutch", {{"Netherlands", {"gmw/nl"}}}},
        {L"English",
         {{"UK",
           {"gmw/en", "gmw/en-GB-scotland", "gmw/en-GB-x-gbclan", "gmw/en-GB-x-gbcwmd", "gmw/en-GB-x-rp"}},
          {"USA", {"gmw/en-US", "gmw/en-US-nyc"}}}},
        {L"French",
         {{"France", {"roa/fr"}}, {"French (Belgian)", {"roa/fr-BE"}}, {"French (Swiss)", {"roa/fr-CH"}}}},
        {L"German", {{"German", {"gmw/de"}}}},
        {L"Italian", {{"Italian (Standard)", {"roa/it"}}}},
        {L"Spanish", {{"Spain", {"roa/es"}}, {"Modern", {"roa/es"}}, {"Mexico", {"roa/es-419"}}}},
    };
    for (const LanguageVoices& row : table)
        EXPECT_EQ(RowsOf(row.language), row.rows) << Tesk::String(row.language).ToStdString();

    EXPECT_EQ(TTS::GetVoiceList(L"Spanish")[0].GetVoiceName().ToStdString(),
              "Mexico,Spanish (Latin America)");
    EXPECT_EQ(TTS::GetVoiceList(L"English")[0].GetVoiceName().ToStdString(), "UK,English (Great Britain)");
}

TEST(EspeakVoices, AShortBufferGetsWholeEntriesOnly)
{
    char full[4096];
    SpeechClass::Shared().GetVoiceNamesForCode("en-GB", full, sizeof full);
    const std::string answer(full);
    ASSERT_GT(answer.size(), 60u);
    for (int size : {1, 10, 40, 60, static_cast<int>(answer.size())})
    {
        std::vector<char> buffer(static_cast<size_t>(size), 'x');
        SpeechClass::Shared().GetVoiceNamesForCode("en-GB", buffer.data(), size);
        const std::string cut(buffer.data());
        EXPECT_LT(cut.size(), static_cast<size_t>(size));
        EXPECT_EQ(std::count(cut.begin(), cut.end(), '"') % 2, 0) << cut;
        EXPECT_EQ(answer.compare(0, cut.size(), cut), 0) << cut;
    }
    char none[64];
    SpeechClass::Shared().GetVoiceNamesForCode("xx-YY", none, sizeof none);
    EXPECT_STREQ(none, "");
}

TEST(EspeakSpeech, RateMapsOntoWordsPerMinute)
{
    EXPECT_EQ(SpeechClass::WordsPerMinute(7), 145);
    EXPECT_EQ(SpeechClass::WordsPerMinute(100), 257);
    EXPECT_EQ(SpeechClass::WordsPerMinute(103), 263);
    EXPECT_EQ(SpeechClass::WordsPerMinute(0), 140);
    EXPECT_EQ(SpeechClass::WordsPerMinute(200), 450); // clamped
}

TEST(EspeakSpeech, SampleSentencesLastNoLongerThanTheirEstimates)
{
    for (const wchar_t* language : {L"Dutch", L"English", L"French", L"German", L"Italian", L"Spanish"})
    {
        const auto voices = TTS::GetVoiceList(language);
        ASSERT_GT(voices.GetCount(), 0u);
        const Tesk::String sentence = VoiceManager::GetSampleSentence(language);
        for (int rate : {7, 55, 60, 100, 103})
        {
            NullAudioSink::ClearRecords();
            const std::string identifier = voices[0].identifier.ToStdString();
            SpeechClass::Shared().Speak(sentence.ToStdString().c_str(), identifier.c_str(), rate, 80, 0);
            const auto records = NullAudioSink::GetRecords();
            ASSERT_EQ(records.size(), 1u);
            const Tesk::UtteranceRecord& record = records[0];
            EXPECT_EQ(record.text.ToStdString(), sentence.ToStdString());
            EXPECT_EQ(record.identifier.ToStdString(), identifier);
            EXPECT_EQ(record.volume, 80);
            EXPECT_EQ(record.pitch, 50);
            EXPECT_GE(record.wpm, SpeechClass::WordsPerMinute(rate));
            EXPECT_GT(record.ms, 300) << "no sound";
            EXPECT_LE(record.ms, TTS::EstimateDuration(sentence, 7, 103, rate))
                << Tesk::String(language).ToStdString() << " at rate " << rate;
        }
    }
}

// Numbers and letter runs are short texts to the estimate but long sounds to the engine; some
// need more than one faster try, since the engine's pauses do not shrink with the rate.
TEST(EspeakSpeech, ASoundLongerThanItsEstimateIsMadeAgainFaster)
{
    for (const char* text : {"2024", "1999", "100 200", "www"})
        for (int rate : {7, 55, 100})
        {
            NullAudioSink::ClearRecords();
            SpeechClass::Shared().Speak(text, "gmw/en", rate, 100, 0);
            const Tesk::UtteranceRecord record = NullAudioSink::GetRecords().at(0);
            const int estimate = TTS::EstimateDuration(Tesk::String(text), 7, 103, rate);
            EXPECT_GT(record.wpm, SpeechClass::WordsPerMinute(rate)) << text << " at rate " << rate;
            EXPECT_LE(record.ms, estimate) << text << " at rate " << rate;
        }
}

TEST(EspeakSpeech, AnUnknownOrEmptyVoiceSpeaksWithTheDefaultAndThePauseIsSilence)
{
    for (const char* identifier : {"", "no/such-voice"})
    {
        NullAudioSink::ClearRecords();
        SpeechClass::Shared().Speak("I speak your language.", identifier, 100, 100, 0);
        const int plain = NullAudioSink::GetRecords().at(0).ms;
        EXPECT_GT(plain, 300) << identifier;
        SpeechClass::Shared().Speak("I speak your language.", identifier, 100, 100, 1500);
        EXPECT_NEAR(NullAudioSink::GetRecords().at(1).ms, plain + 1500, 2) << identifier;
    }
}

TEST(EspeakSpeech, TheSpeechThreadSpeaksThroughTheEngine)
{
    NullAudioSink::ClearRecords();
    TTS::Start();
    {
        TTS speaker(L"Spanish");
        ASSERT_EQ(speaker.SelectVoice(L"Spain,Spanish (Spain)"), nullptr);
        speaker.SetRateRange(7, 103);
        speaker.Speak(L"Hablo tu idioma.", 55, 100);
        TTS::Stop();
    }
    const auto records = NullAudioSink::GetRecords();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].identifier.ToStdString(), "roa/es");
    EXPECT_LE(records[0].ms, 1085);
}

// In a fresh process: the bridge made with an empty data folder has no voices, speaks an utterance
// of no sound and logs why. True when all of that held.
bool WithoutDataTheBridgeIsSilentAndSaysWhy()
{
    Tesk::Testing::ScratchFolder data("velnora-espeak-data");
    Tesk::Testing::ScratchFolder log("velnora-espeak-log");
    if (!silent || !data.IsValid() || !log.IsValid() ||
        ::setenv("VELNORA_ESPEAK_DATA", data.Path().c_str(), 1) != 0)
        return false;
    Tesk::SetLogFolder(log.Text());
    SpeechClass& bridge = SpeechClass::Shared();
    bool ok = !bridge.IsAvailable();

    char voices[256] = "x";
    bridge.GetVoiceNamesForCode("es-ES", voices, sizeof voices);
    ok = ok && voices[0] == '\0';

    NullAudioSink::ClearRecords();
    bridge.Speak("Hablo tu idioma.", "roa/es", 55, 100, 0);
    const auto records = NullAudioSink::GetRecords();
    ok = ok && records.size() == 1 && records[0].ms == 0;

    std::string logged;
    for (const char* file : {"1.log", "2.log", "3.log"})
        logged += Tesk::Testing::ReadBytes(log.Path(file));
    Tesk::SetLogFolder(Tesk::String());
    return ok && logged.find("Speech engine data not found; speech is silent.") != std::string::npos;
}

// The bridge is made once per process, so the case without data runs in a child of its own: the
// "threadsafe" style starts the test program afresh, and only the child sees the empty folder.
TEST(EspeakWithoutData, GivesNoVoicesSpeaksSilentlyLogsAndLivesOn)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::_Exit(WithoutDataTheBridgeIsSilentAndSaysWhy() ? 0 : 1), ::testing::ExitedWithCode(0),
                "");
}

} // namespace
