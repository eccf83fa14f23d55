#pragma once

#include "core/errors/ErrorInfo.h"
#include "core/text/String.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Tesk
{

class FileReplacementImp;

/** Files that are replaced together, each as ReplaceFile replaces one (written beside its place
    under a temporary name, synced, renamed over it), but synced as a group: each file's data is
    synced once and each folder once after all the renames, where one ReplaceFile after another
    syncs the folder again for every file.

    Add writes a file beside its place and starts its bytes on their way to the disc without
    waiting for them, so that work done before the Commit (a check of what is to be put in place)
    runs while the disc takes the writes; Sync waits for them early, for a caller that has other
    work to wait for before it commits. Until Commit every path holds what it held. A group
    destroyed before its Commit removes what it wrote, and so does a failing Add or Sync, after
    which the group holds nothing and takes nothing more: the files of a group take their places
    all or none, unless a Commit fails part way, which leaves those put in place before the
    failure as they are. Once it has failed, its Sync and Commit fail too, so that a caller who
    put the first failure aside is not told that the group went in.

    Ownership: it owns its temporary files until they are in place. Threads: one at a time; it
    takes no lock.
*/
class FileReplacementGroup
{
public:
    FileReplacementGroup();
    ~FileReplacementGroup();

    FileReplacementGroup(const FileReplacementGroup&) = delete;
    FileReplacementGroup& operator=(const FileReplacementGroup&) = delete;

    /** Writes count bytes beside path, which they are to replace; the error names the file and
        the system's reason, as ReplaceFile's does. After a failure, here or in Sync, the group
        writes nothing more. */
    [[nodiscard]] ErrorInfo* Add(const String& path, const void* bytes, std::uint64_t count);

    /** Takes over the files that other holds, to put them in place with its own; other is left
        empty. A group that has failed removes them instead. */
    void Adopt(FileReplacementGroup&& other);

    /** Syncs each file written that is not synced yet, so that Commit has only the renames and the
        folders' syncs left. Fails as Commit does once the group has failed. */
    [[nodiscard]] ErrorInfo* Sync();

    /** Syncs each file not synced yet, renames each over its path in the order added, then syncs
        their folders, each once; the group is then empty. Nothing to do (null) for a group that
        holds no file and has not failed; one that has failed says so ("Couldn't replace files",
        with the first failure's system error number). */
    [[nodiscard]] ErrorInfo* Commit();

private:
    /** Removes every file written; the group writes nothing more. */
    ErrorInfo* Fail(ErrorInfo* error);
    /** The error of a Sync or Commit after the group failed. */
    [[nodiscard]] ErrorInfo* Failed() const;

    std::vector<std::unique_ptr<FileReplacementImp>> files;
    bool failed = false;
    int failure = 0; // the system error number of the first failure
};

} // namespace Tesk
