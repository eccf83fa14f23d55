#include "app/content/ContentManager.h"

#include "app/content/PackageText.h"
#include "app/content/TextBundle.h"
#include "app/language/LanguagePair.h"
#include "core/files/BaseFile.h"
#include "core/files/Directory.h"
#include "core/files/PlatformServices.h"
#include "core/log/ErrorLog.h"
#include "core/util/Path.h"
#include "course/languages/CourseLanguages.h"
#include "course/model/Module.h"
#include "course/model/Topic.h"
#include "course/verbs/VerbFileReader.h"
#include "course/verbs/VerbPair.h"
#include "pages/help/HelpManager.h"
#include "shell/app/ProxyApp.h"

#include <filesystem>
#include <memory>
#include <system_error>
#include <vector>

namespace
{

Tesk::String DataFolder(const Tesk::ProxyApp& frame)
{
    Tesk::String folder = frame.GetDataFolder();
    while (folder.Length() > 1 && folder[folder.Length() - 1] == L'/')
        folder.Truncate(folder.Length() - 1);
    return folder;
}

Tesk::String DownloadsFolder(const Tesk::ProxyApp& frame)
{
    return DataFolder(frame) + L"/Downloads";
}

bool IsSymbolicLink(const Tesk::String& path)
{
    std::error_code ignored;
    return std::filesystem::is_symlink(std::filesystem::symlink_status(path.ToStdString(), ignored));
}

/** Whether name is two course languages joined without separator, the name of a pair folder. No
    course language begins with another, so the split is unique. */
bool IsPairFolderName(const Tesk::String& name)
{
    for (const Tesk::CourseLanguage& language : Tesk::courseLanguages)
    {
        const Tesk::String learning(language.name);
        if (name.Length() > learning.Length() && name.Left(learning.Length()) == learning)
            return Tesk::IsCourseLanguage(name.Mid(learning.Length()));
    }
    return false;
}

/** Null when folder is a pair folder D/<learning><native> or a folder below one, with no ".."
    or "." part and no level from the pair folder down that is a symbolic link; the folder
    clearing deletes files, so it goes nowhere else. */
Tesk::ErrorInfo* CheckClearableFolder(const Tesk::String& folder, const Tesk::String& dataFolder)
{
    const Tesk::String data = dataFolder + L"/";
    Tesk::String path = folder;
    while (path.Length() > data.Length() && path[path.Length() - 1] == L'/')
        path.Truncate(path.Length() - 1);
    Tesk::ErrorInfo* refusal = Tesk::MakeErrorInfo(Tesk::String(L"Not a language pair folder:"), folder);
    if (path.Length() <= data.Length() || path.Left(data.Length()) != data)
        return refusal;

    // The parts below D, each checked, and each level checked for a link.
    const Tesk::String rest = path.Mid(data.Length());
    Tesk::String level = dataFolder;
    Tesk::String part;
    bool first = true;
    for (unsigned long i = 0; i <= rest.Length(); ++i)
    {
        if (i < rest.Length() && rest[i] != L'/')
        {
            part << rest[i];
            continue;
        }
        if (part.IsEmpty() || part == Tesk::String(L".") || part == Tesk::String(L"..") ||
            part.Find(Tesk::String(L"\\")) >= 0 || (first && !IsPairFolderName(part)))
            return refusal;
        level << L'/' << part;
        if (IsSymbolicLink(level))
        {
            delete refusal;
            return Tesk::MakeErrorInfo(Tesk::String(L"Folder to clear is a symbolic link:"), level);
        }
        part.Clear();
        first = false;
    }
    delete refusal;
    return nullptr;
}

/** Removes what is at path, a folder with everything below it; a symbolic link goes itself and is
    never followed. */
void RemoveTree(const Tesk::String& path)
{
    std::error_code ignored;
    std::filesystem::remove_all(path.ToStdString(), ignored);
}

/** Makes in copy every folder below original (never through a link), so that the folders that
    tell which modules are installed outlive a replacement of their pair folder. */
Tesk::ErrorInfo* CopyFolderTree(const Tesk::String& original, const Tesk::String& copy)
{
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path from(original.ToStdString());
    if (!fs::is_directory(fs::symlink_status(from, error)))
        return nullptr;
    for (fs::recursive_directory_iterator it(from, error), end; !error && it != end; it.increment(error))
    {
        if (!it->is_directory(error) || it->is_symlink(error))
        {
            if (it->is_symlink(error))
                it.disable_recursion_pending();
            continue;
        }
        std::error_code made;
        fs::create_directories(fs::path(copy.ToStdString()) / fs::relative(it->path(), from, made), made);
        if (made)
            return Tesk::MakeErrorInfo(Tesk::String(L"Cannot create directory :"),
                                       Tesk::String(made.message().c_str()))
                ->SetSystemError(made.value());
    }
    if (error)
        return Tesk::MakeErrorInfo(Tesk::String(L"Cannot list folder"), original);
    return nullptr;
}

/** Puts the folder built at fresh in the place of target in two renames; the old one is removed
    after. A kill between them leaves no pair folder, which the next start builds again. */
Tesk::ErrorInfo* SwapFolderIn(const Tesk::String& fresh, const Tesk::String& target,
                              const Tesk::String& outdated)
{
    RemoveTree(outdated);
    std::error_code error;
    const bool present =
        std::filesystem::exists(std::filesystem::symlink_status(target.ToStdString(), error));
    if (present)
    {
        std::filesystem::rename(target.ToStdString(), outdated.ToStdString(), error);
        if (error)
            return Tesk::MakeErrorInfo(Tesk::String(L"Couldn't replace folder"),
                                       target + L": " + Tesk::String(error.message().c_str()));
    }
    std::filesystem::rename(fresh.ToStdString(), target.ToStdString(), error);
    if (error)
    {
        std::error_code ignored;
        if (present)
            std::filesystem::rename(outdated.ToStdString(), target.ToStdString(), ignored);
        return Tesk::MakeErrorInfo(Tesk::String(L"Couldn't replace folder"),
                                   target + L": " + Tesk::String(error.message().c_str()));
    }
    RemoveTree(outdated);
    return nullptr;
}

} // namespace

