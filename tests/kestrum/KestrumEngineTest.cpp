/*
 * Runs VantorDSP directly, without the audio processor around it, and compares settled values with
 * results worked out by hand. Tests that depend on the detector first switch the sidechain filters
 * off, then choose settings, then feed processSample the audio as its first argument and the
 * detector signal as its second, long enough for the smoothing to die away. The make-up gain table
 * needs no audio, because that gain can be read straight after the setters. Loop lengths count
 * samples at 48 kHz, so they go together with the rate the engine is built at.
 */
#include "KestrumRateFixture.h"

#include "framework/dsp/CvDecibels.h"
#include "kestrum/VantorDSP.h"

#include <cmath>

namespace
{
    using KestrumEngineTest = KestrumRateFixture;

    // The phase comes from the index alone, so a negative n is valid and a delayed copy is simply
    // sine (n - delay) with the same frequency and amplitude.
    double sine (int n, double hz = 997.0, double amplitude = 0.5, double rate = 48000.0)
    {
        return amplitude * std::sin (2.0 * 3.14159265358979 * hz * n / rate);
    }

    // An engine whose sidechain filters are off and settled, as the processor
    // leaves it with "Filter" at its middle.
    void switchFiltersOff (VantorDSP& dsp)
    {
        // Call this before the settings under test: it feeds 1000 silent samples, which also pass
        // through the rest of the engine.
        dsp.setSidechainFilter (1000.0, 0.5);

        for (int n = 0; n < 1000; ++n)
            dsp.processSample (0.0, 0.0);
    }
} // namespace

// The mirror turns a level round within the 80 dB range: -30 dB becomes 30 - 80 = -50 dB. The
// clamp comes first, so +12 dB counts as 0 dB and reads -80 dB, and -100 dB counts as -80 dB and
// reads 0 dB.
TEST_F (KestrumEngineTest, QuietnessMirrorsTheLevel)
{
    struct Case
    {
        const char* name;
        double inputDb, expectedDb;
    };

    // dB (q (v)) = |clamp (dB (v), -80, 0)| - 80.
    const Case cases[] = {
        { "0 dB reads -80 dB", 0.0, -80.0 },        { "-80 dB reads 0 dB", -80.0, 0.0 },
        { "-30 dB reads -50 dB", -30.0, -50.0 },    { "above 0 dB stays at -80 dB", 12.0, -80.0 },
        { "below -80 dB reads 0 dB", -100.0, 0.0 }, { "silence reads 0 dB", -200.0, 0.0 },
    };

    for (const auto& c : cases)
    {
        // -200 dB stands for true silence here, since dbToGain would give a tiny number rather
        // than the exact zero whose logarithm needs the clamp.
        const auto v = c.inputDb <= -200.0 ? 0.0 : CvDecibels::dbToGain (c.inputDb);
        EXPECT_NEAR (CvDecibels::gainToDb (VantorDSP::mirrorLevel (v)), c.expectedDb, 1e-9) << c.name;
        // A detector sample can be negative, so the mirror has to depend on the magnitude alone.
        EXPECT_NEAR (VantorDSP::mirrorLevel (-v), VantorDSP::mirrorLevel (v), 1e-15) << c.name << " (sign)";
    }

    // In the engine a loud detector then drives the compressor as a quiet one would.
    VantorDSP dsp;
    switchFiltersOff (dsp);
    dsp.setAnalysisMode (VantorDSP::quietnessMode);

    for (int n = 0; n < 48000; ++n)
        dsp.processSample (0.0, 1.0);

    EXPECT_NEAR (dsp.getDetectorLevelDb(), -80.0, 0.01);
}

// The effective threshold is level + 0.15 * (threshold - level), so it stays near the running
// level and keeps 15 % of the set distance. With -30 dB set and a level of -10 dB that is -10 - 3
// = -13 dB; with -5 dB set and -30 dB it is -30 + 3.75 = -26.25 dB.
TEST_F (KestrumEngineTest, AutoThresholdMovesFifteenPercentFromTheRunningLevel)
{
    struct Case
    {
        const char* name;
        double threshold, levelDb, expected;
        bool peaks;
    };

    const Case cases[] = {
        { "worked example", -30.0, -10.0, -13.0, false },
        { "above the running level", -5.0, -30.0, -26.25, false },
        { "peak follower", -30.0, -10.0, -13.0, true },
    };

    for (const auto& c : cases)
    {
        VantorDSP dsp;
        switchFiltersOff (dsp);
        dsp.setThreshold (c.threshold);
        dsp.setAutoThreshold (true);
        dsp.setPeakDetection (c.peaks);
        const auto level = CvDecibels::dbToGain (c.levelDb);

        // Twenty seconds at 48 kHz, so that what is left of the approach falls below the 1e-4 dB
        // tolerance.
        for (int n = 0; n < 48000 * 20; ++n)
            dsp.processSample (0.0, level);

        EXPECT_NEAR (dsp.getThreshold(), c.expected, 1e-4) << c.name;

        dsp.setAutoThreshold (false);
        // Exact equality: the automatic value must not overwrite the set threshold, which comes
        // back as soon as the mode is off.
        EXPECT_EQ (dsp.getThreshold(), c.threshold) << c.name << " (off)";
    }
}

