/*
 * Maps the report limits onto one allowance per device, from which an admitted report takes a
 * single unit.
 */
#include "server/ReportGate.h"

namespace Tesk::Server
{

ReportGate::ReportGate(const Limits& limits, std::function<Clock::time_point()> clock)
    : allowances({static_cast<double>(limits.burst), limits.interval, limits.devices}, std::move(clock))
{
}

bool ReportGate::Admit(const std::string& device)
{
    return allowances.Take(device, 1);
}

} // namespace Tesk::Server
