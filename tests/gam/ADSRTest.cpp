/*
 * Tests the gam envelope against closed formulas and against a small envelope written here. The
 * fixture sets the shared rate to 1 kHz, so segment lengths in seconds turn into small whole
 * sample counts. Single segments are compared with curvePoint inside a tolerance, while the last
 * test steps two ReferenceEnvelope objects beside the real one and expects equal bits, which makes
 * the order of the reference's floating-point steps matter. Another test feeds random events to
 * two real envelopes to show that render and next agree.
 */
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
        // At n = 0 this is a, while b would only be reached at n = length, one sample past the end
        // of the segment. c must not be 0, or the fraction becomes 0 / 0. From 0 to 1 with c = -4,
        // the last of 10 samples (n = 9) is about 0.991.
        return a + (b - a) * (1.0 - std::exp (c * n / length)) / (1.0 - std::exp (c));
    }

    // The envelope as described, at 1 kHz, stepping its exponential by one
    // factor a sample as the kit does, so that the two agree to the last bit.
    // A segment starts from the value last put out or, as the envelope once
    // did, from the last value a segment produced.
    class ReferenceEnvelope
    {
    public:
        ReferenceEnvelope (const double (&lengthSeconds)[3], const float (&curvatures)[3], float sustainLevel,
                           bool startsFromTheCurve)
            : sustain (sustainLevel),
              fromCurve (startsFromTheCurve)
        {
            for (int s = 0; s < 3; ++s)
            {
                seconds[s] = lengthSeconds[s];
                curves[s] = curvatures[s];
            }
        }

        void trigger()
        {
            // begin() leaves this flag alone. Were it still set from an earlier release, next()
            // would run stage 2 right after the decay instead of holding at sustain.
            released = false;
            begin (0, startValue());
        }

        void release()
        {
            // A second release must not start the fall again. The flag stays set after the fall
            // has ended, until trigger() clears it. A release before the first trigger does run
            // the segment, from 0 to 0.
            if (released)
                return;

            released = true;
            begin (2, startValue());
        }

        // The hold reads this level at each sample, so a change shows there at once. begin() reads
        // it only as a segment starts, so a decay already running keeps heading for the old level.
        void setSustain (float level) { sustain = level; }

        float next()
        {
            // Each pass either returns a sample or moves on by one stage, so segments of length 0
            // are passed within a single call. With attack and decay both 0, the first call after
            // a trigger reaches the hold on its third pass.
            for (;;)
            {
                // The done stage and the hold below write output but leave curve at the last value
                // a segment computed. That gap is what separates the two start rules chosen by
                // fromCurve.
                if (stage == 3)
                    return (float) (output = 0.0);

                if (stage == 2 && ! released)
                    return (float) (output = sustain);

                if (n < length)
                {
                    curve = output = start + scale * (1.0 - exponential);
                    exponential *= growth;
                    ++n;
                    return (float) curve;
                }

                // A following segment starts from its nominal level, not from the last sample,
                // which still falls short of it: the decay begins at exactly 1. Stage 2 is entered
                // here only to hold, since release() sets the segment up again from startValue().
                if (++stage < 3)
                    begin (stage, stage == 1 ? 1.0 : (double) sustain);
            }
        }

    private:
        double startValue() const { return fromCurve ? curve : output; }

        void begin (int segment, double from)
        {
            stage = segment;
            n = 0;
            // The cast below drops any part of a sample, so 15.9 would become 15. A zero or
            // negative length gives no samples at all.
            const auto samples = seconds[segment] * 1000.0;
            length = samples > 0.0 ? (int) samples : 0;

            double c = curves[segment];

            // At 0 the divisor 1 - exp (c) would be 0. The sign is kept, an exact 0 becomes
            // +1.0e-5, and the result is very nearly a straight line.
            if (std::abs (c) < 1.0e-5)
                c = c < 0.0 ? -1.0e-5 : 1.0e-5;

            const double target = segment == 0 ? 1.0 : segment == 1 ? (double) sustain : 0.0;
            start = from;
            scale = (target - from) / (1.0 - std::exp (c));
            // With 1 here the first sample is exactly the start value. After n samples this has
            // become about exp (c * n / length); for c = -4 over 10 samples each step multiplies
            // it by exp (-0.4), about 0.67.
            exponential = 1.0;
            growth = length > 0 ? std::exp (c / length) : 1.0;
        }

        double seconds[3];
        float curves[3];
        float sustain;
        bool fromCurve;
        bool released = false;
        int stage = 3, n = 0, length = 0;
        double output = 0.0, curve = 0.0, start = 0.0, scale = 0.0, exponential = 1.0, growth = 1.0;
    };

    // Moves env on by count samples. Several tests call it for that alone and drop the values.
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
        // The base runs first, so that the rate set after it is the one in force when a test
        // builds its envelope.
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
    // Three different bends, so that a segment using another one's curvature would miss its
    // formula.
    env.setCurvatures (-4.0f, 2.0f, -1.0f);
    env.softRestart();

    const auto attack = take (env, 10);
    const auto decay = take (env, 20);

    for (int n = 0; n < 10; ++n)
        EXPECT_NEAR (attack[(size_t) n], curvePoint (0.0, 1.0, -4.0, n, 10), 1e-6) << "attack " << n;

    // The decay starts from the peak level.
    for (int n = 0; n < 20; ++n)
        EXPECT_NEAR (decay[(size_t) n], curvePoint (1.0, 0.7, 2.0, n, 20), 1e-6) << "decay " << n;

    // The last decay sample is still about 0.733, so the hold has to begin with a small step down
    // to exactly 0.7.
    EXPECT_EQ (take (env, 50), std::vector<float> (50, 0.7f));
    EXPECT_TRUE (env.isSustaining());

    const double fromValue = 0.7f; // the level held, not the decay's last sample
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

    // A curvature c shifts the midpoint by roughly c / 8, so the tolerance leaves room for a tiny
    // nonzero curvature in place of 0. With c = 1e-5 the shift is only about 1.25e-6.
    for (int n = 0; n < 100; ++n)
        EXPECT_NEAR (rise[(size_t) n], n / 100.0, 1e-5) << "sample " << n;
}

