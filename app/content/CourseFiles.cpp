#include "app/content/CourseFiles.h"

#include "app/DisplayWait.h"
#include "app/content/ArrivingPackages.h"
#include "app/content/ContentManager.h"
#include "app/content/ContentParts.h"
#include "app/content/PackageText.h"
#include "app/language/LanguagePair.h"
#include "app/personal/Identity.h"
#include "core/files/BaseFile.h"
#include "core/files/Directory.h"
#include "core/files/FileReplacementGroup.h"
#include "core/files/PlatformServices.h"
#include "core/log/ErrorLog.h"
#include "core/text/Translate.h"
#include "core/threads/Event.h"
#include "core/threads/Thread.h"
#include "core/util/Path.h"
#include "core/xml/XML.h"
#include "net/http/HttpClient.h"
#include "net/soap/SimpleSoap.h"
#include "net/soap/SoapQueue.h"
#include "pages/catalogue/PurchaseManager.h"
#include "shell/app/ProxyApp.h"

#include <optional>
#include <string>
#include <vector>

namespace
{

/** Shows the please-wait page for its lifetime, so that an exception still ends it. */
class WaitShown
{
public:
    // Show logs its own failure.
    WaitShown(DisplayWait& page, const Tesk::String& text) : wait(page)
    {
        Tesk::IgnoreError(wait.Show(text));
    }
    ~WaitShown() { wait.End(); }
    WaitShown(const WaitShown&) = delete;
    WaitShown& operator=(const WaitShown&) = delete;

private:
    DisplayWait& wait;
};

/** Drops the store's notes for the pass, whether the pass ran or not: they describe the ".dat"
    files of this refresh only. */
class StoredPackagesForgotten
{
public:
    explicit StoredPackagesForgotten(ContentManager& owner) : manager(owner) {}
    ~StoredPackagesForgotten() { manager.ForgetStoredPackages(); }
    StoredPackagesForgotten(const StoredPackagesForgotten&) = delete;
    StoredPackagesForgotten& operator=(const StoredPackagesForgotten&) = delete;

private:
    ContentManager& manager;
};

/** The Downloads folder, ending in its separator. */
Tesk::String DownloadsPath(Tesk::ProxyApp& frame)
{
    return frame.GetDataFolder() + Tesk::GetPathSeparator() + L"Downloads" + Tesk::GetPathSeparator();
}

/** The archive check of a package, on a thread of its own when it inflates a large archive, so
    that the package and its archive go to disc meanwhile: that takes longer than writing and
    syncing both. A small archive, or one inflated while it arrived, is checked in Take instead,
    after the writing: a new thread can wait milliseconds for a processor while the program is
    busy, longer than such a check takes. The package is only read, by both threads, until Take
    has waited for the check; the event that says the check is done hands its result over. */
class PackageCheck : public Tesk::Thread
{
public:
    /** arriving, when given, may hold what was inflated of the package name while it arrived. */
    PackageCheck(const PackageText& text, const Tesk::UnpackLimit& unpackLimit, ArrivingPackages* arriving,
                 const Tesk::String& name)
        : Tesk::Thread("Package check"), package(text), limit(unpackLimit), arrivingPackages(arriving),
          packageName(name)
    {
    }
    ~PackageCheck() override
    {
        WaitForEnd();
        delete damage;
    }
    PackageCheck(const PackageCheck&) = delete;
    PackageCheck& operator=(const PackageCheck&) = delete;

