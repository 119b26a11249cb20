#include "gam/Domain.h"
#include "pendrel/PendrelTapCrossfader.h"
#include "pendrel/PendrelTapWindows.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
    constexpr uint32_t halfCycle = 0x80000000u;

    TEST (PendrelTapWindows, WindowsHalfACycleApartSumToAboutOne)
    {
        double largestDeviation = 0.0;

        for (uint64_t phase = 0; phase < (1ull << 32); phase += 1u << 16)
        {
            const auto a = PendrelTapWindows::getWindow ((uint32_t) phase);
            const auto b = PendrelTapWindows::getWindow ((uint32_t) phase + halfCycle);
            largestDeviation = std::max (largestDeviation, std::abs (a + b - 1.0));
        }

        // The window constant is slightly above pi: close to, but not, a
        // perfect complement (that would be within rounding of 1).
        EXPECT_LT (largestDeviation, 6.4e-4);
        EXPECT_GT (largestDeviation, 6.0e-4);
    }

    TEST (PendrelTapWindows, WindowIsTheSquaredSineOfTheFloatPhase)
    {
        // sin^2 (p P) with p the phase as a fraction of a cycle rounded to a
        // float, the sine in double precision.
        double largestError = 0.0;

        for (uint64_t phase = 0; phase < (1ull << 32); phase += 65537u)
        {
            const auto p = (double) (float) ((double) phase / 4294967296.0);
            const auto s = std::sin (p * 3.14285714285714);
            largestError = std::max (largestError, std::abs (PendrelTapWindows::getWindow ((uint32_t) phase) - s * s));
        }

        EXPECT_LT (largestError, 1.0e-15);
    }

    TEST (PendrelTapWindows, SharedCacheGivesTheFormulaWhateverTheOrder)
    {
        // Two channels in step, out of step, and phases in either half.
        PendrelTapWindows windows;
        juce::Random random (7);
        uint32_t left = 0, right = 12345;

        for (int i = 0; i < 100000; ++i)
        {
            left += 894785u;
            right += i % 1000 < 500 ? 894785u : (uint32_t) random.nextInt();

            for (const auto phase : { left, left + halfCycle, right, right + halfCycle })
                ASSERT_EQ (windows.get (phase), PendrelTapWindows::getWindow (phase))
                    << "sample " << i << ", phase " << phase;

            if (i % 1000 == 500)
                right = left;
        }
    }

    TEST (PendrelTapWindows, RunsAreTheWindowsOfEachPhaseAtEveryWidth)
    {
        // A run must give each sample's window bit for bit, however many
        // lanes compute it: across the sine's folds, through the clock's
        // wrap, at odd lengths and at the extremes of the increment.
        struct Row
        {
            const char* name;
            uint32_t phase, increment;
            int numSamples;
        };

        const Row rows[] = {
            { "10 Hz at 48 kHz from 0", 0u, 894785u, 128 },
            { "10 Hz at 48 kHz through the quarter cycle", 0x3ff00000u, 894785u, 128 },
            { "10 Hz at 48 kHz through the wrap", 0xfff00000u, 894785u, 127 },
            { "one unit a step near 0 (fine floats)", 0u, 1u, 37 },
            { "standing still", 0x12345678u, 0u, 9 },
            { "half a cycle a step", 0x01234567u, 0x80000000u, 64 },
            { "across several wraps", 0xabcdef01u, 0x3456789au, 101 },
            { "three samples", 0x7fffffffu, 3u, 3 },
            { "the last units before the wrap (phase rounds to a whole cycle)", 0xffffff00u, 1u, 128 },
        };

        std::vector<PendrelTapWindows::Lanes> widths { PendrelTapWindows::Lanes::one };

        if (PendrelTapWindows::widestLanes != PendrelTapWindows::Lanes::one)
            widths.push_back (PendrelTapWindows::Lanes::two);

        if (PendrelTapWindows::widestLanes == PendrelTapWindows::Lanes::four)
            widths.push_back (PendrelTapWindows::Lanes::four);

        std::vector<Row> cases (std::begin (rows), std::end (rows));
        juce::Random random (11);

        for (int i = 0; i < 500; ++i)
            cases.push_back ({ "random", (uint32_t) random.nextInt(), (uint32_t) random.nextInt() >> (i % 24),
                               1 + random.nextInt (PendrelTapWindows::maxRunLength) });

        for (const auto lanes : widths)
        {
            for (const auto& row : cases)
            {
                double windows[PendrelTapWindows::maxRunLength];
                PendrelTapWindows::getWindows (row.phase, row.increment, row.numSamples, windows, lanes);

                for (int k = 0; k < row.numSamples; ++k)
                {
                    const auto phase = row.phase + (uint32_t) (k + 1) * row.increment;
                    ASSERT_EQ (windows[k], PendrelTapWindows::getWindow (phase))
                        << row.name << ", phase " << row.phase << ", increment " << row.increment << ", sample " << k
                        << ", "
                        << (lanes == PendrelTapWindows::Lanes::four  ? 4
                            : lanes == PendrelTapWindows::Lanes::two ? 2
                                                                     : 1)
                        << " lane(s) wide";
                }
            }
        }
    }

    TEST (PendrelTapWindows, WindowIsNearlySilentAroundItsWrap)
    {
        EXPECT_EQ (PendrelTapWindows::getWindow (0), 0.0);
        EXPECT_NEAR (PendrelTapWindows::getWindow (halfCycle), 1.0, 1.0e-6);

        // Right before the wrap the window reads sin^2 (P), about 1.6e-6,
        // not 0; one 48 kHz step of a 10 Hz clock after it, far less.
        const auto step = (uint32_t) std::llround (10.0 * 4294967296.0 / 48000.0);
        EXPECT_NEAR (PendrelTapWindows::getWindow (0xffffffffu), 1.59e-6, 0.02e-6);
        EXPECT_LT (PendrelTapWindows::getWindow (step), 1.0e-6);
    }

    class PendrelTapClocks : public ::testing::TestWithParam<double>
    {
    protected:
        void SetUp() override { gam::Domain::setSampleRate (GetParam()); }
        void TearDown() override { gam::Domain::setSampleRate (44100.0); }
    };

    TEST_P (PendrelTapClocks, EachClockWrapsTenTimesASecondFiftyMillisecondsApart)
    {
        const auto rate = GetParam();
        PendrelTapWindows windows;
        PendrelTapCrossfader crossfader (windows);
        std::vector<int> wrapsA, wrapsB;

        for (int i = 0; i < (int) (rate * 1.04); ++i)
        {
            if (crossfader.advanceClockA())
            {
                wrapsA.push_back (i);
                // The window of the tap that now moves is (nearly) closed.
                EXPECT_LT (PendrelTapWindows::getWindow (crossfader.getClockA().getPhaseUnits()), 1.0e-5)
                    << "sample " << i;
            }

            if (crossfader.advanceClockB())
                wrapsB.push_back (i);
        }

        ASSERT_EQ (wrapsA.size(), 10u);
        ASSERT_EQ (wrapsB.size(), 10u);

        // Sample i makes the (i + 1)th step.
        for (size_t k = 0; k < wrapsA.size(); ++k)
        {
            EXPECT_NEAR (wrapsA[k] + 1, (k + 1) * rate / 10.0, 1.0) << "wrap " << k << " of A";
            EXPECT_NEAR (wrapsB[k] + 1, (k + 0.5) * rate / 10.0, 1.0) << "wrap " << k << " of B";
        }
    }

    TEST_P (PendrelTapClocks, ProcessWeighsEachTapByItsWindowBeforeTheDCBlocker)
    {
        PendrelTapWindows windows;
        PendrelTapCrossfader crossfader (windows);

        for (int i = 0; i < 1234; ++i)
        {
            crossfader.advanceClockA();
            crossfader.advanceClockB();
        }

        const auto a = PendrelTapWindows::getWindow (crossfader.getClockA().getPhaseUnits());
        const auto b = PendrelTapWindows::getWindow (crossfader.getClockB().getPhaseUnits());

        // A fresh DC blocker passes its first sample unchanged.
        EXPECT_FLOAT_EQ (crossfader.process (0.3f, -0.7f), (float) (a * 0.3 - b * 0.7));

        // From an empty state a constant then decays by b1 per sample.
        crossfader.clearState();
        const auto first = crossfader.process (0.5f, 0.5f);
        EXPECT_FLOAT_EQ (first, (float) (0.5 * (a + b)));
        EXPECT_NEAR (crossfader.process (0.5f, 0.5f), first * crossfader.getDCBlocker().getCoefficient(), 1.0e-6);
    }

    INSTANTIATE_TEST_SUITE_P (Rates, PendrelTapClocks, ::testing::Values (44100.0, 48000.0, 96000.0));
}
