#include "app/content/ModuleSelection.h"

#include "app/DovrelApp.h"
#include "app/content/PackageText.h"
#include "app/content/TextBundle.h"
#include "app/metrics/MetricEvent.h"
#include "core/config/AppConfig.h"
#include "core/config/Settings.h"
#include "core/files/BaseFile.h"
#include "core/files/Directory.h"
#include "core/files/LineParsableFile.h"
#include "core/files/PlatformServices.h"
#include "core/log/ErrorLog.h"
#include "course/catalogue/ModuleNumber.h"
#include "course/languages/CourseLanguages.h"
#include "course/model/Module.h"

#include <climits>

namespace
{

/** The current pair, true when both names are course languages. They become folder, file and
    configuration names, so nothing is built from a pair that is not. */
bool CurrentPair(DovrelApp*& app, Tesk::String& learning, Tesk::String& native)
{
    app = DovrelApp::GetApp();
    if (app == nullptr)
        return false;
    learning = app->GetLearningLanguage();
    native = app->GetNativeLanguage();
    return Tesk::IsCourseLanguage(learning) && Tesk::IsCourseLanguage(native);
}

Tesk::String Decimal(int number)
{
    Tesk::String text;
    text << number;
    return text;
}

int LeadingNumber(const Tesk::String& text)
{
    int number = 0;
    text.ConvertTo(number);
    return number;
}

Tesk::String TopicListName(const Tesk::String& learning, const Tesk::String& native, int module)
{
    return Tesk::String(L"TopicsSelected_") + learning + native + Decimal(module);
}

void WriteTopicList(Tesk::BasicApplication& app, const Tesk::String& name,
                    const Tesk::SVArray<int, int>& topics)
{
    Tesk::VArray<Tesk::String, Tesk::String> lines;
    // Appended, not added: the lines keep the numeric order, which text order would break (10 < 9).
    for (std::uint64_t i = 0; i < topics.GetCount(); ++i)
        lines.AppendPointer(new Tesk::String(Decimal(topics[i])));
    // Logged: a list that is not stored loses the learner's choice at the next start.
    Tesk::ErrorInfo* error = app.WriteListFile(name, lines);
    Tesk::LogError(error);
}

bool CanOpen(const Tesk::String& path)
{
    Tesk::ReadableFile file(path);
    if (Tesk::ErrorInfo* error = file.Open())
    {
        delete error;
        return false;
    }
    Tesk::IgnoreError(file.Close()); // it opened
    return true;
}

/** The topic list's lines as a selection of a module of topicCount topics: each line's leading
    number (0 for a line without one), kept when it names a topic, once. */
Tesk::SVArray<int, int> SelectionFromLines(const Tesk::VArray<Tesk::String, Tesk::String>& lines,
                                           int topicCount)
{
    Tesk::SVArray<int, int> selection;
    for (std::uint64_t i = 0; i < lines.GetCount(); ++i)
    {
        const int index = LeadingNumber(lines[i]);
        if (index >= 0 && index < topicCount && selection.Find(index) == -1)
            selection.AddSorted(index);
    }
    return selection;
}

/** The help file's lines, each followed by CR LF; false (error logged) when it cannot be read. */
bool ReadHelpText(const Tesk::String& path, Tesk::String& text)
{
    Tesk::LineParsableFile file(path);
    Tesk::ErrorInfo* error = file.Open();
    if (error == nullptr)
    {
        Tesk::String line;
        while (file.GetNextLine(line, error) != 0)
            text << line << L"\r\n";
        Tesk::IgnoreError(file.Close()); // the text is read
    }
    if (error != nullptr)
    {
        Tesk::LogError(error);
        return false;
    }
    return true;
}

/** The level of the registered pair that holds the module's grade and level; null when the pair,
    the grade or the level is not in the tree. */
Tesk::SafeItem<Tesk::Level> FindLevel(Tesk::LanguageComboMap& pairs, const Tesk::String& pairKey,
                                      int gradeNumber, int levelNumber)
{
    Tesk::SafeItem<Tesk::LanguageCombo>* pair = pairs.FindValue(pairKey);
    if (pair == nullptr || pair->Get() == nullptr)
        return Tesk::SafeItem<Tesk::Level>();
    Tesk::SafeItem<Tesk::Grade> grade = (*pair)->GetGrade(gradeNumber);
    if (grade.Get() == nullptr)
        return Tesk::SafeItem<Tesk::Level>();
    return grade->GetLevel(levelNumber);
}

/** Where a module of the current pair keeps its files. */
struct ModulePlace
{
    Tesk::String learning;
    Tesk::String native;
    Tesk::String data;         // the data folder
    Tesk::String pairFolder;   // the pair's folder in it
    Tesk::String moduleFolder; // "Module" and the module's number

