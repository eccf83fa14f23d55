/*
 * Converts text between its plain form and the escaped form kept in the XML tree. Decoding walks
 * the characters once and asks Reference at each "&" whether a reference starts there; a yes gives
 * one character and the length to jump, a no leaves the "&" in place. Both directions return the
 * input as it is when it holds nothing to convert.
 */
#include "core/xml/XMLText.h"

#include "core/xml/XML.h"

#include <cwchar>
#include <string>

namespace Tesk
{

namespace
{

/** The character of the reference that starts at text[at] ("&"), and its length; false when it
    is not one. */
bool Reference(const wchar_t* text, unsigned long length, unsigned long at, wchar_t& character,
               unsigned long& size)
{
    unsigned long end = at + 1;
    // A name may have at most 10 characters, so a stray "&" costs a short look ahead and not a
    // scan of the whole text. "#x0010FFFF" just fits.
    while (end < length && end - at <= 10 && text[end] != L';')
        ++end;
    if (end >= length || text[end] != L';')
        return false;
    const std::wstring name(text + at + 1, text + end);
    size = end - at + 1;
    static const std::pair<const wchar_t*, wchar_t> named[] = {
        {L"amp", L'&'}, {L"lt", L'<'}, {L"gt", L'>'}, {L"quot", L'"'}, {L"apos", L'\''}};
    for (const auto& [entity, value] : named)
        if (name == entity)
        {
            character = value;
            return true;
        }
    if (name.size() < 2 || name[0] != L'#')
        return false;
    const bool hex = name[1] == L'x' || name[1] == L'X';
    const std::wstring digits = name.substr(hex ? 2 : 1);
    if (digits.empty())
        return false;
    unsigned long code = 0;
    for (wchar_t c : digits)
    {
        int digit = -1;
        if (c >= L'0' && c <= L'9')
            digit = c - L'0';
        else if (hex && c >= L'a' && c <= L'f')
            digit = c - L'a' + 10;
        else if (hex && c >= L'A' && c <= L'F')
            digit = c - L'A' + 10;
        if (digit < 0)
            return false;
        // For "#x41" code goes from 4 to 4 * 16 + 1 = 65, the letter A; "#65" gets there through 6
        // and 6 * 10 + 5.
        code = code * (hex ? 16 : 10) + static_cast<unsigned long>(digit);
        if (code > 0x10FFFF)
            return false;
    }
    // A NUL would end the text early; a surrogate is no character.
    if (code == 0 || (code >= 0xD800 && code <= 0xDFFF))
        return false;
    character = static_cast<wchar_t>(code);
    return true;
}

} // namespace

String DecodeXMLText(const String& text)
{
    const wchar_t* characters = text.CStr();
    const unsigned long length = text.Length();
    if (std::wcschr(characters, L'&') == nullptr)
        return text;
    std::wstring decoded;
    decoded.reserve(length);
    for (unsigned long i = 0; i < length;)
    {
        wchar_t character = 0;
        unsigned long size = 0;
        if (characters[i] == L'&' && Reference(characters, length, i, character, size))
        {
            decoded += character;
            // Jumping over the whole reference keeps its result from being decoded again:
            // "&amp;lt;" becomes "&lt;" and not "<".
            i += size;
        }
        else
            decoded += characters[i++];
    }
    return String(decoded.c_str());
}

String XMLChildText(const XMLTag* child)
{
    return child == nullptr ? String() : DecodeXMLText(child->text);
}

String EncodeXMLText(const String& text)
{
    const wchar_t* characters = text.CStr();
    if (std::wcspbrk(characters, L"&<>") == nullptr)
        return text;
    std::wstring encoded;
    encoded.reserve(text.Length() + 16);
    for (const wchar_t* c = characters; *c != 0; ++c)
    {
        // The output is not scanned again, so the "&" of an added reference is not escaped twice.
        // A "&lt;" already in the text becomes "&amp;lt;" and decodes back to "&lt;".
        if (*c == L'&')
            encoded += L"&amp;";
        else if (*c == L'<')
            encoded += L"&lt;";
        else if (*c == L'>')
            encoded += L"&gt;";
        else
            encoded += *c;
    }
    return String(encoded.c_str());
}

} // namespace Tesk
