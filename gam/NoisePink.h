#pragma once

#include "gam/RNGLinCon.h"

#include <cstdint>

namespace gam
{

    /**
    Pink noise (about -3 dB per octave) with values in [-1, 1): the
    Voss-McCartney sum of one white value and a bank of octave rows, row i
    redrawn every 2^(i + 1) samples. Seeded from the seed sequence unless a
    seed is given.
*/
    class NoisePink
    {
    public:
        static constexpr int numRows = 12;

        explicit NoisePink (uint32_t seed = SeedSequence::next()) noexcept;

        float next() noexcept;

        void seed (uint32_t newSeed) noexcept;

    private:
        int32_t draw() noexcept { return (int32_t) generator.next(); }

        RNGLinCon generator;
        int32_t rows[numRows] = {};
        int64_t rowSum = 0; // exact, so long runs do not drift
        uint32_t counter = 0;
    };

} // namespace gam