    Tesk::String Script(const Tesk::String& language) const
    {
        const Tesk::String separator = Tesk::GetPathSeparator();
        return pairFolder + separator + L"Scripts" + separator + language + separator + moduleFolder +
               separator + L"script.txt";
    }
};

/** Loads both sides' scripts; the course script is the non-English language's. */
void ReadScripts(const ModulePlace& place, const Tesk::UnpackLimit& unpackLimit, Tesk::Module& learningSide,
                 Tesk::Module& nativeSide)
{
    const Tesk::String separator = Tesk::GetPathSeparator();
    const Tesk::String script = place.Script(Tesk::ScriptLanguage(place.learning, place.native));

    // The unpacked folders are a cache: the bundle is unpacked again only when its script has gone.
    if (!CanOpen(script))
    {
        const Tesk::String downloads = place.data + separator + L"Downloads";
        const Tesk::String base = place.learning + L"_" + place.native + L"_" + place.moduleFolder;
        const Tesk::String archive = downloads + separator + base + L".zip";
        Tesk::ErrorInfo* error = Tesk::Unzip(archive, downloads, unpackLimit);
        if (error != nullptr)
            PackageText::RemoveRefusedArchive(archive, unpackLimit);
        if (error == nullptr)
            error = TextBundle::Split(downloads + separator + base + L".txt", place.data, place.pairFolder);
        Tesk::LogError(error);
    }

    learningSide.LoadScript(script);
    if (&nativeSide != &learningSide)
        nativeSide.LoadScript(place.Script(place.native));
}

/** Selects on both sides the topics the stored list names; without a usable one the first topic,
    stored from now on. */
void RestoreSelection(DovrelApp& app, const Tesk::String& listName, Tesk::Module& learningSide,
                      Tesk::Module& nativeSide)
{
    const int topicCount = static_cast<int>(learningSide.GetTopics().GetCount());
    Tesk::VArray<Tesk::String, Tesk::String> lines;
    Tesk::IgnoreError(app.ReadListFile(listName, lines)); // it logs its own failure
    Tesk::SVArray<int, int> selection = SelectionFromLines(lines, topicCount);
    if (selection.GetCount() == 0 && topicCount > 0)
    {
        // Nothing usable stored: the first topic, as the file will say from now on.
        selection.Append(0);
        WriteTopicList(app, listName, selection);
    }
    learningSide.SetSelectedTopics(selection);
    if (&nativeSide != &learningSide)
        nativeSide.SetSelectedTopics(selection);
}

/** Assembles the module's topic help and gives each learning topic its text. */
void ReadTopicHelp(DovrelApp& app, const ModulePlace& place, Tesk::Module& learningSide)
{
    const Tesk::String separator = Tesk::GetPathSeparator();
    const Tesk::String helpFolder = place.pairFolder + separator + L"Help" + separator + place.moduleFolder;
    const Tesk::String assembled = helpFolder + separator + L"Assembled";
    Tesk::ErrorInfo* helpError =
        app.GetHelpManager().AssembleTopicHelp(helpFolder, assembled, place.learning, place.native);
    Tesk::LogError(helpError);
    const int topicCount = static_cast<int>(learningSide.GetTopics().GetCount());
    for (int i = 0; i < topicCount; ++i)
    {
        Tesk::String text;
        if (ReadHelpText(assembled + separator + L"Topic" + Decimal(i + 1) + L".txt", text))
            learningSide.GetTopics()[static_cast<std::uint64_t>(i)]->SetHelpText(text);
    }
}

/** The phrase player's current sentences belong to the module that was practised. */
void ClearPhrase(DovrelApp& app)
{
    app.GetPhrasePlayer().ClearPhrase();
}

} // namespace

