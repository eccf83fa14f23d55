// The second shipped pair: a Spanish speaker learning English, served from the content server's
// folder. Its course is the Spanish sample script, read from the native language's folder, so the
// sentences come out with Spanish in list A and English, the learning side, in list B; the verb
// tables and the home page must follow that pair and not the sample course's own.

#include "tests/app/content/ServerContentSupport.h"

#include "course/model/Module.h"
#include "course/model/Topic.h"
#include "course/verbs/VerbPair.h"

#include <algorithm>
#include <map>

namespace EnglishSpanishPairTestCases
{

using namespace ContentTest;
using Tesk::Testing::ErrorText;
using Tesk::Testing::noErrorText;
using Tesk::Testing::ThrownErrorText;

namespace
{

class EnglishSpanishPairTest : public ContentAppTest
{
protected:
    void SetUp() override
    {
        ContentAppTest::SetUp();
        if (HasFatalFailure())
            return;
        app->SetNativeLanguage(L"Spanish");
        app->SetLearningLanguage(L"English");
        app->ClearLocalNames();
    }

    void TearDown() override
    {
        if (app)
            Content().currentLearningModule = nullptr;
        ContentAppTest::TearDown();
    }

    /** The home page as the browser was sent it. */
    std::string ShowHomePage()
    {
        imp->ClearCalls();
        app->ShowHomePage();
        imp->Deliver(*app);
        const std::vector<std::string> shown = imp->CallsStartingWith("DisplayTempPage(");
        if (shown.empty())
            return "(no page shown)";
        const std::string& call = shown.back();
        std::string page = ReadBytes(call.substr(16, call.size() - 17));
        page.erase(std::remove(page.begin(), page.end(), '\0'), page.end());
        return page;
    }
};

} // namespace

TEST_F(EnglishSpanishPairTest, TheNormalStartKeepsSpanishAndInstallsThePairsOwnCourse)
{
    app->StartNormally();
    EXPECT_EQ(app->GetNativeLanguage().ToStdString(), "Spanish");
    EXPECT_EQ(app->GetLearningLanguage().ToStdString(), "English");

    const std::vector<Tesk::Server::ServerRequest> asked = RequestsFor("/php/purchasesget.php");
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].Field("CompulsoryComboLearning"), "English");
    EXPECT_EQ(asked[0].Field("CompulsoryComboNative"), "Spanish");
    EXPECT_FALSE(Content().GetPairs().GetItem(L"English_Spanish").IsNull());
    EXPECT_FALSE(app->GetPurchaseManager().GetCombo(L"English_Spanish").IsNull());
    // The pack's bundle is unpacked in a folder of its own, which goes once the pair folder is built.
    EXPECT_EQ(FileNames(InData("Downloads")),
              (std::vector<std::string>{"English_Spanish.dat", "English_Spanish.zip",
                                        "English_Spanish_Module1001.dat", "English_Spanish_Module1001.zip"}));

    // The pack put the Spanish includes in place, and the verb tables follow the script's sides:
    // Spanish infinitives first, English ones second.
    EXPECT_TRUE(Exists(InData("EnglishSpanish/Scripts/Spanish/SpanishIncludes/common.txt")));
    EXPECT_NE(Tesk::VerbPair::learningVerbs.Find(Tesk::String(L"estar")), -1);
    EXPECT_NE(Tesk::VerbPair::nativeVerbs.Find(Tesk::String(L"be")), -1);

    // A later change of languages settles on the registered pair that keeps the Spanish native,
    // also when the sample course is registered beside it.
    ASSERT_TRUE(Tesk::AddLanguageCombo(Content().GetPairs(), L"Spanish_English"));
    Tesk::String learning(L"English");
    Tesk::String native(L"Spanish");
    ASSERT_EQ(ErrorText(Content().ChangeLanguages(learning, native)), "(no error)");
    EXPECT_EQ(learning.ToStdString(), "English");
    EXPECT_EQ(native.ToStdString(), "Spanish");
    EXPECT_EQ(app->GetNativeLanguage().ToStdString(), "Spanish");
}

