#include "tests/window/support/ProgramStart.h"

#include "tests/support/Patience.h"
#include "tests/window/support/WindowHarness.h"

#include <chrono>
#include <signal.h>
#include <thread>

namespace Tesk::Testing
{

bool Near(juce::Colour a, juce::Colour b)
{
    return std::abs(a.getRed() - b.getRed()) <= 6 && std::abs(a.getGreen() - b.getGreen()) <= 6 &&
           std::abs(a.getBlue() - b.getBlue()) <= 6;
}

bool PageShown(const juce::Image& image)
{
    return image.isValid() && image.getWidth() == 700 &&
           Near(image.getPixelAt(contentLeft + 8, contentTop + 60), pageBackground) &&
           Near(image.getPixelAt(contentLeft + 8, contentTop + 800), pageBackground) &&
           Near(image.getPixelAt(contentLeft + 40, contentTop + 600), juce::Colour(0xca, 0x07, 0x2b));
}

std::vector<std::string> NoLeakCheck()
{
    return {std::string("ASAN_OPTIONS=") + (std::getenv("ASAN_OPTIONS") ? std::getenv("ASAN_OPTIONS") : "") +
            ":detect_leaks=0"};
}

int StartProgram(const std::vector<std::string>& command, const std::string& log, juce::Image& shot,
                 const std::vector<std::string>& extraEnvironment, const std::string& shotFile,
                 const std::function<bool(const juce::Image&)>& shown)
{
    std::vector<std::string> environment = NoLeakCheck();
    environment.insert(environment.end(), extraEnvironment.begin(), extraEnvironment.end());
    const int program = Spawn(command, log, environment);
    if (program <= 0)
        return program;
    const auto deadline = std::chrono::steady_clock::now() + Patience(std::chrono::minutes(2));
    while (std::chrono::steady_clock::now() < deadline && ExitCodeIfEnded(program) == -1)
    {
        const std::string window = FindWindow("Velnora", 700, 950);
        if (!window.empty())
        {
            shot = Screenshot(window, shotFile);
            if (shown(shot))
                break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
    return program;
}

int EndOf(int program)
{
    const int code = WaitForExit(program, 60000);
    if (code == -1)
    {
        kill(program, SIGKILL);
        WaitForExit(program, 10000);
    }
    return code;
}

} // namespace Tesk::Testing
