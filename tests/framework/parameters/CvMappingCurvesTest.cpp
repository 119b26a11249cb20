/*
 * Checks the functions that convert between a normalised 0..1 position and a real parameter value.
 * A table pairs each curve with its inverse, one reference point and the part of the range where
 * the inverse holds, and two tests run over it. Rounding curves, exact end points and input below
 * the range have tests of their own. The functions are called directly and keep no state between
 * tests.
 */
#include "framework/processor/CvMappingCurves.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
    using Curve = double (*) (double);

    // A curve that needs different treatment on its two sides takes two rows, each with its own
    // from and to. The bipolar filter even has a separate inverse per side, because one real value
    // can come from both sides.
    struct CurvePair
    {
        const char* name;
        Curve toReal;
        Curve toNormalised;
        // Reference values written from the formulas.
        double x;
        double expectedReal;
        // The part of 0..1 over which toNormalised undoes toReal.
        double from = 0.0;
        // The filter rows stop at 0.45 and start again at 0.55, leaving out the off band around
        // the middle, where the curve stays at 20 and the position can't be recovered.
        double to = 1.0;
    };

    using namespace CvMappingCurves;

    // clang-format off
    const CurvePair curves[] = {
        { "pass-through", passThrough, passThrough, 0.3, 0.3 },
        { "percent of 100", percentOf100ToReal, percentOf100ToNormalised, 0.3, 30.0 },
        { "bipolar", bipolarToReal, bipolarToNormalised, 0.25, -0.5 },
        { "cubic 20", cubic20ToReal, cubic20ToNormalised, 0.5, 2.5 },
        { "envelope falling", envelopeFallingToReal, envelopeFallingToNormalised, 0.25, 1.5 },
        { "envelope rising", envelopeRisingToReal, envelopeRisingToNormalised, 0.25, -1.5 },
        { "times four", timesFourToReal, timesFourToNormalised, 0.3, 1.2 },
        { "extreme gain, lower half", extremeGainToReal, extremeGainToNormalised, 0.25, 0.5, 0.0, 0.5 },
        { "extreme gain, upper half", extremeGainToReal, extremeGainToNormalised, 0.75, 2.75, 0.5, 1.0 },
        { "lookahead", lookaheadToReal, lookaheadToNormalised, 0.5, 0.025 },
        { "attack", attackToReal, attackToNormalised, 0.5, 0.499 / 4.0 + 0.001 },
        { "release", releaseToReal, releaseToNormalised, 0.5, 1.999 / 4.0 + 0.001 },
        { "knee", kneeToReal, kneeToNormalised, 0.5, 9.0 },
        { "threshold", thresholdToReal, thresholdToNormalised, 0.9, -8.0 },
        { "ratio", ratioToReal, ratioToNormalised, 0.5, 99.0 / 16.0 + 1.0 },
        { "bipolar filter, high-pass side", bipolarFilterToReal, bipolarFilterToNormalised, 0.75, 267.5, 0.55, 1.0 },
        { "bipolar filter, low-pass side", bipolarFilterToReal, bipolarFilterLowPassToNormalised, 0.25, 2517.5, 0.0, 0.45 },
    };
    // clang-format on

    TEST (CvMappingCurves, ToRealMatchesTheFormula)
    {
        // The tolerance absorbs rounding, as values such as 0.3 have no exact binary form.
        for (const auto& curve : curves)
            EXPECT_NEAR (curve.toReal (curve.x), curve.expectedReal, 1.0e-9) << curve.name;
    }

    // Typed values and setScaledValue rely on toNormalised undoing toReal.
    TEST (CvMappingCurves, InversesUndoTheirCurveAcrossTheRange)
    {
        for (const auto& curve : curves)
        {
            for (int step = 0; step <= 20; ++step)
            {
                // Takes 21 evenly spaced points including both ends. On the high-pass side, step
                // 10 gives 0.55 + 0.45 * 10 / 20 = 0.775.
                const double x = curve.from + (curve.to - curve.from) * step / 20.0;
                EXPECT_NEAR (curve.toNormalised (curve.toReal (x)), x, 1.0e-9) << curve.name << " at " << x;
            }
        }
    }

    TEST (CvMappingCurves, SwitchAndStepCountRoundHalvesUp)
    {
        // These curves are not in the table because rounding sends many positions to one value,
        // which no inverse can undo. The step count is 1 plus the rounded 15 * x, so 0.5 gives 1 +
        // 8 = 9.
        EXPECT_EQ (CvMappingCurves::switchToReal (0.4), 0.0);
        EXPECT_EQ (CvMappingCurves::switchToReal (0.5), 1.0);
        EXPECT_EQ (CvMappingCurves::stepCountToReal (0.0), 1.0);
        EXPECT_EQ (CvMappingCurves::stepCountToReal (0.5), 9.0); // 7.5 rounds away from zero
        EXPECT_EQ (CvMappingCurves::stepCountToReal (1.0), 16.0);
        EXPECT_NEAR (CvMappingCurves::stepCountToNormalised (16.0), 1.0, 1.0e-12);
    }

    TEST (CvMappingCurves, ExtremeGainIsUnityAtTheMiddleAndEightAtTheTop)
    {
        EXPECT_EQ (CvMappingCurves::extremeGainToReal (0.0), 0.0);
        // The two halves of the curve meet here, so both table rows include 0.5.
        EXPECT_EQ (CvMappingCurves::extremeGainToReal (0.5), 1.0);
        EXPECT_EQ (CvMappingCurves::extremeGainToReal (1.0), 8.0);
    }

    TEST (CvMappingCurves, BipolarFilterEnds)
    {
        // Both 0.0 and 0.5 give 20, so the real value alone does not tell which side it came from.
        EXPECT_EQ (CvMappingCurves::bipolarFilterToReal (0.0), 20.0);
        EXPECT_EQ (CvMappingCurves::bipolarFilterToReal (0.5), 20.0);
        EXPECT_EQ (CvMappingCurves::bipolarFilterToReal (0.5009), 20.0); // inside the off band
        EXPECT_EQ (CvMappingCurves::bipolarFilterToReal (1.0), 2000.0);
    }

    // Values below a square-root curve's range come from hosts and typing;
    // the parameter clamps, but only a number can be clamped.
    TEST (CvMappingCurves, InversesStayNumbersBelowTheRange)
    {
        // The attack curve starts at 0.001, so 0.0 would put a negative number under the square
        // root. NaN equals nothing, so these comparisons reject it as well.
        EXPECT_EQ (CvMappingCurves::attackToNormalised (0.0), 0.0);
        EXPECT_EQ (CvMappingCurves::releaseToNormalised (0.0), 0.0);
        EXPECT_EQ (CvMappingCurves::lookaheadToNormalised (-1.0), 0.0);
        EXPECT_EQ (CvMappingCurves::ratioToNormalised (0.5), 0.0);
        // Only a number is required here, not a particular one.
        EXPECT_FALSE (std::isnan (CvMappingCurves::extremeGainToNormalised (-1.0)));
    }
}
