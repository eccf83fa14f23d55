/*
 * Checks how a voice manager chooses, stores and selects a voice for a language, and which pages
 * it builds for choosing a voice or for installing a missing one. A scripted bridge plays the
 * platform's voice list, and a host object supplies the native language and the shown names. A
 * test sets the bridge's answers and stored settings, loads a language, asks for a speaker or a
 * page, and then reads back the settings, the spoken items or the page. Most tests run on a
 * started application; the last one runs without any, on a host that keeps settings and pages
 * itself.
 */
#include "speech/voices/VoiceManager.h"

#include "core/config/AppConfig.h"
#include "core/containers/Map.h"
#include "core/text/Translate.h"
#include "shell/forms/WebFormHandler.h"
#include "tests/shell/app/TestApplication.h"
#include "tests/shell/support/OnTestApplication.h"
#include "tests/speech/ScriptedBridge.h"
#include "tests/support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace VoiceManagerTestCases
{

namespace
{

using namespace AppTest;
using SpeechTest::ScriptedBridge;
using Tesk::String;

/** The application's side of the languages: native English, local names in brackets. */
class Languages : public VoiceLanguages, public Tesk::Testing::OnTestApplication
{
public:
    // Tests change this between calls, so one manager can be watched while the native language
    // changes under it.
    String native = L"English";
    String GetNativeLanguage() override { return native; }
    String GetLocalLanguageName(const String& englishName, const String& nativeLanguage) override
    {
        // Both arguments show in the result, so a page expectation such as "[Spanish in English]"
        // proves which language was named and for which reader.
        return String(L"[") + englishName + L" in " + nativeLanguage + L"]";
    }
    String GetProductWebSite() override { return L"www.example.test"; }
};

// Holds the places the page builder fills: the hidden src field that the language and alternate
// fields follow, the content block, the empty heading and the empty list. The page expectations
// repeat these lines exactly, so a change here must be made there too.
const char* const voicesTemplate = "<html>\r\n"
                                   "<form action=\"http://home.htm/\">\r\n"
                                   "<input type=\"hidden\" name=\"src\" value=\"voices.htm\" />\r\n"
                                   "<div class=\"content\">\r\n"
                                   "<h2 id=\"voice-language\"></h2>\r\n"
                                   "<select name=\"voices\">\r\n"
                                   "</select>\r\n"
                                   "</div>\r\n"
                                   "</form>\r\n"
                                   "</html>\r\n";

// The last line has no line end on purpose: the finished page is expected to have one, because
// each line comes out with its own.
const char* const neededTemplate = "<p>Before</p>\r\n"
                                   "<h1>You need to install text-to-speech voices</h1>\r\n"
                                   "<p>After</p>";

/** A started application with a scripted bridge: Spanish has three voices (one with markup in its
    name), English one, and the other languages none. */
class VoiceManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Settings left by an earlier run would count as stored voices and change which voice is
        // chosen, so the folder is emptied before the application starts as well as after the
        // test.
        WipeDataFolder();
        bridge.answers["es-ES"] = "\"v/es,Spanish (Spain)\"";
        bridge.answers["es-MX"] = "\"v/mx,Latin <b>&\"";
        bridge.answers["en-GB"] = "\"v/en,British\"";
        // The fixture keeps only a plain pointer for reading the recorded calls and never deletes
        // it, so it must not be used once app is reset.
        imp = new RecordingImp;
        app = std::make_unique<TestApplication>(imp);
        ASSERT_TRUE(StartAndWait(*app));
        WriteBytes(InPages("voices_English.htm"), voicesTemplate);
        WriteBytes(InPages("voicesneeded_English.htm"), neededTemplate);
    }
    void TearDown() override
    {
        Tesk::UseTranslations(nullptr);
        // Speech ends before the manager and its speakers go. For tests that never started the
        // speech thread this only empties the queue.
        Tesk::TTS::Stop();
        // The manager goes while the application is still there, since its host takes its services
        // from that application.
        manager.reset();
        app.reset();
        WipeDataFolder();
    }

    /** A French reader with the shipped French words, until the test ends, and the voice page's
        template for French. */
    void ReadInFrench()
    {
        Tesk::Map<String, String> dictionary;
        Tesk::LoadTranslations(
            String(VELNORA_TEST_DATA "/../../server/content/translations/French/ResStrings/French.txt"),
            &dictionary);
        languages.native = L"French";
        WriteBytes(InPages("voices_French.htm"), voicesTemplate);
    }

    std::string Stored(const std::string& language)
    {
        // The key is the language's English name with "Voice" after it, so "Spanish" reads
        // "SpanishVoice".
        return Narrow(app->GetConfig()->ReadValue(L"Application", String(language.c_str()) + L"Voice"));
    }

    /** The last page shown, as written. */
    std::string ShownPage()
    {
        // Calls still waiting for the platform object must be delivered first, or the newest page
        // would be missing from the recorded calls.
        imp->Deliver(*app);
        const auto shown = imp->CallsStartingWith("DisplayTempPage(");
        if (shown.empty())
            return std::string();
        const std::string call = shown.back();
        // The recorded call is "DisplayTempPage(", which is 16 characters, then the path and a
        // closing bracket. For a path of 11 characters the call has 28, and 28 - 17 gives the 11
        // back.
        return ReadBytes(call.substr(16, call.size() - 17));
    }

    ScriptedBridge bridge;
    // Must stay above manager, which is built from it: members are made in this order and
    // destroyed in reverse, so the host outlives the manager.
    Languages languages;
    RecordingImp* imp = nullptr;
    std::unique_ptr<TestApplication> app;
    // Built with the fixture, before SetUp runs, so at that moment no application has been started
    // yet.
    std::unique_ptr<VoiceManager> manager = std::make_unique<VoiceManager>(languages);
};

