#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace Tesk
{

/** Where the main window puts its children, as plain arithmetic on the size of its content area:
    an optional menu bar across the top, the row of tab buttons (40 high, the width shared equally,
    integer division, so up to tabCount - 1 pixel columns on the right stay free) below it, and the
    browser window filling the rest. */
struct MainWindowLayout
{
    static constexpr int tabHeight = 40;

    static MainWindowLayout Compute(int width, int height, int tabCount, int menuHeight);

    juce::Rectangle<int> menuBar; // empty without menus
    std::vector<juce::Rectangle<int>> tabs;
    juce::Rectangle<int> browser;
};

} // namespace Tesk