TEST_F(EnglishSpanishPairTest, TheModuleComesFromTheSpanishScriptWithEnglishAsTheLearningSide)
{
    ASSERT_EQ(ErrorText(Content().LoadAtStart()), "(no error)");
    ASSERT_EQ(ErrorText(Content().LoadLanguagePack(L"English", L"Spanish")), "(no error)");
    ASSERT_EQ(ErrorText(Content().EnsureModuleSelected(L"ModuleSelected_EnglishSpanish")), "(no error)");
    ASSERT_EQ(Content().GetSelectedModule(), 1001);

    Tesk::Module* learning = nullptr;
    Tesk::Module* native = nullptr;
    Content().LoadModule(1001, learning, native);
    ASSERT_NE(learning, nullptr);
    EXPECT_EQ(learning, native);
    ASSERT_EQ(learning->GetTopics().GetCount(), 5u);
    EXPECT_TRUE(Exists(InData("EnglishSpanish/Scripts/Spanish/Module1001/script.txt")));
    EXPECT_FALSE(Exists(InData("EnglishSpanish/Scripts/English")));

    // Every topic generates (topic 1 conjugates "estar", which only the Spanish table holds), and
    // the greeting of topic 1 pairs a Spanish list A with an English list B.
    const std::map<std::string, std::string> greetings = {{"Hola.", "Hello."},
                                                          {"Buenos días.", "Good morning."},
                                                          {"Buenas tardes.", "Good afternoon."},
                                                          {"Buenas noches.", "Good evening."}};
    for (std::uint64_t t = 0; t < learning->GetTopics().GetCount(); ++t)
    {
        Tesk::SentenceList listA;
        Tesk::SentenceList listB;
        const std::string error =
            ThrownErrorText([&] { learning->GetTopics()[t]->Generate(listA, listB, nullptr); });
        if (error != noErrorText)
        {
            ADD_FAILURE() << "topic " << t + 1 << ": " << error;
            continue;
        }
        ASSERT_GE(listA.GetCount(), 1u) << t + 1;
        ASSERT_EQ(listA.GetCount(), listB.GetCount()) << t + 1;
        if (t == 0)
        {
            const auto found = greetings.find(listA[0].ToStdString());
            ASSERT_NE(found, greetings.end()) << listA[0].ToStdString();
            EXPECT_EQ(listB[0].ToStdString(), found->second);
        }
    }

    // The help speaks Spanish and lists the English words with their Spanish translations.
    const std::string help = learning->GetTopics()[0]->GetHelpText().ToStdString();
    EXPECT_NE(help.find("<h2>Saludos</h2>"), std::string::npos) << help;
    EXPECT_NE(help.find("Hello, I am well."), std::string::npos);
    EXPECT_NE(help.find("hello = hola <br />"), std::string::npos);
    EXPECT_NE(help.find("no hay signo de apertura"), std::string::npos) << "the note";
}

TEST_F(EnglishSpanishPairTest, TheHomePageShowsTheCataloguesSpanishTitles)
{
    ASSERT_EQ(ErrorText(Content().LoadAtStart()), "(no error)");
    ASSERT_EQ(ErrorText(Content().LoadLanguagePack(L"English", L"Spanish")), "(no error)");
    ASSERT_EQ(ErrorText(Content().EnsureModuleSelected(L"ModuleSelected_EnglishSpanish")), "(no error)");
    Tesk::Module* learning = nullptr;
    Tesk::Module* native = nullptr;
    Content().LoadModule(Content().GetSelectedModule(), learning, native);
    ASSERT_NE(learning, nullptr);
    Content().currentLearningModule = learning;
    Content().currentNativeModule = native;

    const std::string page = ShowHomePage();
    EXPECT_NE(page.find(", Principiantes</h3>"), std::string::npos) << page;
    EXPECT_NE(page.find("1-1: Primeros pasos&nbsp;"), std::string::npos);
    for (const char* topic : {"Saludos", "Colores", "Lugares", "En el mercado", "Decir lo que quieres"})
        EXPECT_NE(page.find(std::string("name=\"") + topic + "\""), std::string::npos) << topic;
    for (const char* english : {"First steps", "Greetings", "Going places"})
        EXPECT_EQ(page.find(english), std::string::npos) << english;
    // The languages are named in Spanish, each standing alone with its capital: English is learnt.
    EXPECT_NE(page.find("Ingl\xC3\xA9s => Espa\xC3\xB1ol"), std::string::npos) << page;
}

} // namespace EnglishSpanishPairTestCases
