#pragma once

namespace Tesk
{

/** The numbers of the main window's four tab buttons, left to right and 1-based, as a tab click
    reports them (ProxyAppInterface::TabSelected) and DisableTab and AppHost::SetDisabledTab take
    them; allTabs (0) stands for all four at once. Constants only, so any thread may use them. */
struct TabNumbers
{
    static constexpr int allTabs = 0;
    static constexpr int speakTab = 1;
    static constexpr int helpTab = 2;
    static constexpr int courseTab = 3;
    static constexpr int moreTab = 4;
};

} // namespace Tesk
