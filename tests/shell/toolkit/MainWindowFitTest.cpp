/*
 * Checks how the main window is fitted to a screen, using a table of work areas with the bounds
 * and size limits expected for each. Every case asks for the same window, so only the work area
 * varies between rows.
 */
#include "shell/toolkit/MainWindowFit.h"

#include <gtest/gtest.h>

namespace MainWindowFitTestCases
{

namespace
{

using Tesk::MainWindowFit;
using Box = juce::Rectangle<int>;

struct FitCase
{
    const char* what;
    Box workArea;
    // Centred in the work area, counted from its origin: in 1024 x 1100, x is (1024 - 700) / 2 =
    // 162 and y is (1100 - 950) / 2 = 75.
    Box bounds;
    // Limits larger than the work area shrink to it, minimums included: at 768 high, both 900 and
    // 1000 become 768.
    int minWidth, maxWidth, minHeight, maxHeight;
};

// The application's window: 700 x 950, widths 480 to 900, heights 900 to 1000.
const FitCase fitCases[] = {
    {"a tall screen keeps size and limits, centred",
     {0, 0, 1024, 1100},
     {162, 75, 700, 950},
     480,
     900,
     900,
     1000},
    {"a screen just high enough keeps the size, its maximum cut",
     {0, 0, 1920, 950},
     {610, 0, 700, 950},
     480,
     900,
     900,
     950},
    {"a maximum above the work area is cut down to it",
     {0, 0, 1280, 980},
     {290, 15, 700, 950},
     480,
     900,
     900,
     980},
    {"a 1366 x 768 laptop: the height fills the work area",
     {0, 0, 1366, 768},
     {333, 0, 700, 768},
     480,
     900,
     768,
     768},
    {"a panel above: the window starts below it",
     {0, 27, 1366, 741},
     {333, 27, 700, 741},
     480,
     900,
     741,
     741},
    {"a narrow screen: the width is fitted as well", {0, 0, 600, 800}, {0, 0, 600, 800}, 480, 600, 800, 800},
    {"a screen narrower than the least width", {10, 0, 400, 1200}, {10, 125, 400, 950}, 400, 400, 900, 1000},
    {"no work area known: the application's figures", {}, {0, 0, 700, 950}, 480, 900, 900, 1000},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of FitCase.
void PrintTo(const FitCase& c, std::ostream* out)
{
    *out << c.what;
}

class MainWindowFitTest : public testing::TestWithParam<FitCase>
{
};

TEST_P(MainWindowFitTest, KeepsTheApplicationsFiguresWhereTheyFitAndOtherwiseFitsTheWorkArea)
{
    const auto& c = GetParam();
    const auto fit = MainWindowFit::Compute(c.workArea, 700, 950, 480, 900, 900, 1000);

    EXPECT_EQ(fit.bounds, c.bounds);
    EXPECT_EQ(fit.minWidth, c.minWidth);
    EXPECT_EQ(fit.maxWidth, c.maxWidth);
    EXPECT_EQ(fit.minHeight, c.minHeight);
    EXPECT_EQ(fit.maxHeight, c.maxHeight);
    // An empty work area cannot contain the window, so that case is left out.
    if (!c.workArea.isEmpty())
    {
        EXPECT_TRUE(c.workArea.contains(fit.bounds)) << "the window leaves the work area";
    }
}

// Test names allow no spaces or punctuation, hence the index instead of the description.
INSTANTIATE_TEST_SUITE_P(Cases, MainWindowFitTest, testing::ValuesIn(fitCases),
                         [](const testing::TestParamInfo<FitCase>& param)
                         { return "Case" + std::to_string(param.index); });

} // namespace

} // namespace MainWindowFitTestCases
