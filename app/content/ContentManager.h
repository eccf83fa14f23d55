#pragma once

#include "app/content/ContentParts.h"
#include "app/content/CourseFiles.h"
#include "app/content/ModuleSelection.h"
#include "app/content/Translations.h"
#include "core/containers/VarArray.h"
#include "core/errors/ErrorInfo.h"
#include "core/files/PlatformServices.h"
#include "core/text/String.h"
#include "core/threads/CritSection.h"
#include "course/catalogue/LanguageCombo.h"

#include <set>
#include <string>
#include <vector>

namespace Tesk
{
class Module;
class ProxyApp;
class XMLTag;
} // namespace Tesk

/** The keeper of course content on disc and of the course tree in memory.

    Content arrives in D/"Downloads" (D the data folder) as ".dat" files holding the Base64 text of a
    ZIP archive; every installation pass turns them into ".zip" archives and registers the language
    pairs of the module bundles among them. The pair folders are a cache: the language pack is
    unpacked again after every start and language change, into a new folder that replaces the pair
    folder only when it is complete (the module files go with the old folder), and a module bundle
    when its module is first loaded.

    Nothing that arrives damaged replaces what works: a ".dat" whose text is not a whole archive is
    not stored, one found on disc is removed without touching its ".zip", and every file here is
    replaced in one step. The packages refused are told to the user once the refresh has ended.
    A package is damaged too when it would unpack to more than the unpack limit (a setting, 256 MB
    in all and in any one entry unless set otherwise): that is counted while it inflates, and
    every archive is unpacked under the same limit.

    A package is converted, decoded and checked once: the refresh stores each ".dat" it checked
    beside its archive and notes it (NoteStoredPackage), and the installation pass that follows
    leaves those as they are instead of reading them again; a pass on its own reads and checks
    every ".dat" itself.

    The installation pass, the folder clearing and the language pack are its own work. It owns one
    part for each other kind of caller and forwards to it: CourseFiles (the server's course files,
    the start-up load and the refused packages), Translations (language changes and translations),
    ModuleSelection (the module and topics practised). It lends them its pairs, its converted
    archives and its current-module fields; CourseFiles takes the manager itself, whose busy counter
    it raises and whose installation pass it runs. A text bundle is split by TextBundle, which keeps
    no state.

    Ownership: the application owns it (a test may make its own) and hands it, at construction,
    the application's objects it and its parts use (ContentParts); it keeps the frame (the data
    folder), the language pair and the help manager (the verb tables and the FAQ texts of the
    pair) and hands each part the rest it uses. It owns its parts and the pair tree, into which the
    current-module fields point.

    Threads: its operations are called one at a time: from the start-up task while the please-wait
    page is shown, and from the form-query thread, which handles one form at a time. "lock" guards
    only the busy counter, which the quit check reads on the message thread. */
class ContentManager
{
public:
    explicit ContentManager(const ContentParts& parts);
    ~ContentManager();

    ContentManager(const ContentManager&) = delete;
    ContentManager& operator=(const ContentManager&) = delete;

    /** Whether a start-up load, an installation pass, a course-file refresh or a folder clearing
        runs; any thread. */
    bool IsBusy();

    //==============================================================================
    // Installation

    /** The start-up load: CourseFiles::LoadAtStart. */
    [[nodiscard]] Tesk::ErrorInfo* LoadAtStart();
    /** The installation pass; true when it converted at least one ".dat" file and a pair is
        registered afterwards. Its failures are logged; a damaged ".dat" is removed and kept for
        the report to the user. */
    bool InstallDownloads();
    /** Deletes D/"Downloads"/learning_native*.txt. */
    [[nodiscard]] Tesk::ErrorInfo* DeleteExtractedBundles(const Tesk::String& learning,
                                                          const Tesk::String& native);
    /** Deletes every file below a pair folder D/<learning><native>, keeping the folders; a symbolic
        link is removed, its target untouched. Any other folder is refused. */
    [[nodiscard]] Tesk::ErrorInfo* ClearFolder(const Tesk::String& folder);
    /** Unpacks and splits the pair's language pack into a new folder, which then replaces the pair
        folder (keeping its folders, not its files); then reloads the verb tables. On a failure the
        pair folder stays as it was; a pack that cannot be unpacked because it is damaged or too
        large is removed (PackageText::RemoveRefusedArchive), and one that the disc has no room
        for is kept and told to the user (CourseFiles::TellNoRoomForUpdate). */
    [[nodiscard]] Tesk::ErrorInfo* LoadLanguagePack(const Tesk::String& learning, const Tesk::String& native);
    /** Reloads the FAQ texts and both verb tables from the current pair's folder: the learning table
        holds the script language's verbs (the native language's when English is learnt). */
    [[nodiscard]] Tesk::ErrorInfo* ReloadVerbs();
    /** Releases the loaded grades, levels and modules of every pair and empties the current-module
        fields; the pairs stay registered. Whoever else holds a module pointer loads it again. */
    void UnloadLanguagePairs();

    /** TextBundle::Split: writes the bundle's files into targetFolder, each confined to confinedTo.
        Uses no state. */
    [[nodiscard]] static Tesk::ErrorInfo* SplitTextBundle(const Tesk::String& bundlePath,
                                                          const Tesk::String& targetFolder,
                                                          const Tesk::String& confinedTo);

