#include "core/util/Url.h"

#include <gtest/gtest.h>

namespace UrlTestCases
{

using Tesk::String;

namespace
{

struct DecodeCase
{
    const wchar_t* input;
    const wchar_t* expected;
};

// Percent-decoding alone: "+" is not a blank here.
const DecodeCase decodeCases[] = {
    {L"caf%C3%A9", L"caf\u00e9"},       // UTF-8 is read after decoding
    {L"caf%c3%a9", L"caf\u00e9"},       // lower-case hexadecimal digits too
    {L"50%", L"50%"},                   // "%" as the last character
    {L"50%4", L"50%4"},                 // only one character follows
    {L"a%\"b", L"a%\"b"},               // "%" before a double quote stays
    {L"%\"%41", L"%\"A"},               // ... and decoding goes on after it
    {L"%2541", L"%41"},                 // a decoded "%" is never decoded again
    {L"a+b%21", L"a+b!"},               // "+" stays
    {L"%zz%41", L"%zzA"},               // not hexadecimal: left as it is
    {L"\u0142\u20ac", L"\u0142\u20ac"}, // nothing decoded: returned unchanged
    {L"\u0141%41", L"\u0041A"},         // once decoded, U+0141 is cut to its low byte 0x41
    {L"ab%00cd", L"ab"},                // a decoded 0 byte ends the text
    {L"", L""},
};

TEST(URLDecode, DecodesPercentEscapesAsUTF8)
{
    for (const DecodeCase& c : decodeCases)
        EXPECT_EQ(Tesk::URLDecode(String(c.input)).ToStdString(), String(c.expected).ToStdString())
            << String(c.input).ToStdString();
}

const DecodeCase fieldCases[] = {
    {L"Hello+World%21", L"Hello World!"},
    {L"a%2Bb", L"a+b"}, // an escaped plus is not a blank
    {L"%2541", L"%41"},
    {L"two+words+", L"two words "},
};

TEST(URLDecodeInPlace, TurnsPlusIntoBlankBeforeDecoding)
{
    for (const DecodeCase& c : fieldCases)
    {
        String field(c.input);
        Tesk::URLDecodeInPlace(field);
        EXPECT_EQ(field.ToStdString(), String(c.expected).ToStdString()) << String(c.input).ToStdString();
    }
}

TEST(URLEncode, ReplacesBlanksInTheArgumentAndReturnsACopy)
{
    String text(L"two words & more");
    String encoded = Tesk::URLEncode(text);
    EXPECT_EQ(encoded.ToStdString(), "two+words+&+more"); // nothing but blanks is touched
    EXPECT_EQ(text.ToStdString(), "two+words+&+more");

    text << L"!";
    EXPECT_EQ(encoded.ToStdString(), "two+words+&+more"); // a copy, not the argument itself
}

} // namespace

} // namespace UrlTestCases
