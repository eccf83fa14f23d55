#pragma once

#include "core/text/String.h"

#include <optional>

namespace Tesk
{

// The names of the numbered temporary pages of the page folder: base name, number and extension,
// as in "tmp12.htm". The proxy application names its pages and thins them by number, and the form
// dispatcher reads the number of a "tmp" page back to refuse pages older than the newest one shown;
// all three go through these two functions, so that they cannot drift apart. Pure functions, safe
// on any thread.

/** baseName, number and extension joined: ("tmp", 12, ".htm") gives "tmp12.htm". */
String FormatTempPageName(const String& baseName, int number, const String& extension);

/** The number of the temporary page of baseName and extension that text ends with or holds: the
    text between the last baseName in text and the first extension after it, read as a number, so
    that nothing between them counts as 0. Nothing when text holds no baseName followed by
    extension. text may be a bare file name or the file-name part of an address, a query included. */
std::optional<int> ParseTempPageNumber(const String& text, const String& baseName, const String& extension);

} // namespace Tesk
