#pragma once

#include <cstdint>

#include "core/errors/ErrorInfo.h"
#include "core/files/PlatformServices.h"
#include "core/text/String.h"

namespace Tesk
{

/*
    The platform half of the library's services on Linux. Each function stands behind a
    portable entry point of the same name without "Imp" (CopyFile, DeleteFile, Unzip here;
    the folder getters, the millisecond counter and the fixed answers elsewhere), which the
    rest of the system calls. None of them holds state or takes a lock.

    The folders: the executable's from /proc/self/exe; the resources beside it at
    "<executable folder>/../Resources", which is how the build lays out bin/ and Resources/;
    the preferences folder in the XDG config home, read from the environment at every call,
    so that tests can point it at a folder of their own.
*/

/** Copies source to target, replacing it, unless noOverwrite is set and target can be opened
    for reading. True when target now holds a copy of source; failures are not reported. */
bool CopyFileImp(String source, String target, bool noOverwrite);

/** Deletes what is at path (a file, a symbolic link itself, an empty folder). True when
    nothing is left there, also when nothing was there. */
bool DeleteFileImp(String path);

/** Unpacks every entry of the ZIP archive into folder, creating the folders that entries
    need and replacing files that exist. The archive comes from the server, so it is refused
    as a whole, before anything is written, when any entry is a symbolic link, has an absolute
    path, would land outside folder or declares more than limit allows. What the entries inflate
    to is counted as they inflate, into temporary files beside their places; an archive that
    unpacks to more than limit, or whose entry inflates to more or less than it declares, is
    refused, and its temporary files and the folders made for them go again. Only an archive
    unpacked whole is put in place, entry by entry. A folder on the way that is a symbolic link
    is refused as well, so that nothing is written through one. */
[[nodiscard]] ErrorInfo* UnzipImp(String archive, String folder, const UnpackLimit& limit);

/** Null when bytes are a whole ZIP archive: at least one entry, each entry's data readable to its
    full length and no further, no more in all than limit allows, and no entry that UnzipImp
    would refuse. Reads from memory only, and never holds more than a piece of an entry. */
[[nodiscard]] ErrorInfo* CheckZipArchiveImp(const void* bytes, std::uint64_t count, const UnpackLimit& limit,
                                            const std::vector<InflatedEntry>* inflated);

/** Adds the owner's write permission to the file (group and others are left as they were).
    False for an empty path, a file whose status cannot be read or a change that fails. */
bool SetFileAttributesNormalImp(String path);

/** Always true: the counter needs no preparing here. */
bool StartMillisecondCounterImp();

/** Milliseconds since the system started, wrapping at 2^32. */
std::uint32_t GetMillisecondsImp();

/** The folder of the running executable. */
String GetExecutableFolderImp();

/** The part of an executable path before its last '/'; the whole path when there is no '/'
    or only one at its start. */
String ExecutableFolderOf(const String& executablePath);

/** The executable's folder followed by "/../Resources". */
String GetResourcesFolderImp();

/** The XDG config home ($XDG_CONFIG_HOME when it is an absolute path, otherwise $HOME/.config,
    with the home folder from the user database when HOME is not set), "/" and name. */
String GetPreferencesFolderImp(String name);

/** "Local Web", the name of the page folder inside the data folder. */
String GetLocalWebFolderNameImp();

/** "<p>&nbsp;</p>". */
String GetEmptyParagraphImp();

/** Always false: lesson reminders are available here. */
bool IsReminderSuppressedImp();

/** The login name of the effective user; empty when the user database has no entry. */
String GetUserNameImp();

} // namespace Tesk
