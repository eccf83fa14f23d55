#include "core/text/HtmlEscape.h"

namespace Tesk
{

namespace
{

// Whether the text holds a character to escape or a NUL, where the escaped text ends.
bool NeedsEscaping(const String& text)
{
    const wchar_t* c = text.CStr();
    for (unsigned long i = 0; i < text.Length(); ++i)
        switch (c[i])
        {
        case L'&':
        case L'<':
        case L'>':
        case L'"':
        case L'\'':
        case L'\0':
            return true;
        default:
            break;
        }
    return false;
}

} // namespace

String EscapeHtml(const String& text)
{
    // Most texts hold nothing to escape: they are shared, not copied a character at a time.
    if (!NeedsEscaping(text))
        return text;
    String escaped;
    for (unsigned long i = 0; i < text.Length() && text[i] != L'\0'; ++i)
    {
        const wchar_t c = text[i];
        switch (c)
        {
        case L'&':
            escaped << L"&amp;";
            break;
        case L'<':
            escaped << L"&lt;";
            break;
        case L'>':
            escaped << L"&gt;";
            break;
        case L'"':
            escaped << L"&quot;";
            break;
        case L'\'':
            escaped << L"&#39;";
            break;
        default:
            escaped << c;
        }
    }
    return escaped;
}

} // namespace Tesk