TEST_F(VoiceManagerTest, TheFirstSpeakerStoresTheVoiceOfTheLearnersCountryWhenNoneOrAMissingOneIsStored)
{
    // Asking for a speaker does not load the voices by itself; without LoadVoices the answer is
    // null.
    EXPECT_EQ(manager->GetSpeaker(L"Spanish"), nullptr) << "never loaded";

    // Spanish has a voice for Spain and one for Mexico, English one for the UK.
    const struct
    {
        const wchar_t* language;
        const wchar_t* country; // as the personal details stored it; empty: never given
        const wchar_t* native;
        const wchar_t* stored; // the voice stored before; empty: none
        // The expected setting, written as region, comma, voice name. In the last row the stored
        // "Modern,Spanish (Spain)" becomes "Spain,Spanish (Spain)" although the country is MX:
        // finding the same voice under another region comes before choosing by country, which
        // would have given Mexico's.
        const char* chosen;
    } cases[] = {
        {L"Spanish", L"MX", L"English", L"", "Mexico,Latin <b>&"},
        {L"Spanish", L"ES", L"English", L"", "Spain,Spanish (Spain)"},
        // No Spanish voice of the country: the one of Spanish's own country.
        {L"Spanish", L"FR", L"English", L"", "Spain,Spanish (Spain)"},
        // Details never given: the country of the native language (Mexico has none).
        {L"Spanish", L"", L"Spanish", L"", "Spain,Spanish (Spain)"},
        {L"English", L"MX", L"Spanish", L"", "UK,British"},
        // A stored voice that is installed is kept, whatever the country.
        {L"Spanish", L"ES", L"English", L"Mexico,Latin <b>&", "Mexico,Latin <b>&"},
        // One no longer installed gives the country's.
        {L"Spanish", L"MX", L"English", L"Spain,Gone", "Mexico,Latin <b>&"},
        {L"English", L"", L"English", L"UK,Gone", "UK,British"},
        // One the list now has under another row of its locale is that voice, under that row.
        {L"Spanish", L"MX", L"English", L"Modern,Spanish (Spain)", "Spain,Spanish (Spain)"},
    };
    for (const auto& test : cases)
    {
        SCOPED_TRACE(Narrow(String(test.language)) + " in " + Narrow(String(test.country)) + ", stored " +
                     Narrow(String(test.stored)));
        // Both languages are cleared, not just the one under test, so that no case starts with a
        // voice the case before it stored.
        for (const wchar_t* language : {L"Spanish", L"English"})
            delete app->GetConfig()->SetValue(L"Application", String(language) + L"Voice", L"");
        // SetValue returns a pointer that the caller has to delete; deleting a null pointer does
        // nothing.
        delete app->GetConfig()->SetValue(L"Application", String(test.language) + L"Voice", test.stored);
        delete app->GetConfig()->SetValue(L"UserDetails", L"Country", test.country);
        languages.native = test.native;
        // A new manager for each case, because the choice is made with the first speaker, and a
        // manager that already had one would not choose again.
        VoiceManager fresh(languages);
        fresh.LoadVoices(test.language);
        // This call has to come before the setting is read, as making the speaker is what stores
        // the chosen voice.
        ASSERT_NE(fresh.GetSpeaker(test.language), nullptr);
        EXPECT_EQ(Stored(Narrow(String(test.language))), test.chosen);
        EXPECT_EQ(fresh.GetVoice(test.language).ToStdString(), test.chosen);
    }

    // Without voices: a speaker with no voice, and nothing stored.
    manager->LoadVoices(L"German");
    EXPECT_NE(manager->GetSpeaker(L"German"), nullptr);
    EXPECT_EQ(Stored("German"), "");
}

