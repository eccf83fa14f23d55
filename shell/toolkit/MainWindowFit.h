#pragma once

#include <juce_graphics/juce_graphics.h>

namespace Tesk
{

/** Where the main window goes on a screen, and within which limits the user may resize it, as
    plain arithmetic on the screen's work area (the screen less the desktop's panels). The
    application's size and limits hold wherever the work area is large enough for them; on a
    smaller one, the window is made no wider or higher than the work area and its limits are cut
    down to it (a minimum above the work area becomes the work area), so that the title bar and
    the tabs stay on the screen and the page scrolls in a lower browser. The window is centred in
    the work area. */
struct MainWindowFit
{
    static MainWindowFit Compute(juce::Rectangle<int> workArea, int width, int height, int minWidth,
                                 int maxWidth, int minHeight, int maxHeight);

    juce::Rectangle<int> bounds;
    int minWidth = 0;
    int maxWidth = 0;
    int minHeight = 0;
    int maxHeight = 0;
};

} // namespace Tesk
