#pragma once

#include "core/errors/ErrorInfo.h"
#include "core/text/String.h"

#include <cstdint>

namespace Tesk
{

/*
    Making what was written survive a kill or a power cut. A closed file's data can sit in the
    system's cache for many seconds; a rename that replaces a file is itself only an entry in its
    folder. A file that is to replace another is therefore written beside it under a temporary
    name, synced, renamed over it, and the folder synced after that, so that the disc holds the
    old file or the new one, never a half-written file or a new name for data that was not yet
    written. No state but the counter of temporary names; any thread.
*/

/** Writes the file's data and size through to the disc ("Couldn't sync file" and the path). */
[[nodiscard]] ErrorInfo* SyncFileImp(const String& path);

/** Writes the folder's entries through to the disc, so that a rename into it is durable
    ("Couldn't sync folder" and the path). A file system that cannot sync folders is no error. */
[[nodiscard]] ErrorInfo* SyncFolderImp(const String& path);

/** The folder that path names a file in: what comes before its last "/" ("." for none). */
String FolderOfImp(const String& path);

/** Replaces the file at path by one that holds exactly count bytes, in one step: the bytes go to
    a new temporary file in the same folder, named path + "." + digits + ".tmp", which is synced
    and renamed over path; then the folder is synced. Whoever opens path, in this process or after
    a crash, finds the old file whole or the new one whole. On a failure the temporary file is
    removed, path stays as it was, and the error names the file and the system's reason ("No space
    left on device"), whose number it carries (ErrorInfo::GetSystemError). A folder at path is never
    replaced. */
[[nodiscard]] ErrorInfo* ReplaceFileImp(const String& path, const void* bytes, std::uint64_t count);

/** A replacement written in pieces, for data that is not held whole: Open makes the temporary file
    beside path (named as ReplaceFileImp names its own, so that a kill leaves nothing that
    RemoveStaleReplacements would not find), Write adds to it, Close ends it (synced first when
    durable), and Commit closes it if need be, renames it over path and, when durable, syncs the
    folder. Until Commit, path holds what it held; a replacement destroyed before its Commit
    removes its temporary file, and so does any failure. Several may stand open at once, so that
    files written one after the other appear together. One thread at a time. */
class FileReplacementImp
{
public:
    FileReplacementImp(const String& path, bool durable);
    ~FileReplacementImp();
    FileReplacementImp(const FileReplacementImp&) = delete;
    FileReplacementImp& operator=(const FileReplacementImp&) = delete;

    /** Makes the temporary file; a folder at path is refused ("Couldn't replace file"). */
    [[nodiscard]] ErrorInfo* Open();
    /** Appends count bytes ("Couldn't write file" and the system's reason). */
    [[nodiscard]] ErrorInfo* Write(const void* bytes, std::uint64_t count);
    /** Moves where the next Write goes, counted from the start of the new file. */
    [[nodiscard]] ErrorInfo* Seek(std::uint64_t position);
    /** Starts what was written on its way to the disc without waiting for it, so that the sync
        in Close, when it comes, finds less to wait for. Nothing when the file is not open. */
    void StartWriteBack();
    /** Ends the writing: syncs the temporary file when durable, and closes it. */
    [[nodiscard]] ErrorInfo* Close();
    /** Puts the temporary file in the place of path ("Couldn't replace file"), without the
        folder's sync: for files that are put in place together, their folder synced once after. */
    [[nodiscard]] ErrorInfo* PutInPlace();
    /** PutInPlace, then the folder's sync when durable. */
    [[nodiscard]] ErrorInfo* Commit();

    const String& GetPath() const { return path; }

private:
    void Remove(); // the temporary file, once it cannot become path any more

    String path;
    std::string target;
    std::string temporary; // empty until Open, and again once removed or renamed
    int descriptor = -1;
    bool durable;
};

/** ReplaceFileImp without either sync, for a file that is made again whenever it is found to
    differ: still one step for whoever opens path while the system runs, but a power cut may leave
    the old file, an empty one or none. */
[[nodiscard]] ErrorInfo* ReplaceFileUnsyncedImp(const String& path, const void* bytes, std::uint64_t count);

/** Whether name (a file name without its folder) is a temporary file of ReplaceFileImp: a name, a
    ".", one or more digits and ".tmp". A run that was killed between the steps leaves one. */
bool IsReplacementTemporaryImp(const String& name);

/** The points between the steps of a replacement, for a test that ends the process there as a
    kill would: after the temporary file is written and synced, and after the rename. */
enum class ReplacementStep
{
    written,
    renamed
};

/** A test seam: called at each step of every replacement while set; null (the default) in the
    program. Not locked: set it before the replacements it is to see. */
using ReplacementStepHook = void (*)(ReplacementStep step, const String& path);
void SetReplacementStepHookImp(ReplacementStepHook hook);

} // namespace Tesk
