/*
 * Checks that FormatTempPageName joins base name, number and extension, and that
 * ParseTempPageNumber reads the number back. The parser is given bare names and also longer
 * address text in which the name is only one part.
 */
#include "shell/app/TempPageName.h"

#include <gtest/gtest.h>

namespace TempPageNameTestCases
{

namespace
{

using Tesk::String;

TEST(TempPageName, TheNumberOfANameIsReadBackFromNamesAndAddressParts)
{
    EXPECT_EQ(Tesk::FormatTempPageName(L"tmp", 12, L".htm"), String(L"tmp12.htm"));
    EXPECT_EQ(Tesk::FormatTempPageName(L"http", 3, L".dat"), String(L"http3.dat"));

    struct Case
    {
        const wchar_t* text;
        const wchar_t* baseName;
        const wchar_t* extension;
        int number; // -1: not a temporary page of that base name
    };
    const Case cases[] = {
        {L"tmp12.htm", L"tmp", L".htm", 12},
        {L"displaywait7.htm", L"displaywait", L".htm", 7},
        {L"http3.dat", L"http", L".dat", 3},
        // The last base name counts, and nothing between it and the extension is 0.
        {L"?src=x.htm&page=tmp20.htm", L"tmp", L".htm", 20},
        {L"tmp1tmp2.htm", L"tmp", L".htm", 2},
        {L"tmp.htm", L"tmp", L".htm", 0},
        {L"tmp12.htm?src=a.htm", L"tmp", L".htm", 12},
        {L"home.htm", L"tmp", L".htm", -1},
        {L"tmp12.dat", L"tmp", L".htm", -1},
        {L"opening5.htm", L"tmp", L".htm", -1},
    };
    for (const Case& c : cases)
    {
        const std::optional<int> number = Tesk::ParseTempPageNumber(c.text, c.baseName, c.extension);
        // Rows with -1 need an empty optional, so a returned 0, as for "tmp.htm", does not pass as
        // "no such page". For the other rows value_or(-1) turns a failed parse into a plain
        // mismatch.
        if (c.number < 0)
            EXPECT_FALSE(number.has_value()) << String(c.text).ToStdString();
        else
            EXPECT_EQ(number.value_or(-1), c.number) << String(c.text).ToStdString();
    }
}

} // namespace

} // namespace TempPageNameTestCases
