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
    String native = L"English";
    String GetNativeLanguage() override { return native; }
    String GetLocalLanguageName(const String& englishName, const String& nativeLanguage) override
    {
        return String(L"[") + englishName + L" in " + nativeLanguage + L"]";
    }
    String GetProductWebSite() override { return L"www.example.test"; }
};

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
        WipeDataFolder();
        bridge.answers["es-ES"] = "\"v/es,Spanish (Spain)\"";
        bridge.answers["es-MX"] = "\"v/mx,Latin <b>&\"";
        bridge.answers["en-GB"] = "\"v/en,British\"";
        imp = new RecordingImp;
        app = std::make_unique<TestApplication>(imp);
        ASSERT_TRUE(StartAndWait(*app));
        WriteBytes(InPages("voices_English.htm"), voicesTemplate);
        WriteBytes(InPages("voicesneeded_English.htm"), neededTemplate);
    }
    void TearDown() override
    {
        Tesk::TTS::Stop();
        manager.reset();
        app.reset();
        WipeDataFolder();
    }

    std::string Stored(const std::string& language)
    {
        return Narrow(app->GetConfig()->ReadValue(L"Application", String(language.c_str()) + L"Voice"));
    }

    /** The last page shown, as written. */
    std::string ShownPage()
    {
        imp->Deliver(*app);
        const auto shown = imp->CallsStartingWith("DisplayTempPage(");
        if (shown.empty())
            return std::string();
        const std::string call = shown.back();
        return ReadBytes(call.substr(16, call.size() - 17));
    }

    ScriptedBridge bridge;
    Languages languages;
    RecordingImp* imp = nullptr;
    std::unique_ptr<TestApplication> app;
    std::unique_ptr<VoiceManager> manager = std::make_unique<VoiceManager>(languages);
};

TEST_F(VoiceManagerTest, TheFirstSpeakerStoresTheFirstVoiceWhenNoneOrAMissingOneIsStored)
{
    EXPECT_EQ(manager->GetSpeaker(L"Spanish"), nullptr) << "never loaded";
    manager->LoadVoices(L"Spanish");
    ASSERT_NE(manager->GetSpeaker(L"Spanish"), nullptr);
    EXPECT_EQ(Stored("Spanish"), "Mexico,Latin <b>&");
    EXPECT_EQ(manager->GetVoice(L"Spanish").ToStdString(), "Mexico,Latin <b>&");

    // A stored voice no longer installed gives the first one too.
    delete app->GetConfig()->SetValue(L"Application", L"EnglishVoice", L"UK,Gone");
    manager->LoadVoices(L"English");
    ASSERT_NE(manager->GetSpeaker(L"English"), nullptr);
    EXPECT_EQ(Stored("English"), "UK,British");

    // A stored voice that is installed is kept.
    delete app->GetConfig()->SetValue(L"Application", L"SpanishVoice", L"Spain,Spanish (Spain)");
    VoiceManager again(languages);
    again.LoadVoices(L"Spanish");
    ASSERT_NE(again.GetSpeaker(L"Spanish"), nullptr);
    EXPECT_EQ(Stored("Spanish"), "Spain,Spanish (Spain)");

    // Without voices: a speaker with no voice, and nothing stored.
    manager->LoadVoices(L"German");
    EXPECT_NE(manager->GetSpeaker(L"German"), nullptr);
    EXPECT_EQ(Stored("German"), "");
}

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
    EXPECT_EQ(manager->GetSpeaker(L"Spanish")->GetRateHigh(), 103);
}

TEST_F(VoiceManagerTest, SamplesAreSpokenAtRate100WithTheNativeLanguageQuieter)
{
    Tesk::TTS::Start();
    manager->SpeakSample(L"Spanish"); // never loaded: nothing
    EXPECT_TRUE(bridge.Said().empty());
    manager->LoadVoices(L"Spanish");
    manager->LoadVoices(L"English");
    manager->SpeakSample(L"Spanish");
    manager->SpeakSample(L"English");
    const auto said = bridge.Said();
    ASSERT_EQ(said.size(), 2u);
    EXPECT_EQ(said[0].text, "Hablo tu idioma.");
    EXPECT_EQ(said[0].identifier, "v/mx");
    EXPECT_EQ(said[0].rate, 100);
    EXPECT_EQ(said[0].volume, 100);
    EXPECT_EQ(said[1].text, "I speak your language.");
    EXPECT_EQ(said[1].volume, 75);
}

