/*
 * Tests colour text character by character, checking the length first so that no index can run
 * past the end.
 */
#include "core/text/ColourText.h"

namespace Tesk
{

bool IsHexColour(const String& colour)
{
    if (colour.Length() != 7 || colour[0] != L'#')
        return false;
    for (unsigned long i = 1; i < 7; ++i)
    {
        const wchar_t c = colour[i];
        if (!((c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'f') || (c >= L'A' && c <= L'F')))
            return false;
    }
    return true;
}

} // namespace Tesk
