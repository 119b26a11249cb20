#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>

/**
    Digital silence as the products' shortcuts for it take it: every sample
    +0.0. A -0.0 goes the whole way, since the arithmetic may carry its sign
    to the output.
*/
namespace CvSilence
{
    inline bool isDigitalSilence (const float* samples, int numSamples) noexcept
    {
        // In slices, so that signal is told apart at its first slice.
        constexpr int slice = 32;

        for (int start = 0; start < numSamples; start += slice)
        {
            const auto end = std::min (numSamples, start + slice);
            uint32_t bits = 0;

            for (int i = start; i < end; ++i)
            {
                uint32_t sampleBits;
                std::memcpy (&sampleBits, samples + i, sizeof (sampleBits));
                bits |= sampleBits;
            }

            if (bits != 0)
                return false;
        }

        return true;
    }
} // namespace CvSilence