TEST_F (ADSRTest, NegativeCurvatureMovesFastFirst)
{
    gam::ADSR env (0.100, 0.1, 0.1, 1.0f, 0.5f, -4.0f);
    env.softRestart();
    const auto rise = take (env, 100);
    // By the formula this sample is 1 / (1 + exp (-2)), about 0.88, where a straight line would
    // give 0.5.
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
    // Stops part of the way up the attack, so that a restart from 0 or from the peak would be
    // noticed.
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
    // One sample of attack, one of decay, and the rest already in the hold.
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
    // These four samples use up the 0.004 s release, so the next call has to give 0 and enter the
    // done stage.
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
    // With the sustain point at 1 the envelope waits ahead of its second segment. The release then
    // lets the two remaining segments run: 10 + 10 samples, plus the call that finds them used up.
    timer.setSustainPoint (1);
    timer.release();

    int samples = 0;

    // The limit makes a timer that never finishes fail the count below instead of hanging the
    // test.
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
    // The fixed seed repeats the same events each time, so a failing run number can be reproduced.
    std::mt19937 generator (7);
    auto randomInt = [&generator] (int below) { return (int) (generator() % (unsigned) below); };
    std::vector<float> out (200);

    for (int run = 0; run < 3000; ++run)
    {
        const int event = randomInt (12);
        // Drawn before the loop over the two envelopes, so that both get the same lengths. At 1
        // kHz the attack is 0, 10, 20 or 30 samples and the release 0, 15 or 30, which brings in
        // segments of length 0.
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

        // At most 150, which fits in out. Both envelopes carry on from run to run, so a block may
        // begin or end in the middle of a segment.
        const int count = 1 + randomInt (150);
        int notDone = 0;
        std::vector<float> expected;

        for (int i = 0; i < count; ++i)
        {
            // Read before the sample is taken, so the call that steps into the done stage still
            // counts, as it does for the timer above. render has to return this same count.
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

TEST_F (ADSRTest, ReleaseAndRetriggerStartFromWhatTheEnvelopePutsOut)
{
    enum Kind
    {
        trigger,
        release,
        sustainTo
    };

    struct Event
    {
        int at;
        Kind kind;
        float level = 0.0f;
    };

    struct Row
    {
        const char* name;
        double lengths[3]; // seconds: a millisecond is a sample
        float curvatures[3];
        float sustain;
        std::vector<Event> events;
        bool curveStartStepped; // starting from the curve's last value made a step
    };

    // In the first row the last attack sample is about 0.991 while the hold puts out 0.3. A
    // release started from the curve would jump from 0.3 to 0.991; one started from the output
    // repeats 0.3. In the rows marked false the event comes in mid-segment or before any sound,
    // where both values are equal.
    const Row rows[] = {
        { "decay 0, sustain 0.3, released",
          { 0.010, 0.0, 0.020 },
          { -4, -4, -4 },
          0.3f,
          { { 0, trigger }, { 30, release } },
          true },
        { "decay 0, sustain 0, released",
          { 0.010, 0.0, 0.020 },
          { -4, -4, -4 },
          0.0f,
          { { 0, trigger }, { 30, release } },
          true },
        { "decay 0, sustain 1, released",
          { 0.010, 0.0, 0.020 },
          { 2, 0, -1 },
          1.0f,
          { { 0, trigger }, { 30, release } },
          true },
        { "decay 0, retriggered while sustaining",
          { 0.010, 0.0, 0.020 },
          { -4, -4, -4 },
          0.3f,
          { { 0, trigger }, { 30, trigger } },
          true },
        { "sustain raised while sustaining, released",
          { 0.010, 0.010, 0.020 },
          { -4, -4, -4 },
          0.3f,
          { { 0, trigger }, { 30, sustainTo, 0.8f }, { 45, release } },
          true },
        { "sustain lowered while sustaining, released",
          { 0.010, 0.010, 0.020 },
          { -4, -4, -4 },
          0.8f,
          { { 0, trigger }, { 30, sustainTo, 0.2f }, { 45, release } },
          true },
        { "released while sustaining after a bent decay",
          { 0.010, 0.010, 0.020 },
          { -4, 3, -4 },
          0.5f,
          { { 0, trigger }, { 40, release } },
          true },
        { "retriggered while sustaining after a bent decay",
          { 0.010, 0.010, 0.020 },
          { -4, 3, -4 },
          0.5f,
          { { 0, trigger }, { 40, trigger } },
          true },
        { "retriggered after the release ended",
          { 0.010, 0.010, 0.020 },
          { -4, -4, -4 },
          0.5f,
          { { 0, trigger }, { 15, release }, { 70, trigger } },
          true },
        { "released during the attack",
          { 0.010, 0.010, 0.020 },
          { -4, 2, -1 },
          0.5f,
          { { 0, trigger }, { 5, release } },
          false },
        { "released during the decay",
          { 0.010, 0.020, 0.020 },
          { -4, 2, -1 },
          0.5f,
          { { 0, trigger }, { 18, release } },
          false },
        { "retriggered during the attack",
          { 0.010, 0.010, 0.020 },
          { 1, 0, 0 },
          0.5f,
          { { 0, trigger }, { 5, trigger } },
          false },
        { "retriggered during the release",
          { 0.010, 0.010, 0.020 },
          { -4, -4, 3 },
          0.5f,
          { { 0, trigger }, { 15, release }, { 25, trigger } },
          false },
        { "released before any trigger", { 0.010, 0.010, 0.020 }, { -4, -4, -4 }, 0.5f, { { 5, release } }, false },
    };

    // Leaves room for the latest event, a trigger at 70, whose attack and decay of 10 samples each
    // reach the hold at 90.
    constexpr int count = 100;

    for (const auto& row : rows)
    {
        gam::ADSR env (row.lengths[0], row.lengths[1], row.lengths[2], 1.0f, row.sustain, 0.0f);
        env.setCurvatures (row.curvatures[0], row.curvatures[1], row.curvatures[2]);
        ReferenceEnvelope fromOutput (row.lengths, row.curvatures, row.sustain, false);
        ReferenceEnvelope fromCurve (row.lengths, row.curvatures, row.sustain, true);

        std::vector<float> out, expected, curveStarted;
        bool curveStepped = false;

        for (int t = 0; t < count; ++t)
        {
            bool starts = false;

            // Events for sample t are applied before that sample is taken, so out[t] is already
            // the first value of the new segment.
            for (const auto& event : row.events)
            {
                if (event.at != t)
                    continue;

                // A new level may step the output by itself, so this event does not ask for the
                // continuity check.
                if (event.kind == sustainTo)
                {
                    env.setSustain (event.level);
                    fromOutput.setSustain (event.level);
                    fromCurve.setSustain (event.level);
                    continue;
                }

                starts = true;

                if (event.kind == trigger)
                {
                    env.softRestart();
                    fromOutput.trigger();
                    fromCurve.trigger();
                }
                else
                {
                    env.release();
                    fromOutput.release();
                    fromCurve.release();
                }
            }

            out.push_back (env.next());
            expected.push_back (fromOutput.next());
            curveStarted.push_back (fromCurve.next());

            // A segment's first value is its start value, so it has to repeat the sample before it
            // exactly. Sample 0 has none before it.
            if (starts && t > 0)
            {
                EXPECT_EQ (out[(size_t) t], out[(size_t) t - 1])
                    << row.name << ": a step at the start, sample " << t << ", from " << out[(size_t) t - 1] << " to "
                    << out[(size_t) t];
                curveStepped |= curveStarted[(size_t) t] != curveStarted[(size_t) t - 1];
            }
        }

        EXPECT_EQ (out, expected) << row.name;
        // Checks the table rather than the envelope: a row marked true that showed no step could
        // not tell the two start rules apart.
        EXPECT_EQ (curveStepped, row.curveStartStepped) << row.name << ": the case is not the one its row names";

        // Where starting from the curve made no step, nothing has changed.
        if (! row.curveStartStepped)
        {
            EXPECT_EQ (out, curveStarted) << row.name;
        }
    }
}