// The expected values follow 1 + 8 * s * ((ratio - 1) / 100) ^ 0.3, floored at 1. Compressing, s
// is -threshold / 80, so -40 dB gives 0.5; quietness mode takes a tenth of that. Expanding, s is
// (1 + threshold / 80) / 2 in both modes, so -40 dB gives 0.25 and +8 dB gives 0.55. Where s turns
// negative, the floor gives exactly 1.
TEST_F (KestrumEngineTest, AutomaticMakeupGain)
{
    struct Case
    {
        const char* name;
        bool agc;
        double threshold, ratio;
        bool expand;
        int mode;
        double expected;
    };

    // The ratio term for 4:1, (4 - 1) / 100 = 0.03 raised to 0.3; a ratio of 100 gives 0.99
    // instead, and a ratio of 1 gives zero and so no make-up.
    const auto a4 = std::pow (0.03, 0.3);
    const Case cases[] = {
        { "compressing", true, -40, 4, false, VantorDSP::amplitudeMode, 1 + 8 * 0.5 * a4 },
        { "expanding", true, -40, 4, true, VantorDSP::amplitudeMode, 1 + 8 * 0.25 * a4 },
        { "quietness", true, -40, 4, false, VantorDSP::quietnessMode, 1 + 8 * 0.05 * a4 },
        { "quietness while expanding", true, -40, 4, true, VantorDSP::quietnessMode, 1 + 8 * 0.25 * a4 },
        { "ratio 100, -80 dB", true, -80, 100, false, VantorDSP::amplitudeMode, 1 + 8 * std::pow (0.99, 0.3) },
        { "threshold 0 dB", true, 0, 100, false, VantorDSP::amplitudeMode, 1.0 },
        { "ratio 1", true, -60, 1, false, VantorDSP::amplitudeMode, 1.0 },
        { "AGC off", false, -40, 4, false, VantorDSP::amplitudeMode, 1.0 },
        // An automatic threshold can leave 0..-80 dB: the make-up follows it
        // on both sides, but never below unity.
        { "-110 dB", true, -110, 4, false, VantorDSP::amplitudeMode, 1 + 8 * 1.375 * a4 },
        { "quietness, -110 dB", true, -110, 4, false, VantorDSP::quietnessMode, 1 + 8 * 0.1375 * a4 },
        { "expanding, -110 dB", true, -110, 4, true, VantorDSP::amplitudeMode, 1.0 },
        { "expanding, +8 dB", true, 8, 4, true, VantorDSP::amplitudeMode, 1 + 8 * 0.55 * a4 },
        { "compressing, +8 dB", true, 8, 4, false, VantorDSP::amplitudeMode, 1.0 },
    };

    for (const auto& c : cases)
    {
        VantorDSP dsp;
        dsp.setAutoGain (c.agc);
        dsp.setThreshold (c.threshold);
        dsp.setRatio (c.ratio);
        dsp.setExpand (c.expand);
        dsp.setAnalysisMode (c.mode);
        EXPECT_NEAR (dsp.getAutoMakeupGain(), c.expected, 1e-6) << c.name;
    }
}

TEST_F (KestrumEngineTest, MakeupStaysAboveUnityWithAutoThresholdOnAQuietInput)
{
    // Expand, auto threshold and silence put the effective threshold near
    // -102 dB: the make-up must neither invert nor mute the output.
    VantorDSP dsp;
    switchFiltersOff (dsp);
    dsp.setAutoGain (true);
    dsp.setAutoThreshold (true);
    dsp.setExpand (true);
    dsp.setThreshold (0.0);
    dsp.setRatio (100.0);
    dsp.setWetTarget (1.0);

    for (int n = 0; n < 48000; ++n)
        dsp.processSample (0.0, 0.0);

    EXPECT_LT (dsp.getThreshold(), -80.0);
    // Without the floor, -102 dB while expanding would give 1 + 8 * (1 - 1.275) / 2 * 0.997, about
    // -0.1: a quiet output with its polarity turned round.
    EXPECT_EQ (dsp.getRawAutoMakeupGain(), 1.0);

    // Both sums agree while input and output share their sign, and each inverted sample pulls them
    // apart. The strict comparison below also fails on a muted output, where both sums are zero.
    double sameSign = 0.0, total = 0.0;

    for (int n = 0; n < 4800; ++n)
    {
        const auto x = sine (n, 997.0, 1.0e-4);
        const auto y = dsp.processSample (x, x);
        ASSERT_TRUE (std::isfinite (y)) << n;
        ASSERT_TRUE (std::isfinite (CvDecibels::gainToDb (dsp.getRawAutoMakeupGain()))) << n;
        ASSERT_GE (dsp.getRawAutoMakeupGain(), 1.0) << n;
        sameSign += x * y;
        total += std::abs (x * y);
    }

    EXPECT_GT (sameSign, 0.99 * total) << "the output is not inverted";
}

