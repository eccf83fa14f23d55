#include "shell/linux/PrivateFolder.h"

#include "core/errors/ErrorInfo.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/stat.h>

namespace Tesk
{

namespace
{

constexpr mode_t othersRights = S_IRWXG | S_IRWXO;

/** Takes the group's and others' rights from path unless it is a link; false when they stay. */
bool RestrictOne(const std::string& path, std::string& failure)
{
    struct stat status;
    if (::lstat(path.c_str(), &status) != 0)
    {
        // Gone between the listing and now: nothing left to restrict.
        if (errno == ENOENT)
            return true;
        failure = path + " (" + std::strerror(errno) + ")";
        return false;
    }
    if (S_ISLNK(status.st_mode) || (status.st_mode & othersRights) == 0)
        return true;
    if (::chmod(path.c_str(), status.st_mode & 07777 & ~othersRights) != 0)
    {
        failure = path + " (" + std::strerror(errno) + ")";
        return false;
    }
    return true;
}

} // namespace

void PrivateFolder::RestrictNewFiles()
{
    ::umask(othersRights);
}

ErrorInfo* PrivateFolder::Restrict(const String& folder)
{
    namespace fs = std::filesystem;
    const std::string top = folder.ToStdString();
    std::string first;
    std::string failure;
    if (!RestrictOne(top, failure))
        first = failure;
    std::error_code error;
    // Folder links are not followed: what they point to is not the folder's.
    fs::recursive_directory_iterator it(top, fs::directory_options::skip_permission_denied, error);
    for (; !error && it != fs::recursive_directory_iterator(); it.increment(error))
        if (!RestrictOne(it->path().string(), failure) && first.empty())
            first = failure;
    if (error && error != std::errc::no_such_file_or_directory && first.empty())
        first = top + " (" + error.message() + ")";
    if (first.empty())
        return nullptr;
    return MakeErrorInfo(String(L"Couldn't make the data folder private:"), String(first.c_str()));
}

} // namespace Tesk