ContentManager::BusyGuard::BusyGuard(ContentManager& owner) : manager(owner)
{
    Tesk::CritSectionLock held(manager.lock);
    ++manager.busyCount;
}

ContentManager::BusyGuard::~BusyGuard()
{
    Tesk::CritSectionLock held(manager.lock);
    --manager.busyCount;
}

ContentManager::ContentManager(const ContentParts& parts)
    : frame(parts.frame), pair(parts.pair), helpManager(parts.helpManager), courseFiles(*this, parts),
      translations(parts, pairs, unpackLimit),
      moduleSelection(parts, pairs, convertedBundles, unpackLimit, currentLearningModule, currentNativeModule)
{
}

ContentManager::~ContentManager() = default;

bool ContentManager::IsBusy()
{
    Tesk::CritSectionLock held(lock);
    return busyCount >= 1;
}

bool ContentManager::InstallDownloads()
{
    BusyGuard busy(*this);
    try
    {
        convertedBundles.RemoveAll();
        const Tesk::String downloads = DownloadsFolder(frame);
        // Only the content manager replaces files here, one operation at a time.
        Tesk::RemoveStaleReplacements(downloads);
        ConvertPackages(downloads);
        if (convertedBundles.GetCount() == 0)
            return false;
        RegisterConvertedPairs(downloads);
        DeleteBundlesOfRegisteredPairs();
        return pairs.GetCount() > 0;
    }
    catch (...)
    {
        return false;
    }
}

