#pragma once

// The one random source of the library: every random choice of the course model, the hints and the
// phrase player draws from it, so that a seeded run repeats itself exactly.
//
// The generator is the minimal-standard multiplicative congruential generator with multiplier 48271
// modulo 2^31 - 1. Its state is one process-wide word kept in an atomic, so any thread may call
// Random at any time without a lock; concurrent callers each advance the state once and never see
// a corrupted state (two of them may receive the same number).

namespace Tesk
{

/** Returns a number from 0 to n inclusive (n must be below 4294967295). The first call seeds the
    generator from the monotonic clock unless SeedRandom came first. */
unsigned int Random(unsigned int n);

/** Sets the generator's state, reduced modulo 2^31 - 1 (0 becomes 1). For tests and for anyone
    who needs a repeatable sequence; the next Random advances from this state. */
void SeedRandom(unsigned int state);

} // namespace Tesk
