/*
 * Answers questions about one path through stat and access; a failed call or a null path gives
 * false.
 */
#include "core/linux/FileStatusImp.h"

#include <sys/stat.h>
#include <unistd.h>

namespace Tesk
{

bool ReadRegularFileSizeImp(const char* path, std::uint64_t& size)
{
    struct stat status
    {
    };
    if (path == nullptr || ::stat(path, &status) != 0 || !S_ISREG(status.st_mode))
        return false;
    size = static_cast<std::uint64_t>(status.st_size);
    return true;
}

bool IsEnterableFolderImp(const char* path)
{
    struct stat status
    {
    };
    // X_OK alone would also pass an executable file, hence the folder test before it.
    return path != nullptr && ::stat(path, &status) == 0 && S_ISDIR(status.st_mode) &&
           ::access(path, X_OK) == 0;
}

} // namespace Tesk
