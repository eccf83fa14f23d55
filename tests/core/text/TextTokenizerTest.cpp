/*
 * Checks how a tokenizer cuts a wide text into tokens under different mode flags. A table of texts
 * runs through one helper, which sets the flags from a bit mask, reads until the tokenizer reports
 * the end and returns the tokens for comparison. The remaining tests drive the tokenizer directly,
 * for skipping, counting, a failed read and a text of many lines.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/text/TextTokenizer.h"

namespace TextTokenizerTestCases
{

using Tesk::String;
using Tesk::TextTokenizer;

namespace
{

// Each option has its own bit, so a case can join them: quote | comma is 24, and Tokens tests each
// bit separately.
enum Option : unsigned
{
    none = 0,
    line = 1,
    backslash = 2,
    slash = 4,
    quote = 8,
    comma = 16,
    plus = 32
};

std::vector<std::wstring> Tokens(const wchar_t* text, unsigned options)
{
    // The braces matter: with parentheses, this line would declare a function taking a String
    // named text.
    TextTokenizer tokenizer{String(text)};
    tokenizer.lineMode = (options & line) != 0;
    tokenizer.splitBackslash = (options & backslash) != 0;
    tokenizer.splitSlash = (options & slash) != 0;
    tokenizer.quoteMode = (options & quote) != 0;
    tokenizer.splitComma = (options & comma) != 0;
    tokenizer.splitPlus = (options & plus) != 0;

    std::vector<std::wstring> tokens;
    String token;
    while (tokenizer.GetNextToken(token, 0))
        tokens.emplace_back(token.CStr());
    return tokens;
}

} // namespace

TEST(TextTokenizer, SplitsByTheOptionsSet)
{
    // In line mode only CR followed by LF counts as one line end, so "A\n\rB" has an empty line
    // between its two ends. A final line end opens no further line: "A\n" gives one token, "A\n\n"
    // two.
    struct Case
    {
        const wchar_t* text;
        unsigned options;
        std::vector<std::wstring> expected;
    } cases[] = {
        {L"  one\ttwo \r\n three  ", none, {L"one", L"two", L"three"}},
        {L"", none, {}},
        {L" \t\r\n", none, {}},
        // quotes
        {L"a \"\" b", quote, {L"a", L"", L"b"}},
        {L"say \"a b\" now", quote, {L"say", L"a b", L"now"}},
        {L"ab\"cd", quote, {L"ab", L"cd"}},
        {L"x \"open to the end", quote, {L"x", L"open to the end"}},
        {L"\"a\nb\"", quote, {L"a", L"b"}},
        {L"\"a,b\",c", quote | comma, {L"a,b", L"c"}},
        {L"a \"b\" c", none, {L"a", L"\"b\"", L"c"}},
        // splitting characters: blanks stay inside, runs give no empty token
        {L"/a//b c/", slash, {L"a", L"b c"}},
        {L"a b,,c", comma, {L"a b", L"c"}},
        {L"a\\b\\\\c d", backslash, {L"a", L"b", L"c d"}},
        {L"x + y", plus, {L"x ", L" y"}},
        {L"a/b\nc", slash, {L"a", L"b", L"c"}},
        // lines
        {L"A\r\nB", line, {L"A", L"B"}},
        {L"A\n\nB", line, {L"A", L"", L"B"}},
        {L"A\n", line, {L"A"}},
        {L"A\n\n", line, {L"A", L""}},
        {L"A\rB", line, {L"A", L"B"}},
        {L"A\n\rB", line, {L"A", L"", L"B"}},
        {L"\r\n\r\nX", line, {L"", L"", L"X"}},
        {L" a\tb ", line, {L" a\tb "}},
        {L"", line, {}},
    };

    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.text)) + " options " + std::to_string(c.options));
        EXPECT_EQ(Tokens(c.text, c.options), c.expected);
    }
}

TEST(TextTokenizer, SkipsAndCountsTokensAndStopsAtTheEnd)
{
    TextTokenizer tokenizer(String(L"a b c d"));
    EXPECT_EQ(tokenizer.GetTokenCount(), 4u);

    String token(L"before");
    // The second argument is how many tokens to pass over first: 1 skips "a" and reads "b".
    // Counting beforehand has not moved the reading position.
    EXPECT_TRUE(tokenizer.GetNextToken(token, 1));
    EXPECT_EQ(std::wstring(token.CStr()), L"b");
    EXPECT_TRUE(tokenizer.GetNextToken(token, 0));
    EXPECT_EQ(std::wstring(token.CStr()), L"c");
    // Only "d" is left, so skipping five runs off the end. That uses up "d" as well, which is why
    // the next read with no skip fails too.
    EXPECT_FALSE(tokenizer.GetNextToken(token, 5));
    EXPECT_EQ(std::wstring(token.CStr()), L"c") << "a failed read leaves the token alone";
    EXPECT_FALSE(tokenizer.GetNextToken(token, 0));
}

TEST(TextTokenizer, ALongTextKeepsEveryLineInOrder)
{
    // Far more lines than the spans' first room: every growth must keep what was recorded.
    String text;
    constexpr int lines = 50000;
    // The longest line is five digits plus CR LF, 7 characters, so 8 per line covers the whole
    // text.
    text.SetGrowStep(lines * 8); // a string grows by its fixed step: pre-sized, it is built at once
    // The three line ends take turns. A digit follows each lone CR, so it can't merge with an LF
    // into one line end.
    for (int i = 0; i < lines; ++i)
        text << i << (i % 3 == 0 ? L"\r\n" : i % 3 == 1 ? L"\n" : L"\r");
    const String kept = text;

    TextTokenizer tokenizer(text);
    tokenizer.lineMode = true;
    EXPECT_EQ(tokenizer.GetTokenCount(), static_cast<std::uint64_t>(lines));
    String token;
    int expected = 0;
    bool inOrder = true;
    while (tokenizer.GetNextToken(token))
    {
        // No line holds -1, so a value left unset can't pass for a match.
        int value = -1;
        token.ConvertTo(value);
        // After a mismatch the && stops expected from advancing.
        inOrder = inOrder && value == expected++;
    }
    EXPECT_TRUE(inOrder);
    EXPECT_EQ(expected, lines);
    EXPECT_TRUE(text == kept) << "the tokenizer's copy leaves the caller's text alone";

    String moved = kept;
    TextTokenizer fromMoved(std::move(moved));
    EXPECT_TRUE(moved.IsEmpty());
    EXPECT_EQ(fromMoved.GetTokenCount(), static_cast<std::uint64_t>(lines)) << "line ends separate words too";
}

} // namespace TextTokenizerTestCases
