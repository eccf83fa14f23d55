#include "core/files/PlatformServices.h"

#include "core/linux/PlatformServicesImp.h"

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

ErrorInfo* Unzip(const String& archive, const String& folder)
{
    return UnzipImp(archive, folder);
}

} // namespace Tesk
