#pragma once

#include <string>

namespace Tesk::Testing
{

/** An X display of a size of the test's own choosing, for the length of one test: an Xvfb server
    started for it, which DISPLAY names while this object lives (the application the test runs
    then, and its browser's process, show their windows there). Like the window tests' own display
    it tells a refresh rate of 60 Hz and a work area of the whole screen (scripts/display-rate),
    as a desktop without panels does. The toolkit opens its display when an application starts,
    so this is made before RunApplication. */
class ScreenOfSize
{
public:
    ScreenOfSize(int width, int height);
    ~ScreenOfSize();
    ScreenOfSize(const ScreenOfSize&) = delete;
    ScreenOfSize& operator=(const ScreenOfSize&) = delete;

    /** Empty once the display is there; otherwise why it is not. */
    const std::string& Failure() const { return failure; }

private:
    int server = -1;
    std::string failure;
    std::string previousDisplay;
    bool hadDisplay = false;
};

} // namespace Tesk::Testing
