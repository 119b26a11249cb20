/*
 * Tests a one-state DC blocker: its coefficient, its difference equation, and how its output and
 * state die away.
 */
#include "KitRateFixture.h"

#include "gam/BlockDC.h"

#include <cmath>

using BlockDCTest = KitRateFixture;

TEST_F (BlockDCTest, CoefficientIsExpOfMinusPiWidthOverRate)
{
    struct Row
    {
        double rate;
        float width;
    };
    const Row rows[] = { { 44100.0, 35.0f }, { 48000.0, 35.0f }, { 96000.0, 10.0f } };

    for (const auto& row : rows)
    {
        gam::Domain::setSampleRate (row.rate);
        const gam::BlockDC blocker (row.width);
        EXPECT_EQ (blocker.getCoefficient(), (float) std::exp (-3.14159265358979323846 * row.width / row.rate))
            << row.width << " Hz at " << row.rate;
    }
}

TEST_F (BlockDCTest, DifferenceEquationAndDecayOfAConstant)
{
    gam::BlockDC blocker;
    const auto b1 = blocker.getCoefficient();
    float state = 0.0f;

    for (int n = 0; n < 50; ++n)
    {
        const auto d = 1.0f + b1 * state;
        // The state starts at 0, so a constant 1 gives the outputs 1, b1, b1 squared and so on.
        EXPECT_FLOAT_EQ (blocker.process (1.0f), d - state) << "sample " << n;
        state = d;
    }

    float last = 1.0f;

    for (int n = 0; n < 44100; ++n)
        last = blocker.process (1.0f);

    EXPECT_LT (std::abs (last), 1e-3f);
}

TEST_F (BlockDCTest, SilenceEndsInAnExactlyZeroState)
{
    gam::BlockDC blocker;
    blocker.process (1.0f);

    // Multiplying by a factor just below 1 can round a denormal float back to itself for ever, so
    // an exact 0 takes more than decay.
    for (int n = 0; n < 1000000; ++n)
        blocker.process (0.0f);

    EXPECT_EQ (blocker.getState(), 0.0f);
}
