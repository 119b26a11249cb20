/*
 * Sizes a delay line and its phase layout together, so that overflow of a 32-bit phase is the wrap
 * round the buffer.
 */
#include "gam/Delay.h"
#include "gam/Domain.h"
#include "gam/Scalar.h"

#include <algorithm>
#include <cmath>

namespace gam
{

    Delay::Delay (double maxDelaySeconds, Interpolation ipl)
        : interpolation (ipl)
    {
        prepare (maxDelaySeconds);
    }

    void Delay::prepare (double maxDelaySeconds, double sampleRate)
    {
        constexpr int largestSizeBits = 30;

        const auto samples = maxDelaySeconds * sampleRate;
        int bits = 1;

        // One second at 48000 gives 16 bits: 65536 samples of 65536 phase units each. Requests
        // beyond 2^30 samples stop there.
        while (bits < largestSizeBits && std::ldexp (1.0, bits) < samples)
            ++bits;

        sizeBits = bits;
        fractionBits = 32 - bits;
        indexMask = (uint32_t) ((1u << bits) - 1u);
        fractionMask = (uint32_t) ((1u << fractionBits) - 1u);
        oneSample = (uint32_t) (1u << fractionBits);
        fractionScale = (float) std::ldexp (1.0, -fractionBits);
        preparedSampleRate = sampleRate;

        buffer.assign ((size_t) 1 << bits, 0.0f);
        writePhase = 0;
    }

    void Delay::prepare (double maxDelaySeconds)
    {
        prepare (maxDelaySeconds, Domain::getSampleRate());
    }

    void Delay::clear() noexcept
    {
        // The write phase stays where it is.
        buffer.fill (0.0f);
    }

    uint32_t Delay::getPhaseForSeconds (float seconds) const noexcept
    {
        const auto samplesPerBuffer = (float) (preparedSampleRate / (double) buffer.size());
        // Half a second in a 65536-sample buffer at 48000 is 0.3662 of a cycle, 24000 samples; a
        // delay beyond the buffer length wraps to a shorter one.
        return round32 ((double) (seconds * samplesPerBuffer) * phaseUnitsPerCycle);
    }

} // namespace gam
