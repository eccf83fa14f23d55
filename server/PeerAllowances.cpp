/*
 * Charges a row to its address in two allowances, bytes first, and keeps the charge in both or in
 * neither.
 */
#include "server/PeerAllowances.h"

#include <algorithm>

namespace Tesk::Server
{

namespace
{

/** An allowance of perMinute, earned back over a minute. */
Allowances::Limits PerMinute(double perMinute, std::size_t peers)
{
    // At 600 a minute one is earned back every 0.1 s; the floor of 1 keeps a zero rate from
    // dividing by zero.
    return {perMinute, std::chrono::duration<double>(60.0 / std::max(1.0, perMinute)), peers};
}

} // namespace

PeerAllowances::PeerAllowances(const Limits& limits, const std::function<Clock::time_point()>& clock)
    : identities(PerMinute(limits.identities, limits.peers), clock),
      bytes(PerMinute(limits.bytes, limits.peers), clock)
{
}

bool PeerAllowances::Take(const std::string& peer, bool newIdentity, std::size_t size)
{
    const double amount = static_cast<double>(size);
    if (!bytes.Take(peer, amount))
        return false;
    if (newIdentity && !identities.Take(peer, 1))
    {
        // The identity was refused, so the bytes already taken go back.
        bytes.Give(peer, amount);
        return false;
    }
    return true;
}

} // namespace Tesk::Server
