#pragma once

#include <cstdint>
#include <cstring>

/**
    What a host hands over is not always a number. One NaN or infinity that
    reaches a filter, a delay line, a feedback loop or a level follower stays
    in its state and spoils every sample after it, long after the input is
    clean again. The driver therefore hears such a sample as silence before
    any product code sees it; a finite sample passes untouched.
*/
namespace CvFiniteSamples
{
    /** False for NaN and the infinities. Reads the exponent bits, so that no
        floating-point setting of a compiler can assume the answer.
    */
    inline bool isFinite (float x) noexcept
    {
        std::uint32_t bits;
        std::memcpy (&bits, &x, sizeof (bits));
        return (bits & 0x7f800000u) != 0x7f800000u;
    }

    /** Sets every sample that is NaN or infinite to 0. A clean block (nearly
        every block) is only looked at, never written. True when the same look
        found digital silence: every sample +0.0, all its bits zero.
    */
    inline bool silenceNonFinite (float* samples, int numSamples) noexcept
    {
        // An exponent of all ones (NaN, infinity) plus one carries into the
        // sign bit; every other exponent stays below it. So one mask, one add
        // and one or a sample tell whether the block needs mending at all.
        std::uint32_t carries = 0, anyBits = 0;

        for (int i = 0; i < numSamples; ++i)
        {
            std::uint32_t bits;
            std::memcpy (&bits, samples + i, sizeof (bits));
            carries |= (bits & 0x7f800000u) + 0x00800000u;
            anyBits |= bits;
        }

        if ((carries & 0x80000000u) == 0)
            return anyBits == 0;

        for (int i = 0; i < numSamples; ++i)
            if (! isFinite (samples[i]))
                samples[i] = 0.0f;

        return false;
    }
}