    /** Starts the check on its thread when it is worth one (and a thread can start). */
    void Begin()
    {
        const bool inflatedAlready = arrivingPackages != nullptr && arrivingPackages->Inflates(packageName);
        if (inflatedAlready || package.GetArchive().size() < ArrivingPackages::largeBytes)
            return;
        if (Tesk::ErrorInfo* error = Start())
            delete error; // Take checks instead
        else
            onThread = true;
    }
    /** Waits for the check, or checks; its error (the caller's), or null. Once. */
    [[nodiscard]] Tesk::ErrorInfo* Take()
    {
        if (!onThread)
            return Check();
        Tesk::SVArray<Tesk::Event*, Tesk::Event*> events;
        events.Append(&checked);
        Tesk::WaitForEvents(events, -1);
        Tesk::ErrorInfo* result = damage;
        damage = nullptr;
        return result;
    }

protected:
    Tesk::ErrorInfo* Run(bool& stop) override
    {
        damage = Check();
        checked.Set();
        stop = true;
        return nullptr;
    }

private:
    Tesk::ErrorInfo* Check() const
    {
        return package.Check(limit, arrivingPackages != nullptr
                                        ? arrivingPackages->InflatedFor(packageName, package.GetArchive())
                                        : nullptr);
    }

    const PackageText& package;
    const Tesk::UnpackLimit limit;
    ArrivingPackages* const arrivingPackages;
    const Tesk::String packageName;
    Tesk::ErrorInfo* damage = nullptr;
    Tesk::Event checked{true};
    bool onThread = false;
};

} // namespace

CourseFiles::CourseFiles(ContentManager& manager, const ContentParts& parts)
    : owner(manager), frame(parts.frame), displayWait(parts.displayWait), identity(parts.identity),
      pair(parts.pair), purchaseManager(parts.purchaseManager)
{
}

Tesk::ErrorInfo* CourseFiles::LoadAtStart()
{
    noRoomTold = false;
    Tesk::ErrorInfo* result = nullptr;
    {
        ContentManager::BusyGuard busy(owner);
        try
        {
            if (owner.InstallDownloads())
            {
                const Tesk::VArray<Tesk::String, Tesk::String> keys = owner.GetPairs().GetKeys();
                for (std::uint64_t i = 0; i < keys.GetCount(); ++i)
                    if (Tesk::ErrorInfo* error = purchaseManager.LoadCombo(keys[i]))
                    {
                        Tesk::LogError(error);
                        break;
                    }
            }
            result = RefreshCourseFiles();
        }
        catch (Tesk::ErrorInfo* error)
        {
            // The keyed-map error is the one thing the program throws; the caller logs or shows it.
            result = error;
        }
    }
    // Not busy while the box waits for the user, who may quit meanwhile.
    TellNoRoomToStore(result);
    return Tesk::CombineErrors(result, ReportRefusedPackages());
}

Tesk::ErrorInfo* CourseFiles::DownloadCourseFiles()
{
    noRoomTold = false;
    Tesk::ErrorInfo* result = RefreshCourseFiles();
    TellNoRoomToStore(result);
    return Tesk::CombineErrors(result, ReportRefusedPackages());
}

void CourseFiles::TellNoRoomToStore(const Tesk::ErrorInfo* refreshError)
{
    if (Tesk::IsLackOfRoom(refreshError))
        TellNoRoomForUpdate(ContentManager::DataFolderShown(frame));
}

void CourseFiles::RefusePackage(const Tesk::String& name, Tesk::ErrorInfo* damage)
{
    Tesk::String text(L"Course package refused, the earlier one stays: ");
    text << name << L": " << damage->GetMessage();
    delete damage;
    Tesk::ErrorInfo* refusal = Tesk::MakeErrorInfo(text);
    Tesk::LogError(refusal);
    if (refusedPackages.Find(name) < 0)
        refusedPackages.Add(name);
}

Tesk::ErrorInfo* CourseFiles::ReportRefusedPackages()
{
    if (refusedPackages.GetCount() == 0)
        return nullptr;
    Tesk::String text = Tesk::Translate(
        L"A course download arrived damaged and was not installed. The course you had stays in use; "
        L"please try again later.");
    Tesk::String names;
    for (std::uint64_t i = 0; i < refusedPackages.GetCount(); ++i)
        names << (i > 0 ? L", " : L"") << refusedPackages[i];
    text << L" (" << names << L")";
    refusedPackages.RemoveAll();
    // The please-wait page's next redraw would cover the box.
    displayWait.Close();
    frame.MessageBox(text);
    return Tesk::MakeErrorInfo(Tesk::String(L"Damaged course packages refused:"), names);
}

