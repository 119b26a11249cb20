#pragma once

#include <cmath>

#if defined(__SSE2__) || defined(_M_X64)
 #include <emmintrin.h>
 #define PENDREL_SHAPER_SSE2 1
#else
 #define PENDREL_SHAPER_SSE2 0
#endif

/**
    Pendrel's stateless waveshaper. Mode 1 is the soft clipper the delay
    channels use before their line and at their output: (1 - |x| / 4) x up to
    |x| = 2, where it reaches +-1 with a flat slope, and +-1 beyond. Mode 0 is
    the hard clip to -1..1 after each channel.
*/
class PendrelShaper
{
public:
    enum Mode
    {
        hardClip = 0,
        softClip = 1
    };

    explicit PendrelShaper (int shaperMode = softClip) noexcept
        : mode (shaperMode)
    {
    }

    float process (float x) const noexcept { return mode == softClip ? applySoftClip (x) : applyHardClip (x); }

    /** process on each sample, in place. */
    void processBlock (float* samples, int numSamples) const noexcept
    {
        int i = 0;

#if PENDREL_SHAPER_SSE2
        // Four at a time with the same operations: maxps and minps keep the
        // sample when it is not a number, as the selections do, and the
        // magnitude clears the sign bit as std::abs does.
        const auto bound = _mm_set1_ps (mode == softClip ? 2.0f : 1.0f);
        const auto negativeBound = _mm_set1_ps (mode == softClip ? -2.0f : -1.0f);

        for (; i + 4 <= numSamples; i += 4)
        {
            auto x = _mm_min_ps (bound, _mm_max_ps (negativeBound, _mm_loadu_ps (samples + i)));

            if (mode == softClip)
            {
                const auto magnitude = _mm_andnot_ps (_mm_set1_ps (-0.0f), x);
                x = _mm_mul_ps (_mm_sub_ps (_mm_set1_ps (1.0f), _mm_mul_ps (magnitude, _mm_set1_ps (0.25f))), x);
            }

            _mm_storeu_ps (samples + i, x);
        }
#endif

        for (; i < numSamples; ++i)
            samples[i] = process (samples[i]);
    }

    // The limits are std::max then std::min written out as selections of
    // values, which compilers turn into branch-free (and vectorisable) code.
    static float applySoftClip (float x) noexcept
    {
        x = limit (x, 2.0f);
        return (1.0f - std::abs (x) * 0.25f) * x;
    }

    static float applyHardClip (float x) noexcept
    {
        return limit (x, 1.0f);
    }

    int mode;

private:
    static float limit (float x, float bound) noexcept
    {
        x = x < -bound ? -bound : x;
        return bound < x ? bound : x;
    }
};
