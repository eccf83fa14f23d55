#pragma once

// The program itself started as a separate process, as a user starts it, and its first page (a
// new user's native-language choice) recognised on the screen: the shared part of the tests that
// run the built or the installed program.

#include <juce_graphics/juce_graphics.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace Tesk::Testing
{

// Where things are in a screenshot of the program's 700 x 950 window: JUCE's own title bar (26)
// and resizable border (4) frame the content, whose first 40 rows are the tab buttons.
constexpr int contentLeft = 4;
constexpr int contentTop = 30;
constexpr int contentWidth = 692;
constexpr int tabRowMiddle = contentTop + 20;
inline const juce::Colour pageBackground(0xf4, 0xf6, 0xf8); // the style sheet's page colour

bool Near(juce::Colour a, juce::Colour b);

/** The share of a rectangle's pixels (every other one) that the test accepts. */
template <typename Test>
double Share(const juce::Image& image, juce::Rectangle<int> area, Test test)
{
    int hits = 0, all = 0;
    for (int y = area.getY(); y < area.getBottom(); y += 2)
        for (int x = area.getX(); x < area.getRight(); x += 2, ++all)
            hits += test(image.getPixelAt(x, y)) ? 1 : 0;
    return all > 0 ? static_cast<double>(hits) / all : 0.0;
}

/** Whether the screenshot of the program's window shows a loaded page: the browser's margin beside
    the page's blocks shows the page's colour from top to bottom, and its form block the red of the
    style sheet's form rule. Both colours come from the style sheet in Resources/. */
bool PageShown(const juce::Image& image);

/** The environment entry that turns leak checking off in the program: it is not built with the
    tests' leak suppressions for the desktop libraries. */
std::vector<std::string> NoLeakCheck();

/** Waits, up to ten minutes (scaled by VELNORA_TEST_TIME_SCALE), for the machine-wide lock of the
    program's runs (/tmp/velnora-window.lock, which scripts/idle-cpu and the launch bench take
    too), and holds it until this process ends, since a second instance would quit at once; a
    run wrapped as a whole in that lock (flock) already holds it. Whether it is held. StartProgram takes it
   first; a test that times a start takes it before the clock starts, so that another run's turn is not
   counted. */
bool TakeProgramTurn();

/** Starts the program (command: its path and arguments), with extra "NAME=value" environment
    entries beside NoLeakCheck's, and waits up to two minutes (scaled by VELNORA_TEST_TIME_SCALE)
    until the page it is expected to show first is there: by default a new user's first page on
    the screen (PageShown); a start that shows another page names its own sign (shown, asked with
    each screenshot of the window). The process id (or -1), and in shot the last screenshot taken,
    saved as shotFile. The screen is looked at in this process (XScreen); only the last look is
    written to the file. The first start in a test process takes the program's turn. */
int StartProgram(const std::vector<std::string>& command, const std::string& log, juce::Image& shot,
                 const std::vector<std::string>& extraEnvironment = {},
                 const std::string& shotFile = "start-page.png",
                 const std::function<bool(const juce::Image&)>& shown = PageShown);

/** For a start that showed no page: the program's children and their states, the windows inside
    its main window, and what its log says of the browser and its windows. */
std::string DescribeProgramBrowser(int program, const std::string& log);

/** Whether the process has ended: gone, or a zombie that nobody has collected yet (the reaper of
    an orphan, such as a program's child once the program is gone, may not be quick about it). */
bool ProcessEnded(int pid);

/** Waits, up to the patience of a test (Patience()), until the process has ended; whether it did. */
bool ProcessEndsSoon(int pid);

/** Waits for the program to end by itself; kills it when it does not, so no test leaves it. Its
    exit code, or -1 when it had to be killed. */
int EndOf(int program);

} // namespace Tesk::Testing
