/*
 * Keeps a refillable allowance for each key in a hash table, beside a list of the same keys in
 * order of use. Each table entry holds an iterator to its list node, so both must change together
 * under the mutex.
 */
#include "server/Allowances.h"

#include <algorithm>

namespace Tesk::Server
{

Allowances::Allowances(const Limits& given, std::function<Clock::time_point()> timeSource)
    : limits(given), clock(timeSource ? std::move(timeSource) : [] { return Clock::now(); })
{
}

bool Allowances::Take(const std::string& key, double amount)
{
    const Clock::time_point now = clock();
    std::lock_guard<std::mutex> lock(mutex);
    auto found = table.find(key);
    if (found == table.end())
    {
        // A key that could never take this much is not worth a place.
        if (limits.keys == 0 || limits.burst < amount)
            return false;
        if (table.size() >= limits.keys)
        {
            // The table entry goes first, because its key is read from the list node that
            // pop_front destroys.
            table.erase(uses.front());
            uses.pop_front();
        }
        uses.push_back(key);
        found = table.emplace(key, Allowance{limits.burst, now, std::prev(uses.end())}).first;
    }
    else
        uses.splice(uses.end(), uses, found->second.use);
    Allowance& allowance = found->second;
    const double earned = std::chrono::duration<double>(now - allowance.since).count() /
                          std::max(1e-9, limits.interval.count());
    // With a burst of 5, an interval of 2 s and 1 left, 6 s earn 3 and leave 4; a negative elapsed
    // time earns nothing.
    allowance.left = std::min(limits.burst, allowance.left + std::max(0.0, earned));
    allowance.since = now;
    if (allowance.left < amount)
        return false;
    allowance.left -= amount;
    return true;
}

void Allowances::Give(const std::string& key, double amount)
{
    std::lock_guard<std::mutex> lock(mutex);
    if (const auto found = table.find(key); found != table.end())
        found->second.left = std::min(limits.burst, found->second.left + amount);
}

} // namespace Tesk::Server
