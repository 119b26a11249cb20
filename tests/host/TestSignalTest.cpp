// The generated signals that the host tool, the host tests and the
// benchmarks feed to the plug-ins.

#include "tools/hosting/CvTestSignal.h"

#include <gtest/gtest.h>

// Each row's text goes through parse, and for a text that should parse the getters must return the
// row's values. Fields left out show the defaults: -6 dB, 1000 Hz and seed 1. The field order
// depends on the kind: "sine:440:-12.5" gives frequency before level, "noise:-20:7" gives level
// before seed.
TEST (TestSignalTest, ParsesDescriptionsAndRefusesOthers)
{
    struct Row
    {
        const char* text;
        bool parses;
        CvTestSignal::Kind kind;
        // In rows that should be refused these values and the seed are fillers that nothing
        // compares.
        double levelDb, frequencyHz;
        juce::uint32 seed;
    };

    using Kind = CvTestSignal::Kind;
    // clang-format off
    const Row rows[] {
        { "silence",          true,  Kind::silence, -6.0,  1000.0, 1 },
        { "impulse",          true,  Kind::impulse, -6.0,  1000.0, 1 },
        { "impulse:0",        true,  Kind::impulse,  0.0,  1000.0, 1 },
        { "sine",             true,  Kind::sine,    -6.0,  1000.0, 1 },
        { "sine:440",         true,  Kind::sine,    -6.0,   440.0, 1 },
        { " Sine:440:-12.5 ", true,  Kind::sine,   -12.5,   440.0, 1 },
        { "noise:-20:7",      true,  Kind::noise,  -20.0,  1000.0, 7 },
        { "noise",            true,  Kind::noise,   -6.0,  1000.0, 1 },
        { "sine:0",           false, Kind::silence,  0.0,     0.0, 0 },
        { "sine:abc",         false, Kind::silence,  0.0,     0.0, 0 },
        { "sine:1:2:3",       false, Kind::silence,  0.0,     0.0, 0 },
        { "noise:-6:-1",      false, Kind::silence,  0.0,     0.0, 0 },
        { "silence:3",        false, Kind::silence,  0.0,     0.0, 0 },
        { "file.wav",         false, Kind::silence,  0.0,     0.0, 0 },
        { "",                 false, Kind::silence,  0.0,     0.0, 0 },
    };
    // clang-format on

    for (const auto& row : rows)
    {
        CvTestSignal signal;
        // A wrong verdict ends the whole test here, because the getters below mean nothing for a
        // text that did not parse as expected.
        ASSERT_EQ (CvTestSignal::parse (row.text, signal), row.parses) << "\"" << row.text << "\"";

        if (! row.parses)
            continue;

        EXPECT_EQ (signal.getKind(), row.kind) << row.text;
        EXPECT_EQ (signal.getLevelDb(), row.levelDb) << row.text;
        EXPECT_EQ (signal.getFrequencyHz(), row.frequencyHz) << row.text;
        EXPECT_EQ (signal.getSeed(), row.seed) << row.text;
    }
}

TEST (TestSignalTest, GeneratesTheDescribedSignal)
{
    // The level is a peak gain: -6 dB is 10^(-6/20), about 0.501, on the very first sample. The
    // other 99 samples must be exactly zero, not just quiet.
    const auto impulse = CvTestSignal::impulse (-6.0).generate (2, 100, 48000.0);
    EXPECT_NEAR (impulse.getSample (1, 0), std::pow (10.0, -6.0 / 20.0), 1.0e-6);
    EXPECT_EQ (impulse.getMagnitude (0, 1, 99), 0.0f);

    // 1 kHz at 48 kHz: a quarter period is 12 samples.
    const auto sine = CvTestSignal::sine (1000.0, 0.0).generate (1, 480, 48000.0);
    EXPECT_NEAR (sine.getSample (0, 0), 0.0f, 1.0e-6f);
    EXPECT_NEAR (sine.getSample (0, 12), 1.0f, 1.0e-6f);
    // 480 samples are ten whole periods of 48, so no part period shifts the RMS away from
    // 1/sqrt(2), about 0.7071.
    EXPECT_NEAR (sine.getRMSLevel (0, 0, 480), std::sqrt (0.5f), 1.0e-4f);

    const auto noise = CvTestSignal::noise (-12.0, 5).generate (2, 4800, 48000.0);
    const auto sameSeed = CvTestSignal::noise (-12.0, 5).generate (2, 4800, 48000.0);
    const auto otherSeed = CvTestSignal::noise (-12.0, 6).generate (2, 4800, 48000.0);
    // The level is only an upper bound here, about 0.251, since random samples need not reach it.
    EXPECT_LE (noise.getMagnitude (0, 4800), std::pow (10.0f, -12.0f / 20.0f));
    // One sample well inside the buffer stands for the sequence: it must repeat with seed 5 and
    // differ with seed 6.
    EXPECT_EQ (noise.getSample (1, 1234), sameSeed.getSample (1, 1234));
    EXPECT_NE (noise.getSample (1, 1234), otherSeed.getSample (1, 1234));
    EXPECT_NE (noise.getSample (0, 1234), noise.getSample (1, 1234)) << "channels should differ";
}

