#include "KitRateFixture.h"

#include "gam/ADSR.h"

#include <cmath>
#include <random>
#include <vector>

namespace
{
    // Sample n of N of a segment from a to b with curvature c.
    double curvePoint (double a, double b, double c, int n, int length)
    {
        return a + (b - a) * (1.0 - std::exp (c * n / length)) / (1.0 - std::exp (c));
    }

    std::vector<float> take (gam::ADSR& env, int count)
    {
        std::vector<float> out;

        for (int i = 0; i < count; ++i)
            out.push_back (env.next());

        return out;
    }
}

class ADSRTest : public KitRateFixture
{
protected:
    void SetUp() override
    {
        KitRateFixture::SetUp();
        gam::Domain::setSampleRate (1000.0); // lengths in ms become sample counts
    }
};

TEST_F (ADSRTest, StartsDoneAndReadsTheEndLevel)
{
    gam::ADSR env;
    EXPECT_TRUE (env.isDone());
    EXPECT_EQ (env.next(), 0.0f);
}

TEST_F (ADSRTest, SegmentsFollowTheCurveFormula)
{
    gam::ADSR env (0.010, 0.020, 0.030, 1.0f, 0.7f, -4.0f);
    env.setCurvatures (-4.0f, 2.0f, -1.0f);
    env.softRestart();

    const auto attack = take (env, 10);
    const auto decay = take (env, 20);

    for (int n = 0; n < 10; ++n)
        EXPECT_NEAR (attack[(size_t) n], curvePoint (0.0, 1.0, -4.0, n, 10), 1e-6) << "attack " << n;

    // The decay starts from the peak level.
    for (int n = 0; n < 20; ++n)
        EXPECT_NEAR (decay[(size_t) n], curvePoint (1.0, 0.7, 2.0, n, 20), 1e-6) << "decay " << n;

    EXPECT_EQ (take (env, 50), std::vector<float> (50, 0.7f));
    EXPECT_TRUE (env.isSustaining());

    const double fromValue = env.getValue(); // the decay's last sample
    env.release();
    const auto release = take (env, 30);

    for (int n = 0; n < 30; ++n)
        EXPECT_NEAR (release[(size_t) n], curvePoint (fromValue, 0.0, -1.0, n, 30), 1e-6) << "release " << n;

    EXPECT_EQ (env.next(), 0.0f);
    EXPECT_TRUE (env.isDone());
}

TEST_F (ADSRTest, TinyCurvaturesAreNearlyStraight)
{
    gam::ADSR env (0.100, 0.0, 0.0, 1.0f, 1.0f, 0.0f);
    env.softRestart();
    const auto rise = take (env, 100);

    for (int n = 0; n < 100; ++n)
        EXPECT_NEAR (rise[(size_t) n], n / 100.0, 1e-5) << "sample " << n;
}

TEST_F (ADSRTest, NegativeCurvatureMovesFastFirst)
{
    gam::ADSR env (0.100, 0.1, 0.1, 1.0f, 0.5f, -4.0f);
    env.softRestart();
    const auto rise = take (env, 100);
    EXPECT_GT (rise[50], 0.75f);
}

TEST_F (ADSRTest, ZeroLengthSegmentsAreSkipped)
{
    gam::ADSR env (0.0, 0.0, 0.005, 1.0f, 0.4f, -4.0f);
    env.softRestart();
    EXPECT_EQ (env.next(), 0.4f); // straight to the sustain hold
    EXPECT_TRUE (env.isSustaining());
}

TEST_F (ADSRTest, SoftRestartStartsFromTheCurrentValue)
{
    gam::ADSR env (0.010, 0.010, 0.010, 1.0f, 0.5f, -4.0f);
    env.softRestart();
    take (env, 5);
    const auto reached = env.getValue();

    env.softRestart();
    EXPECT_EQ (env.getStage(), 0);
    EXPECT_FLOAT_EQ (env.next(), reached);
}

TEST_F (ADSRTest, SustainLevelChangesShowAtOnceWhileSustaining)
{
    gam::ADSR env (0.001, 0.001, 0.001, 1.0f, 0.5f, -4.0f);
    env.softRestart();
    take (env, 5);
    ASSERT_TRUE (env.isSustaining());

    env.setSustain (0.2f);
    EXPECT_EQ (env.next(), 0.2f);
}

TEST_F (ADSRTest, ReleaseDuringTheAttackJumpsToTheRelease)
{
    gam::ADSR env (0.010, 0.010, 0.004, 1.0f, 0.5f, 0.0f);
    env.softRestart();
    take (env, 3);
    env.release();
    EXPECT_EQ (env.getStage(), 2);
    take (env, 4);
    EXPECT_EQ (env.next(), 0.0f);
    EXPECT_TRUE (env.isDone());

    env.release(); // already released: nothing
    EXPECT_TRUE (env.isDone());
}

// Used as a timer: rise, hold and fall of 10 samples each, sustain at the
// hold, released at once by its owner.
TEST_F (ADSRTest, TimerCyclesThroughHoldAndFall)
{
    gam::ADSR timer (0.010, 0.010, 0.010, 1.0f, 1.0f, 0.0f);
    timer.setSustainPoint (1);
    timer.release();

    int samples = 0;

    while (! timer.isDone() && samples < 1000)
    {
        timer.next();
        ++samples;
    }

    EXPECT_EQ (samples, 21); // hold and fall, then the step into the done stage

    timer.reset();
    EXPECT_FALSE (timer.isDone());
    EXPECT_FALSE (timer.isReleased());

    int untilHold = 0;

    while (! timer.isSustaining() && untilHold < 1000)
    {
        timer.next();
        ++untilHold;
    }

    EXPECT_EQ (untilHold, 11); // the rise, then the step into the hold
    EXPECT_EQ (timer.next(), 1.0f);
}

TEST_F (ADSRTest, RenderGivesWhatNextGivesSampleForSample)
{
    // Two envelopes through the same events: one sample by sample, one in
    // runs of any length.
    gam::ADSR plain (0.020, 0.030, 0.040, 1.0f, 0.6f, -2.0f), block (0.020, 0.030, 0.040, 1.0f, 0.6f, -2.0f);
    std::mt19937 generator (7);
    auto randomInt = [&generator] (int below) { return (int) (generator() % (unsigned) below); };
    std::vector<float> out (200);

    for (int run = 0; run < 3000; ++run)
    {
        const int event = randomInt (12);
        const double attack = randomInt (4) * 0.01, release = randomInt (3) * 0.015;

        for (auto* env : { &plain, &block })
        {
            if (event == 0)
                env->softRestart();
            else if (event == 1)
                env->release();
            else if (event == 2)
                env->setLengths (attack, 0.02, release);
            else if (event == 3)
                env->setCurvatures (-3.0f, 2.0f, 0.0f);
            else if (event == 4)
                env->setSustain (0.3f);
        }

        const int count = 1 + randomInt (150);
        int notDone = 0;
        std::vector<float> expected;

        for (int i = 0; i < count; ++i)
        {
            notDone += plain.isDone() ? 0 : 1;
            expected.push_back (plain.next());
        }

        ASSERT_EQ (block.render (out.data(), count), notDone) << "run " << run;

        for (int i = 0; i < count; ++i)
            ASSERT_EQ (out[(size_t) i], expected[(size_t) i]) << "run " << run << ", sample " << i;

        ASSERT_EQ (block.getStage(), plain.getStage());
        ASSERT_EQ (block.getValue(), plain.getValue());
    }
}
