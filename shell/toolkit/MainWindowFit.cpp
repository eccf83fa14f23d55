#include "shell/toolkit/MainWindowFit.h"

namespace Tesk
{

namespace
{

/** Size, minimum and maximum along one side, none of them beyond room. */
void FitSide(int room, int& size, int& lowest, int& highest)
{
    if (room <= 0)
        return; // no work area known: the application's own figures
    highest = juce::jmin(highest, room);
    lowest = juce::jmin(lowest, highest);
    size = juce::jmin(size, room);
}

} // namespace

MainWindowFit MainWindowFit::Compute(juce::Rectangle<int> workArea, int width, int height, int minWidth,
                                     int maxWidth, int minHeight, int maxHeight)
{
    MainWindowFit fit;
    fit.minWidth = minWidth;
    fit.maxWidth = maxWidth;
    fit.minHeight = minHeight;
    fit.maxHeight = maxHeight;
    FitSide(workArea.getWidth(), width, fit.minWidth, fit.maxWidth);
    FitSide(workArea.getHeight(), height, fit.minHeight, fit.maxHeight);
    fit.bounds = {width, height};
    if (!workArea.isEmpty())
        fit.bounds.setPosition(workArea.getX() + (workArea.getWidth() - width) / 2,
                               workArea.getY() + (workArea.getHeight() - height) / 2);
    return fit;
}

} // namespace Tesk