    //==============================================================================
    // Course files and translations from the server: forwarded to the members of the same names
    // of CourseFiles and Translations, whose headers tell what each does.

    /** The course-file refresh, then the report of the packages refused. */
    [[nodiscard]] Tesk::ErrorInfo* DownloadCourseFiles();
    /** Stores the children of a reply's "PurchasesInfo". */
    [[nodiscard]] Tesk::ErrorInfo* StoreDownloadedFiles(Tesk::XMLTag* info);
    /** Moves the application to a registered pair near the one asked for. */
    [[nodiscard]] Tesk::ErrorInfo* ChangeLanguages(Tesk::String& learning, Tesk::String& native);
    /** Installs language's translations and makes it the native language. */
    [[nodiscard]] Tesk::ErrorInfo* DownloadTranslations(const Tesk::String& language);
    /** Which languages the server's courses teach to speakers of native; waits for the reply. */
    [[nodiscard]] Tesk::ErrorInfo* AskCourseLanguages(const Tesk::String& learning,
                                                      const Tesk::String& native,
                                                      Tesk::VArray<Tesk::String, Tesk::String>& offered);

    //==============================================================================
    // Module selection and loading: forwarded to the members of the same names of ModuleSelection.

    [[nodiscard]] Tesk::ErrorInfo* EnsureModuleSelected(const Tesk::String& key);
    int GetSelectedModule();
    void SetSelectedModule(int module);
    void LoadModule(int module, Tesk::Module*& learningModule, Tesk::Module*& nativeModule);
    void ChangeModule(int module);
    void SetTopicSelected(int topicIndex);

    //==============================================================================
    // State

    Tesk::LanguageComboMap& GetPairs() { return pairs; }
    /** The names of the archives the last installation pass made, in name order. */
    const Tesk::VArray<Tesk::String, Tesk::String>& GetConvertedBundles() const { return convertedBundles; }

    /** The modules of phrase practice and the home page; the same object when one language of the
        pair is English; null until the first load. */
    Tesk::Module* currentLearningModule = nullptr;
    Tesk::Module* currentNativeModule = nullptr;
    /** The number of the module loaded for phrase practice; -1 when none is loaded. */
    int GetCurrentModuleNumber() const;
    /** The selected topic positions of that module; empty when none is loaded. */
    Tesk::SVArray<int, int> GetSelectedTopicPositions() const;
    /** Whether that module is a bad-accent exercise: its first topic decides for the whole
        module, whichever topic plays. False when none is loaded or it has no topics. */
    bool IsBadAccentModule() const;

    /** Raises the busy counter for its lifetime, so that an exception still lowers it. Public so
        that a test can hold the manager busy. */
    class BusyGuard
    {
    public:
        explicit BusyGuard(ContentManager& owner);
        ~BusyGuard();
        BusyGuard(const BusyGuard&) = delete;
        BusyGuard& operator=(const BusyGuard&) = delete;

    private:
        ContentManager& manager;
    };

    /** The names of the ".dat" packages refused as damaged since the last report. */
    const Tesk::VArray<Tesk::String, Tesk::String>& GetRefusedPackages() const
    {
        return courseFiles.GetRefusedPackages();
    }

    /** How much one package may unpack to; every check and unpacking of this manager's archives
        uses it. Set it before the operations it is to govern. */
    const Tesk::UnpackLimit& GetUnpackLimit() const { return unpackLimit; }
    void SetUnpackLimit(const Tesk::UnpackLimit& limit) { unpackLimit = limit; }

    /** The name of the archive the installation pass makes of the package (".dat") named
        packageName, beside it in Downloads. */
    static Tesk::String ArchiveNameOf(const Tesk::String& packageName);
    /** The data folder as the user is told of it (no separator at its end). */
    static Tesk::String DataFolderShown(const Tesk::ProxyApp& frame);

    /** Notes that datName (a ".dat" just stored) was checked and that the ".zip" beside it holds
        what it decodes to, for the next installation pass, which leaves both as they are instead
        of decoding, checking and comparing again. */
    void NoteStoredPackage(const Tesk::String& datName);
    /** Drops the notes, which only the pass right after their storing may use. */
    void ForgetStoredPackages() { storedPackages.clear(); }

private:
    // The passes of InstallDownloads: each ".dat" in downloads to its ".zip", the pairs of the
    // archives converted registered, the unpacked bundles of every registered pair deleted.
    void ConvertPackages(const Tesk::String& downloads);
    void RegisterConvertedPairs(const Tesk::String& downloads);
    void DeleteBundlesOfRegisteredPairs();

    Tesk::ProxyApp& frame;
    LanguagePair& pair;
    HelpManager& helpManager;
    Tesk::LanguageComboMap pairs;                              // key learning_native
    Tesk::VArray<Tesk::String, Tesk::String> convertedBundles; // kept in name order
    Tesk::CritSection lock;
    int busyCount GUARDED_BY(lock) = 0;
    Tesk::UnpackLimit unpackLimit;
    std::set<std::string> storedPackages; // by ".dat" name, in UTF-8

    // Declared after what they borrow, so that they go first.
    CourseFiles courseFiles;
    Translations translations;
    ModuleSelection moduleSelection;
};