ModuleSelection::ModuleSelection(Tesk::LanguageComboMap& registeredPairs,
                                 const Tesk::VArray<Tesk::String, Tesk::String>& installedBundles,
                                 const Tesk::UnpackLimit& limit, Tesk::Module*& currentLearning,
                                 Tesk::Module*& currentNative)
    : pairs(registeredPairs), convertedBundles(installedBundles), unpackLimit(limit),
      currentLearningModule(currentLearning), currentNativeModule(currentNative)
{
}

//==============================================================================
Tesk::ErrorInfo* ModuleSelection::EnsureModuleSelected(const Tesk::String& key)
{
    DovrelApp* app = nullptr;
    Tesk::String learning;
    Tesk::String native;
    const bool validPair = CurrentPair(app, learning, native);
    if (app == nullptr || app->GetConfig() == nullptr)
        return nullptr;

    // The key is of either family of selected modules; both start from the same default.
    int module = LeadingNumber(app->GetConfig()->GetValue(Tesk::Settings::applicationSection, key,
                                                          Tesk::Settings::moduleSelected.defaultValue));
    const Tesk::String prefix = learning + L"_" + native + L"_Module";
    if (module != 0 && validPair && convertedBundles.Find(prefix + Decimal(module) + L".zip") != -1)
        return nullptr;

    // Only a bundle of the current pair may stand in: another pair's module number means nothing
    // to this pair's course.
    module = 0;
    for (std::uint64_t i = 0; validPair && i < convertedBundles.GetCount(); ++i)
    {
        const Tesk::String& name = convertedBundles[i];
        if (name.Find(prefix) != 0)
            continue;
        int grade = 0;
        int level = 0;
        Tesk::ParseModuleName(name, grade, level, module);
        if (module != 0)
            break;
    }

    // A module number that is not stored is settled again the next time.
    Tesk::IgnoreError(app->GetConfig()->SetValue(Tesk::Settings::applicationSection, key, Decimal(module)));
    if (validPair)
    {
        // The module's topic list is the learner's own choice, which phrase practice and the
        // course share: a module that has one keeps it, whichever key was just settled; only a
        // module without a list starts with its first topic.
        const Tesk::String listName = TopicListName(learning, native, module);
        Tesk::VArray<Tesk::String, Tesk::String> lines;
        Tesk::IgnoreError(app->ReadListFile(listName, lines)); // it logs its own failure
        if (SelectionFromLines(lines, INT_MAX).GetCount() == 0)
        {
            Tesk::SVArray<int, int> first;
            first.Append(0);
            WriteTopicList(*app, listName, first);
        }
    }
    return nullptr;
}

int ModuleSelection::GetSelectedModule()
{
    DovrelApp* app = nullptr;
    Tesk::String learning;
    Tesk::String native;
    CurrentPair(app, learning, native);
    if (app == nullptr || app->GetConfig() == nullptr)
        return 0;
    return LeadingNumber(
        app->GetConfig()->ReadValue(Tesk::Settings::moduleSelected.section,
                                    Tesk::SettingKey(Tesk::Settings::moduleSelected, learning + native)));
}

void ModuleSelection::SetSelectedModule(int module)
{
    DovrelApp* app = nullptr;
    Tesk::String learning;
    Tesk::String native;
    CurrentPair(app, learning, native);
    if (app == nullptr || app->GetConfig() == nullptr)
        return;
    Tesk::ErrorInfo* error = Tesk::WriteSetting(*app->GetConfig(), Tesk::Settings::moduleSelected,
                                                Decimal(module), learning + native);
    Tesk::LogError(error);
}