void CourseFiles::TellNoRoomForUpdate(const Tesk::String& folder)
{
    // Once for an update: a refresh that could not store it is followed by an unpacking that
    // finds no room either.
    if (noRoomTold.exchange(true))
        return;
    // The folder last, where a path that ends the text cannot be read as part of a sentence.
    Tesk::String text = Tesk::Translate(
        L"The course could not be updated: the disc has no room left for it. The course you had stays in "
        L"use. Make room on the disc, and the update is installed at the next start. Velnora keeps its "
        L"files in this folder:");
    text << L" " << folder;
    // The please-wait page's next redraw would cover the box.
    displayWait.Close();
    frame.MessageBox(text);
}

Tesk::ErrorInfo* CourseFiles::RefreshCourseFiles()
{
    ContentManager::BusyGuard busy(owner);
    StoredPackagesForgotten forgotten(owner);
    // Shown once the request is on its way: writing the page must not hold the request back.
    std::optional<WaitShown> wait;
    try
    {
        Tesk::SoapQueue* queue = frame.GetSoapQueue();
        Tesk::HttpClient* client = frame.GetHttpClient();
        if (queue == nullptr || client == nullptr)
            return Tesk::MakeErrorInfo(Tesk::String(L"No server connection"));

        // A file's text, megabytes of Base64 for a large module, is stored and decoded as bytes;
        // a new large package is inflated for its check while the reply still arrives.
        ArrivingPackages arriving(DownloadsPath(frame), owner.GetUnpackLimit());
        Tesk::SafeItem<Tesk::SimpleSoap> request(new Tesk::SimpleSoap(L"php/purchasesget.php", 0, L"0"));
        request->SetByteTextName(L"Data");
        request->SetReplyWatcher(&arriving);
        request->AddField(L"Rg", identity.GetEmail());
        request->AddField(L"ID", identity.GetDeviceID());
        request->AddField(L"Db", client->GetDatabaseName());
        request->AddField(L"CompulsoryComboLearning", pair.GetLearningLanguage());
        request->AddField(L"CompulsoryComboNative", pair.GetNativeLanguage());
        if (Tesk::ErrorInfo* error = queue->SendAndWait(
                request,
                [&] { wait.emplace(displayWait, Tesk::Translate(L"Downloading purchases information")); }))
            return error;

        // No "PurchasesInfo" means nothing new: what Downloads holds is installed all the same.
        if (Tesk::XMLTag* info = request->top->FindChild(L"PurchasesInfo", nullptr))
            if (Tesk::ErrorInfo* error = StoreDownloadedFiles(info, &arriving))
                return error;
        owner.InstallDownloads();
        return nullptr;
    }
    catch (Tesk::ErrorInfo* error)
    {
        return error;
    }
}

Tesk::ErrorInfo* CourseFiles::StoreDownloadedFiles(Tesk::XMLTag* info, ArrivingPackages* arriving)
{
    // The packages that pass their checks take their places together, after the last child or
    // before a failing child ends the storing (what came before it stays): each file synced once,
    // while the largest check runs, and Downloads once for all of them.
    Tesk::FileReplacementGroup packages;
    Tesk::ErrorInfo* error = nullptr;
    try
    {
        error = StoreFiles(info, packages, arriving);
    }
    catch (Tesk::ErrorInfo*)
    {
        Tesk::ErrorInfo* unstored = packages.Commit();
        if (unstored != nullptr)
            owner.ForgetStoredPackages();
        Tesk::LogError(unstored);
        throw;
    }
    // Packages that did not take their places leave the pass to work from what Downloads holds.
    Tesk::ErrorInfo* unstored = packages.Commit();
    if (unstored != nullptr)
        owner.ForgetStoredPackages();
    return Tesk::CombineErrors(error, unstored);
}