// The native language is English here, so its speaker gets the single rate 100 while the learned
// language gets the whole range from 7 to 103.
TEST_F(VoiceManagerTest, SpeakersGetTheRateRangeOfTheirLanguageWhenMade)
{
    manager->LoadVoices(L"English");
    manager->LoadVoices(L"Spanish");
    Tesk::TTS* english = manager->GetSpeaker(L"English");
    Tesk::TTS* spanish = manager->GetSpeaker(L"Spanish");
    EXPECT_EQ(english->GetRateLow(), 100);
    EXPECT_EQ(english->GetRateHigh(), 100);
    EXPECT_EQ(spanish->GetRateLow(), 7);
    EXPECT_EQ(spanish->GetRateHigh(), 103);
    // After a swap of languages the speakers keep what they were made with.
    languages.native = L"Spanish";
    // Spanish is native by now, yet the existing speaker still has 103 as its upper rate: the
    // range is fixed when a speaker is made and not worked out again on later calls.
    EXPECT_EQ(manager->GetSpeaker(L"Spanish")->GetRateHigh(), 103);
}

TEST_F(VoiceManagerTest, SamplesAreSpokenAtRate100WithTheNativeLanguageQuieter)
{
    // Without a running speech thread Speak returns at once and nothing reaches the bridge, so the
    // samples need this start.
    Tesk::TTS::Start();
    manager->SpeakSample(L"Spanish"); // never loaded: nothing
    EXPECT_TRUE(bridge.Said().empty());
    manager->LoadVoices(L"Spanish");
    manager->LoadVoices(L"English");
    manager->SpeakSample(L"Spanish");
    manager->SpeakSample(L"English");
    // Read with no waiting in between, so the test relies on a sample being handed to the bridge
    // before SpeakSample returns.
    const auto said = bridge.Said();
    ASSERT_EQ(said.size(), 2u);
    EXPECT_EQ(said[0].text, "Hablo tu idioma.");
    // No voice and no country were stored by the test, so Spain's voice is taken and not Mexico's.
    EXPECT_EQ(said[0].identifier, "v/es");
    EXPECT_EQ(said[0].rate, 100);
    EXPECT_EQ(said[0].volume, 100);
    EXPECT_EQ(said[1].text, "I speak your language.");
    EXPECT_EQ(said[1].volume, 75);
}

