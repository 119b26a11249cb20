/*
 * Checks the gain stages one at a time against values known beforehand. The compressor's static
 * curve is compared with a second, independent formula, with an instant envelope so that no
 * smoothing gets in between. The attack and release times are measured by feeding gain steps in dB
 * to VantorDSP::smoothGain, without audio. The limiter is the only part that processes a signal
 * here, a sine whose peak must land at the ceiling. Tests that change the sample rate set it
 * before they build the object under test.
 */
#include "KestrumRateFixture.h"

#include "framework/dsp/CvDecibels.h"
#include "kestrum/Compressor.h"
#include "kestrum/Limiter.h"
#include "kestrum/VantorDSP.h"

#include <cmath>

namespace
{
    // The static curve, written from its definition: no gain below the knee,
    // a parabola across a knee of width W centred on T, the ratio beyond it.
    double referenceGainDb (double level, double t, double w, double r, bool expand)
    {
        // With a knee of zero the first two tests split exactly at the threshold, so the parabola
        // and its division by 2 * w are never reached.
        if (! expand)
        {
            if (level <= t - w / 2)
                return 0.0;
            // At the threshold itself, -20 dB with a 12 dB knee and 4:1, this gives 36 * -0.75 /
            // 24 = -1.125 dB. At the upper edge, -14 dB, it gives -4.5 dB, the same as the
            // straight line beyond, so the curve has no step.
            if (level < t + w / 2)
                return std::pow (level - t + w / 2, 2.0) * (1.0 / r - 1.0) / (2.0 * w);
            return t + (level - t) / r - level;
        }

        // The expander is the mirror image: unity gain above the knee, reduction below it.
        if (level >= t + w / 2)
            return 0.0;
        // For example -42 dB with threshold -40 dB, a 10 dB knee and ratio 3 lies 7 dB under the
        // upper edge: -49 * 2 / 20 = -4.9 dB.
        if (level > t - w / 2)
            return -std::pow (t + w / 2 - level, 2.0) * (r - 1.0) / (2.0 * w);
        return t + (level - t) * r - level;
    }

    using KestrumGainCurveTest = KestrumRateFixture;
} // namespace

// Each case is checked twice, the compressor against the reference and, where a worked value
// exists, the reference against that value. A mistake in the reference therefore can't pass just
// because the compressor makes the same one.
TEST_F (KestrumGainCurveTest, StaticCurveFollowsThresholdRatioKneeAndExpansion)
{
    struct Case
    {
        const char* name;
        double threshold, ratio, knee;
        bool expand;
        double level;
        double expectedDb; // NAN: only against the reference
    };

    const Case cases[] = {
        { "hard knee above threshold", -20, 4, 0, false, -8, -9.0 },
        { "soft knee at threshold", -20, 4, 12, false, -20, -1.125 },
        { "below a hard knee", -20, 4, 0, false, -30, 0.0 },
        { "just below a soft knee", -20, 4, 12, false, -26.01, 0.0 },
        { "inside the knee, upper part", -20, 4, 12, false, -15, NAN },
        { "beyond a soft knee", -20, 4, 12, false, -10, NAN },
        { "ratio 100 far above", -40, 100, 0, false, 0, NAN },
        { "ratio 1 changes nothing", -40, 1, 6, false, -10, 0.0 },
        { "expander below a hard knee", -40, 2, 0, true, -50, -10.0 },
        { "expander above threshold", -40, 2, 0, true, -30, 0.0 },
        { "expander inside its knee", -40, 3, 10, true, -42, NAN },
        { "expander below its knee", -40, 3, 10, true, -60, NAN },
        { "level floor", -60, 8, 24, false, -120, 0.0 },
    };

    for (const auto& c : cases)
    {
        Compressor compressor (0.0, 0.0); // instant envelope: the gain is the curve
        compressor.setThreshold (c.threshold);
        compressor.setRatio (c.ratio);
        compressor.setExpand (c.expand);
        compressor.setKnee (c.knee);
        compressor.computeGain (c.level);

        const auto reference = referenceGainDb (c.level, c.threshold, c.knee, c.ratio, c.expand);
        EXPECT_NEAR (compressor.getCurrentGainDb(), reference, 1e-9) << c.name;

        // NAN compares false with everything, so without this test the cases that have no worked
        // value would fail.
        if (! std::isnan (c.expectedDb))
        {
            EXPECT_NEAR (reference, c.expectedDb, 1e-9) << c.name << " (worked value)";
        }
    }
}

