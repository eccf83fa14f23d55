#pragma once

#include <cstdint>

#include "core/containers/VarArray.h"
#include "core/files/Directory.h"
#include "core/text/String.h"

namespace Tesk
{

/**
    The disc directory's platform object, over juce::File and juce::RangedDirectoryIterator.

    JUCE matches wildcards case-sensitively on this platform, so a listing reads every entry
    of the folder and matches the wildcard itself, the way the folder listings of the system
    are defined: fnmatch-style ('*', '?', bracket sets), ASCII letters without regard to case,
    and a leading dot matched like any other character.

    Failure texts are a fixed text, one blank and the folder or file as passed. Belongs to the
    thread that owns its DiscDirectory.
*/
class JUCEDirectoryImp
{
public:
    explicit JUCEDirectoryImp(DiscDirectory& owner);

    /** Delivers the pending listing one entry per call, reading the folder first when nothing
        is pending; done is set (and the listing dropped) after the last entry. */
    void Find(bool onlyFolders, const String& folder, const String& wildcard, String& entryName,
              FileDate& date, std::uint64_t& size, bool& done);

    String ChangeTo(const String& folder);
    /** Makes the folder and the levels above it; a failure keeps the system's error number
        (CreateFailure). */
    String CreateFolder(const String& folder);
    /** The system's error number (errno) of the last failed CreateFolder; 0 when none is known. */
    int CreateFailure() const { return createFailure; }
    String RemoveFolder(const String& folder);
    String RemoveFile(const String& fullName);
    String CheckFolder(const String& folder);
    String GetCurrentFolder();

    /** Whether name matches wildcard, ASCII letters case-folded. */
    static bool MatchesWildcard(const wchar_t* name, const wchar_t* wildcard);

private:
    void ReadFolder(bool onlyFolders, const String& folder, const String& wildcard);

    NonSortableVArray<Directory::FileInfo> pending;
    DiscDirectory& owner;
    String currentFolder; // the folder last changed to
    std::uint64_t deliveryIndex = 0;
    int createFailure = 0;
};

} // namespace Tesk
