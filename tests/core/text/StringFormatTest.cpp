/*
 * Checks how String writes numbers with the stream manipulators and how ConvertTo reads them back.
 * Each test runs a table of cases, most of them while ForeignLocales has switched the process to
 * other number rules, so that any dependence on a locale shows as a wrong text or value. Width,
 * fill, digits and decimals are pending settings kept in the string object until a number uses
 * them up, which is why the cases chain several values.
 */
#include "core/text/String.h"

#include <gtest/gtest.h>

#include <climits>
#include <clocale>
#include <cmath>
#include <locale>
#include <string>

namespace StringFormatTestCases
{

using Tesk::String;

namespace
{

std::wstring W(const String& s)
{
    return std::wstring(s.CStr());
}

std::wstring Blanks(size_t n)
{
    return std::wstring(n, L' ');
}

// Formatting and parsing must not follow the process's locales: a global C++ locale with a
// decimal comma and digit grouping, and the C locale switched to UTF-8.
struct CommaNumbers : std::numpunct<char>
{
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    // The grouping string holds sizes as character values, so this is a group of three, not the
    // digit 3.
    std::string do_grouping() const override { return "\3"; }
};

// Changes both locales for as long as the object lives and puts them back afterwards, even when a
// test ends early.
class ForeignLocales
{
public:
    // The locale takes ownership of the new facet. The name of the C locale is copied into a
    // string because later setlocale calls may overwrite the text returned here. A locale with an
    // added facet has no name, so installing it leaves the C locale alone, and that is switched
    // separately.
    ForeignLocales()
        : savedGlobal(std::locale::global(std::locale(std::locale::classic(), new CommaNumbers))),
          savedC(std::setlocale(LC_ALL, nullptr))
    {
        std::setlocale(LC_ALL, "C.UTF-8");
    }
    ~ForeignLocales()
    {
        // This comes first because installing a named C++ locale also sets the C locale; the next
        // line then has the last word.
        std::locale::global(savedGlobal);
        std::setlocale(LC_ALL, savedC.c_str());
    }

private:
    std::locale savedGlobal;
    std::string savedC;
};

TEST(StringFormat, NumbersAndManipulators)
{
    using Tesk::Decimals;
    using Tesk::Digits;
    using Tesk::Width;
    using Tesk::ZeroFill;
    struct Case
    {
        const char* what;
        // A function rather than a finished string, so that the formatting happens inside the
        // loop, after the foreign locales are in force.
        String (*build)();
        std::wstring expected;
    };
    // Doubles are padded behind, to line up their points. By default there are 7 significant
    // digits and room for 6 characters after the point: 0.5 has one and gets 5 blanks, 1.5e-10 has
    // five and gets 1. Without a point its place is padded too, so 2 and 1e+20 both get 7. With
    // Digits(4) and Decimals(2), 6 significant digits turn 1234.5678 into 1234.57.
    const Case cases[] = {
        {"width pads with blanks", [] { return String() << Width(3) << 7; }, L"  7"},
        {"zero fill", [] { return String() << Width(3) << ZeroFill << 7; }, L"007"},
        {"a wider number is not cut", [] { return String() << Width(2) << 123; }, L"123"},
        {"unused zero fill stays set", [] { return String() << ZeroFill << 5 << Width(2) << 6; }, L"506"},
        {"zero fill goes before the sign", [] { return String() << Width(4) << ZeroFill << -5; }, L"00-5"},
        {"zero fill is used once", [] { return String() << Width(3) << ZeroFill << 1 << Width(3) << 2; },
         L"001  2"},
        {"width is used once", [] { return String() << Width(3) << 1 << 2; }, L"  12"},
        {"digits sets the width too", [] { return String() << Digits(2) << 9; }, L" 9"},
        {"unsigned width", [] { return String() << Width(5) << ZeroFill << 42u; }, L"00042"},
        {"largest int", [] { return String() << INT_MAX; }, L"2147483647"},
        {"smallest int", [] { return String() << INT_MIN; }, L"-2147483648"},
        {"largest unsigned", [] { return String() << UINT_MAX; }, L"4294967295"},
        {"negative width pads nothing", [] { return String() << Width(-4) << 8; }, L"8"},
        {"default double", [] { return String() << 3.14159265; }, L"3.141593"},
        {"decimals line up", [] { return String() << 0.5; }, L"0.5" + Blanks(5)},
        {"a whole number keeps room for the point", [] { return String() << 2.0; }, L"2" + Blanks(7)},
        {"one decimal", [] { return String() << Digits(1) << Decimals(1) << 0.5; }, L"0.5"},
        {"one decimal, whole", [] { return String() << Digits(1) << Decimals(1) << 2.0; }, L"2  "},
        {"digits and decimals are used once",
         [] { return String() << Digits(1) << Decimals(1) << 2.0 << 0.5; }, L"2  0.5" + Blanks(5)},
        {"more significant digits", [] { return String() << Digits(4) << Decimals(2) << 1234.5678; },
         L"1234.57"},
        {"negative double", [] { return String() << -2.5; }, L"-2.5" + Blanks(5)},
        {"large doubles use an exponent", [] { return String() << 1e20; }, L"1e+20" + Blanks(7)},
        {"small doubles use an exponent", [] { return String() << 1.5e-10; }, L"1.5e-10 "},
        {"a double leaves the width for the next integer", [] { return String() << Width(3) << 0.5 << 7; },
         L"0.5" + Blanks(7) + L"7"},
        {"CrLf", [] { return String(L"a") << Tesk::CrLf; }, L"a\r\n"},
        {"Tab", [] { return String(L"a") << Tesk::Tab << L"b"; }, L"a\tb"},
    };
    ForeignLocales foreign;
    for (const Case& c : cases)
        EXPECT_EQ(W(c.build()), c.expected) << c.what;
}

// Settings belong to the string object and not to the text it may share with a copy.
TEST(StringFormat, FormatStateBelongsToOneString)
{
    String s(L"n=");
    String t = s;
    // Set after the copy was made, so the number appended to s must come out unpadded.
    t << Tesk::Width(5) << Tesk::ZeroFill;
    s << 1;
    t << 1;
    EXPECT_EQ(W(s), L"n=1");
    EXPECT_EQ(W(t), L"n=00001");

    // A copy made while a setting is pending carries it, and each uses it once.
    String u;
    u << Tesk::Width(3);
    String v = u;
    u << 1;
    v << 2;
    EXPECT_EQ(W(u), L"  1");
    EXPECT_EQ(W(v), L"  2");
}

// Leading ASCII white space and one sign are accepted, then digits up to the first other
// character. Without a digit the result is 0.
TEST(StringFormat, ConvertToInt)
{
    struct Case
    {
        const wchar_t* text;
        int expected;
    };
    // Values out of range stop at the nearest limit: 99999999999 gives INT_MAX.
    const Case cases[] = {
        {L" 42abc", 42},
        {L"-7", -7},
        {L"abc", 0},
        {L"", 0},
        {L"+12", 12},
        {L"\t\n\v\f\r 5", 5},
        {L"- 5", 0},
        {L"+-5", 0},
        {L"--5", 0},
        {L"007", 7},
        {L"2147483647", INT_MAX},
        {L"-2147483648", INT_MIN},
        {L"99999999999", INT_MAX},
        {L"-99999999999", INT_MIN},
        {L"12 34", 12},
        {L"3.9", 3},
        // ASCII only: no other digits, no other white space
        {L"\uff11\uff12", 0},
        {L"\u00a05", 0},
        {L"\u20035", 0},
        {L"\u0665", 0},
    };
    ForeignLocales foreign;
    for (const Case& c : cases)
    {
        // No case expects this value, so a conversion that leaves its target untouched is noticed,
        // also where the result should be 0.
        int value = -12345;
        String(c.text).ConvertTo(value);
        EXPECT_EQ(value, c.expected) << "from \"" << c.text << "\"";
    }
}

// Unlike the signed conversion, this one wraps around: 4294967301 less 4294967296 leaves 5, and -1
// becomes the largest value.
TEST(StringFormat, ConvertToUnsignedKeepsTheLow32Bits)
{
    struct Case
    {
        const wchar_t* text;
        unsigned int expected;
    };
    const Case cases[] = {
        {L"4294967295", 4294967295u}, {L"-1", 4294967295u}, {L"4294967296", 0u}, {L" +7x", 7u}, {L"x7", 0u},
        {L"4294967301", 5u},
    };
    for (const Case& c : cases)
    {
        unsigned int value = 12345;
        String(c.text).ConvertTo(value);
        EXPECT_EQ(value, c.expected) << "from \"" << c.text << "\"";
    }
}

// The longest beginning that forms a number counts, so an exponent without digits is passed over
// and 1e+ reads as 1.
TEST(StringFormat, ConvertToDouble)
{
    struct Case
    {
        const wchar_t* text;
        double expected;
    };
    const double inf = HUGE_VAL;
    // A comma ends the number even while the global locale uses it as the decimal point, so 1,5
    // gives 1. Too large an exponent gives infinity with the sign kept, too small a one gives 0,
    // and a zero mantissa stays 0 whatever exponent follows.
    const Case cases[] = {
        {L"3.5", 3.5},
        {L" -2.5e3x", -2500.0},
        {L"+.5", 0.5},
        {L"5.", 5.0},
        {L"1e", 1.0},
        {L"1e+", 1.0},
        {L"2E-2", 0.02},
        {L"e5", 0.0},
        {L"abc", 0.0},
        {L".", 0.0},
        {L"-.e1", 0.0},
        {L"", 0.0},
        {L"1,5", 1.0},
        {L"0.1", 0.1},
        {L"0.0001e4", 1.0},
        {L"1e400", inf},
        {L"-1e400", -inf},
        {L"1e-400", 0.0},
        {L"0.000e999999", 0.0},
        {L"123456789012345678901234567890", 123456789012345678901234567890.0},
        // only what begins with digits is a number here
        {L"inf", 0.0},
        {L"nan", 0.0},
        {L"\u00a01", 0.0},
        {L"\uff11", 0.0},
    };
    ForeignLocales foreign;
    for (const Case& c : cases)
    {
        double value = -12345;
        String(c.text).ConvertTo(value);
        // Compares exactly, with no tolerance, so 0.1 must come out as the same double that the
        // compiler makes of the literal.
        EXPECT_EQ(value, c.expected) << "from \"" << c.text << "\"";
    }
}

} // namespace

} // namespace StringFormatTestCases
