#pragma once

#include <algorithm>
#include <cstring>

/**
    Digital silence as the products' shortcuts for it take it: every sample
    +0.0, which is all its bytes zero. A -0.0 goes the whole way, since the
    arithmetic may carry its sign to the output.
*/
namespace CvSilence
{
    inline bool isDigitalSilence (const float* samples, int numSamples) noexcept
    {
        // Compared a slice at a time against zeros, so that signal is told
        // apart at its first slice.
        constexpr int slice = 64;
        static constexpr float zeros[slice] {};

        for (int start = 0; start < numSamples; start += slice)
        {
            const auto count = (size_t) std::min (slice, numSamples - start);

            if (std::memcmp (samples + start, zeros, count * sizeof (float)) != 0)
                return false;
        }

        return true;
    }
} // namespace CvSilence
