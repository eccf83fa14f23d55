/*
 * Forwards copying, deleting, unpacking and replacing to the Linux functions, and adds
 * replacements that first compare and skip the write when the target already holds the right
 * bytes. Bytes in memory are compared with the file piece by piece; for a copy between files, both
 * are read whole. A target that is missing or can't be read counts as different, so the write goes
 * ahead and reports its own failure if there is one.
 */
#include "core/files/PlatformServices.h"

#include "core/files/BaseFile.h"
#include "core/files/Directory.h"
#include "core/linux/FileSync.h"
#include "core/linux/PlatformServicesImp.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace Tesk
{

bool CopyFile(const String& source, const String& target, bool noOverwrite)
{
    return CopyFileImp(source, target, noOverwrite);
}

bool DeleteFile(const String& path)
{
    return DeleteFileImp(path);
}

ErrorInfo* Unzip(const String& archive, const String& folder, const UnpackLimit& limit)
{
    return UnzipImp(archive, folder, limit);
}

ErrorInfo* CheckZipArchive(const void* bytes, std::uint64_t count, const UnpackLimit& limit,
                           const std::vector<InflatedEntry>* inflated)
{
    return CheckZipArchiveImp(bytes, count, limit, inflated);
}

ErrorInfo* ReplaceFile(const String& path, const void* bytes, std::uint64_t count)
{
    return ReplaceFileImp(path, bytes, count);
}

bool FileHoldsBytes(const String& path, const void* data, std::uint64_t count)
{
    const auto* bytes = static_cast<const unsigned char*>(data);
    ReadableFile file(path);
    if (ErrorInfo* error = file.Open())
    {
        delete error;
        return false;
    }
    std::uint64_t size = 0;
    ErrorInfo* error = file.GetSize(size);
    bool same = error == nullptr && size == count;
    // A piece is at most 65536 bytes, so 150000 bytes are compared as 65536, 65536 and 18928. A
    // count of 0 gives an empty vector, but the loop then doesn't run.
    std::vector<unsigned char> piece(static_cast<size_t>(std::min<std::uint64_t>(count, 1 << 16)));
    for (std::uint64_t at = 0; same && at < count;)
    {
        const std::uint64_t wanted = std::min<std::uint64_t>(count - at, piece.size());
        error = file.ReadExactly(piece.data(), wanted);
        // A failed read clears same, which ends the loop before error could be overwritten; it is
        // deleted once, after the tail check.
        same = error == nullptr && std::memcmp(piece.data(), bytes + at, static_cast<size_t>(wanted)) == 0;
        at += wanted;
    }
    if (same)
    {
        // A file that grew after its size was read holds more than these bytes.
        unsigned char extra = 0;
        // Goes in as the number of bytes wanted and comes back as the number read, so 0 or the end
        // flag means that nothing follows the compared bytes.
        std::uint64_t got = 1;
        bool end = false;
        ErrorInfo* tail = file.Read(&extra, got, end);
        same = tail == nullptr && (end || got == 0);
        delete tail;
    }
    delete error;
    IgnoreError(file.Close()); // the bytes are compared
    return same;
}

ErrorInfo* ReplaceFileUnlessSame(const String& path, const void* bytes, std::uint64_t count)
{
    if (FileHoldsBytes(path, bytes, count))
        return nullptr;
    return ReplaceFileImp(path, bytes, count);
}

ErrorInfo* ReplaceTextFile(const String& path, const String& text, bool terminator)
{
    const size_t size = text.ToUTF8(nullptr, false); // with the NUL
    std::unique_ptr<char[]> bytes(new char[size]);
    text.ToUTF8(bytes.get(), false);
    // The measured size counts the NUL: "ab" gives 3, so 3 bytes are written with terminator set
    // and 2 without.
    return ReplaceFileImp(path, bytes.get(), terminator ? size : size - 1);
}

namespace
{

/** The whole file, or the error of reading it. */
ErrorInfo* ReadAll(const String& path, std::vector<unsigned char>& bytes, bool& opened)
{
    ReadableFile file(path);
    opened = false;
    if (ErrorInfo* error = file.Open())
        return error;
    opened = true;
    std::uint64_t size = 0;
    ErrorInfo* error = file.GetSize(size);
    if (error == nullptr)
    {
        bytes.resize(static_cast<size_t>(size));
        if (size > 0)
            error = file.ReadExactly(bytes.data(), size);
    }
    IgnoreError(file.Close()); // the bytes are read
    return error;
}

} // namespace

namespace
{

ErrorInfo* CopyUnlessSame(const String& source, const String& target, bool durable)
{
    std::vector<unsigned char> bytes;
    bool opened = false;
    // An unreadable source returns here, before the target is read or written.
    if (ErrorInfo* error = ReadAll(source, bytes, opened))
        return error;

    // Most starts find the same copy there already: no write, and no sync for it.
    std::vector<unsigned char> held;
    // A target that can't be read is no failure of the copy: its error is deleted below and the
    // file is written anew.
    ErrorInfo* heldError = ReadAll(target, held, opened);
    const bool same = heldError == nullptr && held == bytes;
    delete heldError;
    if (same)
        return nullptr;
    return durable ? ReplaceFileImp(target, bytes.data(), bytes.size())
                   : ReplaceFileUnsyncedImp(target, bytes.data(), bytes.size());
}

} // namespace

ErrorInfo* ReplaceFileByCopy(const String& source, const String& target)
{
    return CopyUnlessSame(source, target, true);
}

ErrorInfo* RefreshFileCopy(const String& source, const String& target)
{
    return CopyUnlessSame(source, target, false);
}

void RemoveStaleReplacements(const String& folder)
{
    // The pattern only narrows the listing. The name test in the loop decides: "page.html.12.tmp"
    // goes, while "notes.tmp" has no number before its ending and stays.
    DiscDirectory files(folder, Directory::filesOnly, L"*.tmp");
    String name;
    FileDate date;
    std::uint64_t size = 0;
    ErrorInfo* error = nullptr;
    for (bool more = files.GetFirstEntry(name, date, size, error); more;
         more = files.GetNextEntry(name, date, size, error))
        if (IsReplacementTemporaryImp(name))
            IgnoreError(files.RemoveFile(name)); // tried again the next time
    delete error;
}

} // namespace Tesk
