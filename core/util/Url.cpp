/*
 * Turns percent escapes into bytes and swaps blanks with plus signs. Decoding gathers the whole
 * text as bytes and converts them from UTF-8 once at the end, so a character spread over several
 * escapes comes out whole. The form decoder handles plus signs first, then uses the same routine.
 */
#include "core/util/Url.h"

#include <string>

namespace Tesk
{

namespace
{
int HexValue(wchar_t c)
{
    if (c >= L'0' && c <= L'9')
        return c - L'0';
    if (c >= L'A' && c <= L'F')
        return c - L'A' + 10;
    if (c >= L'a' && c <= L'f')
        return c - L'a' + 10;
    return -1;
}
} // namespace

String URLDecode(const String& text)
{
    const wchar_t* chars = text.CStr();
    std::string bytes;
    bool decoded = false;
    size_t i = 0;
    for (; chars[i] != 0; ++i)
    {
        wchar_t c = chars[i];
        // Tested left to right, so chars[i + 2] is read only when chars[i + 1] is not the closing
        // NUL.
        if (c == L'%' && chars[i + 1] != 0 && chars[i + 1] != L'"' && chars[i + 2] != 0)
        {
            int high = HexValue(chars[i + 1]);
            int low = HexValue(chars[i + 2]);
            if (high >= 0 && low >= 0)
            {
                // The decoded character is never looked at again, so "%2541" gives "%41".
                bytes.push_back(static_cast<char>(high * 16 + low));
                decoded = true;
                i += 2;
                continue;
            }
        }
        bytes.push_back(static_cast<char>(static_cast<unsigned char>(c & 0xFF)));
    }
    // The bytes keep only the low 8 bits of each character, so the original is returned instead.
    if (!decoded)
        return text;
    // The bytes hold the whole text: "%00" ends it there, as a NUL ends every UTF-8 text.
    return String::FromUTF8(bytes.data(), bytes.size());
}

void URLDecodeInPlace(String& text)
{
    // Done before the percent-decoding, so that an escaped plus survives: "a+b%2Bc" gives "a b+c".
    for (unsigned long i = 0; i < text.Length(); ++i)
        if (static_cast<const String&>(text)[i] == L'+')
            text[i] = L' ';
    text = URLDecode(text);
}

String URLEncode(String& text)
{
    for (unsigned long i = 0; i < text.Length(); ++i)
        if (static_cast<const String&>(text)[i] == L' ')
            text[i] = L'+';
    return text;
}

} // namespace Tesk
