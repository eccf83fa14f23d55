#pragma once

#include "core/errors/ErrorInfo.h"
#include "core/text/String.h"

namespace Tesk
{

/*
    The portable entry points of the file services. Each passes copies of its arguments to the
    platform function of the same name with "Imp" appended (core/linux/PlatformServicesImp.h)
    and returns its result unchanged. Any thread may call them; they keep no state.
*/

/** Copies source to target, replacing it unless noOverwrite is set and target exists. True
    when target holds a copy of source; nothing is reported otherwise. */
bool CopyFile(const String& source, const String& target, bool noOverwrite);

/** True when nothing is left at path (also when nothing was there). */
bool DeleteFile(const String& path);

/** Unpacks the ZIP archive into folder, replacing files that exist; null on success. An
    archive with a symbolic link, an absolute path or a path leading out of folder is refused
    whole, with nothing written. */
[[nodiscard]] ErrorInfo* Unzip(const String& archive, const String& folder);

} // namespace Tesk
