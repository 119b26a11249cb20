#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

namespace gam
{

    /** 2^32, the number of phase units in one cycle of a 32-bit phase. */
    constexpr double phaseUnitsPerCycle = 4294967296.0;

    /** v rounded to the nearest integer (ties to even) and wrapped modulo 2^32,
    so round32 (2^32) is 0 and negative values wrap. Not-a-number and
    infinities give 0.
*/
    inline uint32_t round32 (double v) noexcept
    {
        if (! std::isfinite (v))
            return 0;

        const auto n = std::nearbyint (v);

        // Within 64 bits the two's-complement cast wraps exactly as the modulo does.
        if (n > -9.0e18 && n < 9.0e18)
            return (uint32_t) (int64_t) n;

        auto r = std::fmod (n, phaseUnitsPerCycle);

        if (r < 0.0)
            r += phaseUnitsPerCycle;

        return (uint32_t) r;
    }

    /** The float in [1, 2) whose 23 mantissa bits are the top 23 bits of bits,
    minus 1: a value in [0, 1) with 23-bit resolution.
*/
    inline float unitFromBits (uint32_t bits) noexcept
    {
        const uint32_t pattern = 0x3f800000u | (bits >> 9);
        float f;
        std::memcpy (&f, &pattern, sizeof (f));
        return f - 1.0f;
    }

    /** The float in [2, 4) whose 23 mantissa bits are the top 23 bits of bits,
    minus 3: a value in [-1, 1), -1 for 0 and just below 1 for 0xffffffff.
*/
    inline float signedUnitFromBits (uint32_t bits) noexcept
    {
        const uint32_t pattern = 0x40000000u | (bits >> 9);
        float f;
        std::memcpy (&f, &pattern, sizeof (f));
        return f - 3.0f;
    }

} // namespace gam
