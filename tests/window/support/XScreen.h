#pragma once

#include <juce_graphics/juce_graphics.h>

#include <string>

namespace Tesk::Testing
{

/** The X display named by DISPLAY as the window tests look at it: its windows found by name and
    size, and their pixels read, by calls in this process. A walk polls the screen many times a
    second while the program starts, and a spawned xwininfo or import for each look cost more
    processor time than the look itself; this asks the X server directly instead.

    libX11 is loaded at run time, as the toolkit loads it, so the tests need no X library at link
    time. Each call opens a connection of its own and closes it again, so any thread may call, and
    an X error (a window that went between two requests) only makes the call come back empty. */
class XScreen
{
public:
    /** The id ("0x...") of a window anywhere below the root that has this name and size, or an
        empty text. */
    static std::string FindWindow(const std::string& name, int width, int height);

    /** What the screen shows where the window is ("root" for the whole screen), with its size:
        the pixels as the X server shows them, children and all. An invalid image when the window
        cannot be read. */
    static juce::Image Read(const std::string& windowId);

    /** Moves the pointer to (x, y) on the screen and presses and releases button there times
        over, as a user's mouse does (1 is the left button, 5 a turn of the wheel towards the
        user); whether the server took it. Through the XTEST extension, whose library (libXtst) is
        loaded at run time too. */
    static bool Press(int x, int y, int button, int times = 1);
};

} // namespace Tesk::Testing
