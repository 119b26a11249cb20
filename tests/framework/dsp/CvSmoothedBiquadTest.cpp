/*
 * Checks a filter that fades linearly between dry and filtered signal when switched, and glides
 * its cutoff instead of jumping. Expected output comes from a plain gam::Biquad or
 * CvParameterSmoother run alongside with the same settings, so both have to start from the same
 * state and advance in step.
 */
#include "DspKitRateFixture.h"

#include "framework/dsp/CvSmoothedBiquad.h"

#include <cmath>

namespace
{
    float testSignal (int n)
    {
        return (float) std::sin (n * 0.37) * 0.8f;
    }
}

using CvSmoothedBiquadTest = DspKitRateFixture;

TEST_F (CvSmoothedBiquadTest, StartsOnWithoutAFadeAndFilteringAt20kHz)
{
    CvSmoothedBiquad filter (gam::Biquad::lowPass);
    gam::Biquad reference (20000.0, 0.707, gam::Biquad::lowPass);

    EXPECT_TRUE (filter.isActive());

    for (int n = 0; n < 100; ++n)
        ASSERT_FLOAT_EQ (filter.processSample (testSignal (n)), (float) reference.process ((double) testSignal (n)))
            << n;
}

TEST_F (CvSmoothedBiquadTest, SwitchedOffPassesTheInputOnceTheFadeIsOver)
{
    CvSmoothedBiquad filter (gam::Biquad::highPass);
    filter.setCutoff (5000.0);
    filter.setActive (false);

    // The fade lasts 441 samples at 44100 Hz; two more leave room for rounding.
    const int fadeSamples = (int) std::ceil (0.01 * 44100.0) + 2;

    for (int n = 0; n < fadeSamples; ++n)
        filter.processSample (testSignal (n));

    // Compared exactly: once the fade is over, no trace of the filter may remain in the output.
    for (int n = fadeSamples; n < fadeSamples + 200; ++n)
        ASSERT_EQ (filter.processSample (testSignal (n)), testSignal (n)) << n;
}

TEST_F (CvSmoothedBiquadTest, SwitchingCrossFadesLinearlyFromDryToFiltered)
{
    CvSmoothedBiquad filter (gam::Biquad::lowPass);
    filter.setActive (false);

    // 1000 samples outlast the fade of 441, so the filter is fully dry before it is switched on
    // again.
    for (int n = 0; n < 1000; ++n)
        filter.processSample (0.0f);

    filter.setActive (true);
    // Clears the history of the left biquad, the one the mono path uses, to match the newly built
    // reference.
    filter.filterLeft.reset();
    gam::Biquad reference (20000.0, 0.707, gam::Biquad::lowPass);

    for (int n = 0; n < 441; ++n)
    {
        const auto x = testSignal (n);
        const auto wet = (float) reference.process ((double) x);
        // The wet share grows by 1 / 441 per sample from 0, so sample 0 is fully dry.
        const auto r = (double) n * (float) (1.0 / 0.01 / 44100.0);
        ASSERT_NEAR (filter.processSample (x), (1.0 - r) * x + r * wet, 1e-4) << n;
    }
}

TEST_F (CvSmoothedBiquadTest, CutoffGlidesThereWithTheSmoother)
{
    CvSmoothedBiquad filter (gam::Biquad::lowPass);
    filter.setCutoff (1000.0);

    for (int n = 0; n < (int) (0.05 * 44100.0); ++n)
        filter.processSample (0.0f);

    // 0.05 s in the 1 % mode: 99 % of the way from 20000 to 1000.
    EXPECT_NEAR (filter.filterLeft.getFrequency(), 1000.0 + 0.01 * 19000.0, 1.0);
    EXPECT_NEAR (filter.cutoff.current, filter.filterLeft.getFrequency(), 1e-9);
}

TEST_F (CvSmoothedBiquadTest, StereoStepsTheCutoffOncePerChannel)
{
    CvSmoothedBiquad filter (gam::Biquad::bandPass);
    filter.setCutoff (1000.0);
    filter.processStereo ({ 0.0, 0.0 });

    // Left takes the first step of the glide and right the second, so the two cutoffs differ
    // slightly while gliding.
    CvParameterSmoother reference (20000.0, 0.05);
    reference.target = 1000.0;
    const auto first = reference.getNextValue();
    const auto second = reference.getNextValue();

    EXPECT_DOUBLE_EQ (filter.filterLeft.getFrequency(), first);
    EXPECT_DOUBLE_EQ (filter.filterRight.getFrequency(), second);
}

TEST_F (CvSmoothedBiquadTest, TypeAndResonanceReachBothBiquads)
{
    CvSmoothedBiquad filter (gam::Biquad::lowPass);
    filter.setType (gam::Biquad::bandReject);
    filter.setResonance (3.0);

    for (const auto* biquad : { &filter.filterLeft, &filter.filterRight })
    {
        EXPECT_EQ (biquad->getType(), gam::Biquad::bandReject);
        EXPECT_EQ (biquad->getResonance(), 3.0);
    }
}