TEST_F(VoiceManagerTest, SetVoiceStoresAndSelects)
{
    manager->LoadVoices(L"Spanish");
    manager->SetVoice(L"Spain,Spanish (Spain)", L"Spanish"); // no speaker yet: only stored
    EXPECT_EQ(Stored("Spanish"), "Spain,Spanish (Spain)");
    Tesk::TTS::Start();
    manager->SetVoice(L"Mexico,Latin <b>&", L"Spanish");
    manager->SpeakSample(L"Spanish");
    manager->SetVoice(L"", L"Spanish"); // nothing
    EXPECT_EQ(Stored("Spanish"), "Mexico,Latin <b>&");
    ASSERT_EQ(bridge.Said().size(), 1u);
    EXPECT_EQ(bridge.Said()[0].identifier, "v/mx");
}

TEST_F(VoiceManagerTest, OnlyTheSixLanguagesAreTaken)
{
    for (const wchar_t* name : {L"../Spanish", L"spanish", L"", L"Spanish/x"})
    {
        manager->LoadVoices(name);
        EXPECT_EQ(manager->GetSpeaker(name), nullptr);
        manager->SetVoice(L"UK,British", name);
        manager->ShowVoiceChoicePage(name, L"English", 0, true);
    }
    manager->ShowVoiceChoicePage(L"Spanish", L"<x>", 0, true);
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
    EXPECT_TRUE(manager->CheckVoicesInstalled(L"Spanish", L"English", nullptr));
    EXPECT_EQ(page.ToStdString(), "untouched");

    EXPECT_FALSE(manager->CheckVoicesInstalled(L"German", L"English", nullptr));

    page = String();
    EXPECT_FALSE(manager->CheckVoicesInstalled(L"German", L"English", &page));
    EXPECT_EQ(page.ToStdString(),
              "<p>Before</p>\r\n<h1>You need to install text-to-speech voices: German.</h1>\r\n"
              "<p>After</p>\r\n");

    page = String();
    std::filesystem::remove(InPages("voicesneeded_Dutch.htm"));
    EXPECT_FALSE(manager->CheckVoicesInstalled(L"German", L"Dutch", &page));
    EXPECT_EQ(page.ToStdString(), ""); // no template: logged, page untouched
    EXPECT_NE(ReadLog().find("voicesneeded_Dutch.htm"), std::string::npos);

    WriteBytes(InPages("voicesneeded_Dutch.htm"), neededTemplate);
    EXPECT_FALSE(manager->CheckVoicesInstalled(L"German", L"Dutch", &page));
    EXPECT_NE(page.ToStdString().find("voices: German + Dutch.</h1>"), std::string::npos);
}

