/*
 * Writes a number into a page name and recovers it by searching for the text around it.
 */
#include "shell/app/TempPageName.h"

namespace Tesk
{

String FormatTempPageName(const String& baseName, int number, const String& extension)
{
    String name(baseName);
    name << number << extension;
    return name;
}

std::optional<int> ParseTempPageNumber(const String& text, const String& baseName, const String& extension)
{
    // The last baseName counts: "tmp3.htm?p=tmp12.htm" gives 12.
    const int base = text.ReverseFind(baseName);
    if (base < 0)
        return std::nullopt;
    const unsigned long digits = static_cast<unsigned long>(base) + baseName.Length();
    const int end = text.Find(extension, digits);
    if (end < 0)
        return std::nullopt;
    int number = 0;
    // For "tmp12.htm", digits is 3 and end is 5, so two characters are read.
    text.Mid(digits, static_cast<unsigned long>(end) - digits).ConvertTo(number);
    return number;
}

} // namespace Tesk
