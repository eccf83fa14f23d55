#pragma once

#include "core/text/String.h"

namespace Tesk
{

class ErrorInfo;

/** A hold on a folder that lasts as long as its holder: an exclusive lock on a lock file inside
    the folder, so that a second instance of the program on the same data folder finds it taken,
    whichever login or machine started it (a shared home folder). The lock belongs to the open file,
    which the system lets go however the process ends: a crash leaves no stale lock to clear. The
    file itself stays, so that no holder ever locks a file that another has just removed.

    The descriptor goes to no process the program starts. One thread at a time uses an object.
*/
class FolderLock
{
public:
    FolderLock() = default;
    /** Lets the folder go. */
    ~FolderLock();

    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    /** Takes the lock of folder (an existing folder), making its lock file when there is none. A
        holder already holds it: inUse is then set, and the result is null. A lock file that cannot
        be made or locked for another reason (a read-only folder, a file system without locks) is
        the error returned, with inUse clear. Taking a second folder lets the first one go. */
    [[nodiscard]] ErrorInfo* Take(const String& folder, bool& inUse);

    /** Lets the folder go; nothing when none is held. */
    void Release();

    bool IsHeld() const { return descriptor >= 0; }

    /** The lock file's name in the folder. */
    static const wchar_t* const fileName;

private:
    int descriptor = -1;
};

} // namespace Tesk
