/*
 * Pins the display texts, names, defaults and text parsing of the threshold and ratio parameters.
 * The table tests ask one parameter for the text of several normalised values without setting it.
 * The field tests depend on their order: they read the defaults first, then change the value and
 * check the conversions both ways.
 */
#include "kestrum/CvParameterVantorRatio.h"
#include "kestrum/CvParameterVantorThreshold.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
    std::string textOf (const CvParameter& parameter, float normalised)
    {
        return parameter.getText (normalised, 1024).toStdString();
    }

    TEST (CvParameterVantorThreshold, DecimalsOnlyNearTheTop)
    {
        CvParameterVantorThreshold threshold;

        // clang-format off
        const std::pair<float, const char*> rows[] = {
            { 0.0f, "-inf dB" },
            { 0.9f, "-8.0 dB" },
            { 0.5f, "-40 dB" },
            { 1.0f, "0.0 dB" },
            { 0.875f, "-10 dB" },        // -10 itself is no longer above -10
            { 0.87501f, "-10.0 dB" },
            { 0.001f, "-79 dB" },        // truncated toward zero
            { 0.99f, "-0.8 dB" },
        };
        // clang-format on

        for (const auto& [x, expected] : rows)
            EXPECT_EQ (textOf (threshold, x), expected) << "x = " << x;
    }

    TEST (CvParameterVantorThreshold, Fields)
    {
        CvParameterVantorThreshold threshold;

        EXPECT_EQ (threshold.paramID, "Threshold");
        EXPECT_EQ (threshold.xmlName, "Threshold");
        // Six characters come back although four were asked for, so the short name is not cut to
        // the limit.
        EXPECT_EQ (threshold.getName (4), "Thresh");
        EXPECT_EQ (threshold.getValue(), 1.0f);
        EXPECT_EQ (threshold.getScaledValue(), 0.0f);
        EXPECT_EQ (threshold.randomMin, 0.3f);
        EXPECT_EQ (threshold.randomMax, 1.0f);
        // JUCE's default step count, which stands for a continuous parameter.
        EXPECT_EQ (threshold.getNumSteps(), 0x7fffffff);
        EXPECT_FALSE (threshold.locked);
        EXPECT_TRUE (threshold.isAutomatable());

        threshold.setScaledValue (-40.0f, true);
        EXPECT_EQ (threshold.getValue(), 0.5f);
        EXPECT_EQ (threshold.getValueForText ("0"), 1.0f);
        // The answer is the 0.5 set above, that is, the current value. Had the text been read, -20
        // dB would give 0.75 on this linear 80 dB scale.
        EXPECT_EQ (threshold.getValueForText ("-20"), 0.5f) << "signed texts are not taken";
    }

    TEST (CvParameterVantorRatio, DecimalsShrinkAsTheRatioGrows)
    {
        CvParameterVantorRatio ratio;

        // clang-format off
        const std::pair<float, const char*> rows[] = {
            { 0.0f, "1" },
            { 0.01f, "1.00" },
            { 0.5f, "7.19" },          // 99 / 16 + 1 = 7.1875
            { 0.75f, "32.3" },         // 99 x 0.31640625 + 1
            { 1.0f, "100" },
        };
        // clang-format on

        for (const auto& [x, expected] : rows)
            EXPECT_EQ (textOf (ratio, x), expected) << "x = " << x;
    }

    TEST (CvParameterVantorRatio, Fields)
    {
        CvParameterVantorRatio ratio;

        EXPECT_EQ (ratio.paramID, "Ratio");
        EXPECT_EQ (ratio.xmlName, "Ratio");
        EXPECT_EQ (ratio.getName (2), "Ratio");
        EXPECT_EQ (ratio.getValue(), 0.0f);
        EXPECT_EQ (ratio.getScaledValue(), 1.0f);
        EXPECT_EQ (ratio.randomMin, 0.0f);
        EXPECT_EQ (ratio.randomMax, 0.6f);

        ratio.setValue (1.0f);
        EXPECT_EQ (ratio.getScaledValue(), 100.0f);
        // The curve 1 + 99 x^4 solved for x: a typed 4 gives (3 / 99)^0.25, about 0.417.
        EXPECT_NEAR (ratio.getValueForText ("4"), std::pow (3.0 / 99.0, 0.25), 1.0e-6);
    }
}
