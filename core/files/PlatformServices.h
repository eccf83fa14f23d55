#pragma once

#include "core/errors/ErrorInfo.h"
#include "core/text/String.h"

#include <cstdint>
#include <vector>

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

/** How much one archive may unpack to, in all and in any one entry. An archive's headers may
    claim anything, so what its entries inflate to is counted while they inflate; an entry whose
    header already claims more is refused without inflating it. A few hundred kilobytes can
    inflate to gigabytes, so every archive from outside is unpacked under a limit. */
struct UnpackLimit
{
    static constexpr std::uint64_t defaultBytes = std::uint64_t(256) << 20;

    std::uint64_t total = defaultBytes;
    std::uint64_t perEntry = defaultBytes;
};

/** Unpacks the ZIP archive into folder, replacing files that exist; null on success. An
    archive with a symbolic link, an absolute path or a path leading out of folder is refused
    whole, with nothing written; so is one that unpacks to more than limit allows, or whose
    entries do not inflate to the sizes they declare: each entry is written beside its place and
    put there only once every entry is whole. */
[[nodiscard]] ErrorInfo* Unzip(const String& archive, const String& folder,
                               const UnpackLimit& limit = UnpackLimit());

/** An entry of a ZIP archive whose stored bytes were inflated whole: the bytes at start, length
    long (deflated when compressed is set), gave exactly size bytes and then ended, as every reader
    of entries reads them (ZipEntryReader). */
struct InflatedEntry
{
    std::int64_t start = 0;
    std::int64_t length = 0;
    bool compressed = false;
    std::uint64_t size = 0;
};

/** Null when bytes are a whole ZIP archive that Unzip would take under limit: at least one entry,
    the data of every entry readable to its full length and no further, no more unpacked than
    limit allows, and no entry that Unzip refuses. An empty, cut, foreign or oversized archive gets
    the error "Not a whole zip archive" and what was wrong. An entry whose stored bytes are those
    of an entry in inflated (when given: inflated from these very bytes, ArrivingArchive) is taken
    at the size they inflated to, without inflating it again. */
[[nodiscard]] ErrorInfo* CheckZipArchive(const void* bytes, std::uint64_t count,
                                         const UnpackLimit& limit = UnpackLimit(),
                                         const std::vector<InflatedEntry>* inflated = nullptr);

/** Replaces the file at path by one holding exactly count bytes, in one step (a temporary file
    beside it, synced, then renamed over it): path holds the old file or the new one, never part
    of either. A failure leaves path as it was and names the file and the system's reason. Every
    file that the program rewrites whole goes through here. */
[[nodiscard]] ErrorInfo* ReplaceFile(const String& path, const void* bytes, std::uint64_t count);

/** Whether the file at path holds exactly these count bytes, no more and no fewer; false when it
    cannot be read. The file is read in pieces, and only as far as its first difference. */
bool FileHoldsBytes(const String& path, const void* bytes, std::uint64_t count);

/** ReplaceFile, unless the file at path already holds exactly these bytes: it is then left as
    it is, which spares the write and its syncs. The comparison reads the file in pieces. */
[[nodiscard]] ErrorInfo* ReplaceFileUnlessSame(const String& path, const void* bytes, std::uint64_t count);

/** ReplaceFile with text in UTF-8 without a mark, followed by a NUL byte when terminator is set. */
[[nodiscard]] ErrorInfo* ReplaceTextFile(const String& path, const String& text, bool terminator);

/** ReplaceFile with the bytes of source; a target that already holds them is left untouched. */
[[nodiscard]] ErrorInfo* ReplaceFileByCopy(const String& source, const String& target);

/** ReplaceFileByCopy for a copy that is compared with its source and made again at every start
    (the page templates): replaced in one step as well, but not synced, so that a first start does
    not wait for the disc twice for every file. A power cut may leave an old, empty or missing
    copy, which the next start finds differing and copies again. */
[[nodiscard]] ErrorInfo* RefreshFileCopy(const String& source, const String& target);

/** Removes from folder the temporary files that a replacement cut short by a kill left; only
    for a folder in which no replacement runs at the same time. What cannot go stays. */
void RemoveStaleReplacements(const String& folder);

} // namespace Tesk