// For these kinds the second field is the tempo and the third the level, with defaults of 120 bpm
// and -6 dB. A tempo of 5, a level that is no number and a fourth field are refused.
TEST (TestSignalTest, DrumsAndPhraseFollowTheirTempoAndPeakAtTheirLevel)
{
    struct Row
    {
        const char* text;
        bool parses;
        CvTestSignal::Kind kind;
        double tempoBpm, levelDb;
    };

    using Kind = CvTestSignal::Kind;
    // clang-format off
    const Row rows[] {
        { "drums",          true,  Kind::drums,  120.0, -6.0 },
        { "drums:90:-3",    true,  Kind::drums,   90.0, -3.0 },
        { "phrase:140",     true,  Kind::phrase, 140.0, -6.0 },
        { "drums:5",        false, Kind::drums,    0.0,  0.0 },
        { "phrase:120:x",   false, Kind::phrase,   0.0,  0.0 },
        { "drums:120:-3:1", false, Kind::drums,    0.0,  0.0 },
    };
    // clang-format on

    for (const auto& row : rows)
    {
        CvTestSignal signal;
        ASSERT_EQ (CvTestSignal::parse (row.text, signal), row.parses) << row.text;

        if (! row.parses)
            continue;

        EXPECT_EQ (signal.getKind(), row.kind) << row.text;
        EXPECT_EQ (signal.getTempoBpm(), row.tempoBpm) << row.text;
        EXPECT_EQ (signal.getLevelDb(), row.levelDb) << row.text;

        const auto rate = 48000.0;
        const auto buffer = signal.generate (2, (int) (4.0 * rate), rate);
        // At 120 bpm a beat is 24000 samples and the four seconds hold 8 beats; at 90 bpm it is
        // 32000 samples and they hold 6.
        const auto beat = (int) (60.0 / row.tempoBpm * rate);
        EXPECT_NEAR (buffer.getMagnitude (0, buffer.getNumSamples()), std::pow (10.0, row.levelDb / 20.0), 1.0e-5)
            << row.text;
        EXPECT_EQ (buffer.getSample (1, 1000), buffer.getSample (0, 1000)) << row.text;

        // Every beat of the loop sounds; the phrase's four eighths sound and
        // then leave room for what a delay makes of them.
        const auto numBeatsSounding = row.kind == Kind::drums ? buffer.getNumSamples() / beat : 2;

        // Only the first eighth of each beat is searched, 3000 samples at 120 bpm, so a sound that
        // starts late in the beat does not count.
        for (int i = 0; i < numBeatsSounding; ++i)
            EXPECT_GT (buffer.getMagnitude (0, i * beat, beat / 8), 0.05f) << row.text << ", beat " << i;

        if (row.kind == Kind::phrase)
        {
            // From the fifth beat to the end the phrase must stay below -80 dB; at 140 bpm that is
            // from sample 82284 on. Beats three and four are left unchecked.
            EXPECT_LT (buffer.getMagnitude (0, 4 * beat, buffer.getNumSamples() - 4 * beat), 1.0e-4f) << row.text;
        }
    }
}
