#pragma once

#include "core/text/String.h"

namespace Tesk
{

class ErrorInfo;

/** Keeps a folder, the data folder, for its user alone, so that no other user of the machine can
    read or change what the program keeps there (personal details, the own server's keys):
    - RestrictNewFiles makes everything the process makes from then on (and every program it
      starts) private: no rights for the group or others (the file mode mask 077), so folders are
      made 0700 and files 0600;
    - Restrict takes those rights from the folder and everything already below it, as a folder
      made by an older version has them. Symbolic links are neither changed nor followed.

    Both belong to the start-up, before other threads make files: the mask is the process's. */
class PrivateFolder
{
public:
    static void RestrictNewFiles();

    /** Restricts folder and all below it; the first thing that could not be restricted, the rest
        is restricted all the same. A folder that does not exist is no error. */
    [[nodiscard]] static ErrorInfo* Restrict(const String& folder);
};

} // namespace Tesk
