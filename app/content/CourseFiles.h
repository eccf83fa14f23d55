#pragma once

#include "core/containers/VarArray.h"
#include "core/errors/ErrorInfo.h"
#include "core/text/String.h"

#include <atomic>

class ArrivingPackages;
class ContentManager;
struct ContentParts;
class DisplayWait;
class Identity;
class LanguagePair;
class PurchaseManager;

namespace Tesk
{
class FileReplacementGroup;
class ProxyApp;
class XMLTag;
} // namespace Tesk

/** The course files from the server and the start-up load: asks the server for the current pair's
    course files and catalogue updates, stores them in D/"Downloads" (D the data folder) and has its
    owner install them; then tells the user of the packages refused as damaged, and of an update
    the disc had no room for.

    A ".dat" package whose text is not a whole archive, or would unpack to more than the owner's
    unpack limit, never replaces the one on disc: it is refused, logged and kept in a list until the
    next report, whether the store here or the owner's installation pass found it. The store
    converts and checks each package once, writes its archive beside it and notes it for the pass
    that follows, which then leaves both as they are; a ".dat" and archive that already hold the
    same bytes are left as they are unchecked (the server sends every package at every refresh).

    Ownership: the content manager owns it. It runs its owner's installation pass and holds its
    owner busy while it works, so it takes the owner itself. Of the content's parts (ContentParts)
    it holds the frame (the data folder, the server link and the message box), the please-wait
    page, the identity and the language pair a request sends, and the catalogue keeper, all the
    application's.

    Threads: the start-up task and the form-query thread, one operation at a time. The list of
    refused packages is used only by those operations, so no lock guards it; the owner's lock guards
    its busy counter, taken and released on its own, never around another lock.
*/
class CourseFiles
{
public:
    CourseFiles(ContentManager& owner, const ContentParts& parts);

    CourseFiles(const CourseFiles&) = delete;
    CourseFiles& operator=(const CourseFiles&) = delete;

    /** The start-up load: the installation pass, the stored catalogues of the registered pairs,
        then the course-file refresh, whose error is the result. */
    [[nodiscard]] Tesk::ErrorInfo* LoadAtStart();
    /** Asks the server for the current pair's course files and catalogue updates, stores them and
        runs an installation pass; then tells the user of a file it had no room to store and of
        any package refused as damaged (boxes, on this worker thread); the refusal is also the
        error when nothing else failed. */
    [[nodiscard]] Tesk::ErrorInfo* DownloadCourseFiles();
    /** Handles the children of a reply's "PurchasesInfo", read with the texts of its "Data"
        elements as bytes (SimpleSoap::SetByteTextName), which it takes: catalogues and files. A ".dat" item
        whose text is not a whole archive within the unpack limit is refused, logged and kept for
        the report; the items after it are stored. Each ".dat" stored beside its archive is noted
        for the installation pass (ContentManager::NoteStoredPackage). The check of a package
        takes what arriving inflated of it while the reply came, when given. */
    [[nodiscard]] Tesk::ErrorInfo* StoreDownloadedFiles(Tesk::XMLTag* info,
                                                        ArrivingPackages* arriving = nullptr);

    /** Logs the refusal of the package name for damage, which it deletes, and keeps the name for
        the next report. */
    void RefusePackage(const Tesk::String& name, Tesk::ErrorInfo* damage);
    /** Tells the user, in a box on this worker thread, that the course could not be updated for want
        of room on the disc in folder, and that the course they had stays in use; once from the
        beginning of a start-up load or a refresh (LoadAtStart, DownloadCourseFiles) on, through
        the language pack's unpacking that follows it. */
    void TellNoRoomForUpdate(const Tesk::String& folder);
    /** The names of the ".dat" packages refused as damaged since the last report. */
    const Tesk::VArray<Tesk::String, Tesk::String>& GetRefusedPackages() const { return refusedPackages; }

private:
    [[nodiscard]] Tesk::ErrorInfo* RefreshCourseFiles(); // DownloadCourseFiles without the report
    /** StoreDownloadedFiles but for the packages, which it adds to packages to be put in place. */
    [[nodiscard]] Tesk::ErrorInfo* StoreFiles(Tesk::XMLTag* info, Tesk::FileReplacementGroup& packages,
                                              ArrivingPackages* arriving);
    /** Tells the user that the course could not be updated (TellNoRoomForUpdate) when the
        refresh's error is for want of room on the disc: a file of the reply that could not be
        stored. */
    void TellNoRoomToStore(const Tesk::ErrorInfo* refreshError);
    /** Tells the user which packages were refused, in a box, and forgets them; the error names
        them for the caller's log. Null when none was refused. */
    [[nodiscard]] Tesk::ErrorInfo* ReportRefusedPackages();

    ContentManager& owner;
    Tesk::ProxyApp& frame;
    DisplayWait& displayWait;
    Identity& identity;
    LanguagePair& pair;
    PurchaseManager& purchaseManager;
    Tesk::VArray<Tesk::String, Tesk::String> refusedPackages; // each name once
    // Whether the no-room box was shown since the last start-up load or refresh began; the
    // unpacking that shows it may run on another thread.
    std::atomic<bool> noRoomTold{false};
};
