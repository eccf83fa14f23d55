// Each pair of a shipped course speaks through espeak-ng's voices for its two languages: the
// voice page that a speaker of the native language sees lists the engine's voices of the language
// to choose, and sentences of the course go to the engine in the voice chosen for their language.

#include "core/config/AppConfig.h"
#include "core/text/Translate.h"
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

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>

namespace CourseVoicesTestCases
{

namespace
{

using namespace AppTest;
using Tesk::String;

// Set during static initialization, before a test body can reach the speech engine. The result is
// kept so that SetUp can fail the test when the variable could not be set.
const bool silent = [] { return ::setenv("VELNORA_AUDIO", "none", 1) == 0; }();

// Leads out of the test data folder to the course content itself, so an edit to a shipped script
// or verb table is tested here without a copy to refresh.
const std::string coursesFolder = VELNORA_TEST_DATA "/../../server/content/courses";

// Stands in for the application's knowledge of languages. Its local names are built from both
// arguments, such as "Dutch in English", so a test can predict an option's text and see which
// reader's language the manager asked for.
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

/** The texts of a page's options, in its order. */
std::vector<std::string> Options(const std::string& page)
{
    // For <option value="a">Spain</option> this collects "Spain". The text starts after the first
    // '>' of the tag, so an attribute value holding that character would cut the option in the
    // wrong place.
    std::vector<std::string> options;
    for (size_t at = page.find("<option "); at != std::string::npos; at = page.find("<option ", at + 1))
    {
        const size_t text = page.find('>', at) + 1;
        options.push_back(page.substr(text, page.find("</option>", text) - text));
    }
    return options;
}

/** Whether identifier names an engine voice of the language of that code ("gmw/de" for "de"). */
bool IsVoiceOf(const std::string& identifier, const std::string& code)
{
    // When there is no slash, find gives npos, and npos + 1 wraps to 0, so the whole identifier is
    // taken as the voice.
    const std::string voice = identifier.substr(identifier.find('/') + 1);
    // The code has to end where the voice does or at a hyphen: "es" accepts "es" and "es-419", but
    // not a longer code that merely begins with the same letters.
    return voice.compare(0, code.size(), code) == 0 &&
           (voice.size() == code.size() || voice[code.size()] == '-');
}

// Runs each test on a freshly started application with an empty data folder and the real engine,
// whose utterances go to the recording sink.
class CourseVoices : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A failed assertion here skips the test body, but TearDown still runs; it copes because
        // resetting an app that was not made does nothing.
        ASSERT_TRUE(silent);
        ASSERT_TRUE(Tesk::SpeechClass::Shared().IsAvailable()) << "espeak-ng-data is not installed";
        // Wiped before the application starts, so a voice chosen or a country stored by an earlier
        // test cannot decide which voice is found.
        WipeDataFolder();
        imp = new RecordingImp;
        app = std::make_unique<TestApplication>(imp);
        ASSERT_TRUE(StartAndWait(*app));
    }
    void TearDown() override
    {
        // Speech is stopped while the application still exists, and the folder is wiped after the
        // application is gone, so that nothing it writes on its way out is left for the next test.
        Tesk::TTS::Stop();
        app.reset();
        WipeDataFolder();
        // The verb tables are static and outlive the fixture; left filled, they would hand the
        // last course's verbs to the next test.
        Tesk::VerbPair::learningVerbs.RemoveAll();
        Tesk::VerbPair::nativeVerbs.RemoveAll();
    }

    /** The last page shown, as written. */
    std::string ShownPage()
    {
        imp->Deliver(*app);
        const auto shown = imp->CallsStartingWith("DisplayTempPage(");
        // The name with its opening bracket is 16 characters and the closing bracket is one more,
        // hence 17. For "DisplayTempPage(/tmp/a.htm)", 27 characters long, this takes 10
        // characters from position 16, which is the path whose file is read.
        return shown.empty() ? std::string() : ReadBytes(shown.back().substr(16, shown.back().size() - 17));
    }

    /** The first sentences of every topic of the course of the script's language, learning side
        first. */
    static std::vector<std::pair<String, String>> CourseSentences(const std::string& folder,
                                                                  const std::string& script)
    {
        std::vector<std::pair<String, String>> sentences;
        const std::string pair = coursesFolder + "/" + folder;
        // EXPECT is used because the function returns a value, and a failing ASSERT would need a
        // void one. After a failure here the code goes on, and the caller's check for an empty
        // list is the backstop.
        EXPECT_EQ(Tesk::Testing::ErrorText(Tesk::ReloadVerbTables(String((pair + "/Verbs/" + script).c_str()),
                                                                  String((pair + "/Verbs/English").c_str()))),
                  "(no error)");
        // Seeded again with the same number for each course, so the random draws for one course do
        // not depend on the courses handled before it.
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
            // A topic may give no sentence on one side; it is left out, since element 0 is read
            // from both lists and the two texts must form a pair.
            if (learning.GetCount() > 0 && native.GetCount() > 0)
                sentences.emplace_back(learning[0], native[0]);
        }
        return sentences;
    }

    // Owned by the application it was passed to, so it must not be used once app has been reset.
    RecordingImp* imp = nullptr;
    std::unique_ptr<TestApplication> app;
};

} // namespace

