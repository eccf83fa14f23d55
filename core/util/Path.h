#pragma once

#include "core/text/String.h"

namespace Tesk
{

// Conversion and normalisation of folder paths, and the splitting of a path into folder, file
// name and extension. A path may use "/" and the backslash; GetFileName also takes ":" as the
// end of a folder part. All are pure functions on short texts, safe on any thread, and none
// touches the disc except SetFileAttributesNormal.

/** Whether the platform joins path parts with a backslash; not on this one. */
constexpr bool UsesBackslashSeparator = false;

/** The path written with the native separator "/". A path without a backslash is returned
    unchanged; runs of backslashes count as one; a final separator is kept. */
String MakeNativePath(const String& path);

/** The path with every ".." resolved against the part before it and empty parts dropped, joined
    with the native separator; a leading "/" or backslash is kept, a trailing one is not. "." is
    left alone, and a ".." that has nothing but ".." before it stays, so "../../x" keeps both. */
String NormalisePath(const String& path);

/** The part after the last "/", ":" or backslash; the whole path when there is none; an empty
    text when the path ends with one of them. */
String GetFileName(const String& path);

/** The path without its file name and without the one "/" or backslash that then ends it (a
    ":" stays); an empty text when the path is only a file name. */
String GetFolderPart(const String& path);

/** Splits at the last "." of the whole text (even one in a folder part): returns the text before
    it and sets extension to the rest, the "." included. Without a "." returns the whole name and
    empties extension. */
String SplitExtension(const String& name, String& extension);

/** Whether name can stand for a file of one folder and nothing else: not empty, and without "/",
    a backslash, ".." or a NUL character. Names from outside that are joined to a folder are
    checked with this first. */
bool IsBareFileName(const String& name);

/** A bare file name (IsBareFileName) that names no hidden file and no "." entry: what a name from
    the server must be before it becomes a file of the program's folders. */
bool IsVisibleBareFileName(const String& name);

/** Makes the file writable for its owner; non-zero on success, 0 on failure. */
int SetFileAttributesNormal(const String& path);

} // namespace Tesk
