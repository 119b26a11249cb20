#pragma once

#include "gam/Scalar.h"
#include "gam/SeedSequence.h"

#include <cstdint>

namespace gam
{

    /**
    A 32-bit linear congruential generator: s = s * multiplier + increment
    (modulo 2^32), each draw returning the new s. By default it uses the
    seed sequence's constants and takes its seed from that sequence.
*/
    class RNGLinCon
    {
    public:
        explicit RNGLinCon (uint32_t seed = SeedSequence::next(), uint32_t multiplier = SeedSequence::multiplier,
                            uint32_t increment = SeedSequence::increment) noexcept
            : state (seed),
              mul (multiplier),
              add (increment)
        {
        }

        /** Advances once and returns the new state. */
        uint32_t next() noexcept
        {
            state = state * mul + add;
            return state;
        }

        /** Advances once; the new state as a float in [0, 1). */
        float nextUnit() noexcept { return unitFromBits (next()); }

        /** Advances once; the new state as a float in [-1, 1). */
        float nextSignedUnit() noexcept { return signedUnitFromBits (next()); }

        void seed (uint32_t newSeed) noexcept { state = newSeed; }
        uint32_t getState() const noexcept { return state; }

    private:
        uint32_t state, mul, add;
    };

} // namespace gam
