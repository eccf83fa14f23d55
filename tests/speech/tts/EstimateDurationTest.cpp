#include "speech/tts/TTS.h"

#include <gtest/gtest.h>

namespace EstimateDurationTestCases
{

namespace
{

using Tesk::TTS;

struct EstimateCase
{
    const wchar_t* text;
    int low;
    int high;
    int rate;
    int milliseconds;
};

const EstimateCase estimateCases[] = {
    // 4 words and 5 syllables: 9 units.
    {L"I speak your language.", 7, 103, 7, 1800},
    {L"I speak your language.", 7, 103, 19, 1692}, // 188 ms per unit: the weight is fractional
    {L"I speak your language.", 7, 103, 39, 1530},
    {L"I speak your language.", 7, 103, 55, 1395},
    {L"I speak your language.", 7, 103, 100, 1008},
    {L"I speak your language.", 7, 103, 103, 990},
    {L"I speak your language.", 7, 103, 0, 1854},   // 206: below the range the line goes on
    {L"I speak your language.", 7, 103, 105, 972},  // 108
    {L"I speak your language.", 100, 100, 7, 1395}, // a range of one rate: 155 at any rate
    {L"I speak your language.", 100, 100, 103, 1395},
    // 3 words and 4 syllables: 7 units.
    {L"Hablo tu idioma.", 7, 103, 7, 1400},
    {L"Hablo tu idioma.", 7, 103, 55, 1085},
    {L"Hablo tu idioma.", 7, 103, 100, 900}, // 784, raised to the floor
    {L"Hablo tu idioma.", 7, 103, 103, 900},
    {L"Je parle votre langue.", 7, 103, 7, 2200},    // 11 units
    {L"Ich spreche Ihre Sprache.", 7, 103, 7, 2000}, // 10 units
    // The floor.
    {L"", 7, 103, 7, 900},
    {L"Hi", 7, 103, 7, 900},
    {L" \t\r\n ", 7, 103, 0, 900},
    {L"tree", 7, 103, 7, 900}, // four units or fewer never reach the floor
    // A word of consonants after a consonant counts one syllable; a lone vowel counts none.
    {L"xx xx xx xx xx xx", 7, 103, 7, 2400}, // 6 words, 6 syllables
    {L"a a a a a a a a a", 7, 103, 7, 1800}, // 9 words, no syllable
    // Blanks, tabs and line ends all break words, and a run of them is one break.
    {L"I  speak\tyour\r\n\r\nlanguage.", 7, 103, 7, 1800},
    // Accented vowels are vowels.
    {L"\u00E9t\u00E9 \u00E0 l\u00E0 \u00FCber \u00F6l", 7, 103, 7, 2000},
};

TEST(EstimateDuration, FollowsTheTableOfCases)
{
    for (const EstimateCase& c : estimateCases)
        EXPECT_EQ(TTS::EstimateDuration(c.text, c.low, c.high, c.rate), c.milliseconds)
            << "text \"" << Tesk::String(c.text).ToStdString() << "\" over " << c.low << ".." << c.high
            << " at " << c.rate;
}

TEST(EstimateDuration, PracticeRatesGiveTheirTimePerUnit)
{
    const int rates[] = {7, 19, 31, 43, 55, 67, 79, 91, 103, 100};
    const int perUnit[] = {200, 188, 177, 166, 155, 143, 132, 121, 110, 112};
    for (size_t i = 0; i < std::size(rates); ++i)
        EXPECT_EQ(static_cast<int>(TTS::MillisecondsPerUnit(7, 103, rates[i])), perUnit[i]) << rates[i];
    // Over the whole scale the time per unit stays above zero.
    EXPECT_GT(TTS::MillisecondsPerUnit(7, 103, 200), 0.0);
    EXPECT_EQ(TTS::GetMinimumRate(), 7);
    EXPECT_EQ(TTS::GetMaximumRate(), 103);
    EXPECT_EQ(TTS::GetRateStep(), 12);
    EXPECT_FALSE(TTS::SupportsEmbeddedCommands());
}

TEST(IsVowel, TakesTheFiftyFourVowelsAndNothingElse)
{
    const std::wstring vowels =
        L"AEIOUaeiou"
        L"\u00C0\u00C1\u00C2\u00C3\u00C4\u00C8\u00C9\u00CA\u00CB\u00CC\u00CD\u00CE\u00CF"
        L"\u00D2\u00D3\u00D4\u00D5\u00D6\u00D9\u00DA\u00DB\u00DC"
        L"\u00E0\u00E1\u00E2\u00E3\u00E4\u00E8\u00E9\u00EA\u00EB\u00EC\u00ED\u00EE\u00EF"
        L"\u00F2\u00F3\u00F4\u00F5\u00F6\u00F9\u00FA\u00FB\u00FC";
    ASSERT_EQ(vowels.size(), 54u);
    int count = 0;
    for (wchar_t c = 0; c < 0x400; ++c)
    {
        const bool expected = vowels.find(c) != std::wstring::npos && c != 0;
        EXPECT_EQ(TTS::IsVowel(c), expected) << static_cast<int>(c);
        count += TTS::IsVowel(c) ? 1 : 0;
    }
    EXPECT_EQ(count, 54);
    for (wchar_t c : {L'Y', L'y', L'\u00C5', L'\u00E5', L'\u00C6', L'\u00E6', L'\u00D8', L'\u00F8'})
        EXPECT_FALSE(TTS::IsVowel(c));
}

} // namespace

} // namespace EstimateDurationTestCases
