/*
 * Checks the clippers and the dry/wet stage by themselves, without a processor. The shapers are
 * called one sample at a time against tables and swept over -4 to 4 for their general properties.
 * The dry/wet stage is probed with unit inputs to read its gains, then run through a glide of the
 * mix.
 */
#include "gam/Domain.h"
#include "pendrel/PendrelDryWet.h"
#include "pendrel/PendrelShaper.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
    TEST (PendrelShaper, SoftClipTable)
    {
        const PendrelShaper soft (PendrelShaper::softClip);

        // The rows follow x - x|x|/4 up to a magnitude of 2 and stay at 1 beyond: 1.5 gives 1.5 -
        // 2.25/4 = 0.9375.
        const std::pair<float, float> rows[] = {
            { 0.0f, 0.0f }, { 0.1f, 0.0975f }, { 1.0f, 0.75f }, { -1.0f, -0.75f }, { 1.5f, 0.9375f },
            { 2.0f, 1.0f }, { -2.0f, -1.0f },  { 10.0f, 1.0f }, { -3.0f, -1.0f },  { 1.0e9f, 1.0f },
        };

        for (const auto& [x, expected] : rows)
            EXPECT_FLOAT_EQ (soft.process (x), expected) << "x = " << x;
    }

    TEST (PendrelShaper, SoftClipIsOddMonotonicAndBounded)
    {
        const PendrelShaper soft (PendrelShaper::softClip);
        float previous = soft.process (-4.0f);

        // A step of 1/512 is exact in binary, so the sweep lands on 0, 2 and 4 without drift.
        for (float x = -4.0f; x <= 4.0f; x += 1.0f / 512.0f)
        {
            const auto y = soft.process (x);
            ASSERT_GE (y, previous) << "x = " << x;
            ASSERT_LE (std::abs (y), 1.0f) << "x = " << x;
            ASSERT_EQ (y, -soft.process (-x)) << "x = " << x;
            previous = y;
        }
    }

    TEST (PendrelShaper, HardClipLeavesSoftClippedSignalsAlone)
    {
        const PendrelShaper soft (PendrelShaper::softClip), hard (PendrelShaper::hardClip);

        const std::pair<float, float> rows[] = { { 0.5f, 0.5f }, { 1.0f, 1.0f }, { 1.5f, 1.0f }, { -7.0f, -1.0f } };

        for (const auto& [x, expected] : rows)
            EXPECT_EQ (hard.process (x), expected) << "x = " << x;

        // The soft clipper's output never exceeds 1, where the hard clipper returns its input
        // unchanged, so exact equality holds.
        for (float x = -4.0f; x <= 4.0f; x += 1.0f / 64.0f)
            ASSERT_EQ (hard.process (soft.process (x)), soft.process (x)) << "x = " << x;
    }

    TEST (PendrelDryWet, EqualLoudnessAndCrossFadeLaws)
    {
        PendrelDryWet stage;

        // mix, dry gain and wet gain with the equal-loudness law.
        const double rows[][3] = {
            { 0.0, 1.0, 0.0 }, { 0.25, 1.0, 0.5 }, { 0.5, 1.0, 1.0 }, { 0.75, 0.5, 1.0 }, { 1.0, 0.0, 1.0 }
        };

        for (const auto& row : rows)
        {
            stage.equalLoudness = true;
            // A dry input of 0 with a wet input of 1, or the reverse, makes the result equal to
            // one of the two gains.
            EXPECT_DOUBLE_EQ (stage.mix (row[0], 0.0, 1.0), row[1]) << "dry at " << row[0];
            EXPECT_DOUBLE_EQ (stage.mix (row[0], 1.0, 0.0), row[2]) << "wet at " << row[0];

            stage.equalLoudness = false;
            EXPECT_DOUBLE_EQ (stage.mix (row[0], 0.0, 1.0), 1.0 - row[0]) << "plain dry at " << row[0];
            EXPECT_DOUBLE_EQ (stage.mix (row[0], 1.0, 0.0), row[0]) << "plain wet at " << row[0];
        }
    }

    TEST (PendrelDryWet, MixGlidesAndBothChannelsShareIt)
    {
        PendrelDryWet stage;
        stage.equalLoudness = true;
        stage.mixSmoother.init (0.0, 0.01);
        stage.setMixTarget (1.0);

        // One time constant's worth of samples at the kit's rate, 441 at 44.1 kHz.
        const auto steps = (int) std::lround (gam::Domain::getSampleRate() * 0.01);
        CvStereoPair out;

        // The smoother must move once per stereo pair; moving once per channel would take it past
        // 0.99 in these steps.
        for (int i = 0; i < steps; ++i)
            out = stage.processStereo ({ 1.0, 1.0 }, { 0.0, 0.5 });

        // 99 % of the way: wet gain 1, dry gain 2 - 2 x 0.99.
        EXPECT_NEAR (stage.mixSmoother.current, 0.99, 1.0e-6);
        EXPECT_NEAR (out.left, 0.02, 1.0e-5);
        EXPECT_NEAR (out.right, 0.02 + 0.5, 1.0e-5);
    }
}
