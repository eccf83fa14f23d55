#include "core/text/String.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace Utf8TestCases
{

using Tesk::String;

namespace
{

String FromUnits(const std::vector<std::uint32_t>& units)
{
    String s;
    for (std::uint32_t u : units)
        s << static_cast<wchar_t>(u);
    return s;
}

std::string Utf8(const String& s, bool escaped)
{
    const size_t needed = s.ToUTF8(nullptr, escaped);
    // One byte more than asked for, to see that nothing is written past the count.
    std::vector<char> buffer(needed + 1, '#');
    EXPECT_EQ(s.ToUTF8(buffer.data(), escaped), needed);
    EXPECT_EQ(buffer[needed - 1], '\0');
    EXPECT_EQ(buffer[needed], '#');
    return std::string(buffer.data(), needed - 1);
}

std::vector<std::uint32_t> Units(const String& s)
{
    std::vector<std::uint32_t> units;
    for (const wchar_t* p = s.CStr(); *p != 0; ++p)
        units.push_back(static_cast<std::uint32_t>(*p));
    return units;
}

TEST(Utf8, Output)
{
    struct Case
    {
        std::vector<std::uint32_t> units;
        std::string plain;
        std::string escaped;
    };
    const Case cases[] = {
        {{'a', '=', 0xE9}, "a=\xC3\xA9", "a===C3=A9"},
        {{}, "", ""},
        {{0x7F}, "\x7F", "\x7F"},
        {{0x80}, "\xC2\x80", "=C2=80"},
        {{0x7FF}, "\xDF\xBF", "=DF=BF"},
        {{0x800}, "\xE0\xA0\x80", "=E0=A0=80"},
        {{0x20AC}, "\xE2\x82\xAC", "=E2=82=AC"},
        {{0xFFFF}, "\xEF\xBF\xBF", "=EF=BF=BF"},
        {{0x10000}, "\xF0\x90\x80\x80", "=F0=90=80=80"},
        {{0x1F600}, "\xF0\x9F\x98\x80", "=F0=9F=98=80"},
        {{0x10FFFF}, "\xF4\x8F\xBF\xBF", "=F4=8F=BF=BF"},
        // what is not a Unicode scalar value becomes U+FFFD
        {{0xD800}, "\xEF\xBF\xBD", "=EF=BF=BD"},
        {{0xDFFF}, "\xEF\xBF\xBD", "=EF=BF=BD"},
        {{0x110000}, "\xEF\xBF\xBD", "=EF=BF=BD"},
        {{0x7FFFFFFF}, "\xEF\xBF\xBD", "=EF=BF=BD"},
        // negative units, one of which has an ASCII letter in its low byte
        {{0xFFFFFFFF, 'x'}, "\xEF\xBF\xBDx", "=EF=BF=BDx"},
        {{0xFFFFFF41}, "\xEF\xBF\xBD", "=EF=BF=BD"},
        {{'=', '='}, "==", "===="},
    };
    for (const Case& c : cases)
    {
        const String s = FromUnits(c.units);
        EXPECT_EQ(Utf8(s, false), c.plain);
        EXPECT_EQ(Utf8(s, true), c.escaped);
        EXPECT_EQ(s.ToStdString(), c.plain);
        EXPECT_EQ(s.ToUTF8(nullptr, false), c.plain.size() + 1);
    }
}

TEST(Utf8, OutputEndsAtAnInnerNul)
{
    String s(L"ab\u00e9cd");
    s[2] = 0;
    EXPECT_EQ(s.ToUTF8(nullptr, false), 3u);
    EXPECT_EQ(Utf8(s, true), "ab");
}

TEST(Utf8, Input)
{
    struct Case
    {
        std::string bytes;
        std::vector<std::uint32_t> units;
    };
    const Case cases[] = {
        {"", {}},
        {"plain", {'p', 'l', 'a', 'i', 'n'}},
        {"\xC3\xA9", {0xE9}},
        {"\xE2\x82\xAC", {0x20AC}},
        {"\xF0\x9F\x98\x80", {0x1F600}},
        // stray bytes are dropped
        {std::string("a\x80") + "b", {'a', 'b'}},
        {"\xBF\xC0\xC1\xF8\xFF", {}},
        // continuation bytes are not checked, overlong forms are accepted
        {"\xC3\x29", {0xE9}},
        {"\xC2\x80", {0x80}},
        {"\xE0\x80\x80x", {'x'}},
        {"\xE0\x81\x81", {0x41}},
        // kept as decoded; ToUTF8 writes them as U+FFFD
        {"\xED\xA0\x80", {0xD800}},
        {"\xF4\x90\x80\x80", {0x110000}},
        {"\xF7\xBF\xBF\xBF", {0x1FFFFF}},
        // a sequence cut short by the end is dropped
        {"a\xE2\x82", {'a'}},
        {"a\xF0\x9F\x98", {'a'}},
        {"\xC3", {}},
    };
    for (const Case& c : cases)
    {
        // In a heap block of exactly the text and its NUL, so that reading past it is caught.
        std::unique_ptr<char[]> exact(new char[c.bytes.size() + 1]);
        std::memcpy(exact.get(), c.bytes.c_str(), c.bytes.size() + 1);
        EXPECT_EQ(Units(String(exact.get())), c.units) << "from \"" << c.bytes << "\"";

        std::unique_ptr<char[]> unterminated(new char[c.bytes.size() + 1]);
        std::memcpy(unterminated.get(), c.bytes.data(), c.bytes.size());
        EXPECT_EQ(Units(String::FromUTF8(unterminated.get(), c.bytes.size())), c.units);
    }
}

TEST(Utf8, FromBytesStopsAtTheCountOrAtANul)
{
    const char bytes[] = {'a', '\xC3', '\xA9', 'b', '\0', 'c'};
    EXPECT_EQ(Units(String::FromUTF8(bytes, 3)), (std::vector<std::uint32_t>{'a', 0xE9}));
    EXPECT_EQ(Units(String::FromUTF8(bytes, 2)), (std::vector<std::uint32_t>{'a'}));
    EXPECT_EQ(Units(String::FromUTF8(bytes, sizeof(bytes))), (std::vector<std::uint32_t>{'a', 0xE9, 'b'}));
    EXPECT_TRUE(String::FromUTF8(nullptr, 0).IsEmpty());
}

TEST(Utf8, PiecesCutAtTheWholeLengthDecodeAsTheWholeText)
{
    // Cut anywhere, the whole sequences go first and the rest waits for the next piece; the
    // lenient rules (unchecked continuation bytes, stray bytes, a cut end) give the same
    // characters as the undivided text.
    const std::string texts[] = {
        "plain",
        "\xC3\xA9t\xC3\xA9",
        "\xE2\x82\xAC and \xF0\x9F\x98\x80",
        "\xE2\n\nline",
        "a\x80\xBF b\xF8",
        "\xC3\x29\xE0\x80\x80x",
        "tail \xF0\x9F\x98",
    };
    for (const std::string& text : texts)
        for (size_t cut = 0; cut <= text.size(); ++cut)
        {
            SCOPED_TRACE(text + " cut at " + std::to_string(cut));
            const size_t whole = String::WholeUTF8Length(text.data(), cut);
            EXPECT_LE(whole, cut);
            EXPECT_LT(cut - whole, 4u) << "only a cut sequence waits";
            const String first = String::FromUTF8(text.data(), whole);
            const String rest = String::FromUTF8(text.data() + whole, text.size() - whole);
            EXPECT_EQ(Units(first + rest), Units(String::FromUTF8(text.data(), text.size())));
        }
}

TEST(Utf8, RoundTrip)
{
    const wchar_t* texts[] = {L"", L"Goedemorgen", L"stra\u00dfe \u00e9t\u00e9 \u00f1",
                              L"\u20ac 5 = \U0001F600", L"tab\tCR\rLF\n"};
    for (const wchar_t* text : texts)
    {
        const String s(text);
        const std::string bytes = s.ToStdString();
        EXPECT_TRUE(String(bytes.c_str()) == s);
        EXPECT_TRUE(String::FromUTF8(bytes.data(), bytes.size()) == s);
    }
}

TEST(Utf8, ABuiltStringAppendsLikeAnyOther)
{
    // The decoded body is sized to the input; later appends must still grow it.
    String s("\xC3\xA9t\xC3\xA9");
    s << L" en hiver";
    for (int i = 0; i < 100; ++i)
        s << L'.';
    EXPECT_EQ(s.Length(), 112u);
    EXPECT_EQ(s.Find(L"hiver"), 7);
}

} // namespace

} // namespace Utf8TestCases