void ContentManager::ConvertPackages(const Tesk::String& downloads)
{
    // Every ".dat" becomes its ".zip"; the first failure ends the scan. What the refresh has
    // just stored stands checked beside its archive already.
    Tesk::DiscDirectory listing(downloads, Tesk::Directory::filesOnly, L"*.dat");
    Tesk::String name;
    Tesk::FileDate date;
    std::uint64_t size = 0;
    Tesk::ErrorInfo* error = nullptr;
    std::vector<unsigned char> decoded;
    for (bool more = listing.GetFirstEntry(name, date, size, error); more && error == nullptr;
         more = listing.GetNextEntry(name, date, size, error))
    {
        const Tesk::String zipName = ArchiveNameOf(name);
        if (storedPackages.count(name.ToStdString()) != 0)
        {
            convertedBundles.Add(zipName);
            continue;
        }
        if ((error = PackageText::DecodeFile(downloads + L"/" + name, decoded)) != nullptr)
            break;
        // A damaged package goes, so that it is not installed again at every start; the
        // archive it would have replaced stays as it was.
        if (Tesk::ErrorInfo* damage = Tesk::CheckZipArchive(decoded.data(), decoded.size(), unpackLimit))
        {
            Tesk::DeleteFile(downloads + L"/" + name);
            courseFiles.RefusePackage(name, damage);
            continue;
        }
        // The ".dat" files stay for good, so at most starts the archive on disc already
        // holds these bytes: it is left as it is, which spares a write and its sync.
        if ((error = Tesk::ReplaceFileUnlessSame(downloads + L"/" + zipName, decoded.data(),
                                                 decoded.size())) != nullptr)
            break;
        convertedBundles.Add(zipName);
    }
    Tesk::LogError(error);
    storedPackages.clear();
}

void ContentManager::RegisterConvertedPairs(const Tesk::String& downloads)
{
    // The module bundles among the archives of this pass register their pair; AddLanguageCombo
    // takes only two course languages, since the key names the pair folder that is wiped.
    Tesk::DiscDirectory listing(downloads, Tesk::Directory::filesOnly, L"*.zip");
    Tesk::String name;
    Tesk::FileDate date;
    std::uint64_t size = 0;
    Tesk::ErrorInfo* error = nullptr;
    for (bool more = listing.GetFirstEntry(name, date, size, error); more && error == nullptr;
         more = listing.GetNextEntry(name, date, size, error))
    {
        if (convertedBundles.Find(name) < 0)
            continue;
        Tesk::String extension;
        const Tesk::String base = Tesk::SplitExtension(name, extension);
        const int firstBar = base.Find(Tesk::String(L"_"));
        const int secondBar = firstBar < 0 ? -1 : base.Find(Tesk::String(L"_"), firstBar + 1);
        if (secondBar < 0)
            continue;
        Tesk::AddLanguageCombo(pairs, base.Left(static_cast<unsigned long>(secondBar)));
    }
    Tesk::LogError(error);
}

void ContentManager::DeleteBundlesOfRegisteredPairs()
{
    // Every registered pair loses its unpacked bundles, not only those of this pass. Its pair
    // folder stays usable until the next load of its language pack has built a new one.
    const Tesk::VArray<Tesk::String, Tesk::String> keys = pairs.GetKeys();
    for (std::uint64_t i = 0; i < keys.GetCount(); ++i)
    {
        Tesk::String learning;
        Tesk::String native;
        if (!Tesk::SplitPairKey(keys[i], learning, native))
            continue;
        Tesk::ErrorInfo* error = DeleteExtractedBundles(learning, native);
        Tesk::LogError(error);
    }
}

Tesk::String ContentManager::ArchiveNameOf(const Tesk::String& packageName)
{
    Tesk::String extension;
    return Tesk::SplitExtension(packageName, extension) + L".zip";
}

Tesk::String ContentManager::DataFolderShown(const Tesk::ProxyApp& frame)
{
    return DataFolder(frame);
}

void ContentManager::NoteStoredPackage(const Tesk::String& datName)
{
    storedPackages.insert(datName.ToStdString());
}

Tesk::ErrorInfo* ContentManager::DeleteExtractedBundles(const Tesk::String& learning,
                                                        const Tesk::String& native)
{
    if (!Tesk::IsCourseLanguage(learning) || !Tesk::IsCourseLanguage(native))
        return Tesk::MakeErrorInfo(Tesk::String(L"Not a language pair:"), learning + L"_" + native);
    Tesk::DiscDirectory downloads(DownloadsFolder(frame), Tesk::Directory::filesOnly, L"*.*");
    if (Tesk::ErrorInfo* missing = downloads.Exists())
    {
        delete missing;
        return nullptr;
    }
    const Tesk::String pattern = learning + L"_" + native + L"*.txt";
    return downloads.DeleteFiles(pattern.CStr());
}