TEST_F(VoiceManagerTest, SetVoiceStoresAndSelects)
{
    manager->LoadVoices(L"Spanish");
    // The voice must be kept even when there is no speaker to select it on; the setting alone
    // carries it until one is made.
    manager->SetVoice(L"Spain,Spanish (Spain)", L"Spanish"); // no speaker yet: only stored
    EXPECT_EQ(Stored("Spanish"), "Spain,Spanish (Spain)");
    Tesk::TTS::Start();
    manager->SetVoice(L"Mexico,Latin <b>&", L"Spanish");
    manager->SpeakSample(L"Spanish");
    // An empty name must not wipe the stored choice, so the setting below is still Mexico's.
    manager->SetVoice(L"", L"Spanish"); // nothing
    EXPECT_EQ(Stored("Spanish"), "Mexico,Latin <b>&");
    ASSERT_EQ(bridge.Said().size(), 1u);
    EXPECT_EQ(bridge.Said()[0].identifier, "v/mx");
}

TEST_F(VoiceManagerTest, OnlyTheSixLanguagesAreTaken)
{
    // Names have to match a course language exactly, including the capital. They become part of
    // setting keys and page file names, so one with a path in it is refused by every call in the
    // loop.
    for (const wchar_t* name : {L"../Spanish", L"spanish", L"", L"Spanish/x"})
    {
        manager->LoadVoices(name);
        EXPECT_EQ(manager->GetSpeaker(name), nullptr);
        manager->SetVoice(L"UK,British", name);
        manager->ShowVoiceChoicePage(name, L"English", 0, true);
    }
    // The alternate language is held to the same rule: a valid first name does not get a page when
    // the second is unknown.
    manager->ShowVoiceChoicePage(L"Spanish", L"<x>", 0, true);
    // Drops what was recorded so far, then delivers what is still waiting, so that a page or tab
    // call from the refused requests would show up below.
    imp->ClearCalls();
    imp->Deliver(*app);
    EXPECT_TRUE(imp->CallsStartingWith("DisplayTempPage(").empty());
    EXPECT_TRUE(imp->CallsStartingWith("EnableTabs(0)").empty());
    EXPECT_NE(ReadLog().find("not a course language: ../Spanish"), std::string::npos) << ReadLog();
}

TEST_F(VoiceManagerTest, CheckVoicesInstalledNamesWhatIsMissing)
{
    String page(L"untouched");
    EXPECT_TRUE(manager->CheckVoicesInstalled(L"Spanish", L"English", &page));
    // The page argument may be null when the caller only wants the answer. When nothing is
    // missing, a given page keeps its text.
    EXPECT_TRUE(manager->CheckVoicesInstalled(L"Spanish", L"English", nullptr));
    EXPECT_EQ(page.ToStdString(), "untouched");

    EXPECT_FALSE(manager->CheckVoicesInstalled(L"German", L"English", nullptr));

    page = String();
    EXPECT_FALSE(manager->CheckVoicesInstalled(L"German", L"English", &page));
    EXPECT_EQ(page.ToStdString(),
              "<p>Before</p>\r\n<h1>You need to install text-to-speech voices: German.</h1>\r\n"
              "<p>After</p>\r\n");

    page = String();
    // The native language passed in names the template file, here Dutch although the host's native
    // language is English. Removing a file that does not exist is no error for this call, so it
    // works either way.
    std::filesystem::remove(InPages("voicesneeded_Dutch.htm"));
    EXPECT_FALSE(manager->CheckVoicesInstalled(L"German", L"Dutch", &page));
    EXPECT_EQ(page.ToStdString(), ""); // no template: logged, page untouched
    EXPECT_NE(ReadLog().find("voicesneeded_Dutch.htm"), std::string::npos);

    WriteBytes(InPages("voicesneeded_Dutch.htm"), neededTemplate);
    EXPECT_FALSE(manager->CheckVoicesInstalled(L"German", L"Dutch", &page));
    // Neither German nor Dutch has a voice, so both are named, the learned language first, joined
    // by " + ".
    EXPECT_NE(page.ToStdString().find("voices: German + Dutch.</h1>"), std::string::npos);
}

