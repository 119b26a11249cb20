#include "pendrel/PendrelTapWindows.h"

namespace
{
    PendrelTapWindows::Lanes findWidestLanes() noexcept
    {
#if PENDREL_WINDOW_SINE_AVX
        // Detects now rather than relying on the runtime's constructor having
        // run first; AVX counts only where the system also saves the wide
        // registers.
        __builtin_cpu_init();

        if (__builtin_cpu_supports ("avx"))
            return PendrelTapWindows::Lanes::four;
#endif

        return PENDREL_WINDOW_SINE_SSE2 ? PendrelTapWindows::Lanes::two : PendrelTapWindows::Lanes::one;
    }
}

const PendrelTapWindows::Lanes PendrelTapWindows::widestLanes = findWidestLanes();

#if PENDREL_WINDOW_SINE_AVX
PENDREL_AVX_FUNCTION int PendrelTapWindows::getWindowsFourAtATime (uint32_t phase, uint32_t increment, int numSamples,
                                                                   double* windows) noexcept
{
    auto phases = _mm_set_epi32 ((int) (phase + 4u * increment), (int) (phase + 3u * increment),
                                 (int) (phase + 2u * increment), (int) (phase + increment));
    const auto step = _mm_set1_epi32 ((int) (4u * increment));

    int k = 0;

    for (; k + 4 <= numSamples; k += 4)
    {
        // (double) phase, exactly: the phase less half a cycle as a signed
        // integer, then half a cycle added back.
        const auto belowHalf = _mm_xor_si128 (phases, _mm_set1_epi32 ((int) 0x80000000u));
        const auto asDoubles = _mm256_add_pd (_mm256_cvtepi32_pd (belowHalf), _mm256_set1_pd (2147483648.0));

        auto fractions = _mm256_mul_pd (asDoubles, _mm256_set1_pd (1.0 / 4294967296.0));
        fractions = _mm256_cvtps_pd (_mm256_cvtpd_ps (fractions));
        const auto s = PendrelWindowSine::sineOfWindowAngles4 (_mm256_mul_pd (fractions, _mm256_set1_pd (windowPi)));
        _mm256_storeu_pd (windows + k, _mm256_mul_pd (s, s));

        phases = _mm_add_epi32 (phases, step);
    }

    // GCC leaves this out below -O2; the SSE code after it would pay for the
    // wide registers' upper halves.
    _mm256_zeroupper();
    return k;
}
#endif
