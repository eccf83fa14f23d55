/*
 * Checks where the tabs, the browser and the menu bar go for a given content size, from a table of
 * expected rectangles. Tabs share the width equally in a row 40 pixels high, below any menu bar,
 * and the browser gets the rest.
 */
#include "shell/toolkit/MainWindowLayout.h"

#include <gtest/gtest.h>

namespace MainWindowLayoutTestCases
{

namespace
{

using Tesk::MainWindowLayout;
using Box = juce::Rectangle<int>;

struct LayoutCase
{
    const char* what;
    int width, height, tabs, menuHeight;
    // Whole-number division: three tabs in 700 pixels are 233 wide, which leaves one column over.
    int tabWidth, tabTop;
    // Height is what the bars leave, 915 - 24 - 40 = 851 with a menu, and stops at 0 where 30 - 40
    // would be negative.
    Box browser;
    Box menuBar;
};

const LayoutCase layoutCases[] = {
    {"700 x 950 window with a 35-pixel title bar", 700, 915, 4, 0, 175, 0, {0, 40, 700, 875}, {}},
    {"three tabs leave the last column free", 700, 915, 3, 0, 233, 0, {0, 40, 700, 875}, {}},
    {"700 x 950 window with this toolkit's frame", 692, 916, 4, 0, 173, 0, {0, 40, 692, 876}, {}},
    {"the default 100 x 100 window", 92, 66, 4, 0, 23, 0, {0, 40, 92, 26}, {}},
    {"no tabs: the browser takes everything", 700, 915, 0, 0, 0, 0, {0, 0, 700, 915}, {}},
    {"a menu bar goes above the tabs", 700, 915, 4, 24, 175, 24, {0, 64, 700, 851}, {0, 0, 700, 24}},
    {"too low for the tabs: the browser is empty", 100, 30, 4, 0, 25, 0, {0, 40, 100, 0}, {}},
};

void PrintTo(const LayoutCase& c, std::ostream* out)
{
    *out << c.what;
}

class MainWindowLayoutTest : public testing::TestWithParam<LayoutCase>
{
};

TEST_P(MainWindowLayoutTest, PlacesTabsInARowAndTheBrowserBelow)
{
    const auto& c = GetParam();
    const auto layout = MainWindowLayout::Compute(c.width, c.height, c.tabs, c.menuHeight);

    // Fatal on a mismatch, because the loop indexes the tabs by the expected count.
    ASSERT_EQ(layout.tabs.size(), static_cast<size_t>(c.tabs));
    for (int i = 0; i < c.tabs; ++i)
        EXPECT_EQ(layout.tabs[static_cast<size_t>(i)], Box(i * c.tabWidth, c.tabTop, c.tabWidth, 40))
            << "tab " << i;
    EXPECT_EQ(layout.browser, c.browser);
    EXPECT_EQ(layout.menuBar, c.menuBar);
}

INSTANTIATE_TEST_SUITE_P(Cases, MainWindowLayoutTest, testing::ValuesIn(layoutCases),
                         [](const testing::TestParamInfo<LayoutCase>& param)
                         { return "Case" + std::to_string(param.index); });

} // namespace

} // namespace MainWindowLayoutTestCases
