#include "core/util/WellKnownFolders.h"

#include "core/linux/PlatformServicesImp.h"

namespace Tesk
{

// Filled once, by whichever call comes first, and never changed or destroyed, so that the texts
// can still be read from static objects' destructors at exit.

String GetExecutableFolder()
{
    static const String* const folder = new String(GetExecutableFolderImp());
    return *folder;
}

String GetPreferencesFolder(const String& name)
{
    static const String* const folder = new String(GetPreferencesFolderImp(name));
    return *folder;
}

String GetLocalWebFolderName()
{
    static const String* const folder = new String(GetLocalWebFolderNameImp());
    return *folder;
}

String GetResourcesFolder(const String&)
{
    static const String* const folder = new String(GetResourcesFolderImp());
    return *folder;
}

} // namespace Tesk
