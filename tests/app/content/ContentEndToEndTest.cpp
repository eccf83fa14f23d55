// A fresh data folder to a course ready to practise and a French interface, through the real
// application object and the content server: the start-up load fetches the sample pair's
// catalogue and bundles, the language pack puts verbs and includes in place, and a change to
// native French installs and loads the French translations.

#include "tests/app/content/ServerContentSupport.h"

#include "core/text/Translate.h"
#include "course/verbs/VerbPair.h"

#include <filesystem>

namespace ContentEndToEndTestCases
{

using namespace ContentTest;
using Tesk::Testing::ErrorText;

namespace
{

bool HoldsModule(const Tesk::CatalogueCombo& combo, int number)
{
    for (std::uint64_t g = 0; g < combo.grades.GetCount(); ++g)
    {
        const Tesk::CatalogueGrade& grade = combo.grades.GetValue(g);
        for (std::uint64_t l = 0; l < grade.levels.GetCount(); ++l)
            if (grade.levels.GetValue(l).modules.Find(number) >= 0)
                return true;
    }
    return false;
}

/** The regular files below folder, at any depth. */
std::vector<std::string> FilesBelow(const std::string& folder)
{
    std::vector<std::string> found;
    std::error_code ignored;
    for (std::filesystem::recursive_directory_iterator it(folder, ignored), end; it != end;
         it.increment(ignored))
        if (!it->is_directory())
            found.push_back(it->path().string());
    return found;
}

} // namespace

TEST_F(ContentAppTest, AFreshDataFolderEndsWithTheSampleCourseAndAFrenchInterface)
{
    ASSERT_EQ(ErrorText(Content().LoadAtStart()), "(no error)");
    EXPECT_TRUE(Exists(InData("Spanish_English.xml")));
    Tesk::SafeItem<Tesk::CatalogueCombo> combo = app->GetPurchaseManager().GetCombo(L"Spanish_English");
    ASSERT_FALSE(combo.IsNull());
    EXPECT_TRUE(HoldsModule(*combo, 1001));
    EXPECT_FALSE(Content().GetPairs().GetItem(L"Spanish_English").IsNull());
    EXPECT_EQ(FileNames(InData("Downloads")),
              (std::vector<std::string>{"Spanish_English.dat", "Spanish_English.zip",
                                        "Spanish_English_Module1001.dat", "Spanish_English_Module1001.zip"}));
    EXPECT_EQ(FilesBelow(InData("SpanishEnglish")), std::vector<std::string>{});
    EXPECT_FALSE(Content().IsBusy());

    ASSERT_EQ(ErrorText(Content().LoadLanguagePack(L"Spanish", L"English")), "(no error)");
    for (const char* file : {"Verbs/Spanish/ar.txt", "Verbs/Spanish/er.txt", "Verbs/Spanish/ir.txt",
                             "Verbs/English/regular.txt", "Scripts/Spanish/SpanishIncludes/common.txt"})
        EXPECT_TRUE(Exists(InData(std::string("SpanishEnglish/") + file))) << file;
    // The module's own script waits for the module's first load.
    EXPECT_FALSE(Exists(InData("SpanishEnglish/Scripts/Spanish/Module1001/script.txt")));
    EXPECT_GT(Tesk::VerbPair::learningVerbs.GetCount(), 0u);
    EXPECT_GT(Tesk::VerbPair::nativeVerbs.GetCount(), 0u);

    // A change of languages moves only to a registered pair, and the sample content has no course
    // taught in French: the pair stands in for the one a course-file refresh for it would register.
    ASSERT_TRUE(Tesk::AddLanguageCombo(Content().GetPairs(), L"Spanish_French"));
    Tesk::String learning(L"Spanish");
    Tesk::String native(L"French");
    ASSERT_EQ(ErrorText(Content().ChangeLanguages(learning, native)), "(no error)");
    EXPECT_EQ(native.ToStdString(), "French");
    EXPECT_EQ(app->GetLanguagePair().GetNativeLanguage().ToStdString(), "French");
    EXPECT_EQ(RequestsFor("/php/gettranslations.php").size(), 1u);
    EXPECT_TRUE(Exists(InData("ResStrings/French.txt")));
    EXPECT_TRUE(Exists(InData("ResStrings/French_html.txt")));
    EXPECT_EQ(Tesk::Translate(L"Speak").ToStdString(), "Parler");
    EXPECT_EQ(Tesk::Translate(L"Next Sentence").ToStdString(), "Phrase suivante");
    std::vector<std::string> tabs;
    for (std::uint64_t i = 0; i < app->tabNames.GetCount(); ++i)
        tabs.push_back(app->tabNames[i].ToStdString());
    EXPECT_EQ(tabs, (std::vector<std::string>{"Parler", "Aide", "Cours", "Plus"}));
    ASSERT_TRUE(imp->PumpUntil(
        *app, [this] { return !imp->CallsStartingWith("RefreshTabTexts").empty(); }, "the tabs' new texts"));
}

} // namespace ContentEndToEndTestCases