TEST_F(VoiceManagerTest, AFrenchReaderReadsWholeFrenchSentencesThatNameTheLanguagesInLowerCase)
{
    // The shipped French words: each sentence translated whole, the names placed as French writes
    // them there, in lower case and with the article where the sentence needs one.
    ReadInFrench();
    WriteBytes(InPages("voicesneeded_French.htm"),
               "<h1>Vous devez installer des voix de synth\xC3\xA8se vocale</h1>\r\n");

    String page;
    EXPECT_FALSE(manager->CheckVoicesInstalled(L"German", L"French", &page));
    // The literals are split after \xA7 because a hex escape takes in every hex digit that
    // follows, and the "a" of "ais" would be read as part of it.
    EXPECT_EQ(page.ToStdString(), "<h1>Vous devez installer des voix de synth\xC3\xA8se vocale pour "
                                  "l&#39;allemand et le fran\xC3\xA7"
                                  "ais.</h1>\r\n");
    page = String();
    // Spanish has voices, so only French is expected in the heading.
    EXPECT_FALSE(manager->CheckVoicesInstalled(L"Spanish", L"French", &page));
    EXPECT_EQ(page.ToStdString(), "<h1>Vous devez installer des voix de synth\xC3\xA8se vocale pour le "
                                  "fran\xC3\xA7"
                                  "ais.</h1>\r\n");

    manager->ShowVoiceChoicePage(L"Spanish", L"English", 0, true);
    std::string shown = ShownPage();
    EXPECT_NE(shown.find("<h2 id=\"voice-language\">Voix en espagnol</h2>"), std::string::npos) << shown;
    EXPECT_NE(shown.find("value=\"Voix en anglais\""), std::string::npos) << shown;

    manager->ShowVoiceChoicePage(L"German", L"English", 0, true);
    shown = ShownPage();
    EXPECT_NE(shown.find("<p>Aucune voix n&#39;est install\xC3\xA9"
                         "e pour l&#39;allemand.</p>"),
              std::string::npos)
        << shown;
}

TEST_F(VoiceManagerTest, TheVoicePageNamesItsLanguageAndListsTheVoicesInTheReadersLanguage)
{
    // Three voices for Spain's row: those beside the plain one carry their variants, and the two
    // whose variants read alike are numbered.
    bridge.answers["es-ES"] = "\"v/es,Spanish (Spain)\" \"v/ca,Castilian\" \"v/ca2,Spanish (Castilian)\"";
    // Stored before the page is built so that exactly one option, the plain Spanish one, is
    // expected to be marked as selected.
    delete app->GetConfig()->SetValue(L"Application", L"SpanishVoice", L"Spain,Spanish (Spain)");
    // Never loaded and no reload: the voices are loaded all the same.
    manager->ShowVoiceChoicePage(L"Spanish", L"English", 3, false);

    EXPECT_EQ(
        ShownPage(),
        "<html>\r\n"
        "<form action=\"http://home.htm/\">\r\n"
        "<input type=\"hidden\" name=\"src\" value=\"voices.htm\" />\r\n"
        "<input type=\"hidden\" name=\"language\" value=\"Spanish\" />\r\n"
        "<input type=\"hidden\" name=\"alternate\" value=\"English\" />\r\n"
        // The sentences name the languages as the reader's language writes them there; the list,
        // through the host, with the countries of the voices' locales.
        "<input class=\"standardbutton\" type=\"submit\" name=\"Decision\" value=\"Voices in English\" />\r\n"
        "<br /><br />\r\n"
        "<div class=\"content\">\r\n"
        "<h2 id=\"voice-language\">Voices in Spanish</h2>\r\n"
        "<select name=\"voices\">\r\n"
        "<option value=\"Mexico,Latin &lt;b&gt;&amp;\">[Spanish in English] (Mexico)</option>\r\n"
        "<option value=\"Spain,Castilian\">[Spanish in English] (Spain, Castilian)</option>\r\n"
        "<option value=\"Spain,Spanish (Castilian)\">[Spanish in English] (Spain, Castilian) 2</option>\r\n"
        "<option value=\"Spain,Spanish (Spain)\" selected>[Spanish in English] (Spain)</option>\r\n"
        "</select>\r\n"
        "</div>\r\n"
        "</form>\r\n"
        "</html>\r\n");
    // The number passed as the third argument comes back unchanged, so a caller can tell later
    // what the page was opened for.
    EXPECT_EQ(manager->GetPagePurpose(), 3);
    EXPECT_EQ(manager->GetPurposeLanguage().ToStdString(), "Spanish");
    EXPECT_FALSE(imp->CallsStartingWith("EnableTabs(0)").empty());
    // The page shown must also be the application's current page.
    EXPECT_EQ("DisplayTempPage(" + Narrow(app->GetCurrentPage()) + ")",
              imp->CallsStartingWith("DisplayTempPage(").back());
    // Both languages got their speakers.
    EXPECT_NE(manager->GetSpeaker(L"English"), nullptr);
}

