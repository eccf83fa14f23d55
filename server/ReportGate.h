#pragma once

#include "server/Allowances.h"

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>

namespace Tesk::Server
{

/** Keeps any one device from flooding the problem reports: each device has a small allowance
    that a report uses up and that time gives back, one report per interval, up to the burst
    again. The table of devices has a ceiling; when it is full, the device heard from longest ago
    is forgotten, so a client that makes up a new device for every report can neither grow it nor
    keep a real device out. Such a client is held by the new identities its address may bring
    (PeerAllowances). A report without a device is held under its e-mail address instead.

    Any thread; the allowances serialise themselves.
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
    Allowances allowances;
};

} // namespace Tesk::Server
