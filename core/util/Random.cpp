#include "core/util/Random.h"

#include <atomic>
#include <chrono>
#include <cstdint>

namespace Tesk
{

namespace
{
constexpr std::uint32_t modulus = 2147483647u; // 2^31 - 1
constexpr std::uint64_t multiplier = 48271u;

// 0 means "not seeded yet": a seeded state always lies in 1 .. modulus - 1.
std::atomic<std::uint32_t> generatorState{0};

std::uint32_t Reduce(std::uint32_t value)
{
    const std::uint32_t reduced = value % modulus;
    return reduced == 0 ? 1u : reduced;
}

std::uint32_t ClockSeed()
{
    const auto nanoseconds = std::chrono::steady_clock::now().time_since_epoch().count();
    return Reduce(static_cast<std::uint32_t>(static_cast<std::uint64_t>(nanoseconds)));
}

std::uint32_t Advance(std::uint32_t state)
{
    // The product stays below 2^47, so 64-bit arithmetic needs no Schrage decomposition.
    return static_cast<std::uint32_t>((multiplier * state) % modulus);
}
} // namespace

unsigned int Random(unsigned int n)
{
    std::uint32_t current = generatorState.load(std::memory_order_relaxed);
    std::uint32_t next = 0;
    do
    {
        const std::uint32_t from = current == 0 ? ClockSeed() : current;
        next = Advance(from);
    } while (!generatorState.compare_exchange_weak(current, next, std::memory_order_relaxed));

    // n + 1 in 64 bits so that the largest allowed n cannot wrap the divisor.
    return static_cast<unsigned int>(next % (static_cast<std::uint64_t>(n) + 1u));
}

void SeedRandom(unsigned int state)
{
    generatorState.store(Reduce(state), std::memory_order_relaxed);
}

} // namespace Tesk
