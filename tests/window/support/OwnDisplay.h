#pragma once

#include <string>
#include <sys/types.h>

namespace Tesk::Testing
{

/** A virtual X display of one test process's own (Xvfb, 1024 x 1100 at 24 bits), named in DISPLAY
    while the object lives. Xvfb picks a free display number itself and hands it over through a
    pipe, so that any number of test processes can start displays side by side without racing for
    a number; window tests then run in parallel without reading each other's windows.

    Made and destroyed on the main thread, before and after the tests. Xvfb ends with this object,
    and also when the test process dies without destroying it. */
class OwnDisplay
{
public:
    /** Starts the display; its output goes to logFile. */
    explicit OwnDisplay(const std::string& logFile);
    ~OwnDisplay();

    OwnDisplay(const OwnDisplay&) = delete;
    OwnDisplay& operator=(const OwnDisplay&) = delete;

    /** Whether the display runs and DISPLAY names it; when not, Failure says why. */
    bool IsRunning() const { return server > 0; }
    const std::string& Failure() const { return failure; }

private:
    void Stop();

    pid_t server = -1;
    std::string failure;
};

} // namespace Tesk::Testing
