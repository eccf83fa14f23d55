#include "server/ReportGate.h"

#include <algorithm>

namespace Tesk::Server
{

ReportGate::ReportGate(const Limits& given, std::function<Clock::time_point()> timeSource)
    : limits(given), clock(timeSource ? std::move(timeSource) : [] { return Clock::now(); })
{
}

double ReportGate::Grown(const Allowance& allowance, Clock::time_point now) const
{
    const double interval = std::max(0.001, std::chrono::duration<double>(limits.interval).count());
    const double earned = std::chrono::duration<double>(now - allowance.since).count() / interval;
    return std::min(static_cast<double>(limits.burst), allowance.reports + std::max(0.0, earned));
}

bool ReportGate::Admit(const std::string& device)
{
    const Clock::time_point now = clock();
    std::lock_guard<std::mutex> lock(mutex);
    auto found = table.find(device);
    if (found == table.end())
    {
        if (table.size() >= limits.devices)
            for (auto it = table.begin(); it != table.end();)
                it = Grown(it->second, now) >= limits.burst ? table.erase(it) : std::next(it);
        if (table.size() >= limits.devices || limits.burst < 1)
            return false;
        found = table.emplace(device, Allowance{static_cast<double>(limits.burst), now}).first;
    }
    Allowance& allowance = found->second;
    allowance.reports = Grown(allowance, now);
    allowance.since = now;
    if (allowance.reports < 1.0)
        return false;
    allowance.reports -= 1.0;
    return true;
}

} // namespace Tesk::Server
