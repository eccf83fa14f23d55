#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <list>
#include <mutex>
#include <string>
#include <unordered_map>

namespace Tesk::Server
{

/** Allowances that time gives back, one to a key (a device, a peer address): a key may take up
    to its burst at once, and earns its allowance back at a steady rate, never past the burst. A
    key the table does not hold starts with the whole burst.

    The table holds a ceiling of keys. When it is full, the key used longest ago is forgotten to
    make room: a client that makes up a new key for every request can neither grow the table nor
    keep out a key it does not hold. What a made-up key escapes this way, a bound over these keys
    must catch (an address over its devices, a ceiling over every address).

    Any thread; one mutex guards the table.
*/
class Allowances
{
public:
    using Clock = std::chrono::steady_clock;

    struct Limits
    {
        double burst = 1;                          // taken at once, at most
        std::chrono::duration<double> interval{1}; // to earn one back
        std::size_t keys = 10000;                  // held at once
    };

    /** clock gives the time of each request; the steady clock when empty. */
    Allowances(const Limits& limits, std::function<Clock::time_point()> clock);

    /** Whether key may take amount now; if it may, it has. */
    bool Take(const std::string& key, double amount);
    /** Gives back what key took, when something else refused what it was taken for; never past
        the burst, and nothing to a key the table no longer holds. */
    void Give(const std::string& key, double amount);

private:
    struct Allowance
    {
        double left;
        Clock::time_point since;
        std::list<std::string>::iterator use;
    };

    const Limits limits;
    const std::function<Clock::time_point()> clock;
    std::mutex mutex;
    std::unordered_map<std::string, Allowance> table;
    std::list<std::string> uses; // the keys, the one used longest ago first
};

} // namespace Tesk::Server
