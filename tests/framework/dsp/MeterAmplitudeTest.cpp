/*
 * Checks the level meter against hand-worked values, and the decibel scale it reports in. The
 * fixture sets the process-wide rate to 48000 before a meter is built, so a 0.2 s meter needs 9600
 * samples to cover 99 percent of a step. The scale gives 6 dB per doubling, which is 19.93 * log10
 * (gain), with a default floor of -120.
 */
#include "framework/dsp/CvDecibels.h"
#include "framework/dsp/MeterAmplitude.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
    class MeterAmplitudeTest : public ::testing::Test
    {
    protected:
        void SetUp() override { SampleRate::instance().setRate (48000.0); }
        void TearDown() override { SampleRate::instance().setRate (44100.0); }
    };
}

TEST_F (MeterAmplitudeTest, PeakModeTakesARisingStepAtOnce)
{
    MeterAmplitude meter (0.2);
    meter.setPeakMode (true);
    EXPECT_EQ (meter.processSample (1.0f), 0.0);
    const auto c = meter.getCoefficient();
    // The input is rectified: -0.5 counts as 0.5, mixed by the coefficient with the old level of
    // 1.0.
    EXPECT_NEAR (meter.processSample (-0.5f), CvDecibels::gainToDb (1.0 * c + 0.5 * (1.0 - c)), 1e-9); // falls smoothly
}

TEST_F (MeterAmplitudeTest, SmoothedModeStandsOnePercentShortAfterTheTime)
{
    MeterAmplitude meter (0.2);
    double db = 0.0;

    for (int n = 0; n < (int) (0.2 * 48000); ++n)
        db = meter.processSample (1.0f);

    EXPECT_NEAR (meter.getLevel(), 0.99, 1e-9);
    EXPECT_NEAR (db, 19.9315685693 * std::log10 (0.99), 1e-9);
}

TEST_F (MeterAmplitudeTest, SmoothedModeFallsTheSameWay)
{
    MeterAmplitude meter (0.2);
    // One sample in peak mode lifts the level to 1.0, so the 9600 zeros after it leave 0.01.
    meter.setPeakMode (true);
    meter.processSample (1.0f);
    meter.setPeakMode (false);

    for (int n = 0; n < (int) (0.2 * 48000); ++n)
        meter.processSample (0.0f);

    EXPECT_NEAR (meter.getLevel(), 0.01, 1e-9);
}

TEST_F (MeterAmplitudeTest, SilenceReadsMinus120AndDecaysToExactlyZero)
{
    MeterAmplitude meter (0.01);
    EXPECT_EQ (meter.getLevelDb(), -120.0);
    EXPECT_EQ (meter.processSample (0.0f), -120.0);

    meter.processSample (1.0f);

    // One second is 100 times the 480-sample time. Multiplying alone would leave about 1e-200,
    // which a double still holds, so exact zero needs tiny levels to be cut off.
    for (int n = 0; n < 48000; ++n)
        meter.processSample (0.0f);

    EXPECT_EQ (meter.getLevel(), 0.0);
    EXPECT_EQ (meter.getLevelDb(), -120.0);
}

TEST_F (MeterAmplitudeTest, ZeroTimeFollowsTheInputExactly)
{
    MeterAmplitude meter (0.0);
    EXPECT_EQ (meter.getCoefficient(), 0.0);
    meter.processSample (1.0f);
    EXPECT_EQ (meter.processSample (0.25f), CvDecibels::gainToDb (0.25));
}

TEST (CvDecibelsTest, SixDecibelsPerDoublingWithAFloor)
{
    struct Row
    {
        double gain, db;
    };
    const Row rows[] = { { 1.0, 0.0 },    { 2.0, 6.0 },     { 0.5, -6.0 },     { 0.25, -12.0 },
                         { 0.0, -120.0 }, { -1.0, -120.0 }, { 1.0e-9, -120.0 } };

    for (const auto& row : rows)
        EXPECT_NEAR (CvDecibels::gainToDb (row.gain), row.db, 1e-9) << "gain " << row.gain;

    // 6 * log2 (1e-9) is about -179.4, above the floor of -200 given here, so it is not clamped as
    // in the table.
    EXPECT_NEAR (CvDecibels::gainToDb (1.0e-9, -200.0), 19.9315685693 * -9.0, 1e-9);

    for (double db : { -80.0, -6.0, 0.0, 12.0 })
        EXPECT_NEAR (CvDecibels::gainToDb (CvDecibels::dbToGain (db)), db, 1e-9) << db << " dB";

    EXPECT_NEAR (CvDecibels::dbToGain (-80.0), std::pow (2.0, -80.0 / 6.0), 1e-12);
}
