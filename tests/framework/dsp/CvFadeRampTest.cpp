/*
 * Checks a linear fade between two inputs that moves one step per mix call. At 48000 Hz a ramp of
 * 0.01 s takes 480 steps, and the tests count calls against that. A fresh ramp reads 1 and heads
 * for 0, so tests that need a rise from 0 call finish() before setTarget.
 */
#include "DspKitRateFixture.h"

#include "framework/dsp/CvFadeRamp.h"

class CvFadeRampTest : public DspKitRateFixture
{
protected:
    void SetUp() override
    {
        DspKitRateFixture::SetUp();
        gam::Domain::setSampleRate (48000.0);
    }
};

TEST_F (CvFadeRampTest, FreshRampReadsOneAndFallsToZero)
{
    CvFadeRamp ramp (0.01);
    EXPECT_EQ (ramp.getTarget(), 0.0f);
    EXPECT_EQ (ramp.mix (0.0f, 1.0f), 1.0f);

    float value = 1.0f;

    for (int i = 0; i < 600; ++i)
        value = ramp.mix (0.0f, 1.0f);

    EXPECT_EQ (value, 0.0f);
}

TEST_F (CvFadeRampTest, RampFromRestMovesByOneStepPerCallAndEndsExactlyOnB)
{
    CvFadeRamp ramp (0.01);
    ramp.finish(); // at rest at 0
    ramp.setTarget (1.0f);

    const float a = 2.0f, b = 10.0f;
    EXPECT_EQ (ramp.mix (a, b), a); // first call: the start value exactly

    struct Row
    {
        int call;
        float expected;
    };
    // Call n reads phase (n - 1) / 480, because the first returns the start value. Call 241 is
    // thus at 240 / 480, giving 2 + 8 * 0.5 = 6.
    const Row rows[] = { { 2, a + (b - a) / 480.0f },
                         { 241, a + (b - a) * 0.5f },
                         { 480, a + (b - a) * 479.0f / 480.0f } };
    int call = 1;
    float value = a;

    for (const auto& row : rows)
    {
        while (call < row.call)
        {
            value = ramp.mix (a, b);
            ++call;
        }

        EXPECT_NEAR (value, row.expected, 1e-4f) << "call " << row.call;
    }

    // Once the phase has passed 1 (about 480 steps) the output is b exactly.
    for (int i = 0; i < 3; ++i)
        value = ramp.mix (a, b);

    EXPECT_TRUE (ramp.isFinished());
    EXPECT_EQ (value, b);
}

TEST_F (CvFadeRampTest, ReversalMidRampFallsBackFromWhereItStoodOverAWholeDuration)
{
    CvFadeRamp ramp (0.01);
    ramp.finish();
    ramp.setTarget (1.0f);

    for (int i = 0; i < 240; ++i)
        ramp.mix (0.0f, 1.0f);

    ramp.setTarget (0.0f);
    EXPECT_NEAR (ramp.mix (0.0f, 1.0f), 0.5f, 1e-4f);

    // Starts at 1 because the check above already made one of the 240 calls.
    for (int i = 1; i < 240; ++i)
        ramp.mix (0.0f, 1.0f);

    EXPECT_NEAR (ramp.getValue(), 0.25f, 1e-3f); // half-way after half the duration

    // 240 steps remain; the extra five absorb rounding in the summed phase.
    for (int i = 0; i < 245; ++i)
        ramp.mix (0.0f, 1.0f);

    EXPECT_EQ (ramp.mix (0.0f, 1.0f), 0.0f);
}

TEST_F (CvFadeRampTest, SameTargetChangesNothing)
{
    CvFadeRamp ramp (0.01);
    ramp.finish();
    ramp.setTarget (1.0f);

    for (int i = 0; i < 100; ++i)
        ramp.mix (0.0f, 1.0f);

    const auto phase = ramp.getPhase();
    ramp.setTarget (1.0f);
    EXPECT_EQ (ramp.getPhase(), phase);
}

TEST_F (CvFadeRampTest, StereoMixUsesOneStepForBothChannels)
{
    CvFadeRamp ramp (0.01);
    ramp.finish();
    ramp.setTarget (1.0f);
    ramp.mixStereo ({ 0.0, 0.0 }, { 1.0, 1.0 });

    // A step per channel would have the left side read 2 / 480 here.
    const auto out = ramp.mixStereo ({ 0.0, 1.0 }, { 1.0, 0.0 });
    EXPECT_NEAR (out.left, 1.0 / 480.0, 1e-6);
    EXPECT_NEAR (out.right, 1.0 - 1.0 / 480.0, 1e-6);
}

TEST_F (CvFadeRampTest, DurationStaysInSecondsAfterARateChange)
{
    CvFadeRamp ramp (0.01);
    // The existing ramp must adapt by itself: 0.01 s is now 960 steps.
    gam::Domain::setSampleRate (96000.0);
    EXPECT_FLOAT_EQ (ramp.getIncrement(), 1.0f / 960.0f);
}
