#pragma once

#include "core/text/String.h"

namespace Tesk
{

/*
    The application's well-known folders. Each getter asks the platform on its first call and
    keeps the answer for the life of the process; later calls return the kept text, even when the
    platform would now answer otherwise. The first calls happen on the start-up thread; after that
    any thread may call them (the first call is also safe when several threads race to it).
*/

/** The folder of the running executable. */
String GetExecutableFolder();

/** The user's preferences folder for name; the name of the first call is the one used. */
String GetPreferencesFolder(const String& name);

/** "Local Web", the name of the page-template folder. */
String GetLocalWebFolderName();

/** The executable folder followed by "/../Resources"; the argument is not used. */
String GetResourcesFolder(const String& name);

} // namespace Tesk
