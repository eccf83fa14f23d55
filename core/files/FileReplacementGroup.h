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
    waiting for them, so that work done between the last Add and Commit (a check of what is to be
    put in place) runs while the disc takes the writes. Until Commit every path holds what it
    held; a group destroyed before its Commit removes what it wrote, and so does any failure. A
    Commit that fails part way leaves the files put in place before the failure as they are.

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
        the system's reason, as ReplaceFile's does. After a failure the group writes nothing more
        and its Commit puts nothing in place. */
    [[nodiscard]] ErrorInfo* Add(const String& path, const void* bytes, std::uint64_t count);

    /** Syncs each file written so far, so that Commit has only the renames and the folders' syncs
        left: for a caller that has other work to wait for before it commits. */
    [[nodiscard]] ErrorInfo* Sync();

    /** Syncs each file written (those Sync has not), renames each over its path in the order
        added, then syncs their folders, each once. */
    [[nodiscard]] ErrorInfo* Commit();

private:
    std::vector<std::unique_ptr<FileReplacementImp>> files;
    bool ended = false; // after a failure or the Commit: nothing more is written or put in place
};

} // namespace Tesk
