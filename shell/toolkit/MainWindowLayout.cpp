#include "shell/toolkit/MainWindowLayout.h"

namespace Tesk
{

MainWindowLayout MainWindowLayout::Compute(int width, int height, int tabCount, int menuHeight)
{
    MainWindowLayout layout;
    if (menuHeight > 0)
        layout.menuBar = {0, 0, width, menuHeight};

    // The tabs sit below the menu bar, so the two never overlap.
    int top = 0;
    if (tabCount > 0)
    {
        const int tabWidth = width / tabCount;
        for (int i = 0; i < tabCount; ++i)
            layout.tabs.emplace_back(i * tabWidth, menuHeight, tabWidth, tabHeight);
        top = tabHeight;
    }

    layout.browser = {0, top + menuHeight, width, juce::jmax(0, height - top - menuHeight)};
    return layout;
}

} // namespace Tesk
