#pragma once

#include "core/errors/ErrorInfo.h"
#include "core/text/String.h"

namespace Tesk
{

/*
    Making what was written survive a power cut. A closed file's data can sit in the system's
    cache for many seconds; a rename that replaces a file is itself only an entry in its folder.
    A file that is to replace another is therefore synced before the rename, and the folder
    after it, so that the disc holds the old file or the new one, never a new name for data that
    was not yet written. No state, no lock; any thread.
*/

/** Writes the file's data and size through to the disc ("Couldn't sync file" and the path). */
[[nodiscard]] ErrorInfo* SyncFileImp(const String& path);

/** Writes the folder's entries through to the disc, so that a rename into it is durable
    ("Couldn't sync folder" and the path). A file system that cannot sync folders is no error. */
[[nodiscard]] ErrorInfo* SyncFolderImp(const String& path);

} // namespace Tesk