TEST_F(VoiceManagerTest, VoicesOfOneCountryCarryTheVariantsThatTellThemApartInTheReadersLanguage)
{
    ReadInFrench();
    // The engine's own kind of names; one variant the program does not know.
    bridge.answers["en-GB"] = "\"v/gb,English (Great Britain)\" \"v/sc,English (Scotland)\" "
                              "\"v/rp,English (Received Pronunciation)\" \"v/at,English (Atlantis)\"";
    // "America" is in both names and so tells nothing: the first voice shows the country alone,
    // the second only adds New York. The comma inside the second name belongs to the name, since
    // only the first comma of a row separates it from the identifier.
    bridge.answers["en-US"] = "\"v/us,English (America)\" \"v/nyc,English (America, New York City)\"";
    bridge.answers["en-AU"] = "\"v/au,English (Australia)\"";

    // Within a country the options follow the engine's names and not the translated text, so Great
    // Britain, Received Pronunciation and Scotland stay in that order although their French labels
    // would sort differently. "Atlantis", which has no translation, appears as it is.
    manager->ShowVoiceChoicePage(L"English", L"Spanish", 0, true);
    const std::string page = ShownPage();
    std::vector<std::string> options;
    for (size_t at = page.find("<option "); at != std::string::npos; at = page.find("<option ", at + 1))
    {
        // The first ">" ends the option tag, because markup inside the value is written as
        // entities. The text then runs up to the closing tag.
        const size_t text = page.find('>', at) + 1;
        options.push_back(page.substr(text, page.find("</option>", text) - text));
    }
    // In the order of the regions' names, "Australia", "UK", "USA"; the variants that all the
    // voices of a country share tell none apart and are left out.
    EXPECT_EQ(options, (std::vector<std::string>{"[English in French] (Australie)",
                                                 "[English in French] (Royaume-Uni, Atlantis)",
                                                 "[English in French] (Royaume-Uni, Grande-Bretagne)",
                                                 "[English in French] (Royaume-Uni, prononciation standard)",
                                                 "[English in French] (Royaume-Uni, \xc3\x89"
                                                 "cosse)",
                                                 "[English in French] (\xc3\x89tats-Unis)",
                                                 "[English in French] (\xc3\x89tats-Unis, New York)"}))
        << page;
}

TEST_F(VoiceManagerTest, ALanguageWithoutVoicesGetsTheInstallBlockAndKeepsItsFields)
{
    // The hidden fields are expected to stay, so that Try Again sends the same two languages back.
    // From the content block on, the install text replaces the rest of the template and closes the
    // form and page itself.
    manager->ShowVoiceChoicePage(L"German", L"English", 0, true);

    EXPECT_EQ(
        ShownPage(),
        "<html>\r\n"
        "<form action=\"http://home.htm/\">\r\n"
        "<input type=\"hidden\" name=\"src\" value=\"voices.htm\" />\r\n"
        "<input type=\"hidden\" name=\"language\" value=\"German\" />\r\n"
        "<input type=\"hidden\" name=\"alternate\" value=\"English\" />\r\n"
        "<div class=\"content\">\r\n"
        "<p>German. Voices not installed.</p>\r\n"
        "<p>Refer to device manual for speech installation instructions.<br />Afterwards, press Try "
        "Again.</p>"
        "\t</div>\r\n"
        "\t<div  class=\"form\">\r\n"
        "\t<br /><br />\r\n"
        "\t<input class = \"standardbutton\" type = \"submit\" name=\"Decision\" value=\"Try Again\" />\r\n"
        "\t<br /><br />\r\n"
        "\t<input class = \"standardbutton\" type = \"submit\" name=\"Decision\" value=\"Quit App\" />\r\n"
        "\t<br /><br />\r\n"
        "\t</div>\r\n"
        "\t</form>\r\n"
        "\t<p>&nbsp; </p>\r\n"
        "\t<p>&nbsp; </p>\r\n"
        "\t<div id = \"footer\">Info and help at: www.example.test</div>\r\n"
        "</body>\r\n"
        "</html>\r\n");
}

