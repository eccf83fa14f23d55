#pragma once

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>

namespace Tesk
{

/** The page-loaded signal, for those who follow the program from outside: the window tests, the
    install test and the launch benchmark, which cannot see its browser. When VELNORA_PAGE_SIGNAL
    names a file at the first finished load, each finished load appends a line to that file: the
    steady clock's nanoseconds and the address. Unset or empty, nothing is written. Message thread
    only. */
void InstallPageLoadSignal();

/** Appends the line of one finished load. Inline, so that the launch benchmark's bare browser
    writes the same lines without the shell's library. */
inline void AppendPageLoadSignal(const std::string& address)
{
    // Read once: whoever watches sets it before the first page loads.
    static const char* const signalFile = std::getenv("VELNORA_PAGE_SIGNAL");
    if (signalFile == nullptr || signalFile[0] == '\0')
        return;
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    std::ofstream(signalFile, std::ios::binary | std::ios::app)
        << std::chrono::duration_cast<std::chrono::nanoseconds>(now).count() << ' ' << address << '\n';
}

} // namespace Tesk
