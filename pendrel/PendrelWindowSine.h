#pragma once

#if defined(__SSE2__) || defined(_M_X64)
 #include <emmintrin.h>
 #define PENDREL_WINDOW_SINE_SSE2 1
#else
 #define PENDREL_WINDOW_SINE_SSE2 0
#endif

// Four lanes where the processor has AVX, found when the plug-in loads: GCC
// and clang compile single functions for it. The target adds AVX alone, so
// unless the whole build enables FMA no multiply and add can be fused, and
// each lane rounds as the scalar form. Not on Windows, where GCC cannot
// align the stack for the wide registers it spills.
#if (defined(__GNUC__) || defined(__clang__)) && ! defined(_MSC_VER) && ! defined(_WIN32) && defined(__x86_64__) \
    && PENDREL_WINDOW_SINE_SSE2
 #include <immintrin.h>
 #define PENDREL_WINDOW_SINE_AVX 1
 #define PENDREL_AVX_FUNCTION __attribute__ ((target ("avx")))
#else
 #define PENDREL_WINDOW_SINE_AVX 0
#endif

namespace PendrelWindowSine
{
    // sin x for x in 0 .. 3.15, to within a few units in the last place of a
    // double: the same tap windows as the library sine once they are rounded
    // to the float the channel mixes in, at a fraction of its cost. The
    // argument is folded onto [-pi/4, pi/4] (exactly: the subtractions are of
    // close values) and evaluated by the classic minimax polynomials of sin
    // and cos.
    constexpr double piHigh = 3.141592653589793116, piLow = 1.2246467991473532e-16;
    constexpr double halfPiHigh = 1.5707963267948965580, halfPiLow = 6.123233995736766e-17;
    constexpr double quarterPi = 0.78539816339744830962;

    constexpr double s1 = -1.66666666666666307295e-1, s2 = 8.33333333332211858878e-3, s3 = -1.98412698295895385996e-4,
                     s4 = 2.75573136213857245213e-6, s5 = -2.50507477628578072866e-8, s6 = 1.58962301576546568060e-10;
    constexpr double c1 = 4.16666666666665929218e-2, c2 = -1.38888888888730564116e-3, c3 = 2.48015872888517045348e-5,
                     c4 = -2.75573141792967388112e-7, c5 = 2.08757008419747316778e-9, c6 = -1.13585365213876817300e-11;

    inline double sineNearZero (double y) noexcept
    {
        const auto z = y * y;
        return y + y * z * (s1 + z * (s2 + z * (s3 + z * (s4 + z * (s5 + z * s6)))));
    }

    inline double cosineNearZero (double y) noexcept
    {
        const auto z = y * y;
        return 1.0 - 0.5 * z + z * z * (c1 + z * (c2 + z * (c3 + z * (c4 + z * (c5 + z * c6)))));
    }