TEST_F (KestrumGainCurveTest, AttackAndReleaseTimesFollowTheEnvelopeStyle)
{
    // After the set time (times the style's factor) 1 % of a gain step remains.
    struct Case
    {
        const char* name;
        int style;
        double rate;
        bool attack;
        double factor;
    };

    // The factor stretches one side only for Goopy (attack) and Quick (release), and shortens both
    // for Extreme.
    const Case cases[] = {
        { "Classic attack", VantorDSP::classicStyle, 48000, true, 1.0 },
        { "Classic release", VantorDSP::classicStyle, 48000, false, 1.0 },
        { "Goopy attack", VantorDSP::goopyStyle, 48000, true, 10.0 },
        { "Goopy release", VantorDSP::goopyStyle, 48000, false, 1.0 },
        { "Quick attack", VantorDSP::quickStyle, 48000, true, 1.0 },
        { "Quick release", VantorDSP::quickStyle, 48000, false, 10.0 },
        { "Extreme attack", VantorDSP::extremeStyle, 48000, true, 0.01 },
        { "Extreme release", VantorDSP::extremeStyle, 48000, false, 0.01 },
        { "Classic attack at 44.1 kHz", VantorDSP::classicStyle, 44100, true, 1.0 },
        { "Goopy release at 96 kHz", VantorDSP::goopyStyle, 96000, false, 1.0 },
    };

    constexpr double attackSeconds = 0.006, releaseSeconds = 0.18, stepDb = 20.0;

    for (const auto& c : cases)
    {
        // Must come before the engine is built, so that it starts out at this case's rate.
        setRates (c.rate);
        VantorDSP dsp;
        dsp.setAttack (attackSeconds);
        dsp.setRelease (releaseSeconds);
        dsp.setEnvelopeStyle (c.style);

        // Attack: from 0 dB towards -20 dB; release: from -20 dB back to 0 dB.
        const auto from = c.attack ? 0.0 : -stepDb;
        const auto to = c.attack ? -stepDb : 0.0;
        dsp.smoothGain (from);
        // Waits for exact equality, so the measured step is a full 20 dB. It relies on the
        // smoother arriving at its target; one that only came close would keep this loop running.
        while (dsp.getCurrentGainDb() != from)
            dsp.smoothGain (from);

        const auto steps = (c.attack ? attackSeconds : releaseSeconds) * c.factor * c.rate;
        // The set time is rarely a whole number of samples, so the 1 % point is bracketed. Extreme
        // attack takes 0.006 * 0.01 * 48000 = 2.88 samples: an exponential approach leaves about
        // 4.1 % after 2 and 0.8 % after 3.
        const auto before = (int) std::floor (steps), after = (int) std::ceil (steps);
        // Stays at the whole step if the time is shorter than one sample, because the loop never
        // reaches a count of zero.
        double remainingBefore = 1.0;

        for (int n = 1; n <= after; ++n)
        {
            dsp.smoothGain (to);
            if (n == before)
                remainingBefore = std::abs (dsp.getCurrentGainDb() - to) / stepDb;
        }

        const auto remainingAfter = std::abs (dsp.getCurrentGainDb() - to) / stepDb;
        // For a whole number of samples both checks read the same value, which must then be 1 %
        // itself; the 1e-9 leaves room for rounding.
        EXPECT_GE (remainingBefore, 0.01 * (1.0 - 1e-9)) << c.name << " after " << before << " samples";
        EXPECT_LE (remainingAfter, 0.01 * (1.0 + 1e-9)) << c.name << " after " << after << " samples";
    }
}

TEST_F (KestrumGainCurveTest, LimiterHoldsItsCeiling)
{
    struct Case
    {
        const char* name;
        double rate, levelDb;
        bool stereo;
    };

    const Case cases[] = {
        { "mono +12 dB", 48000, 12, false },          { "mono +30 dB", 48000, 30, false },
        { "stereo +12 dB", 48000, 12, true },         { "mono +12 dB at 44.1 kHz", 44100, 12, false },
        { "stereo +6 dB at 96 kHz", 96000, 6, true }, { "below the ceiling", 48000, -3, false },
    };

    for (const auto& c : cases)
    {
        setRates (c.rate);
        Limiter limiter;
        const auto amplitude = CvDecibels::dbToGain (c.levelDb);
        // Above -1 dB the ratio of 3000 leaves a trace of the excess.
        const auto ceiling = c.levelDb > -1.0 ? CvDecibels::dbToGain (-1.0 + (c.levelDb + 1.0) / 3000.0) : amplitude;
        double peak = 0.0;
        const auto numSamples = (int) c.rate;

        for (int n = 0; n < numSamples; ++n)
        {
            // 997 shares no factor with the rates used, so within the second each sample falls on
            // a different phase and the true peak is met closely.
            const auto x = amplitude * std::sin (2.0 * 3.14159265358979 * 997.0 * n / c.rate);
            const auto y = c.stereo ? limiter.processStereo ({ x, x }).left : limiter.processMono (x);

            // Leaves out the onset, before the limiter's gain has caught up with the signal.
            if (n > 64)
                peak = std::max (peak, std::abs (y));
        }

        EXPECT_LE (peak, ceiling * 1.002) << c.name;
        // The lower bound catches a limiter that reduces too much, and in the -3 dB case one that
        // touches a signal it should pass.
        EXPECT_GE (peak, ceiling * 0.98) << c.name;
    }
}