//==============================================================================
// A host that is not the running application (there is none): the chosen voices, the template,
// the tab and the page are the host's own.

class OwnLanguages : public Languages
{
public:
    // The settings are kept inside the scratch folder, so they have nothing to do with those of an
    // application.
    OwnLanguages() : store(String(L"VelnoraLanguages"), String(L"Velnora"), scratch.Text()) {}

    Tesk::AppConfig* GetConfigStore() override { return &store; }
    String GetPageFolderPath() override { return scratch.Text(); }
    String WriteNewTempPage(const String& text, const String& baseName) override
    {
        written.push_back(Narrow(text));
        // No file is written; the text is only kept for the test. The number is fixed, so a second
        // page would get the same path as the first.
        return scratch.Text() + L"/" + baseName + L"1.htm";
    }
    void ShowTempPage(const String& path) override { shown.push_back(Narrow(path)); }
    void SetDisabledTab(int tab) override { disabledTabs.push_back(tab); }

    // Must be declared before store, whose constructor takes this folder's path, and is therefore
    // also destroyed after it.
    Tesk::Testing::ScratchFolder scratch{"velnora-voices"};
    Tesk::AppConfig store;
    std::vector<std::string> written;
    std::vector<std::string> shown;
    std::vector<int> disabledTabs;
};

TEST(VoiceManagerOnItsOwnHost, KeepsTheVoicesInTheHostsStoreAndShowsItsPageThroughTheHost)
{
    // With an application running, its services could answer in place of the host's, and the test
    // would prove nothing.
    ASSERT_EQ(Tesk::ProxyApp::GetProxyApp(), nullptr);
    ScriptedBridge bridge;
    bridge.answers["en-GB"] = "\"v/en,British\"";
    OwnLanguages languages;
    WriteBytes(languages.scratch.Path("voices_English.htm"), voicesTemplate);
    {
        // The manager ends with this block, while everything checked afterwards lives in the host.
        VoiceManager manager(languages);
        manager.SetVoice(L"UK,British", L"English");
        EXPECT_EQ(Narrow(languages.store.ReadValue(L"Application", L"EnglishVoice")), "UK,British");
        EXPECT_EQ(Narrow(manager.GetVoice(L"English")), "UK,British");

        manager.ShowVoiceChoicePage(L"English", L"Spanish", 0, true);
    }
    // One element with the value 0, not an empty list: the tab was disabled exactly once.
    EXPECT_EQ(languages.disabledTabs, std::vector<int>{0});
    ASSERT_EQ(languages.written.size(), 1u);
    EXPECT_NE(languages.written[0].find("<h2 id=\"voice-language\">Voices in English</h2>"),
              std::string::npos)
        << languages.written[0];
    EXPECT_NE(languages.written[0].find("<option value=\"UK,British\" selected>"), std::string::npos)
        << languages.written[0];
    const std::string page = Narrow(languages.scratch.Text()) + "/tmp1.htm";
    EXPECT_EQ(languages.shown, std::vector<std::string>{page});
    EXPECT_EQ(Narrow(Tesk::WebFormHandler::GetCurrentPage()), page) << "the form is read back from it";
    // The current page is shared by the whole program and outlives this test, so it is cleared for
    // the tests that run after it.
    Tesk::WebFormHandler::SetCurrentPage(String());
}

} // namespace

} // namespace VoiceManagerTestCases
