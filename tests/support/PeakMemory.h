#pragma once

// How much this process's peak resident memory grew while a test did something: the peak is
// reset when the measure starts (Linux's clear_refs, value 5), so that what earlier cases of the
// same process held does not hide it. Where the reset is refused, IsAvailable is false and the
// test skips, saying why. It counts pages the process touched, not time: no verdict depends on
// the machine's speed.

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

namespace Tesk::Testing
{

class PeakMemoryGrowth
{
public:
    PeakMemoryGrowth()
    {
        std::ofstream clear("/proc/self/clear_refs");
        clear << "5";
        clear.flush();
        available = clear.good();
        start = Status("VmRSS:");
        available = available && start > 0 && Status("VmHWM:") <= start + slack;
    }

    bool IsAvailable() const { return available; }

    /** The peak since the start, less what the process held at the start; bytes. */
    std::uint64_t Bytes() const
    {
        const std::uint64_t peak = Status("VmHWM:");
        return peak > start ? peak - start : 0;
    }

private:
    // The peak may stand a little above the resident size read right after the reset.
    static constexpr std::uint64_t slack = std::uint64_t(4) << 20;

    /** A line of /proc/self/status in bytes (it gives kilobytes); 0 when missing. */
    static std::uint64_t Status(const char* key)
    {
        std::ifstream status("/proc/self/status");
        std::string line;
        while (std::getline(status, line))
            if (line.compare(0, std::string(key).size(), key) == 0)
            {
                std::istringstream value(line.substr(std::string(key).size()));
                std::uint64_t kilobytes = 0;
                value >> kilobytes;
                return kilobytes * 1024;
            }
        return 0;
    }

    bool available = false;
    std::uint64_t start = 0;
};

} // namespace Tesk::Testing
