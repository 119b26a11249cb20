/*
 * Checks the value curves and the parameters built on their own, with no processor around them.
 * The curve tests pin known points and then go back through the inverse, and the parameter tests
 * check how those curves come out as text, as scaled values and as defaults. Since no processor
 * supplies settings here, the filter's mode is written straight into the parameter, and the delay
 * parameters fall back to free time. Most texts are read for a value passed in, which leaves the
 * parameter's stored value out of the result.
 */
#include "pendrel/CvDrubecGainParam.h"
#include "pendrel/CvParameterFilter.h"
#include "pendrel/CvParameterMirrowSpread.h"
#include "pendrel/CvParameterPendrel.h"
#include "pendrel/PendrelCurves.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
    std::string textOf (const CvParameter& parameter, float normalised)
    {
        return parameter.getText (normalised, 1024).toStdString();
    }

    TEST (PendrelCurves, DrubecGainIsContinuousThroughUnity)
    {
        // The points fit two pieces that meet at x = 0.5: 4x² below it and 1 + 6(x - 0.5) above
        // it. So 0.25 gives 4 x 0.0625 = 0.25, and 0.75 gives 1 + 6 x 0.25 = 2.5.
        const std::pair<double, double> rows[] = { { 0.0, 0.0 }, { 0.1, 0.04 }, { 0.25, 0.25 },
                                                   { 0.5, 1.0 }, { 0.75, 2.5 }, { 1.0, 4.0 } };

        for (const auto& [x, gain] : rows)
        {
            EXPECT_NEAR (drubecGainCurve (x), gain, 1.0e-12) << "x = " << x;
            EXPECT_NEAR (drubecGainCurveInverse (gain), x, 1.0e-12) << "gain " << gain;
        }

        // A step of 1e-9 past the joint may move the gain by about 6e-9, which is inside the
        // tolerance; a jump between the two pieces would not be.
        EXPECT_NEAR (drubecGainCurve (0.5 + 1.0e-9), 1.0, 1.0e-8);
        EXPECT_NEAR (drubecGainCurveInverse (2.0), 0.6666667, 1.0e-6);
    }

    // The three points fit 20 + 20000x³ Hz: at 0.5 that is 20 + 20000 x 0.125 = 2520. The top is
    // therefore 20020 Hz, not a round 20000.
    TEST (PendrelCurves, CutoffCurveAndInverse)
    {
        EXPECT_EQ (pendrelCutoffCurve (0.0), 20.0);
        EXPECT_EQ (pendrelCutoffCurve (1.0), 20020.0);
        EXPECT_NEAR (pendrelCutoffCurve (0.5), 2520.0, 1.0e-9);

        for (int step = 0; step <= 10; ++step)
            EXPECT_NEAR (pendrelCutoffCurveInverse (pendrelCutoffCurve (step / 10.0)), step / 10.0, 1.0e-9) << step;
    }

    TEST (CvDrubecGainParam, FactorTexts)
    {
        // The text has two decimals below a gain of 0.1 and one from there on. The last two rows
        // sit on either side of that limit: 0.09 with one decimal would already read "0.1x".
        CvDrubecGainParam drive ("Drive", "InGain", 0.5f);

        // clang-format off
        const std::pair<float, const char*> rows[] = {
            { 0.1f, "0.04x" },
            { 0.0f, "0.00x" },
            { 0.5f, "1.0x" },
            { 1.0f, "4.0x" },
            { 0.15f, "0.09x" },   // g = 0.09, still below 0.1
            { 0.16f, "0.1x" },    // g = 0.1024
        };
        // clang-format on

        for (const auto& [x, expected] : rows)
            EXPECT_EQ (textOf (drive, x), expected) << "x = " << x;
    }

    TEST (CvDrubecGainParam, Fields)
    {
        CvDrubecGainParam drive ("Drive", "InGain", 0.5f);

        EXPECT_EQ (drive.paramID, "Drive");
        EXPECT_EQ (drive.getName (1024), "Drive");
        // The short name comes back whole although its six letters exceed the length of 4 asked
        // for.
        EXPECT_EQ (drive.getName (4), "InGain");
        EXPECT_EQ (drive.xmlName, "InGain");
        EXPECT_EQ (drive.unit, "");
        EXPECT_EQ (drive.getDefaultValue(), 0.5f);
        EXPECT_EQ (drive.getValue(), 0.5f);
        EXPECT_EQ (drive.getScaledValue(), 1.0f);
        EXPECT_EQ (drive.randomMin, 0.25f);
        EXPECT_EQ (drive.randomMax, 0.6f);
        EXPECT_EQ (drive.getNumSteps(), 0x7fffffff);
        // Typed text is taken as a gain and sent back through the inverse curve: 0.5 + (2 - 1) / 6
        // = 0.6667.
        EXPECT_NEAR (drive.getValueForText ("2"), 0.6667f, 1.0e-4);
    }

    // "OFF" belongs to the open end of the range, which is the top for the low-pass and the bottom
    // for the high-pass; the band-pass has none. The rows at 0.9995 and 0.0009 show that a value
    // close to the open end already counts as open.
    TEST (CvParameterFilter, OffOnlyWhereTheModeLetsEverythingThrough)
    {
        CvParameterFilter filter ("Filter", "LPCutoff", 1.0f);

        // clang-format off
        const std::tuple<int, float, const char*> rows[] = {
            { CvParameterFilter::lowPass, 1.0f, "OFF" },
            { CvParameterFilter::lowPass, 0.9995f, "OFF" },
            { CvParameterFilter::lowPass, 0.0f, "20Hz" },
            { CvParameterFilter::lowPass, 0.5f, "2.52kHz" },
            { CvParameterFilter::highPass, 1.0f, "20.0kHz" },
            { CvParameterFilter::highPass, 0.0f, "OFF" },
            { CvParameterFilter::highPass, 0.0009f, "OFF" },
            { CvParameterFilter::bandPass, 1.0f, "20.0kHz" },
            { CvParameterFilter::bandPass, 0.0f, "20Hz" },
        };
        // clang-format on

        for (const auto& [mode, x, expected] : rows)
        {
            filter.filterMode = mode;
            EXPECT_EQ (textOf (filter, x), expected) << "mode " << mode << ", x = " << x;
        }
    }

    TEST (CvParameterFilter, Fields)
    {
        CvParameterFilter filter ("Filter", "LPCutoff", 1.0f);

        EXPECT_EQ (filter.paramID, "Filter");
        EXPECT_EQ (filter.xmlName, "LPCutoff");
        EXPECT_EQ (filter.getName (4), "LPCutoff");
        EXPECT_EQ (filter.unit, "Hz");
        EXPECT_EQ (filter.filterMode.load(), 0);
        // The scaled value is the cut-off in Hz, so the default of 1.0 reads as the top of the
        // curve.
        EXPECT_EQ (filter.getScaledValue(), 20020.0f);
        EXPECT_EQ (filter.randomMin, 0.1f);
        EXPECT_EQ (filter.randomMax, 0.9f);
    }

    TEST (CvParameterPendrel, TimesWithoutTempoSync)
    {
        CvParameterPendrel delay; // no processor: tempo sync reads as off

        // clang-format off
        const std::pair<float, const char*> rows[] = {
            { 0.0f, "5.00 ms" },
            { 1.0f, "10.000 s" },
            { 0.5f, "1.255 s" },       // 0.125 x 10 + 0.005
            { 0.25f, "161 ms" },       // 0.15625 + 0.005
            { 0.1f, "15.0 ms" },
            { 1.5f, "10.000 s" },      // limited to 10 s
        };
        // clang-format on

        for (const auto& [x, expected] : rows)
            EXPECT_EQ (textOf (delay, x), expected) << "x = " << x;
    }

    TEST (CvParameterPendrel, Fields)
    {
        CvParameterPendrel delay;
        CvParameterMirrowSpread right;

        EXPECT_EQ (delay.paramID, "Delay Time");
        EXPECT_EQ (delay.getName (4), "DelayT");
        EXPECT_EQ (delay.xmlName, "Delay");
        EXPECT_EQ (delay.getValue(), 0.5f);
        // For both delay parameters the scaled value is the normalised one and not a time, so code
        // that needs seconds has to convert it.
        EXPECT_EQ (delay.getScaledValue(), 0.5f);
        EXPECT_EQ (delay.getDefaultValue(), 0.5f);
        EXPECT_EQ (delay.unit, "");

        EXPECT_EQ (right.paramID, "Delay R Time");
        EXPECT_EQ (right.getName (4), "DelayRT");
        EXPECT_EQ (right.xmlName, "DelayTimeR");
        EXPECT_EQ (right.getValue(), 0.5f);
        EXPECT_EQ (right.getScaledValue(), 0.5f);

        right.setValue (0.75f);
        EXPECT_EQ (right.getScaledValue(), 0.75f);
    }

    TEST (CvParameterMirrowSpread, LinkedModeWithoutProcessorReadsItsOwnTime)
    {
        CvParameterMirrowSpread right;

        EXPECT_EQ (textOf (right, 0.25f), "161 ms");
        // In the offset mode the centre means no offset and reads "NONE"; here the same 0.5 has to
        // read as a plain time, 1.25 s + 5 ms.
        EXPECT_EQ (textOf (right, 0.5f), "1.255 s") << "NONE belongs to the offset mode only";
        EXPECT_EQ (textOf (right, 0.0f), "5.00 ms");
        EXPECT_EQ (textOf (right, 1.0f), "10.000 s");
    }
}
