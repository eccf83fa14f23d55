/*
 * Compares EscapeHtml with a table: angle brackets, ampersands and both kinds of quotes become
 * references, the rest passes unchanged.
 */
#include "core/text/HtmlEscape.h"

#include <gtest/gtest.h>

namespace HtmlEscapeTestCases
{

TEST(EscapeHtml, MakesMarkupCharactersReferencesAndKeepsTheRest)
{
    // Escaping is not idempotent: an ampersand reference of five characters becomes nine.
    const struct
    {
        const wchar_t* text;
        const char* escaped;
    } cases[] = {
        {L"", ""},
        {L"plain text, caf\u00e9", "plain text, caf\xC3\xA9"},
        {L"<script>alert('x')</script>", "&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt;"},
        {L"a & b", "a &amp; b"},
        {L"&amp;", "&amp;amp;"},
        {L"value=\"x\" onload=", "value=&quot;x&quot; onload="},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Tesk::EscapeHtml(c.text).ToStdString(), c.escaped);
}

} // namespace HtmlEscapeTestCases