Tesk::ErrorInfo* CourseFiles::StoreFiles(Tesk::XMLTag* info, Tesk::FileReplacementGroup& packages,
                                         ArrivingPackages* arriving)
{
    const Tesk::String downloads = DownloadsPath(frame);
    for (std::uint64_t i = 0; i < info->children.GetCount(); ++i)
    {
        Tesk::XMLTag* child = info->children[i];
        if (child->name == Tesk::String(L"Combo"))
        {
            if (Tesk::ErrorInfo* error = purchaseManager.UpdateCombos(child))
                return error;
            continue;
        }

        const Tesk::XMLTag* fileName = child->FindChild(L"Filename", nullptr);
        Tesk::XMLTag* data = child->FindChild(L"Data", nullptr);
        if (fileName == nullptr || data == nullptr)
            continue;
        // The name becomes a path in Downloads: one bare name, and no hidden or "." entry.
        const Tesk::String& name = fileName->text;
        if (!Tesk::IsVisibleBareFileName(name))
        {
            Tesk::ErrorInfo* refused = Tesk::MakeErrorInfo(Tesk::String(L"Server file name refused:"), name);
            Tesk::LogError(refused);
            continue;
        }

        std::string text = std::move(data->textBytes);
        if (!PackageText::IsPackageName(name))
        {
            text.push_back('\0');
            if (Tesk::ErrorInfo* error = Tesk::ReplaceFile(downloads + name, text.data(), text.size()))
                return error;
            continue;
        }

        // A package that would not unpack never takes the place of one that does. Decoded and
        // checked here once (a large new one was decoded while it arrived, from these very bytes
        // of the reply); the installation pass takes the archive from here.
        std::vector<unsigned char> decoded;
        const bool arrivedDecoded = arriving != nullptr && data->textBytesAt != std::string::npos &&
                                    arriving->DecodedAt(data->textBytesAt, text.size(), decoded);
        PackageText package =
            arrivedDecoded ? PackageText(std::move(text), std::move(decoded)) : PackageText(std::move(text));
        // The server sends every package at every refresh, most of them unchanged, and inflating
        // a large one to check it is most of a refresh's time. One that is on disc as it comes,
        // beside the archive it decodes to, was checked before that archive was installed (the
        // installation pass installs no other), and storing it again would change nothing.
        const std::string& stored = package.GetStoredBytes();
        const std::vector<unsigned char>& archive = package.GetArchive();
        const Tesk::String archivePath = downloads + ContentManager::ArchiveNameOf(name);
        const bool packageOnDisc = Tesk::FileHoldsBytes(downloads + name, stored.data(), stored.size());
        if (!packageOnDisc || !Tesk::FileHoldsBytes(archivePath, archive.data(), archive.size()))
        {
            // The package and its archive go to disc while the check runs, the files stored
            // before them are synced meanwhile, and both join those once the check has passed.
            PackageCheck check(package, owner.GetUnpackLimit(), arriving, name);
            check.Begin();
            Tesk::FileReplacementGroup files;
            Tesk::ErrorInfo* writeError =
                packageOnDisc ? nullptr : files.Add(downloads + name, stored.data(), stored.size());
            if (writeError == nullptr)
                writeError = files.Add(archivePath, archive.data(), archive.size());
            if (writeError == nullptr)
                writeError = files.Sync();
            if (writeError == nullptr)
                writeError = packages.Sync();
            if (Tesk::ErrorInfo* damage = check.Take())
            {
                delete writeError; // refused as damaged, whether or not it could be stored
                RefusePackage(name, damage);
                continue;
            }
            if (writeError != nullptr)
                return writeError;
            packages.Adopt(std::move(files));
        }
        owner.NoteStoredPackage(name);
    }
    return nullptr;
}
