// The change of language pair and the start page's course and voice loading, with the parts of a
// real application against the content server: its voice checks and their pages, what it stores,
// the module it loads and the page it ends on; and the two tab shorthands.

#include "tests/app/content/ServerContentSupport.h"

#include "app/language/LanguageChange.h"
#include "app/navigation/Navigator.h"
#include "app/startup/CourseStart.h"
#include "core/config/AppConfig.h"
#include "core/text/Translate.h"
#include "course/model/Module.h"
#include "shell/forms/WebFormHandler.h"
#include "tests/speech/ScriptedBridge.h"

#include <atomic>
#include <future>
#include <map>

namespace LanguageChangeTestCases
{

using namespace ContentTest;
using Tesk::Testing::ErrorText;

namespace
{

/** A fake navigator: the pages a change or a start ends on counted (the home page and the
    help), then shown by the application's own navigator. */
class CountingNavigator final : public Navigator
{
public:
    explicit CountingNavigator(Navigator& shown) : pages(shown) {}

    void ShowHomePage() override
    {
        ++homePages;
        pages.ShowHomePage();
    }
    void ShowHelp(int step, int mode) override
    {
        helpShown = std::to_string(step) + "," + std::to_string(mode);
        ++helpPages;
        pages.ShowHelp(step, mode);
    }
    void ShowCustomisePage() override { pages.ShowCustomisePage(); }

    std::atomic<int> homePages{0};
    std::atomic<int> helpPages{0};
    std::string helpShown; // "step,mode" of the last help; read once the call has returned

private:
    Navigator& pages;
};

const std::map<std::string, std::string> localeCodes = {{"Dutch", "nl-NL"},   {"English", "en-GB"},
                                                        {"French", "fr-FR"},  {"German", "de-DE"},
                                                        {"Italian", "it-IT"}, {"Spanish", "es-ES"}};

std::string Between(const std::string& text, const std::string& before, const std::string& after)
{
    const size_t start = text.find(before);
    if (start == std::string::npos)
        return "(missing)";
    const size_t from = start + before.size();
    const size_t end = text.find(after, from);
    return end == std::string::npos ? "(unended)" : text.substr(from, end - from);
}

/** The value of the hidden field name on a voice choice page. */
std::string HiddenValue(const std::string& page, const std::string& name)
{
    return Between(page, "<input type=\"hidden\" name=\"" + name + "\" value=\"", "\"");
}

/** Started to its first page with English as native and Spanish as learning language; every
    course language has one installed voice and none is chosen. */
class LanguageChangeTest : public ContentAppTest
{
protected:
    void SetUp() override
    {
        for (const auto& [language, code] : localeCodes)
            bridge.answers[code] = "\"v/" + code + "," + language + " voice\"";
        // The bridge holds the speech thread on the text it holds, at first the empty one, which
        // readying a speaker says: hold a text nobody says instead.
        bridge.Hold("(held for nobody)");
        ContentAppTest::SetUp();
        ASSERT_NE(app, nullptr);
        // The change and the start under test, made of the application's parts but for the
        // navigator, which counts the pages they end on.
        navigator = std::make_unique<CountingNavigator>(app->GetNavigator());
        courseStart = std::make_unique<CourseStart>(*app, app->GetInterfaceTexts(), app->GetLanguagePair(),
                                                    *navigator, app->GetTimerThread(), app->GetDisplayWait(),
                                                    Content(), app->GetVoiceManager(), app->GetHelpManager());
        languageChange = std::make_unique<LanguageChange>(
            *app, app->GetLanguagePair(), *navigator, app->GetStyleSheet(), *courseStart,
            app->GetDisplayWait(), Content(), app->GetVoiceManager(), app->GetPurchaseManager(),
            app->GetPhrasePlayer());
        imp->Deliver(*app);
        imp->ClearCalls();
    }
    void TearDown() override
    {
        languageChange.reset();
        courseStart.reset();
        navigator.reset();
        ContentAppTest::TearDown();
    }

    CountingNavigator& App() { return *navigator; }

    void Uninstall(const std::string& language) { bridge.answers.erase(localeCodes.at(language)); }

