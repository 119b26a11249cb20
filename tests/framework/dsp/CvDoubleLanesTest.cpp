/*
 * Compares a two-lane double type with scalar arithmetic over all ordered pairs from a list of 13
 * awkward values, 169 pairs in total. same() decides whether a lane agrees with its scalar result.
 * A separate test pins down which implementation was compiled, so a passing comparison can be
 * credited to the intended one.
 */
#include "framework/dsp/CvDoubleLanes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

// Each lane must give exactly what the scalar arithmetic gives, in whichever
// form this binary was built (vector extensions, or plain C++ where a build
// forces it or the compiler has none), including at the values where forms
// part ways: signed zeros, the tiny values the filters flush, infinities, NaN.
namespace
{
    // Needed because == treats 0.0 and -0.0 as equal, while their bits differ.
    std::uint64_t bitsOf (double x)
    {
        std::uint64_t bits;
        std::memcpy (&bits, &x, sizeof bits);
        return bits;
    }

    // Any NaN matches any other, whatever its sign or payload; all other results must agree to the
    // bit.
    bool same (double actual, double expected)
    {
        return std::isnan (expected) ? std::isnan (actual) : bitsOf (actual) == bitsOf (expected);
    }

    const std::vector<double>& values()
    {
        // 1.0e-30 lies exactly on the flush limit and must survive the strict comparison, unlike
        // the two values of size 1.0e-31. 3.0e-310 is a denormal.
        static const std::vector<double> v { 0.0,
                                             -0.0,
                                             1.0,
                                             -2.5,
                                             1.0e-31,
                                             -1.0e-31,
                                             1.0e-30,
                                             3.0e-310,
                                             0.1,
                                             1.0e300,
                                             -std::numeric_limits<double>::infinity(),
                                             std::numeric_limits<double>::infinity(),
                                             std::numeric_limits<double>::quiet_NaN() };
        return v;
    }
} // namespace

TEST (CvDoubleLanes, BuiltInTheFormTheBuildAsksFor)
{
#if defined(CORVANE_PLAIN_LANES)
    EXPECT_EQ (CORVANE_VECTOR_LANES, 0);
#elif defined(__GNUC__) || defined(__clang__)
    EXPECT_EQ (CORVANE_VECTOR_LANES, 1);
#else
    EXPECT_EQ (CORVANE_VECTOR_LANES, 0);
#endif
}

TEST (CvDoubleLanes, EveryLaneDoesTheScalarArithmetic)
{
    for (const auto a : values())
    {
        for (const auto b : values())
        {
            // Each pair in both lanes, swapped in the second, so a lane mix-up shows.
            const CvDoubleLanes x { a, b }, y { b, a };
            const double xs[] { a, b }, ys[] { b, a };
            const auto sum = x + y, difference = x - y, product = x * y;
            const auto scaled = 0.3 * x, offset = 1.0 - x;
            const auto less = x<y, greater = x> y;
            // NaN fails both comparisons, so it counts as not tiny and passes through zeroWhere
            // unchanged.
            const auto tiny = (x > -1.0e-30) & (x < 1.0e-30);

            for (int lane = 0; lane < 2; ++lane)
            {
                SCOPED_TRACE (testing::Message() << a << ", " << b << ", lane " << lane);
                EXPECT_TRUE (same (sum[lane], xs[lane] + ys[lane]));
                EXPECT_TRUE (same (difference[lane], xs[lane] - ys[lane]));
                EXPECT_TRUE (same (product[lane], xs[lane] * ys[lane]));
                EXPECT_TRUE (same (scaled[lane], 0.3 * xs[lane]));
                EXPECT_TRUE (same (offset[lane], 1.0 - xs[lane]));
                EXPECT_TRUE (same (abs (x)[lane], std::fabs (xs[lane])));
                EXPECT_TRUE (same (roundedToFloat (x)[lane], (double) (float) xs[lane]));

                const bool lessLane = xs[lane]<ys[lane], greaterLane = xs[lane]> ys[lane];
                // Masks out the other lane, so that any() answers for this lane alone.
                const auto onlyLane = CvLaneMask::of (lane == 0, lane == 1);
                EXPECT_EQ ((less & onlyLane).any(), lessLane);
                EXPECT_EQ ((greater & onlyLane).any(), greaterLane);
                EXPECT_TRUE (same (select (less, x, y)[lane], lessLane ? xs[lane] : ys[lane]));

                const bool tinyLane = xs[lane] > -1.0e-30 && xs[lane] < 1.0e-30;
                // -0.0 counts as tiny too and has to come out as +0.0, which the bit comparison
                // can tell.
                EXPECT_TRUE (same (zeroWhere (tiny, x)[lane], tinyLane ? 0.0 : xs[lane]));
            }

            // The second lane holds the swapped pair and so computes b < a.
            EXPECT_EQ (less.any(), a < b || b < a);
            // Both can never hold at once, so all() has to be false for each pair.
            EXPECT_EQ (less.all(), a < b && b < a);
            EXPECT_EQ ((less | greater).all(), a < b || a > b);
            // With a NaN in the pair both lanes of less are false and the complement is true,
            // which >= would not give.
            EXPECT_EQ ((~less).all(), ! (a < b) && ! (b < a));
        }
    }
}