TEST_F(CourseVoices, EachPairListsAndSpeaksThroughTheVoicesOfItsTwoLanguages)
{
    for (const Tesk::CourseLanguage& other : Tesk::courseLanguages)
    {
        const std::string script = String(other.name).ToStdString();
        // English is one side of every pair tested here, so it has no course with itself. The
        // other names give the folder, as German gives "GermanEnglish".
        if (script == "English")
            continue;
        const auto sentences = CourseSentences(script + "English", script);
        // Without this check an empty list would let the sentence loops below pass without having
        // spoken anything.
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
            // The page for the reader's language, such as voices_French.htm, is copied into the
            // application's page folder before the manager is asked to show it.
            WriteBytes(
                InPages("voices_" + native.ToStdString() + ".htm"),
                ReadBytes(VELNORA_RESOURCES_SOURCE "/Local Web/voices_" + native.ToStdString() + ".htm"));

            ASSERT_TRUE(manager.CheckVoicesInstalled(learning, native, nullptr));
            manager.ShowVoiceChoicePage(learning, native, 1, true);
            const std::string page = ShownPage();
            const auto voices = Tesk::TTS::GetVoiceList(learning);
            // Guards the loop that follows, which would check nothing for an empty list.
            ASSERT_GT(voices.GetCount(), 0u);
            // The closing quote belongs to the searched text, so a voice whose name merely begins
            // another voice's name does not count as listed.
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
                    // The manager answers with a voice's name while the engine takes an
                    // identifier, so the name is looked up in the language's list; a negative
                    // index means the chosen voice is not in it.
                    const int chosen = list.Find(manager.GetVoice(language));
                    ASSERT_GE(chosen, 0) << manager.GetVoice(language).ToStdString();
                    const std::string identifier =
                        list[static_cast<std::uint64_t>(chosen)].identifier.ToStdString();
                    const Tesk::CourseLanguage* table = Tesk::FindCourseLanguage(language);
                    ASSERT_NE(table, nullptr);
                    // Checks the language apart from the lookup above: for English, both "gmw/en"
                    // and "gmw/en-US" pass, while "roa/fr" fails.
                    EXPECT_TRUE(IsVoiceOf(identifier, String(table->code).ToStdString())) << identifier;

                    const std::string text = (english ? englishText : ownText).ToStdString();
                    // Cleared before each utterance so that exactly one record is expected. Speak
                    // is called directly and not through the speech thread, so the record can be
                    // read as soon as it returns.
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

// The voice pages of every reader: each language's voices by names that tell them apart, in the
// reader's language (the engine's English names left to a reader of English).
TEST_F(CourseVoices, EveryVoicePageNamesEachVoiceApartFromItsNeighboursForEveryReader)
{
    const std::string translations = VELNORA_TEST_DATA "/../../server/content/translations/";
    for (const Tesk::CourseLanguage& reader : Tesk::courseLanguages)
    {
        const std::string native = String(reader.name).ToStdString();
        Tesk::Map<String, String> dictionary;
        // English is the language the texts are written in, so its reader gets no dictionary.
        if (native != "English")
            Tesk::LoadTranslations(String((translations + native + "/ResStrings/" + native + ".txt").c_str()),
                                   &dictionary);
        // The destructor runs at the end of each round, also when an ASSERT leaves the test early.
        // Declared after dictionary, it is destroyed first, so translations are switched off
        // before the map they come from goes away.
        struct Untranslate
        {
            ~Untranslate() { Tesk::UseTranslations(nullptr); }
        } untranslate;
        NativeLanguage languages;
        languages.native = reader.name;
        VoiceManager manager(languages);
        WriteBytes(InPages("voices_" + native + ".htm"),
                   ReadBytes(VELNORA_RESOURCES_SOURCE "/Local Web/voices_" + native + ".htm"));
        for (const Tesk::CourseLanguage& language : Tesk::courseLanguages)
        {
            const std::string learning = String(language.name).ToStdString();
            SCOPED_TRACE(learning + " read in " + native);
            manager.ShowVoiceChoicePage(language.name, reader.name, 1, true);
            const std::vector<std::string> options = Options(ShownPage());
            // One option for each voice. This stops the test early because the checks below look
            // only at the options found and would not notice a missing one.
            ASSERT_EQ(options.size(), Tesk::TTS::GetVoiceList(language.name).GetCount());
            for (size_t o = 0; o < options.size(); ++o)
            {
                // Counting a text in its own list gives 1 when it is unique; two voices shown
                // under the same words would give 2, and the reader could not tell them apart.
                EXPECT_EQ(std::count(options.begin(), options.end(), options[o]), 1) << options[o];
                // None told apart by a number only, none by the region that says nothing.
                EXPECT_FALSE(std::isdigit(static_cast<unsigned char>(options[o].back()))) << options[o];
                EXPECT_EQ(options[o].find("Modern"), std::string::npos) << options[o];
            }
            // The exact texts are compared for the English reader alone; for the others the checks
            // above have to do.
            if (native != "English")
                continue;
            // The regions stand in the order the page must list them, since whole vectors are
            // compared. A course language without a row here makes at() throw, which fails the
            // test, so a new language needs a row.
            const std::map<std::string, std::vector<std::string>> english = {
                {"Dutch", {"(Netherlands)"}},
                {"English",
                 {"(United Kingdom, Great Britain)", "(United Kingdom, Lancaster)",
                  "(United Kingdom, Received Pronunciation)", "(United Kingdom, Scotland)",
                  "(United Kingdom, West Midlands)", "(United States)", "(United States, New York City)"}},
                {"French", {"(France)", "(Belgium)", "(Switzerland)"}},
                {"German", {"(Germany)"}},
                {"Italian", {"(Italy)"}},
                {"Spanish", {"(Mexico)", "(Spain)"}},
            };
            std::vector<std::string> expected;
            // Joins the local name made by NativeLanguage with the region, as in "Dutch in English
            // (Netherlands)".
            for (const std::string& country : english.at(learning))
                expected.push_back(learning + " in English " + country);
            EXPECT_EQ(options, expected);
        }
    }
}

// A language's first voice, which a learner hears until choosing another: the one of the country
// the personal details gave where the engine has one, else the one of the language's own country.
TEST_F(CourseVoices, TheFirstVoiceOfEachLanguageIsTheOneOfTheLearnersCountry)
{
    // Where the engine has no voice for the country, the language's own country decides: Austria
    // gets "gmw/de", Canada "roa/fr", and Argentina "roa/es" and not the "roa/es-419" that Mexico
    // gets.
    const struct
    {
        const wchar_t* language;
        const wchar_t* country;
        const char* identifier;
    } cases[] = {
        {L"Dutch", L"NL", "gmw/nl"},       {L"Dutch", L"BE", "gmw/nl"},     {L"English", L"GB", "gmw/en"},
        {L"English", L"US", "gmw/en-US"},  {L"English", L"IE", "gmw/en"},   {L"English", L"ES", "gmw/en"},
        {L"French", L"FR", "roa/fr"},      {L"French", L"BE", "roa/fr-BE"}, {L"French", L"CH", "roa/fr-CH"},
        {L"French", L"CA", "roa/fr"},      {L"German", L"DE", "gmw/de"},    {L"German", L"AT", "gmw/de"},
        {L"Italian", L"IT", "roa/it"},     {L"Italian", L"CH", "roa/it"},   {L"Spanish", L"ES", "roa/es"},
        {L"Spanish", L"MX", "roa/es-419"}, {L"Spanish", L"AR", "roa/es"},
    };
    for (const auto& test : cases)
    {
        SCOPED_TRACE(String(test.language).ToStdString() + " in " + String(test.country).ToStdString());
        // An empty voice setting removes the choice left by the previous row, so that the country
        // alone decides. SetValue hands its result over to the caller, which is why it is deleted.
        delete app->GetConfig()->SetValue(L"Application", String(test.language) + L"Voice", L"");
        delete app->GetConfig()->SetValue(L"UserDetails", L"Country", test.country);
        NativeLanguage languages;
        languages.native = L"English";
        VoiceManager manager(languages);
        // Comes after both settings are stored, because this call picks the speaker that
        // GetSpeaker and GetVoice then report.
        manager.LoadVoices(test.language);
        ASSERT_NE(manager.GetSpeaker(test.language), nullptr);
        const auto list = Tesk::TTS::GetVoiceList(test.language);
        const int chosen = list.Find(manager.GetVoice(test.language));
        ASSERT_GE(chosen, 0) << manager.GetVoice(test.language).ToStdString();
        EXPECT_EQ(list[static_cast<std::uint64_t>(chosen)].identifier.ToStdString(), test.identifier);
    }
}

} // namespace CourseVoicesTestCases
