#include "core/linux/FileSync.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace Tesk
{

namespace
{

ReplacementStepHook stepHook = nullptr;

// fsync on a descriptor of its own: any descriptor of a file syncs all of its written data.
bool Sync(const String& path, int flags, bool& unsupported)
{
    unsupported = false;
    int descriptor;
    do
        descriptor = ::open(path.ToStdString().c_str(), flags | O_CLOEXEC);
    while (descriptor < 0 && errno == EINTR);
    if (descriptor < 0)
        return false;
    int result;
    do
        result = ::fsync(descriptor);
    while (result != 0 && errno == EINTR);
    unsupported = result != 0 && (errno == EINVAL || errno == ENOTSUP);
    ::close(descriptor);
    return result == 0;
}

/** "<text> <path>: <the system's reason>", the reason taken from errno as given. */
ErrorInfo* SystemFailure(const wchar_t* text, const String& path, int error)
{
    String detail = path;
    detail << L": " << String(std::strerror(error));
    return MakeErrorInfo(String(text), detail)->SetSystemError(error);
}

/** Writes every byte to the descriptor; false with errno set on a failure. */
bool WriteAll(int descriptor, const unsigned char* bytes, std::uint64_t count)
{
    while (count > 0)
    {
        const size_t piece = count > (1u << 30) ? (1u << 30) : static_cast<size_t>(count);
        const ssize_t written = ::write(descriptor, bytes, piece);
        if (written < 0)
        {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (written == 0)
        {
            errno = EIO;
            return false;
        }
        bytes += written;
        count -= static_cast<std::uint64_t>(written);
    }
    return true;
}

/** Makes a new temporary file beside path and gives its name; a name that exists already (left
    by a killed run) is passed over, never opened. */
int CreateTemporary(const std::string& path, std::string& temporary)
{
    // Unique within the process; O_EXCL keeps another process's file apart as well.
    static std::atomic<unsigned int> counter{0};
    for (int tries = 0; tries < 1000; ++tries)
    {
        temporary = path + "." + std::to_string(counter.fetch_add(1)) + ".tmp";
        int descriptor;
        do
            descriptor = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        while (descriptor < 0 && errno == EINTR);
        if (descriptor >= 0 || errno != EEXIST)
            return descriptor;
    }
    errno = EEXIST;
    return -1;
}

} // namespace

ErrorInfo* SyncFileImp(const String& path)
{
    bool unsupported = false;
    if (Sync(path, O_RDONLY, unsupported))
        return nullptr;
    return MakeErrorInfo(String(L"Couldn't sync file"), path);
}

ErrorInfo* SyncFolderImp(const String& path)
{
    bool unsupported = false;
    if (Sync(path, O_RDONLY | O_DIRECTORY, unsupported) || unsupported)
        return nullptr;
    return MakeErrorInfo(String(L"Couldn't sync folder"), path);
}

String FolderOfImp(const String& path)
{
    const int slash = path.ReverseFind(L"/");
    if (slash < 0)
        return String(L".");
    if (slash == 0)
        return String(L"/");
    return path.Left(static_cast<unsigned long>(slash));
}

FileReplacementImp::FileReplacementImp(const String& file, bool synced)
    : path(file), target(file.ToStdString()), durable(synced)
{
}

FileReplacementImp::~FileReplacementImp()
{
    Remove();
}

void FileReplacementImp::Remove()
{
    if (descriptor >= 0)
        ::close(descriptor);
    descriptor = -1;
    if (!temporary.empty())
        ::unlink(temporary.c_str());
    temporary.clear();
}

ErrorInfo* FileReplacementImp::Open()
{
    struct stat status
    {
    };
    if (::stat(target.c_str(), &status) == 0 && S_ISDIR(status.st_mode))
        return SystemFailure(L"Couldn't replace file", path, EISDIR);
    descriptor = CreateTemporary(target, temporary);
    if (descriptor < 0)
    {
        const int failure = errno;
        temporary.clear();
        return SystemFailure(L"Couldn't write file", path, failure);
    }
    return nullptr;
}

ErrorInfo* FileReplacementImp::Write(const void* bytes, std::uint64_t count)
{
    if (descriptor < 0)
        return SystemFailure(L"Couldn't write file", path, EBADF);
    if (WriteAll(descriptor, static_cast<const unsigned char*>(bytes), count))
        return nullptr;
    const int failure = errno;
    Remove();
    return SystemFailure(L"Couldn't write file", path, failure);
}

void FileReplacementImp::StartWriteBack()
{
    // Only a hint: what it does not start, the sync does.
    if (descriptor >= 0)
        ::sync_file_range(descriptor, 0, 0, SYNC_FILE_RANGE_WRITE);
}

ErrorInfo* FileReplacementImp::Seek(std::uint64_t position)
{
    if (descriptor < 0)
        return SystemFailure(L"Couldn't write file", path, EBADF);
    if (::lseek(descriptor, static_cast<off_t>(position), SEEK_SET) >= 0)
        return nullptr;
    const int failure = errno;
    Remove();
    return SystemFailure(L"Couldn't write file", path, failure);
}

ErrorInfo* FileReplacementImp::Close()
{
    if (descriptor < 0)
        return temporary.empty() ? SystemFailure(L"Couldn't write file", path, EBADF) : nullptr;
    // Synced before the rename: a power cut after it must not find the new name on data that
    // never reached the disc, which would read as an empty file.
    bool written = true;
    int failure = 0;
    if (durable)
    {
        int synced;
        do
            synced = ::fsync(descriptor);
        while (synced != 0 && errno == EINTR);
        // A file system that cannot sync (a pipe-like special file) still takes the rename.
        written = synced == 0 || errno == EINVAL || errno == ENOTSUP;
        failure = errno;
    }
    if (::close(descriptor) != 0 && written)
    {
        written = false;
        failure = errno;
    }
    descriptor = -1;
    if (written)
        return nullptr;
    Remove();
    return SystemFailure(L"Couldn't write file", path, failure);
}

ErrorInfo* FileReplacementImp::Commit()
{
    if (ErrorInfo* error = PutInPlace())
        return error;
    // The rename itself is durable once the folder is synced; until then a power cut may still
    // bring back the old file (never an empty one).
    return durable ? SyncFolderImp(FolderOfImp(path)) : nullptr;
}

ErrorInfo* FileReplacementImp::PutInPlace()
{
    if (ErrorInfo* error = Close())
        return error;
    if (stepHook != nullptr)
        stepHook(ReplacementStep::written, path);

    // rename replaces the old file in one step: whoever opens it finds the old or the new one.
    if (std::rename(temporary.c_str(), target.c_str()) != 0)
    {
        const int failure = errno;
        Remove();
        return SystemFailure(L"Couldn't replace file", path, failure);
    }
    temporary.clear();
    if (stepHook != nullptr)
        stepHook(ReplacementStep::renamed, path);
    return nullptr;
}

namespace
{

ErrorInfo* Replace(const String& path, const void* bytes, std::uint64_t count, bool durable)
{
    FileReplacementImp replacement(path, durable);
    if (ErrorInfo* error = replacement.Open())
        return error;
    if (ErrorInfo* error = replacement.Write(bytes, count))
        return error;
    return replacement.Commit();
}

} // namespace

ErrorInfo* ReplaceFileImp(const String& path, const void* bytes, std::uint64_t count)
{
    return Replace(path, bytes, count, true);
}

ErrorInfo* ReplaceFileUnsyncedImp(const String& path, const void* bytes, std::uint64_t count)
{
    return Replace(path, bytes, count, false);
}

bool IsReplacementTemporaryImp(const String& name)
{
    const unsigned long length = name.Length();
    if (length < 7 || name.Right(4) != String(L".tmp"))
        return false;
    unsigned long i = length - 4;
    const unsigned long digitsEnd = i;
    while (i > 0 && name[i - 1] >= L'0' && name[i - 1] <= L'9')
        --i;
    // At least one digit, then a "." with a name before it.
    return i < digitsEnd && i >= 2 && name[i - 1] == L'.';
}

void SetReplacementStepHookImp(ReplacementStepHook hook)
{
    stepHook = hook;
}

} // namespace Tesk
