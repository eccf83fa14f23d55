#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <mutex>
#include <string>

namespace Tesk::Server
{

/** Keeps any one device from flooding the problem reports: each device has a small allowance
    that a report uses up and that time gives back, one report per interval, up to the burst
    again. Devices whose allowance is whole are forgotten, and the table of the others has a
    ceiling, so a client that makes up a new device for every report cannot grow it either: while
    it is full, a device it does not hold is refused.

    Any thread; one mutex guards the table.
*/
class ReportGate
{
public:
    using Clock = std::chrono::steady_clock;

    struct Limits
    {
        int burst = 10;                    // reports at once
        std::chrono::seconds interval{60}; // to earn one more
        std::size_t devices = 10000;       // devices held at once
    };

    /** clock gives the time of each report; the steady clock when empty. */
    ReportGate(const Limits& limits, std::function<Clock::time_point()> clock);

    /** Whether device may report now; a report admitted uses up one of its allowance. */
    bool Admit(const std::string& device);

private:
    struct Allowance
    {
        double reports;
        Clock::time_point since;
    };
    /** The allowance grown up to now, whole once it reaches the burst. */
    double Grown(const Allowance& allowance, Clock::time_point now) const;

    const Limits limits;
    const std::function<Clock::time_point()> clock;
    std::mutex mutex;
    std::map<std::string, Allowance> table;
};

} // namespace Tesk::Server
