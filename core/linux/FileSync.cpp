#include "core/linux/FileSync.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace Tesk
{

namespace
{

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

} // namespace Tesk
