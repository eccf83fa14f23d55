#pragma once

#include "core/errors/ErrorInfo.h"
#include "core/text/String.h"

/** The reader of a text bundle: many text files of a folder tree in one file, as the server sends
    course scripts, help texts and translations.

    For each file a bundle holds its path relative to the target folder on a line of its own ("/"
    between the parts, or backslashes when the line holds no "/"), its lines, and an end line holding
    the end marker anywhere. A bundle comes from the server, so every path is checked before anything
    is written: no ".." part, no level below the target folder that is a symbolic link, and nothing
    outside the folder the caller confines it to. A bundle may be of any size: it is read and its
    files written in pieces, so a split holds one piece and one line of it, and a line longer than
    StreamedLineFile takes stops the split with an error.

    Ownership: nothing; a split keeps what it learns about the folders for its own length only.

    Threads: any thread, for bundles and folders that no other thread writes at the same time; it
    takes no lock and keeps no state between calls.
*/
class TextBundle
{
public:
    TextBundle() = delete;

    /** Writes the files of the bundle at bundlePath into targetFolder. Every file must lie inside
        confinedTo (targetFolder or a folder below it): a path with a ".." part, one through a
        symbolic link or one outside confinedTo stops the split with an error; files completed
        before stay written. A bundle that ends inside an entry is no error: that file gets the
        lines collected for it. */
    [[nodiscard]] static Tesk::ErrorInfo*
    Split(const Tesk::String& bundlePath, const Tesk::String& targetFolder, const Tesk::String& confinedTo);
};