    inline double sineOfWindowAngle (double x) noexcept
    {
        if (x > halfPiHigh)
            x = (piHigh - x) + piLow; // sin (pi - x) = sin x

        if (x <= quarterPi)
            return sineNearZero (x);

        return cosineNearZero ((halfPiHigh - x) + halfPiLow); // sin x = cos (pi/2 - x)
    }

#if PENDREL_WINDOW_SINE_SSE2
    // The same for two angles at once: each lane takes exactly the steps the
    // scalar form takes for it. Neighbouring samples almost always need the
    // same polynomial, so usually only that one is evaluated.
    inline __m128d sineOfWindowAngles (__m128d x) noexcept
    {
        const auto add = [] (__m128d a, __m128d b) { return _mm_add_pd (a, b); };
        const auto mul = [] (__m128d a, __m128d b) { return _mm_mul_pd (a, b); };
        const auto all = [] (double v) { return _mm_set1_pd (v); };

        const auto folds = _mm_cmpgt_pd (x, all (halfPiHigh));
        const auto folded = add (_mm_sub_pd (all (piHigh), x), all (piLow));
        x = _mm_or_pd (_mm_and_pd (folds, folded), _mm_andnot_pd (folds, x));

        // Horner's scheme from the innermost term out, as the scalar forms.
        const auto polynomial = [&] (__m128d z, __m128d k1, __m128d k2, __m128d k3, __m128d k4, __m128d k5, __m128d k6)
        {
            auto p = mul (z, k6);
            p = mul (z, add (k5, p));
            p = mul (z, add (k4, p));
            p = mul (z, add (k3, p));
            p = mul (z, add (k2, p));
            return add (k1, p);
        };

        const auto sine = [&] (__m128d y)
        {
            const auto z = mul (y, y);
            return add (y,
                        mul (mul (y, z), polynomial (z, all (s1), all (s2), all (s3), all (s4), all (s5), all (s6))));
        };

        const auto cosine = [&] (__m128d y)
        {
            const auto z = mul (y, y);
            return add (_mm_sub_pd (all (1.0), mul (all (0.5), z)),
                        mul (mul (z, z), polynomial (z, all (c1), all (c2), all (c3), all (c4), all (c5), all (c6))));
        };

        const auto nearZero = _mm_cmple_pd (x, all (quarterPi));
        const auto lanesNearZero = _mm_movemask_pd (nearZero);

        if (lanesNearZero == 3)
            return sine (x);

        const auto complement = add (_mm_sub_pd (all (halfPiHigh), x), all (halfPiLow));

        if (lanesNearZero == 0)
            return cosine (complement);

        return _mm_or_pd (_mm_and_pd (nearZero, sine (x)), _mm_andnot_pd (nearZero, cosine (complement)));
    }
#endif

#if PENDREL_WINDOW_SINE_AVX
    // The same for four angles, written out step for step as above (a lambda
    // would not take the function's target).
    PENDREL_AVX_FUNCTION inline __m256d polynomialOf (__m256d z, double k1, double k2, double k3, double k4, double k5,
                                                      double k6) noexcept
    {
        auto p = _mm256_mul_pd (z, _mm256_set1_pd (k6));
        p = _mm256_mul_pd (z, _mm256_add_pd (_mm256_set1_pd (k5), p));
        p = _mm256_mul_pd (z, _mm256_add_pd (_mm256_set1_pd (k4), p));
        p = _mm256_mul_pd (z, _mm256_add_pd (_mm256_set1_pd (k3), p));
        p = _mm256_mul_pd (z, _mm256_add_pd (_mm256_set1_pd (k2), p));
        return _mm256_add_pd (_mm256_set1_pd (k1), p);
    }

    PENDREL_AVX_FUNCTION inline __m256d sinesNearZero (__m256d y) noexcept
    {
        const auto z = _mm256_mul_pd (y, y);
        return _mm256_add_pd (y, _mm256_mul_pd (_mm256_mul_pd (y, z), polynomialOf (z, s1, s2, s3, s4, s5, s6)));
    }

    PENDREL_AVX_FUNCTION inline __m256d cosinesNearZero (__m256d y) noexcept
    {
        const auto z = _mm256_mul_pd (y, y);
        return _mm256_add_pd (_mm256_sub_pd (_mm256_set1_pd (1.0), _mm256_mul_pd (_mm256_set1_pd (0.5), z)),
                              _mm256_mul_pd (_mm256_mul_pd (z, z), polynomialOf (z, c1, c2, c3, c4, c5, c6)));
    }

    PENDREL_AVX_FUNCTION inline __m256d sineOfWindowAngles4 (__m256d x) noexcept
    {
        const auto folds = _mm256_cmp_pd (x, _mm256_set1_pd (halfPiHigh), _CMP_GT_OQ);
        const auto folded = _mm256_add_pd (_mm256_sub_pd (_mm256_set1_pd (piHigh), x), _mm256_set1_pd (piLow));
        x = _mm256_or_pd (_mm256_and_pd (folds, folded), _mm256_andnot_pd (folds, x));

        const auto nearZero = _mm256_cmp_pd (x, _mm256_set1_pd (quarterPi), _CMP_LE_OQ);
        const auto lanesNearZero = _mm256_movemask_pd (nearZero);

        if (lanesNearZero == 15)
            return sinesNearZero (x);

        const auto complement =
            _mm256_add_pd (_mm256_sub_pd (_mm256_set1_pd (halfPiHigh), x), _mm256_set1_pd (halfPiLow));

        if (lanesNearZero == 0)
            return cosinesNearZero (complement);

        return _mm256_or_pd (_mm256_and_pd (nearZero, sinesNearZero (x)),
                             _mm256_andnot_pd (nearZero, cosinesNearZero (complement)));
    }
#endif
}
