/*
 * Checks that text survives the trip from the application's String to juce::String and back, and
 * that file paths become file addresses while texts that are already addresses pass unchanged. The
 * address cases sit in one table, and each row runs as a test of its own.
 */
#include "shell/toolkit/ToolkitText.h"

#include <gtest/gtest.h>

namespace ToolkitTextTestCases
{

namespace
{

using namespace Tesk;

TEST(ToolkitText, TextsCrossToTheToolkitAndBackUnchanged)
{
    // The last character lies beyond U+FFFF, so a conversion that cut characters to 16 bits would
    // lose it, and one that counted UTF-8 bytes would fail the length check below.
    const String original(L"Gr\u00fc\u00dfe, se\u00f1or \U0001F600");
    const juce::String toolkit = ToJuceString(original);
    EXPECT_EQ(toolkit.length(), static_cast<int>(original.Length()));
    EXPECT_EQ(toolkit.toStdString(), original.ToStdString());
    EXPECT_TRUE(FromJuceString(toolkit) == original);
}

struct AddressCase
{
    const char* given;
    const char* expected;
};

// In a path a blank becomes %20, '#' becomes %23 and the two UTF-8 bytes of the a-umlaut become
// %C3%A4; the slashes stay. The https row keeps its blank, so an address is not escaped at all.
const AddressCase addressCases[] = {
    {"/home/ana/.config/Velnora/Local Web/home.htm", "file:///home/ana/.config/Velnora/Local%20Web/home.htm"},
    {"/tmp/Local Web/tmp12.htm", "file:///tmp/Local%20Web/tmp12.htm"},
    {"/tmp/p\xC3\xA4ge#1.htm", "file:///tmp/p%C3%A4ge%231.htm"},
    {"http://coursehandler_placeholder.htm/?src=course.htm&Decision=Next",
     "http://coursehandler_placeholder.htm/?src=course.htm&Decision=Next"},
    {"https://example.org/a b", "https://example.org/a b"},
    {"file:///already/an/address.htm", "file:///already/an/address.htm"},
    {"about:blank", "about:blank"},
};

// GoogleTest finds this by argument-dependent lookup and shows the given text in a failure instead
// of the struct's raw bytes.
void PrintTo(const AddressCase& c, std::ostream* out)
{
    *out << c.given;
}

class BrowserAddressTest : public testing::TestWithParam<AddressCase>
{
};

TEST_P(BrowserAddressTest, PathsBecomeFileAddressesAndAddressesStay)
{
    const auto& c = GetParam();
    EXPECT_EQ(ToBrowserAddress(juce::String::fromUTF8(c.given)).toStdString(), c.expected);
}

// Test names take letters and digits but no slashes or dots, so rows are named by index: Case0,
// Case1 and so on.
INSTANTIATE_TEST_SUITE_P(Cases, BrowserAddressTest, testing::ValuesIn(addressCases),
                         [](const testing::TestParamInfo<AddressCase>& param)
                         { return "Case" + std::to_string(param.index); });

} // namespace

} // namespace ToolkitTextTestCases