TEST_F(VoiceManagerTest, AFrenchReaderReadsWholeFrenchSentencesThatNameTheLanguagesInLowerCase)
{
    // The shipped French words: each sentence translated whole, the names placed as French writes
    // them there, in lower case and with the article where the sentence needs one.
    Tesk::Map<String, String> dictionary;
    Tesk::LoadTranslations(
        String(VELNORA_TEST_DATA "/../../server/content/translations/French/ResStrings/French.txt"),
        &dictionary);
    struct Untranslate
    {
        ~Untranslate() { Tesk::UseTranslations(nullptr); }
    } untranslate;
    languages.native = L"French";
    WriteBytes(InPages("voices_French.htm"), voicesTemplate);
    WriteBytes(InPages("voicesneeded_French.htm"),
               "<h1>Vous devez installer des voix de synth\xC3\xA8se vocale</h1>\r\n");

    String page;
    EXPECT_FALSE(manager->CheckVoicesInstalled(L"German", L"French", &page));
    EXPECT_EQ(page.ToStdString(), "<h1>Vous devez installer des voix de synth\xC3\xA8se vocale pour "
                                  "l&#39;allemand et le fran\xC3\xA7"
                                  "ais.</h1>\r\n");
    page = String();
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
    // Two voices for Spain's row: they read alike, so the second is numbered.
    bridge.answers["es-ES"] = "\"v/es,Spanish (Spain)\" \"v/ca,Castilian\"";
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
        // through the host.
        "<input class=\"standardbutton\" type=\"submit\" name=\"Decision\" value=\"Voices in English\" />\r\n"
        "<br /><br />\r\n"
        "<div class=\"content\">\r\n"
        "<h2 id=\"voice-language\">Voices in Spanish</h2>\r\n"
        "<select name=\"voices\">\r\n"
        "<option value=\"Mexico,Latin &lt;b&gt;&amp;\">[Spanish in English] (Mexico)</option>\r\n"
        "<option value=\"Modern,Castilian\">[Spanish in English] (Modern)</option>\r\n"
        "<option value=\"Modern,Spanish (Spain)\">[Spanish in English] (Modern) 2</option>\r\n"
        "<option value=\"Spain,Castilian\">[Spanish in English] (Spain)</option>\r\n"
        "<option value=\"Spain,Spanish (Spain)\" selected>[Spanish in English] (Spain) 2</option>\r\n"
        "</select>\r\n"
        "</div>\r\n"
        "</form>\r\n"
        "</html>\r\n");
    EXPECT_EQ(manager->GetPagePurpose(), 3);
    EXPECT_EQ(manager->GetPurposeLanguage().ToStdString(), "Spanish");
    EXPECT_FALSE(imp->CallsStartingWith("EnableTabs(0)").empty());
    EXPECT_EQ("DisplayTempPage(" + Narrow(app->GetCurrentPage()) + ")",
              imp->CallsStartingWith("DisplayTempPage(").back());
    // Both languages got their speakers.
    EXPECT_NE(manager->GetSpeaker(L"English"), nullptr);
}

TEST_F(VoiceManagerTest, ALanguageWithoutVoicesGetsTheInstallBlockAndKeepsItsFields)
{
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
    OwnLanguages() : store(String(L"VelnoraLanguages"), String(L"Velnora"), scratch.Text()) {}

    Tesk::AppConfig* GetConfigStore() override { return &store; }
    String GetPageFolderPath() override { return scratch.Text(); }
    String WriteNewTempPage(const String& text, const String& baseName) override
    {
        written.push_back(Narrow(text));
        return scratch.Text() + L"/" + baseName + L"1.htm";
    }
    void ShowTempPage(const String& path) override { shown.push_back(Narrow(path)); }
    void SetDisabledTab(int tab) override { disabledTabs.push_back(tab); }

    Tesk::Testing::ScratchFolder scratch{"velnora-voices"};
    Tesk::AppConfig store;
    std::vector<std::string> written;
    std::vector<std::string> shown;
    std::vector<int> disabledTabs;
};

TEST(VoiceManagerOnItsOwnHost, KeepsTheVoicesInTheHostsStoreAndShowsItsPageThroughTheHost)
{
    ASSERT_EQ(Tesk::ProxyApp::GetProxyApp(), nullptr);
    ScriptedBridge bridge;
    bridge.answers["en-GB"] = "\"v/en,British\"";
    OwnLanguages languages;
    WriteBytes(languages.scratch.Path("voices_English.htm"), voicesTemplate);
    {
        VoiceManager manager(languages);
        manager.SetVoice(L"UK,British", L"English");
        EXPECT_EQ(Narrow(languages.store.ReadValue(L"Application", L"EnglishVoice")), "UK,British");
        EXPECT_EQ(Narrow(manager.GetVoice(L"English")), "UK,British");

        manager.ShowVoiceChoicePage(L"English", L"Spanish", 0, true);
    }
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
    Tesk::WebFormHandler::SetCurrentPage(String());
}

} // namespace

} // namespace VoiceManagerTestCases
