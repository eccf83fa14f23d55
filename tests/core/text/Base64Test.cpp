#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/text/Base64.h"

namespace Base64TestCases
{

namespace
{

// Decodes into a buffer of exactly the decoded length with guard bytes behind it, so that a
// write past the length shows as a changed guard (and under AddressSanitizer as an overflow
// of the heap block when the guard is left out).
std::string Decode(const char* text, bool& guardsIntact)
{
    const int length = Tesk::Base64DecodedLength(text);
    std::vector<unsigned char> buffer(static_cast<size_t>(length) + 4, 0xA5);
    const int written = Tesk::Base64Decode(text, buffer.data());
    guardsIntact = true;
    for (size_t i = static_cast<size_t>(length); i < buffer.size(); ++i)
        guardsIntact = guardsIntact && buffer[i] == 0xA5;
    EXPECT_EQ(written, length) << "the length is what decoding gives";
    return std::string(buffer.begin(), buffer.begin() + written);
}

} // namespace

TEST(Base64, DecodesStandardTextAndPassesOverForeignBytes)
{
    struct Case
    {
        const char* text;
        std::string bytes;
    } cases[] = {
        {"", ""},
        {"QUJD", "ABC"},
        {"QUI=", "AB"},
        {"QQ==", "A"},
        {"QUJDREVG", "ABCDEF"},
        {"QUJDRA==", "ABCD"},           // eight characters ending in "==": 4 bytes
        {"QUJD\r\nREVG\r\n", "ABCDEF"}, // line breaks are not there for the decoder
        {"Q U J D", "ABC"},
        {"+/+/", "\xfb\xff\xbf"},
        {"QUJDR", "ABC"},                 // an incomplete last group is dropped
        {"QUJDREVG=", "ABCDEF"},          // a lone fill character is an incomplete group
        {"AAAA==", std::string(3, '\0')}, // "==" after a full group: the group of three stands
        {"!!!!", ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        bool guardsIntact = false;
        EXPECT_EQ(Decode(c.text, guardsIntact), c.bytes);
        EXPECT_TRUE(guardsIntact);
    }
}

TEST(Base64, TextInPiecesDecodesAsTheWholeTextDoes)
{
    // Groups split anywhere between pieces, fill characters and foreign bytes among them, and the
    // fast path for whole groups given runs of every length.
    const std::string texts[] = {
        "",
        "QUJDREVGR0hJSktMTU5PUFFSU1RVVldYWVo=",
        "QUJD\r\nREVG\r\nR0g=\r\n",
        "QU JDRE VGR0hJ",
        "+/+/QQ==QUI=QUJD",
        "AAAA==QUJD!!!!QUJDR",
        "QUJDREVG=QUJD",
        "Q=U=J=D=",
    };
    for (const std::string& text : texts)
    {
        SCOPED_TRACE(text);
        std::vector<unsigned char> whole(text.size() + 4);
        whole.resize(static_cast<size_t>(Tesk::Base64Decode(text.c_str(), whole.data(), whole.size())));
        for (size_t pieceSize = 1; pieceSize <= text.size() + 1; ++pieceSize)
        {
            Tesk::Base64Decoder decoder;
            std::vector<unsigned char> pieces = {0x5A}; // appended to, not replaced
            for (size_t at = 0; at < text.size(); at += pieceSize)
                decoder.Add(text.data() + at, std::min(pieceSize, text.size() - at), pieces);
            ASSERT_EQ(std::vector<unsigned char>(pieces.begin() + 1, pieces.end()), whole)
                << "pieces of " << pieceSize;
            EXPECT_EQ(pieces[0], 0x5A);
        }
    }
}

TEST(Base64, WritesOnlyWhatFitsTheGivenCapacity)
{
    unsigned char buffer[6];
    std::fill(std::begin(buffer), std::end(buffer), 0xA5);
    EXPECT_EQ(Tesk::Base64Decode("QUJDREVG", buffer, 4), 4);
    EXPECT_EQ(std::string(buffer, buffer + 4), "ABCD");
    EXPECT_EQ(buffer[4], 0xA5);
    EXPECT_EQ(Tesk::Base64Decode("QUJD", buffer, 0), 0);
}

} // namespace Base64TestCases
