// Each pair of a shipped course speaks through espeak-ng's voices for its two languages: the
// voice page that a speaker of the native language sees lists the engine's voices of the language
// to choose, and sentences of the course go to the engine in the voice chosen for their language.

#include "core/util/Random.h"
#include "course/languages/CourseLanguages.h"
#include "course/model/Module.h"
#include "course/script/ScriptParser.h"
#include "course/verbs/VerbPair.h"
#include "speech/audio/NullAudioSink.h"
#include "speech/linux/SpeechClass.h"
#include "speech/tts/TTS.h"
#include "speech/voices/VoiceManager.h"
#include "tests/shell/app/TestApplication.h"
#include "tests/shell/support/OnTestApplication.h"
#include "tests/support/ErrorText.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace CourseVoicesTestCases
{

namespace
{

using namespace AppTest;
using Tesk::String;

const bool silent = [] { return ::setenv("VELNORA_AUDIO", "none", 1) == 0; }();

const std::string coursesFolder = VELNORA_TEST_DATA "/../../server/content/courses";

class NativeLanguage : public VoiceLanguages, public Tesk::Testing::OnTestApplication
{
public:
    String native;
    String GetNativeLanguage() override { return native; }
    String GetLocalLanguageName(const String& englishName, const String& nativeLanguage) override
    {
        return englishName + L" in " + nativeLanguage;
    }
    String GetProductWebSite() override { return L"www.example.test"; }
};

/** Whether identifier names an engine voice of the language of that code ("gmw/de" for "de"). */
bool IsVoiceOf(const std::string& identifier, const std::string& code)
{
    const std::string voice = identifier.substr(identifier.find('/') + 1);
    return voice.compare(0, code.size(), code) == 0 &&
           (voice.size() == code.size() || voice[code.size()] == '-');
}

class CourseVoices : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(silent);
        ASSERT_TRUE(Tesk::SpeechClass::Shared().IsAvailable()) << "espeak-ng-data is not installed";
        WipeDataFolder();
        imp = new RecordingImp;
        app = std::make_unique<TestApplication>(imp);
        ASSERT_TRUE(StartAndWait(*app));
    }
    void TearDown() override
    {
        Tesk::TTS::Stop();
        app.reset();
        WipeDataFolder();
        Tesk::VerbPair::learningVerbs.RemoveAll();
        Tesk::VerbPair::nativeVerbs.RemoveAll();
    }

    /** The last page shown, as written. */
    std::string ShownPage()
    {
        imp->Deliver(*app);
        const auto shown = imp->CallsStartingWith("DisplayTempPage(");
        return shown.empty() ? std::string() : ReadBytes(shown.back().substr(16, shown.back().size() - 17));
    }

    /** The first sentences of every topic of the course of the script's language, learning side
        first. */
    static std::vector<std::pair<String, String>> CourseSentences(const std::string& folder,
                                                                  const std::string& script)
    {
        std::vector<std::pair<String, String>> sentences;
        const std::string pair = coursesFolder + "/" + folder;
        EXPECT_EQ(Tesk::Testing::ErrorText(Tesk::ReloadVerbTables(String((pair + "/Verbs/" + script).c_str()),
                                                                  String((pair + "/Verbs/English").c_str()))),
                  "(no error)");
        Tesk::SeedRandom(20240601);
        Tesk::Module module(nullptr, 1001);
        Tesk::ScriptParser parser;
        EXPECT_EQ(Tesk::Testing::ErrorText(parser.ParseScript(
                      String((pair + "/Scripts/" + script + "/Module1001/script.txt").c_str()), &module)),
                  "(no error)");
        for (std::uint64_t t = 0; t < module.GetTopics().GetCount(); ++t)
        {
            Tesk::SentenceList learning;
            Tesk::SentenceList native;
            module.GetTopics()[t]->Generate(learning, native, nullptr);
            if (learning.GetCount() > 0 && native.GetCount() > 0)
                sentences.emplace_back(learning[0], native[0]);
        }
        return sentences;
    }

    RecordingImp* imp = nullptr;
    std::unique_ptr<TestApplication> app;
};

} // namespace

TEST_F(CourseVoices, EachPairListsAndSpeaksThroughTheVoicesOfItsTwoLanguages)
{
    for (const Tesk::CourseLanguage& other : Tesk::courseLanguages)
    {
        const std::string script = String(other.name).ToStdString();
        if (script == "English")
            continue;
        const auto sentences = CourseSentences(script + "English", script);
        ASSERT_FALSE(sentences.empty()) << script;
        // Learning the language from English, and English from it; the script's sides are the
        // same in both, its first text being the language's own.
        for (const bool learnsEnglish : {false, true})
        {
            const String learning = learnsEnglish ? String(L"English") : String(other.name);
            const String native = learnsEnglish ? String(other.name) : String(L"English");
            SCOPED_TRACE(learning.ToStdString() + " from " + native.ToStdString());
            NativeLanguage languages;
            languages.native = native;
            VoiceManager manager(languages);
            WriteBytes(
                InPages("voices_" + native.ToStdString() + ".htm"),
                ReadBytes(VELNORA_RESOURCES_SOURCE "/Local Web/voices_" + native.ToStdString() + ".htm"));

            ASSERT_TRUE(manager.CheckVoicesInstalled(learning, native, nullptr));
            manager.ShowVoiceChoicePage(learning, native, 1, true);
            const std::string page = ShownPage();
            const auto voices = Tesk::TTS::GetVoiceList(learning);
            ASSERT_GT(voices.GetCount(), 0u);
            for (std::uint64_t v = 0; v < voices.GetCount(); ++v)
                EXPECT_NE(page.find("<option value=\"" + voices[v].GetVoiceName().ToStdString() + "\""),
                          std::string::npos)
                    << voices[v].GetVoiceName().ToStdString() << "\n"
                    << page;

            // Each side of the course in the voice its language's speaker chose.
            for (const auto& [ownText, englishText] : sentences)
                for (const bool english : {false, true})
                {
                    const String language = english ? String(L"English") : String(other.name);
                    ASSERT_NE(manager.GetSpeaker(language), nullptr);
                    const auto list = Tesk::TTS::GetVoiceList(language);
                    const int chosen = list.Find(manager.GetVoice(language));
                    ASSERT_GE(chosen, 0) << manager.GetVoice(language).ToStdString();
                    const std::string identifier =
                        list[static_cast<std::uint64_t>(chosen)].identifier.ToStdString();
                    const Tesk::CourseLanguage* table = Tesk::FindCourseLanguage(language);
                    ASSERT_NE(table, nullptr);
                    EXPECT_TRUE(IsVoiceOf(identifier, String(table->code).ToStdString())) << identifier;

                    const std::string text = (english ? englishText : ownText).ToStdString();
                    Tesk::NullAudioSink::ClearRecords();
                    Tesk::SpeechClass::Shared().Speak(text.c_str(), identifier.c_str(), 55, 100, 0);
                    const auto records = Tesk::NullAudioSink::GetRecords();
                    ASSERT_EQ(records.size(), 1u);
                    EXPECT_EQ(records[0].identifier.ToStdString(), identifier);
                    EXPECT_EQ(records[0].text.ToStdString(), text);
                    EXPECT_GT(records[0].ms, 0) << "no sound for " << text;
                }
        }
    }
}

} // namespace CourseVoicesTestCases