    void Choose(std::initializer_list<const char*> languages)
    {
        for (const char* language : languages)
            delete app->GetConfig()->SetValue(L"Application", Tesk::String(language) + L"Voice",
                                              Tesk::String(language) + L" voice");
    }

    std::string Stored(const char* key)
    {
        return Narrow(app->GetConfig()->ReadValue(L"Application", Tesk::String(key)));
    }

    std::string Pair()
    {
        return Narrow(app->GetLanguagePair().GetLearningLanguage()) + "/" +
               Narrow(app->GetLanguagePair().GetNativeLanguage());
    }

    /** Runs work on a thread of its own, as the form-query thread would. */
    std::future<void> OnFormThread(std::function<void()> work)
    {
        return std::async(std::launch::async, work);
    }

    /** Delivers messages until the work has returned; a failure naming it when the patience of a
        test runs out first. */
    ::testing::AssertionResult Finish(std::future<void>& work)
    {
        return imp->PumpUntil(
            *app, [&] { return work.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
            "the work on the form thread to return");
    }

    /** The temporary pages shown, their paths in order. */
    std::vector<std::string> TempPages()
    {
        std::vector<std::string> paths;
        for (const std::string& call : imp->CallsStartingWith("DisplayTempPage("))
            paths.push_back(call.substr(16, call.size() - 17));
        return paths;
    }

    /** Delivers messages until a message box is up; its text, or "" (and a failure of the test)
        when the patience of a test runs out first. */
    std::string WaitForBox()
    {
        std::string text;
        EXPECT_TRUE(imp->PumpUntil(
            *app,
            [&]
            {
                for (const std::string& path : TempPages())
                {
                    const std::string page = ReadBytes(path);
                    if (page.find("askbox") != std::string::npos)
                        text = Between(page, "<p><br />", "</p>");
                }
                return !text.empty();
            },
            "a message box"));
        return text;
    }

    void AnswerBox()
    {
        EXPECT_FALSE(app->CheckNavigation(L"http://askbox_placeholder.htm/?src=askbox.htm&Decision=OK"));
    }

    /** What start-up has done before the start page's handler calls LoadCourseAndVoices: the
        voices checked (which loads them) and the course installed. */
    void PrepareStart(const wchar_t* learning = L"Spanish", const wchar_t* native = L"English")
    {
        app->GetLanguagePair().SetLearningLanguage(learning);
        app->GetLanguagePair().SetNativeLanguage(native);
        ASSERT_TRUE(app->GetVoiceManager().CheckVoicesInstalled(learning, native, nullptr));
        ASSERT_EQ(ErrorText(Content().LoadAtStart()), "(no error)");
        ASSERT_EQ(ErrorText(Content().LoadLanguagePack(learning, native)), "(no error)");
        imp->Deliver(*app);
        imp->ClearCalls();
    }

    SpeechTest::ScriptedBridge bridge; // before the application, which speaks through it
    std::unique_ptr<CountingNavigator> navigator;
    std::unique_ptr<CourseStart> courseStart;
    std::unique_ptr<LanguageChange> languageChange;
};

} // namespace

//==============================================================================
// ChangeLanguages

TEST_F(LanguageChangeTest, TheCurrentPairShowsTheHomePageAndNothingElse)
{
    languageChange->ChangeLanguages(L"Spanish", L"English");
    imp->Deliver(*app);
    EXPECT_EQ(App().homePages, 1);
    // The home page is the one page shown: no please-wait page before it.
    const std::vector<std::string> pages = TempPages();
    ASSERT_EQ(pages.size(), 1u) << ::testing::PrintToString(imp->Calls());
    EXPECT_NE(ReadBytes(pages[0]).find("subtitle-text"), std::string::npos);
    EXPECT_EQ(Stored("PreviousLearning"), "");
    EXPECT_EQ(Stored("PreviousNative"), "");
    EXPECT_EQ(Pair(), "Spanish/English");
}

TEST_F(LanguageChangeTest, ANameOtherThanTheSixIsLoggedAndChangesNothing)
{
    const std::pair<const wchar_t*, const wchar_t*> refused[] = {
        {L"Korbish", L"English"}, {L"Spanish", L"../English"}, {L"spanish", L"English"}, {L"", L"French"}};
    for (const auto& [learning, native] : refused)
    {
        languageChange->ChangeLanguages(learning, native);
        imp->Deliver(*app);
        EXPECT_EQ(Pair(), "Spanish/English") << Narrow(learning) << "/" << Narrow(native);
    }
    EXPECT_EQ(App().homePages, 0);
    EXPECT_TRUE(TempPages().empty()) << ::testing::PrintToString(imp->Calls());
    EXPECT_EQ(Stored("PreviousLearning"), "");
    EXPECT_EQ(Stored("PreviousNative"), "");
    const std::string log = ReadLog();
    EXPECT_NE(log.find("Language change refused: learning Korbish, native English"), std::string::npos)
        << log;
    EXPECT_NE(log.find("native ../English"), std::string::npos) << log;
}

TEST_F(LanguageChangeTest, VoicesNotInstalledShowTheVoicesNeededPageAndChangeNothing)
{
    Uninstall("French");
    Choose({"Spanish", "English", "French"});
    std::future<void> change = OnFormThread([&] { languageChange->ChangeLanguages(L"French", L"English"); });
    ASSERT_TRUE(Finish(change));

    const std::vector<std::string> pages = TempPages();
    ASSERT_GE(pages.size(), 2u) << ::testing::PrintToString(imp->Calls());
    EXPECT_NE(pages.front().find("displaywait"), std::string::npos) << pages.front();
    EXPECT_NE(pages.back().find("/tmp"), std::string::npos) << pages.back();
    const std::string needed = ReadBytes(pages.back());
    EXPECT_NE(needed.find("You need to install text-to-speech voices: French."), std::string::npos) << needed;
    EXPECT_EQ(Narrow(Tesk::WebFormHandler::GetCurrentPage()), pages.back());
    EXPECT_EQ(app->GetDisplayWait().GetDepth(), 0);

    EXPECT_EQ(Pair(), "Spanish/English");
    EXPECT_EQ(Stored("PreviousLearning"), "");
    EXPECT_EQ(Stored("PreviousNative"), "");
    EXPECT_EQ(App().homePages, 0);
    EXPECT_TRUE(RequestsFor("/php/purchasesget.php").empty());
}

struct UnchosenCase
{
    const char* name;
    const wchar_t* currentNative; // the native language before the change
    const wchar_t* learning;
    const wchar_t* native;
    std::vector<const char*> chosen;
    const char* message;
};

void PrintTo(const UnchosenCase& c, std::ostream* out)
{
    *out << c.name;
}

class UnchosenVoices : public LanguageChangeTest, public ::testing::WithParamInterface<UnchosenCase>
{
};

const UnchosenCase unchosenCases[] = {
    {"Learning", L"English", L"French", L"English", {"English"}, "French: Voice not selected. "},
    {"Native", L"English", L"Spanish", L"French", {"Spanish"}, "French: Voice not selected. "},
    {"Both",
     L"English",
     L"French",
     L"German",
     {},
     "French: Voice not selected.  German: Voice not selected. "},
    // The sentence is that of the native language before the change, with its name there; it
    // stays English while that language has no translation of it.
    {"NamedInTheCurrentNative",
     L"French",
     L"German",
     L"French",
     {"French"},
     "Aucune voix n'est choisie pour l'allemand. "},
    {"UntranslatedInTheCurrentNative",
     L"Italian",
     L"German",
     L"English",
     {"English"},
     "German: Voice not selected. "},
};

TEST_P(UnchosenVoices, AMessageThenTheVoiceChoiceForTheRequestedPair)
{
    const UnchosenCase& c = GetParam();
    app->GetLanguagePair().SetNativeLanguage(c.currentNative);
    // French words for the change away from French; none for any other language.
    Tesk::Testing::ScratchFolder words;
    Tesk::Map<Tesk::String, Tesk::String> dictionary;
    if (Tesk::String(c.currentNative) == L"French")
    {
        WriteBytes(words.Path("French.txt"),
                   "\"{Language}: Voice not selected.\"\t\"Aucune voix n'est choisie pour "
                   "{the language}.\"\n");
        Tesk::LoadTranslations(Tesk::String(words.Path("French.txt").c_str()), &dictionary);
    }
    struct Untranslate
    {
        ~Untranslate() { Tesk::UseTranslations(nullptr); }
    } untranslate;
    const std::string before = Pair();
    for (const char* language : c.chosen)
        Choose({language});

    std::future<void> change = OnFormThread([&] { languageChange->ChangeLanguages(c.learning, c.native); });
    // The box is a page: its text is escaped there.
    std::string boxText = c.message;
    for (size_t at = boxText.find('\''); at != std::string::npos; at = boxText.find('\'', at + 5))
        boxText.replace(at, 1, "&#39;");
    EXPECT_EQ(WaitForBox(), boxText);
    EXPECT_EQ(App().homePages, 0);
    AnswerBox();
    ASSERT_TRUE(Finish(change));

    EXPECT_NE(ReadLog().find(c.message), std::string::npos);
    EXPECT_EQ(Narrow(app->GetVoiceManager().GetPendingLearningLanguage()), Narrow(c.learning));
    EXPECT_EQ(Narrow(app->GetVoiceManager().GetPendingNativeLanguage()), Narrow(c.native));
    EXPECT_EQ(app->GetVoiceManager().GetPagePurpose(), 2);
    const std::string page = ReadBytes(TempPages().back());
    EXPECT_EQ(HiddenValue(page, "language"), Narrow(c.learning)) << page;
    EXPECT_EQ(HiddenValue(page, "alternate"), Narrow(c.native));

    EXPECT_EQ(Pair(), before);
    EXPECT_EQ(Stored("PreviousLearning"), "");
    EXPECT_EQ(Stored("PreviousNative"), "");
    EXPECT_EQ(App().homePages, 0);
    EXPECT_EQ(app->GetDisplayWait().GetDepth(), 0);
}

INSTANTIATE_TEST_SUITE_P(LanguageChange, UnchosenVoices, ::testing::ValuesIn(unchosenCases),
                         [](const ::testing::TestParamInfo<UnchosenCase>& param)
                         { return param.param.name; });

TEST_F(LanguageChangeTest, TheBoxClosedByQuittingEndsTheChangeWithoutVoicePageOrLog)
{
    Choose({"English"});
    std::future<void> change = OnFormThread([&] { languageChange->ChangeLanguages(L"French", L"English"); });
    ASSERT_EQ(WaitForBox(), "French: Voice not selected. ");
    const size_t shownBefore = TempPages().size();
    app->RequestQuit();
    ASSERT_TRUE(Finish(change));

    EXPECT_EQ(TempPages().size(), shownBefore);
    EXPECT_EQ(ReadLog().find("Voice not selected"), std::string::npos);
    EXPECT_EQ(Narrow(app->GetVoiceManager().GetPendingLearningLanguage()), "");
    EXPECT_EQ(Pair(), "Spanish/English");
}

TEST_F(LanguageChangeTest, ANativeChangeAloneWritesOnlyThePreviousNativeAndLoadsThePairsModule)
{
    app->GetLanguagePair().SetNativeLanguage(L"French");
    Choose({"Spanish", "English"});
    app->GetPhrasePlayer().SetActive(true);
    app->GetPhrasePlayer().SetHelpRequested(true);
    const std::string sheet = ReadBytes(InPages("styles.css"));

    std::future<void> change = OnFormThread([&] { languageChange->ChangeLanguages(L"Spanish", L"English"); });
    ASSERT_TRUE(Finish(change));

    EXPECT_EQ(Pair(), "Spanish/English");
    EXPECT_EQ(Stored("Native"), "English");
    EXPECT_EQ(Stored("PreviousNative"), "French");
    EXPECT_EQ(Stored("PreviousLearning"), "");
    EXPECT_EQ(ReadBytes(InPages("styles.css")), sheet);

    // The course files came from the server and the pair's selected module is current.
    EXPECT_FALSE(RequestsFor("/php/purchasesget.php").empty());
    EXPECT_EQ(Stored("ModuleSelected_SpanishEnglish"), "1001");
    ASSERT_NE(Content().currentLearningModule, nullptr);
    EXPECT_EQ(Content().currentLearningModule->GetNumber(), 1001);
    EXPECT_EQ(Content().currentNativeModule, Content().currentLearningModule);
    const PhrasePlayer::PlayerState player = app->GetPhrasePlayer().GetState();
    EXPECT_FALSE(player.active);
    EXPECT_FALSE(player.helpRequested);

    // Both speakers were readied with a silent, empty utterance.
    ASSERT_TRUE(bridge.WaitForSpoken(2));
    for (const SpeechTest::Spoken& spoken : bridge.Said())
    {
        EXPECT_EQ(spoken.text, "");
        EXPECT_EQ(spoken.volume, 0);
    }

    EXPECT_EQ(App().homePages, 1);
    EXPECT_EQ(app->GetDisplayWait().GetDepth(), 0);
    const std::vector<std::string> pages = TempPages();
    ASSERT_FALSE(pages.empty());
    EXPECT_NE(pages.front().find("displaywait"), std::string::npos);
}

TEST_F(LanguageChangeTest, ALearningChangeRewritesTheStyleSheetAndWritesOnlyThePreviousLearning)
{
    app->GetLanguagePair().SetLearningLanguage(L"French");
    app->GetStyleSheet().Update(L"French");
    Choose({"Spanish", "English"});
    const std::string frenchSheet = ReadBytes(InPages("styles.css"));
    Tesk::String spanishRule;
    app->GetStyleSheet().MakeBackgroundStyle(L"Spanish", true, spanishRule);

    std::future<void> change = OnFormThread([&] { languageChange->ChangeLanguages(L"Spanish", L"English"); });
    ASSERT_TRUE(Finish(change));

    EXPECT_EQ(Pair(), "Spanish/English");
    EXPECT_EQ(Stored("Learning"), "Spanish");
    EXPECT_EQ(Stored("PreviousLearning"), "French");
    EXPECT_EQ(Stored("PreviousNative"), "");
    const std::string sheet = ReadBytes(InPages("styles.css"));
    EXPECT_NE(sheet, frenchSheet);
    EXPECT_NE(sheet.find(Narrow(spanishRule)), std::string::npos);
    ASSERT_NE(Content().currentLearningModule, nullptr);
    EXPECT_EQ(Content().currentLearningModule->GetNumber(), 1001);
    EXPECT_EQ(App().homePages, 1);
}

//==============================================================================
// LoadCourseAndVoices

struct StartCase
{
    const char* name;
    const wchar_t* justInstalled; // stored before; null for nothing stored
    bool help;                    // the application help, else the home page
};

void PrintTo(const StartCase& c, std::ostream* out)
{
    *out << c.name;
}

class StartWithVoices : public LanguageChangeTest, public ::testing::WithParamInterface<StartCase>
{
};

const StartCase startCases[] = {
    {"JustInstalledNo", L"no", false},
    {"JustInstalledYes", L"yes", true},
    {"NothingStored", nullptr, true},
    {"NeitherYesNorNo", L"maybe", false},
};

TEST_P(StartWithVoices, LoadTheModuleStartTheTimerAndEndOnHelpOrHome)
{
    const StartCase& c = GetParam();
    PrepareStart();
    Choose({"Spanish", "English"});
    if (c.justInstalled != nullptr)
        delete app->GetConfig()->SetValue(L"Application", L"JustInstalled", c.justInstalled);
    EXPECT_FALSE(app->GetTimerThread().IsRunning());

    std::future<void> start = OnFormThread(
        [&]
        {
            delete app->GetDisplayWait().Show(L"Velnora");
            courseStart->LoadCourseAndVoices();
        });
    ASSERT_TRUE(Finish(start));

    EXPECT_TRUE(app->GetTimerThread().IsRunning());
    EXPECT_GT(app->GetInterfaceTexts().GetCountryList().GetCount(), 0u);
    ASSERT_NE(Content().currentLearningModule, nullptr);
    EXPECT_EQ(Content().currentLearningModule->GetNumber(), 1001);
    EXPECT_EQ(app->GetDisplayWait().GetDepth(), 0);
    EXPECT_EQ(App().helpPages, c.help ? 1 : 0);
    EXPECT_EQ(App().homePages, c.help ? 0 : 1);
    if (c.help)
    {
        EXPECT_EQ(App().helpShown, "0,0");
    }
    if (c.justInstalled == nullptr)
    {
        EXPECT_EQ(Stored("JustInstalled"), "yes");
    }
    ASSERT_TRUE(bridge.WaitForSpoken(2));
}

INSTANTIATE_TEST_SUITE_P(CourseStart, StartWithVoices, ::testing::ValuesIn(startCases),
                         [](const ::testing::TestParamInfo<StartCase>& param) { return param.param.name; });

struct MissingVoiceCase
{
    const char* name;
    std::vector<const char*> chosen;
    const char* message;
    const char* first; // the language the voice page is for
    const char* alternate;
    bool spanishSpeaker = false; // learning English: the message in Spanish, with the Spanish names
};

void PrintTo(const MissingVoiceCase& c, std::ostream* out)
{
    *out << c.name;
}

class StartWithAVoiceMissing : public LanguageChangeTest,
                               public ::testing::WithParamInterface<MissingVoiceCase>
{
};

const MissingVoiceCase missingVoiceCases[] = {
    // Every request is a sentence of its own, with its full stop.
    {"Native", {"Spanish"}, "Please select a speaking voice for English.", "English", "Spanish"},
    {"Learning", {"English"}, "Please select a speaking voice for Spanish.", "Spanish", "English"},
    {"Both",
     {},
     "Please select a speaking voice for Spanish. Please select a speaking voice for English.",
     "Spanish",
     "English"},
    {"BothInSpanish",
     {},
     "Elige una voz para el ingl\xC3\xA9s. Elige una voz para el espa\xC3\xB1ol.",
     "English",
     "Spanish",
     true},
};

TEST_P(StartWithAVoiceMissing, AMessageThenTheVoiceChoiceOfTheLanguageWithoutOne)
{
    const MissingVoiceCase& c = GetParam();
    if (c.spanishSpeaker)
        PrepareStart(L"English", L"Spanish");
    else
        PrepareStart();
    for (const char* language : c.chosen)
        Choose({language});
    Tesk::Testing::ScratchFolder words;
    Tesk::Map<Tesk::String, Tesk::String> dictionary;
    if (c.spanishSpeaker)
    {
        WriteBytes(
            words.Path("Spanish.txt"),
            "\"Please select a speaking voice for {language}.\"\t\"Elige una voz para {the language}.\"\n");
        Tesk::LoadTranslations(Tesk::String(words.Path("Spanish.txt").c_str()), &dictionary);
    }
    struct Untranslate
    {
        ~Untranslate() { Tesk::UseTranslations(nullptr); }
    } untranslate;

    std::future<void> start = OnFormThread(
        [&]
        {
            delete app->GetDisplayWait().Show(L"Velnora");
            courseStart->LoadCourseAndVoices();
        });
    EXPECT_EQ(WaitForBox(), c.message);
    AnswerBox();
    ASSERT_TRUE(Finish(start));

    EXPECT_EQ(app->GetVoiceManager().GetPagePurpose(), 1);
    const std::string page = ReadBytes(TempPages().back());
    EXPECT_EQ(HiddenValue(page, "language"), c.first) << page;
    EXPECT_EQ(HiddenValue(page, "alternate"), c.alternate);
    EXPECT_EQ(App().homePages, 0);
    EXPECT_EQ(App().helpPages, 0);
    // The module and the timer do not wait for the voices.
    EXPECT_TRUE(app->GetTimerThread().IsRunning());
    ASSERT_NE(Content().currentLearningModule, nullptr);
}

INSTANTIATE_TEST_SUITE_P(CourseStart, StartWithAVoiceMissing, ::testing::ValuesIn(missingVoiceCases),
                         [](const ::testing::TestParamInfo<MissingVoiceCase>& param)
                         { return param.param.name; });

//==============================================================================
// Tabs

TEST_F(LanguageChangeTest, TheHelpHostsTabShorthandsReachTheUserInterfaceSide)
{
    app->GetHelpHost().DisableHelpTab();
    imp->Deliver(*app);
    EXPECT_EQ(app->GetDisabledTab(), 2);
    app->GetHelpHost().DisableAllTabs();
    imp->Deliver(*app);
    EXPECT_EQ(app->GetDisabledTab(), 0);
    EXPECT_EQ(imp->CallsStartingWith("EnableTabs("),
              (std::vector<std::string>{"EnableTabs(2)", "EnableTabs(0)"}));
}

} // namespace LanguageChangeTestCases
