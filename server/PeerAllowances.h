#pragma once

#include "server/Allowances.h"

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>

namespace Tesk::Server
{

/** What one peer address may add to the store, each a minute, at once or spread: identities new
    to the store, and bytes.

    An identity is what a row is kept under: the pair of e-mail address and device for details,
    the one who reports (the device, or without one the e-mail address) for a report. A known
    identity costs its address no identity, so an address behind which a whole school's devices
    share one front serves its devices at their own pace (a device's reports are still limited by
    the report gate); an address that makes identities up runs out of them, and a flood of
    invented devices stays bounded while the devices the store knows are still served. The bytes,
    counted as the store counts them against its ceilings (StateStore::RowSize), bound what any one
    address can put in the store in a minute, far above what a normal pace of storing needs.

    Any thread; each allowance serialises itself.
*/
class PeerAllowances
{
public:
    using Clock = std::chrono::steady_clock;

    struct Limits
    {
        double identities = 1; // new identities a minute
        double bytes = 1;      // bytes a minute
        std::size_t peers = 10000;
    };

    /** clock gives the time of each request; the steady clock when empty. */
    PeerAllowances(const Limits& limits, const std::function<Clock::time_point()>& clock);

    /** Whether peer may store a row of bytes, one of an identity new to the store when
        newIdentity; if it may, both are taken. */
    bool Take(const std::string& peer, bool newIdentity, std::size_t bytes);

private:
    Allowances identities;
    Allowances bytes;
};

} // namespace Tesk::Server
