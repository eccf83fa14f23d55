/*
 * Guards a folder with an exclusive flock on a file inside it, held for as long as the descriptor
 * stays open; closing it in Release gives the folder up.
 */
#include "shell/linux/FolderLock.h"

#include "core/errors/ErrorInfo.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace Tesk
{

const wchar_t* const FolderLock::fileName = L"InUse.lock";

FolderLock::~FolderLock()
{
    Release();
}

ErrorInfo* FolderLock::Take(const String& folder, bool& inUse)
{
    inUse = false;
    // Comes before the open because flock treats each open separately: taking the same folder
    // again would otherwise collide with this object's own lock and report inUse. A Take that then
    // fails leaves nothing held.
    Release();

    const String path = folder + L"/" + fileName;
    const int opened = open(path.ToStdString().c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (opened < 0)
        return MakeErrorInfo(
            String(L"Couldn't open the lock file") + L" (" + String(std::strerror(errno)) + L")", path);

    int result = 0;
    do
        result = flock(opened, LOCK_EX | LOCK_NB);
    while (result != 0 && errno == EINTR);
    if (result != 0)
    {
        const int reason = errno;
        close(opened);
        if (reason == EWOULDBLOCK)
        {
            inUse = true;
            return nullptr;
        }
        return MakeErrorInfo(
            String(L"Couldn't lock the lock file") + L" (" + String(std::strerror(reason)) + L")", path);
    }
    descriptor = opened;
    return nullptr;
}

void FolderLock::Release()
{
    if (descriptor < 0)
        return;
    close(descriptor);
    descriptor = -1;
}

} // namespace Tesk