//==============================================================================
void ModuleSelection::LoadModule(int module, Tesk::Module*& learningModule, Tesk::Module*& nativeModule)
{
    learningModule = nullptr;
    nativeModule = nullptr;

    DovrelApp* app = nullptr;
    Tesk::String learning;
    Tesk::String native;
    if (!CurrentPair(app, learning, native))
        return;

    // Module 0 (none chosen) and numbers outside grades 1 to 3 and levels 1 to 15 have no place in
    // the tree; an unregistered pair has no tree at all.
    int gradeNumber = 0;
    int levelNumber = 0;
    const Tesk::String number = Tesk::SplitModuleNumber(module, gradeNumber, levelNumber);
    if (module <= 0)
        return;
    // The handle keeps the level, and so its modules, alive while they are read.
    Tesk::SafeItem<Tesk::Level> level = FindLevel(pairs, learning + L"_" + native, gradeNumber, levelNumber);
    if (level.Get() == nullptr)
        return;

    const bool shared = learning == L"English" || native == L"English";
    if (shared)
        level->AddModule(module);
    else
        level->AddModulePair(module);
    Tesk::Module* learningSide = level->GetLearningModule(module).Get();
    Tesk::Module* nativeSide = level->GetNativeModule(module).Get();
    if (learningSide == nullptr || nativeSide == nullptr)
        return;

    // Built earlier in this run: nothing is read again, and the selection stays as the user left it.
    if (learningSide->GetTopics().GetCount() == 0)
    {
        ModulePlace place;
        place.learning = learning;
        place.native = native;
        place.data = app->GetDataFolder();
        place.pairFolder = place.data + Tesk::GetPathSeparator() + learning + native;
        place.moduleFolder = Tesk::String(L"Module") + number;
        ReadScripts(place, unpackLimit, *learningSide, *nativeSide);
        RestoreSelection(*app, TopicListName(learning, native, module), *learningSide, *nativeSide);
        ReadTopicHelp(*app, place, *learningSide);
    }

    learningModule = learningSide;
    nativeModule = nativeSide;
}

//==============================================================================
void ModuleSelection::ChangeModule(int module)
{
    LessonChangeMetric().Record();
    DovrelApp* app = nullptr;
    Tesk::String learning;
    Tesk::String native;
    CurrentPair(app, learning, native);
    if (app == nullptr)
        return;
    if (GetSelectedModule() == module)
    {
        app->ShowHomePage();
        return;
    }

    app->DisplayLocalPage(Tesk::String(L"changemodulewait_") + native + L".htm");
    Tesk::Module* learningModule = nullptr;
    Tesk::Module* nativeModule = nullptr;
    LoadModule(module, learningModule, nativeModule);
    // A module that cannot be loaded is not stored: the home page goes on with the one before.
    if (learningModule != nullptr)
    {
        SetSelectedModule(module);
        currentLearningModule = learningModule;
        currentNativeModule = nativeModule;
        app->GetHelpManager().LoadTopicsHelp(currentLearningModule, 1);
        ClearPhrase(*app);
    }
    app->ShowHomePage();
}

void ModuleSelection::SetTopicSelected(int topicIndex)
{
    LessonChangeMetric().Record();
    DovrelApp* app = nullptr;
    Tesk::String learning;
    Tesk::String native;
    CurrentPair(app, learning, native);
    if (app == nullptr)
        return;
    Tesk::Module* module = currentLearningModule;
    if (module == nullptr)
    {
        app->ShowHomePage();
        return;
    }

    // Index count stands for all topics. The last selected topic is never cleared: clicking it
    // moves the selection on to the next topic, after the last one to the first.
    const int count = static_cast<int>(module->GetTopics().GetCount());
    Tesk::SVArray<int, int> selection = module->GetSelectedTopics();
    if (count > 0 && topicIndex >= 0 && topicIndex <= count)
    {
        int k = topicIndex;
        const bool onlyThis = selection.GetCount() == 1 && selection[0] == k;
        if (onlyThis || (static_cast<int>(selection.GetCount()) == count && k == count))
        {
            selection.RemoveAll();
            k = k + 1 < count ? k + 1 : 0;
        }
        if (k == count)
        {
            for (int i = 0; i < count; ++i)
                if (selection.Find(i) == -1)
                    selection.AddSorted(i);
        }
        else
        {
            const int at = selection.Find(k);
            if (at != -1)
                selection.RemoveAt(static_cast<std::uint64_t>(at));
            else
                selection.AddSorted(k);
        }
        module->SetSelectedTopics(selection);
        // Both sides of a two-module pair share one choice.
        if (currentNativeModule != nullptr && currentNativeModule != module)
            currentNativeModule->SetSelectedTopics(selection);
    }
    if (count > 0)
        WriteTopicList(*app, TopicListName(learning, native, module->GetNumber()), selection);

    app->GetHelpManager().LoadTopicsHelp(module, 1);
    ClearPhrase(*app);
    app->ShowHomePage();
}
