#include "app/level/LevelChange.h"

#include "app/DovrelApp.h"
#include "core/config/AppConfig.h"
#include "core/config/Settings.h"
#include "core/files/Directory.h"
#include "core/log/ErrorLog.h"
#include "core/text/Translate.h"
#include "course/catalogue/CatalogueCombo.h"
#include "course/catalogue/LanguageCombo.h"
#include "course/catalogue/ModuleNumber.h"
#include "course/languages/CourseLanguages.h"
#include "course/model/Module.h"

namespace
{

// The grades and levels a course has (see ModuleNumber.h).
constexpr int lastGrade = 3;
constexpr int lastLevel = 15;

bool BelongsTo(int module, int grade, int level)
{
    int moduleGrade = 0;
    int moduleLevel = 0;
    Tesk::SplitModuleNumber(module, moduleGrade, moduleLevel);
    return module > 0 && moduleGrade == grade && moduleLevel == level;
}

/** The smallest number among the module folders of the level in folder; 0 when there is none, or
    no folder at all (nothing of the pair unpacked yet). The error when the folder cannot be
    listed. */
Tesk::ErrorInfo* FirstInstalledModule(const Tesk::String& folder, int grade, int level, int& first)
{
    first = 0;
    Tesk::DiscDirectory listing(folder, Tesk::Directory::foldersOnly, L"*.");
    if (Tesk::ErrorInfo* missing = listing.Exists())
    {
        delete missing;
        return nullptr;
    }
    Tesk::ErrorInfo* error = nullptr;
    Tesk::String name;
    Tesk::FileDate date;
    std::uint64_t size = 0;
    for (bool more = listing.GetFirstEntry(name, date, size, error); more && error == nullptr;
         more = listing.GetNextEntry(name, date, size, error))
    {
        if (name.Find(L"Module") < 0)
            continue;
        int moduleGrade = 0;
        int moduleLevel = 0;
        int module = 0;
        Tesk::ParseModuleName(name, moduleGrade, moduleLevel, module);
        if (BelongsTo(module, grade, level) && (first == 0 || module < first))
            first = module;
    }
    return error;
}

/** The catalogue's first module of the level; 0 when the catalogue lacks the pair, the grade,
    the level or any module of it. */
int FirstCatalogueModule(const Tesk::SafeItem<Tesk::CatalogueCombo>& record, int grade, int level)
{
    if (record.IsNull())
        return 0;
    const Tesk::CatalogueGrade* gradeRecord = record->grades.FindValue(grade);
    const Tesk::CatalogueLevel* levelRecord =
        gradeRecord != nullptr ? gradeRecord->levels.FindValue(level) : nullptr;
    if (levelRecord == nullptr || levelRecord->modules.GetCount() == 0)
        return 0;
    const int module = levelRecord->modules.GetKey(0);
    return BelongsTo(module, grade, level) ? module : 0;
}

void LogLevelError(const wchar_t* text, int grade, int level)
{
    Tesk::String where;
    where << L"grade " << grade << L", level " << level;
    Tesk::ErrorInfo* error = Tesk::MakeErrorInfo(Tesk::String(text), where);
    Tesk::LogError(error);
}

} // namespace

LevelChange::LevelChange(Tesk::ProxyApp& appFrame, AppSide& appSide, PurchaseManager& catalogue,
                         ContentManager& content, HelpManager& help, PhrasePlayer& player, HintPopup& hints)
    : AppSideHost(appFrame, appSide), purchaseManager(catalogue), contentManager(content), helpManager(help),
      phrasePlayer(player), hintPopup(hints)
{
}

void LevelChange::ShowHintPopup()
{
    hintPopup.Show();
}

Tesk::ErrorInfo* LevelChange::ChangeLevel(int grade, int level)
{
    const Tesk::String learning = side.GetLearningLanguage();
    const Tesk::String native = side.GetNativeLanguage();
    Tesk::AppConfig* settings = frame.GetConfig();
    if (!Tesk::IsCourseLanguage(learning) || !Tesk::IsCourseLanguage(native) || settings == nullptr)
    {
        side.ShowHomePage();
        return nullptr;
    }
    if (grade < 1 || grade > lastGrade || level < 1 || level > lastLevel)
    {
        LogLevelError(L"No such level to change to:", grade, level);
        side.ShowHomePage();
        return nullptr;
    }

    const Tesk::String separator = Tesk::GetPathSeparator();
    const Tesk::String scriptLanguage = Tesk::ScriptLanguage(learning, native);
    const Tesk::String folder = frame.GetDataFolder() + separator + learning + native + separator +
                                L"Scripts" + separator + scriptLanguage;
    int module = 0;
    if (Tesk::ErrorInfo* listingError = FirstInstalledModule(folder, grade, level, module))
    {
        Tesk::ErrorInfo* error = Tesk::CombineErrors(
            Tesk::MakeErrorInfo(Tesk::String(L"Problem finding first subdir when changing level")),
            listingError);
        Tesk::LogError(error);
        side.ShowHomePage();
        return nullptr;
    }
    if (module == 0)
        module = FirstCatalogueModule(purchaseManager.GetCombo(learning + L"_" + native), grade, level);
    if (module == 0)
    {
        LogLevelError(L"No module installed or offered for the level:", grade, level);
        side.ShowHomePage();
        return nullptr;
    }

    // Loaded before it is stored: a module that cannot be built (neither its script nor its
    // bundle on the disc gives it a topic) is not left as the pair's choice while the home page
    // goes on with the one before.
    Tesk::Module* learningModule = nullptr;
    Tesk::Module* nativeModule = nullptr;
    contentManager.LoadModule(module, learningModule, nativeModule);
    if (learningModule == nullptr || learningModule->GetTopics().GetCount() == 0)
    {
        Tesk::ErrorInfo* error =
            Tesk::MakeErrorInfo(Tesk::String(L"Cannot load the level's first module"), module);
        Tesk::LogError(error);
        // The screen stays with the message: going home would look as if the level had changed.
        return Tesk::MakeErrorInfo(Tesk::Translate(L"The first module of this level could not be loaded. "
                                                   L"Please try again after the next update of the "
                                                   L"course files."));
    }
    Tesk::String number;
    number << module;
    if (Tesk::ErrorInfo* error =
            Tesk::WriteSetting(*settings, Tesk::Settings::moduleSelected, number, learning + native))
    {
        Tesk::LogError(error);
        side.ShowHomePage();
        return nullptr;
    }
    contentManager.currentLearningModule = learningModule;
    contentManager.currentNativeModule = nativeModule;
    helpManager.LoadTopicsHelp(learningModule, 1);
    phrasePlayer.ClearPhrase();
    side.ShowHomePage();
    return nullptr;
}