TEST_F (KestrumEngineTest, PeakDetectionTakesASteppedLevelAtOnce)
{
    for (const bool peaks : { true, false })
    {
        VantorDSP dsp;
        switchFiltersOff (dsp);
        dsp.setPeakDetection (peaks);
        // One sample must be enough for the peak detector, while the running level has barely left
        // silence after it.
        dsp.processSample (0.0, 1.0);

        if (peaks)
        {
            EXPECT_NEAR (dsp.getDetectorLevelDb(), 0.0, 1e-9);
        }
        else
        {
            EXPECT_LT (dsp.getDetectorLevelDb(), -20.0);
        }

        // Starts at 1 because the sample above already counts, which makes 9600 samples or 0.2 s
        // in all. The running level then stands at 0.99 of the step, about -0.087 dB.
        for (int n = 1; n < (int) (0.2 * 48000); ++n)
            dsp.processSample (0.0, 1.0);

        // After the meter's 0.2 s, 1 % of the step remains.
        EXPECT_NEAR (dsp.getDetectorLevelDb(), peaks ? 0.0 : CvDecibels::gainToDb (0.99), 1e-3) << peaks;
    }
}

TEST_F (KestrumEngineTest, CompressesToTheStaticCurveThroughTheWholeRoad)
{
    // A steady DC detector and input: once settled the output gain equals the
    // curve at the detector level, times output gain and make-up.
    struct Case
    {
        const char* name;
        double threshold, ratio, levelDb, outGain;
        bool expand, agc;
    };

    // By the curve, 4:1 at -8 dB over a -20 dB threshold gives 12 / 4 - 20 + 8 = -9 dB, and 2:1
    // expansion at -30 dB gives -10 * 2 - 20 + 30 = -10 dB.
    const Case cases[] = {
        { "4:1 compression", -20, 4, -8, 1.0, false, false },
        { "with output gain", -20, 4, -8, 2.0, false, false },
        { "with AGC", -40, 4, -8, 1.0, false, true },
        { "2:1 expansion", -20, 2, -30, 1.0, true, false },
    };

    for (const auto& c : cases)
    {
        VantorDSP dsp;
        switchFiltersOff (dsp);
        dsp.setThreshold (c.threshold);
        dsp.setRatio (c.ratio);
        dsp.setExpand (c.expand);
        dsp.setKnee (0.0);
        dsp.setAutoGain (c.agc);
        dsp.setOutputGainTarget (c.outGain);
        const auto level = CvDecibels::dbToGain (c.levelDb);
        double y = 0.0;

        for (int n = 0; n < 48000 * 3; ++n)
            y = dsp.processSample (level, level);

        const auto curveDb = c.expand ? (c.levelDb - c.threshold) * c.ratio + c.threshold - c.levelDb
                                      : (c.levelDb - c.threshold) / c.ratio + c.threshold - c.levelDb;
        // The make-up is read from the engine, so this shows that it reaches the output once; its
        // value is checked in AutomaticMakeupGain.
        const auto expected = level * CvDecibels::dbToGain (curveDb) * c.outGain * dsp.getAutoMakeupGain();
        EXPECT_NEAR (y / expected, 1.0, 1e-4) << c.name;
    }
}

// The threshold and ratio would reduce this input heavily, so any gain that leaks into either path
// shows up as an error. The two inputs have different frequencies, which tells the detector from
// the audio.
TEST_F (KestrumEngineTest, AuditionPlaysTheFilteredDetectorAndBypassTheDelayedInput)
{
    struct Case
    {
        const char* name;
        bool audition;
        double wet;
        double lookaheadSeconds;
    };

    const Case cases[] = {
        { "audition", true, 1.0, 0.0 },
        { "audition with lookahead", true, 1.0, 0.01 },
        { "bypass: wet 0", false, 0.0, 0.01 },
    };

    for (const auto& c : cases)
    {
        VantorDSP dsp;
        switchFiltersOff (dsp);
        dsp.setThreshold (-40.0);
        dsp.setRatio (20.0);
        dsp.setLookahead (c.lookaheadSeconds);
        dsp.setAudition (c.audition);
        dsp.setWetTarget (c.wet);

        const auto delay = (int) std::lround (c.lookaheadSeconds * 48000.0);
        double worst = 0.0;

        for (int n = 0; n < 48000; ++n)
        {
            const auto x = sine (n, 440.0, 0.5), d = sine (n, 3000.0, 0.25);
            const auto y = dsp.processSample (x, d);

            // Skips the first half second, which leaves room for the 0.3 s lookahead glide and for
            // the wet control to settle.
            if (n > 24000)
            {
                // Audition expects the detector undelayed even with a lookahead, whereas bypass
                // expects the input 480 samples late (0.01 s), so that the reported latency still
                // holds when nothing is processed.
                const auto expected = c.audition ? (double) (float) d : sine (n - delay, 440.0, 0.5);
                worst = std::max (worst, std::abs (y - expected));
            }
        }

        EXPECT_LT (worst, 1e-5) << c.name;
    }
}