Tesk::ErrorInfo* ContentManager::ClearFolder(const Tesk::String& folder)
{
    BusyGuard busy(*this);
    try
    {
        if (Tesk::ErrorInfo* refusal = CheckClearableFolder(folder, DataFolder(frame)))
            return refusal;
        Tesk::String path = folder;
        while (path.Length() > 1 && path[path.Length() - 1] == L'/')
            path.Truncate(path.Length() - 1);
        Tesk::DiscDirectory files(path, Tesk::Directory::filesOnly, L"*.*");
        if (Tesk::ErrorInfo* missing = files.Exists())
        {
            delete missing;
            return nullptr;
        }

        // The sub-folders first; a link among them goes itself and its target is never entered.
        Tesk::ErrorInfo* walkError = nullptr;
        {
            Tesk::DiscDirectory folders(path, Tesk::Directory::foldersOnly, L"*.");
            Tesk::String name;
            Tesk::FileDate date;
            std::uint64_t size = 0;
            for (bool more = folders.GetFirstEntry(name, date, size, walkError); more && walkError == nullptr;
                 more = folders.GetNextEntry(name, date, size, walkError))
            {
                const Tesk::String sub = path + L"/" + name;
                if (IsSymbolicLink(sub))
                {
                    if (!Tesk::DeleteFile(sub))
                        walkError = Tesk::MakeErrorInfo(Tesk::String(L"Cannot remove link :"), sub);
                }
                else
                    walkError = ClearFolder(sub);
                if (walkError != nullptr)
                    break;
            }
        }
        // The folder's own files also after a failed sub-folder; a link among them is removed as
        // a name, which leaves its target alone.
        Tesk::ErrorInfo* deleteError = files.DeleteFiles(L"*.*");
        if (walkError != nullptr)
        {
            delete deleteError;
            return walkError;
        }
        return deleteError;
    }
    catch (...)
    {
        return nullptr;
    }
}

Tesk::ErrorInfo* ContentManager::LoadLanguagePack(const Tesk::String& learning, const Tesk::String& native)
{
    if (!Tesk::IsCourseLanguage(learning) || !Tesk::IsCourseLanguage(native))
        return Tesk::MakeErrorInfo(Tesk::String(L"Not a language pair:"), learning + L"_" + native);
    const Tesk::String downloads = DownloadsFolder(frame);
    const Tesk::String base = learning + L"_" + native;
    const Tesk::String pairName = learning + native;
    const Tesk::String pairFolder = DataFolder(frame) + L"/" + pairName;
    if (IsSymbolicLink(pairFolder))
        return Tesk::MakeErrorInfo(Tesk::String(L"Folder to replace is a symbolic link:"), pairFolder);

    // Built whole beside the pair folder, on the same disc, then put in its place; until then the
    // pair folder is what it was, and a failure leaves it so.
    const Tesk::String staging = downloads + L"/Unpacking";
    RemoveTree(staging);
    const Tesk::String fresh = staging + L"/" + pairName;
    const Tesk::String archive = downloads + L"/" + base + L".zip";
    Tesk::ErrorInfo* error = Tesk::Unzip(archive, staging, unpackLimit);
    if (error != nullptr)
        PackageText::RemoveRefusedArchive(archive, unpackLimit);
    if (error == nullptr)
        error = SplitTextBundle(staging + L"/" + base + L".txt", staging, fresh);
    if (error == nullptr)
        error = Tesk::DiscDirectory(fresh, Tesk::Directory::filesOnly, L"*.*").Create();
    if (error == nullptr)
        error = CopyFolderTree(pairFolder, fresh);
    if (error == nullptr)
        error = SwapFolderIn(fresh, pairFolder, staging + L"/Outdated");
    RemoveTree(staging);
    if (error != nullptr)
    {
        // The disc took no more: the pair folder is as it was, and the user learns why the course
        // did not change.
        if (Tesk::IsLackOfRoom(error))
            courseFiles.TellNoRoomForUpdate(DataFolder(frame));
        return error;
    }
    return ReloadVerbs();
}

