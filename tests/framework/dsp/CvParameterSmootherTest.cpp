/*
 * Checks an exponential glide towards a target, one step per getNextValue call. The coefficient is
 * the share of the remaining distance kept at each step, chosen so that 1 % is left after the set
 * time, or about 37 % in the other mode.
 */
#include "DspKitRateFixture.h"

#include "framework/dsp/CvParameterSmoother.h"

#include <cmath>

using CvParameterSmootherTest = DspKitRateFixture;

TEST_F (CvParameterSmootherTest, OnePercentModeLeavesOnePercentAfterTheTime)
{
    gam::Domain::setSampleRate (48000.0);
    CvParameterSmoother smoother (0.0, 0.01);
    smoother.target = 1.0;

    double value = 0.0;

    for (int i = 0; i < 480; ++i)
        value = smoother.getNextValue();

    EXPECT_NEAR (value, 0.99, 1e-9);
}

TEST_F (CvParameterSmootherTest, OneOverEModeLeavesAbout37Percent)
{
    gam::Domain::setSampleRate (48000.0);
    CvParameterSmoother smoother (1.0, 0.01, true);
    smoother.target = 0.0;

    double value = 1.0;

    for (int i = 0; i < 480; ++i)
        value = smoother.getNextValue();

    EXPECT_NEAR (value, (double) 0.368f, 1e-6);
}

TEST_F (CvParameterSmootherTest, TinyValuesSnapToZero)
{
    struct Row
    {
        const char* name;
        double current, target, expected;
    };
    // clang-format off
    const Row rows[] = {
        { "below 1e-6 snaps, target 0",  0.0000005,  0.0, 0.0 },
        { "negative below 1e-6 snaps",   -0.0000009, 0.0, 0.0 },
    };
    // clang-format on

    for (const auto& row : rows)
    {
        // With a time of 1 s a single step hardly shrinks the value, so an exact 0 can only come
        // from the snap.
        CvParameterSmoother smoother (0.0, 1.0);
        smoother.current = row.current;
        smoother.target = row.target;
        EXPECT_EQ (smoother.getNextValue(), row.expected) << row.name;
    }

    // At 1e-6 and above the glide goes on.
    CvParameterSmoother glide (0.0, 1.0);
    glide.current = 0.000002;
    EXPECT_GT (glide.getNextValue(), 0.0);
}

TEST_F (CvParameterSmootherTest, TimeZeroJumpsAtOnce)
{
    CvParameterSmoother smoother (0.25, 0.0);
    // A coefficient of 0 keeps nothing of the old value, so the first step lands on the target.
    EXPECT_EQ (smoother.coefficient, 0.0);

    smoother.target = 0.8;
    EXPECT_EQ (smoother.getNextValue(), 0.8);
}

TEST_F (CvParameterSmootherTest, TimeStaysInSecondsAfterARateChange)
{
    CvParameterSmoother smoother (0.0, 0.01); // coefficient for 44100
    gam::Domain::setSampleRate (96000.0);
    smoother.target = 1.0;

    double value = 0.0;

    // 0.01 s at 96000 Hz is 960 steps. The coefficient for 44100 would already reach 1 % after 441
    // and end far closer to 1 than the tolerance allows.
    for (int i = 0; i < 960; ++i)
        value = smoother.getNextValue();

    EXPECT_NEAR (value, 0.99, 1e-9);
    EXPECT_EQ (smoother.cachedRate, 96000.0f);
}

TEST_F (CvParameterSmootherTest, InitResetsValueAndTime)
{
    CvParameterSmoother smoother;
    smoother.init (3.0, 0.05);
    EXPECT_EQ (smoother.current, 3.0);
    EXPECT_EQ (smoother.target, 3.0);
    EXPECT_EQ (smoother.timeSeconds, 0.05);
    EXPECT_DOUBLE_EQ (smoother.coefficient, std::exp (std::log (0.01) / (0.05 * 44100.0)));
}
