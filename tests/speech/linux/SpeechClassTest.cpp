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

namespace SpeechClassTestCases
{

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
        // Spain's row and the "Modern" one are both es-ES: the voice is listed under Spain's.
        {L"Spanish", {{"Spain", {"roa/es"}}, {"Mexico", {"roa/es-419"}}}},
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

/** How long the espeak-ng command's sound of text lasts at wpm, in ms; -1 when the command
    cannot be run. Its options say what the bridge sets: voice, rate, volume and pitch. */
int CommandLength(const std::string& text, const std::string& voice, int wpm)
{
    Tesk::Testing::ScratchFolder scratch;
    const std::string wav = scratch.Path("sound.wav");
    // -z: no pause after the last sentence, which the bridge does not ask for either.
    const std::string command = "espeak-ng -z -v " + voice + " -s " + std::to_string(wpm) + " -a 100 -p " +
                                std::to_string(SpeechClass::pitch) + " -w " + wav + " '" + text + "'";
    if (std::system(command.c_str()) != 0)
        return -1;
    // A RIFF file: the "data" chunk's size after its name, 16-bit mono samples at the rate in the
    // format chunk.
    const std::string bytes = Tesk::Testing::ReadBytes(wav);
    const size_t data = bytes.find("data");
    if (bytes.size() < 44 || data == std::string::npos || data + 8 > bytes.size())
        return -1;
    auto word = [&bytes](size_t at)
    {
        return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at])) |
               static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 8 |
               static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 2])) << 16 |
               static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 3])) << 24;
    };
    const std::uint32_t sampleRate = word(24);
    const std::uint32_t samples = word(data + 4) / 2;
    return sampleRate == 0 ? -1 : static_cast<int>(1000ULL * samples / sampleRate);
}

// Made again faster, a sound is recorded with the rate it was made with: the espeak-ng command at
// that rate makes a sound just as long. A number read out in many words is too long even at the
// fastest rate: it loses its end rather than outlast its estimate.
TEST(EspeakSpeech, AFasterSoundIsRecordedWithTheRateItWasMadeWithAndEndsWithinItsEstimate)
{
    ASSERT_NE(CommandLength("a", "gmw/en", 175), -1)
        << "the espeak-ng command is needed (Debian's espeak-ng, installed by scripts/setup.sh)";
    const struct
    {
        const char* text;
        bool cut; // too long at the fastest rate
    } cases[] = {{"2024", false}, {"1999", false}, {"100 200", false}, {"12345678", true}};
    for (const auto& c : cases)
        for (int rate : {7, 55, 103})
        {
            SCOPED_TRACE(std::string(c.text) + " at rate " + std::to_string(rate));
            NullAudioSink::ClearRecords();
            SpeechClass::Shared().Speak(c.text, "gmw/en", rate, 100, 0);
            const Tesk::UtteranceRecord record = NullAudioSink::GetRecords().at(0);
            ASSERT_GT(record.wpm, SpeechClass::WordsPerMinute(rate)) << "not made again";
            EXPECT_LE(record.ms, TTS::EstimateDuration(Tesk::String(c.text), 7, 103, rate));
            const int command = CommandLength(c.text, "gmw/en", record.wpm);
            if (c.cut)
            {
                EXPECT_EQ(record.wpm, 450);
                EXPECT_LT(record.ms, command);
            }
            else
            {
                // The same engine and data: nearly the same sound (the engine's state between two
                // utterances moves it a little); at another rate it would differ by a third or more.
                EXPECT_NEAR(command, record.ms, record.ms / 20) << "recorded at " << record.wpm;
            }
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

} // namespace SpeechClassTestCases