Tesk::ErrorInfo* ContentManager::ReloadVerbs()
{
    helpManager.LoadFaqs();
    Tesk::VerbPair::learningVerbs.RemoveAll();
    Tesk::VerbPair::nativeVerbs.RemoveAll();

    const Tesk::String learning = pair.GetLearningLanguage();
    const Tesk::String native = pair.GetNativeLanguage();
    if (!Tesk::IsCourseLanguage(learning) || !Tesk::IsCourseLanguage(native))
        return Tesk::MakeErrorInfo(Tesk::String(L"Not a language pair:"), learning + L"_" + native);
    // The tables follow the script's sides, not the user's: a course for learning English is the
    // native language's script, whose verb lines name that language's infinitive first and the
    // English one second.
    const bool swapped = !Tesk::LearningIsListA(learning);
    const Tesk::String& scriptSide = swapped ? native : learning;
    const Tesk::String& otherSide = swapped ? learning : native;
    const Tesk::String verbs = DataFolder(frame) + L"/" + learning + native + L"/Verbs/";
    if (Tesk::ErrorInfo* error = Tesk::ReadVerbFiles(verbs + scriptSide, Tesk::VerbPair::learningVerbs))
        return error;
    return Tesk::ReadVerbFiles(verbs + otherSide, Tesk::VerbPair::nativeVerbs);
}

void ContentManager::UnloadLanguagePairs()
{
    // The modules go with their levels: the current-module fields must not point at them after.
    currentLearningModule = nullptr;
    currentNativeModule = nullptr;
    Tesk::UnloadLanguageCombos(pairs);
}

Tesk::ErrorInfo* ContentManager::SplitTextBundle(const Tesk::String& bundlePath,
                                                 const Tesk::String& targetFolder,
                                                 const Tesk::String& confinedTo)
{
    return TextBundle::Split(bundlePath, targetFolder, confinedTo);
}

//==============================================================================
Tesk::ErrorInfo* ContentManager::LoadAtStart()
{
    return courseFiles.LoadAtStart();
}

Tesk::ErrorInfo* ContentManager::DownloadCourseFiles()
{
    return courseFiles.DownloadCourseFiles();
}

Tesk::ErrorInfo* ContentManager::StoreDownloadedFiles(Tesk::XMLTag* info)
{
    return courseFiles.StoreDownloadedFiles(info);
}

Tesk::ErrorInfo* ContentManager::ChangeLanguages(Tesk::String& learning, Tesk::String& native)
{
    return translations.ChangeLanguages(learning, native);
}

Tesk::ErrorInfo* ContentManager::DownloadTranslations(const Tesk::String& language)
{
    return translations.DownloadTranslations(language);
}

Tesk::ErrorInfo* ContentManager::AskCourseLanguages(const Tesk::String& learning, const Tesk::String& native,
                                                    Tesk::VArray<Tesk::String, Tesk::String>& offered)
{
    return translations.AskCourseLanguages(learning, native, offered);
}

//==============================================================================
Tesk::ErrorInfo* ContentManager::EnsureModuleSelected(const Tesk::String& key)
{
    return moduleSelection.EnsureModuleSelected(key);
}

int ContentManager::GetSelectedModule()
{
    return moduleSelection.GetSelectedModule();
}

void ContentManager::SetSelectedModule(int module)
{
    moduleSelection.SetSelectedModule(module);
}

void ContentManager::LoadModule(int module, Tesk::Module*& learningModule, Tesk::Module*& nativeModule)
{
    moduleSelection.LoadModule(module, learningModule, nativeModule);
}

void ContentManager::ChangeModule(int module)
{
    moduleSelection.ChangeModule(module);
}

void ContentManager::SetTopicSelected(int topicIndex)
{
    moduleSelection.SetTopicSelected(topicIndex);
}

int ContentManager::GetCurrentModuleNumber() const
{
    return currentLearningModule != nullptr ? currentLearningModule->GetNumber() : -1;
}

Tesk::SVArray<int, int> ContentManager::GetSelectedTopicPositions() const
{
    return currentLearningModule != nullptr ? currentLearningModule->GetSelectedTopics()
                                            : Tesk::SVArray<int, int>();
}

bool ContentManager::IsBadAccentModule() const
{
    if (currentLearningModule == nullptr || currentLearningModule->GetTopics().GetCount() == 0)
        return false;
    return dynamic_cast<Tesk::BadAccentTopic*>(currentLearningModule->GetTopics()[0]) != nullptr;
}
