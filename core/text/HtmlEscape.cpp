#include "core/text/HtmlEscape.h"

namespace Tesk
{

String EscapeHtml(const String& text)
{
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
