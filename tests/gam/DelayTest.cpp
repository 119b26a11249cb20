/*
 * Tests a delay line whose buffer is a power of two and whose positions are 32-bit phases, 2^32
 * units to the whole buffer, so that reads wrap by overflow. The tests first fix the size and the
 * units per sample, then write known ramps and read them back at whole and fractional delays. The
 * last ones cover the conversion from seconds, which uses the rate given at preparation, and
 * clearing in place.
 */
#include "KitRateFixture.h"

#include "gam/Delay.h"

#include <cmath>

using DelayTest = KitRateFixture;

TEST_F (DelayTest, BufferIsTheSmallestPowerOfTwoHoldingTheMaximum)
{
    struct Row
    {
        double seconds, rate;
        int size;
    };
    const Row rows[] = {
        { 10.0, 44100.0, 1 << 19 }, // 441000 samples
        { 10.0, 48000.0, 1 << 19 }, // 480000
        { 10.0, 96000.0, 1 << 20 }, // 960000
        { 1.0, 65536.0, 1 << 16 },  // exactly a power of two
        { 0.0, 44100.0, 2 },
    };

    for (const auto& row : rows)
    {
        gam::Delay line;
        line.prepare (row.seconds, row.rate);
        EXPECT_EQ (line.getSize(), row.size) << row.seconds << " s at " << row.rate;
        // Multiplied in 64 bits because 2^32 does not fit in 32. With 2^19 slots a sample is 8192
        // units.
        EXPECT_EQ ((uint64_t) line.getPhaseUnitsPerSample() * (uint64_t) line.getSize(), 1ull << 32);
    }
}

TEST_F (DelayTest, ConstructorPreparesForTheSharedRate)
{
    gam::Domain::setSampleRate (96000.0);
    const gam::Delay line (10.0);
    EXPECT_EQ (line.getSize(), 1 << 20);
    EXPECT_EQ (line.getPreparedSampleRate(), 96000.0);
}

TEST_F (DelayTest, WholeSampleDelaysReadBackWhatWasWritten)
{
    gam::Delay line;
    line.prepare (1.0, 64.0); // 64 samples
    const auto unit = line.getPhaseUnitsPerSample();

    // 100 writes into 64 slots leave the values 36 to 99. A delay of 64 samples is 2^32 units,
    // which is 0 as a 32-bit phase: it reads the slot due to be overwritten next, which holds 36.
    for (int n = 0; n < 100; ++n)
        line.write ((float) n);

    // The write phase points at the next slot, so a delay of d samples reads
    // the sample written d writes ago.
    for (uint32_t d : { 1u, 2u, 10u, 63u, 64u })
        EXPECT_EQ (line.readDelay (d * unit), (float) (100 - d)) << "delay " << d;
}

TEST_F (DelayTest, LinearInterpolationBetweenASampleAndTheNextOne)
{
    gam::Delay line;
    line.prepare (1.0, 64.0);
    const auto unit = line.getPhaseUnitsPerSample();

    // Squares put each pair of neighbours a different distance apart, so blending the wrong pair
    // shows. Delays of 1, 2, 3 and 4 samples read 81, 64, 49 and 36.
    for (int n = 0; n < 10; ++n)
        line.write ((float) (n * n));

    struct Row
    {
        const char* name;
        double delaySamples;
        float expected;
    };
    // clang-format off
    const Row rows[] = {
        { "quarter past",  3.25, 0.75f * 49.0f + 0.25f * 36.0f },   // between 6^2 (older) and 7^2
        { "half way",      1.5,  0.5f * 81.0f + 0.5f * 64.0f },
        { "just after",    2.0 + 1.0 / 1024, 64.0f - (64.0f - 49.0f) / 1024 },
    };
    // clang-format on

    for (const auto& row : rows)
    {
        const auto delay = (uint32_t) std::llround (row.delaySamples * unit);
        EXPECT_NEAR (line.readDelay (delay), row.expected, 1e-3f) << row.name;
    }

    line.setInterpolation (gam::Delay::Interpolation::none);
    EXPECT_EQ (line.readDelay ((uint32_t) std::llround (1.5 * unit)), 64.0f); // truncated to the older sample
}

TEST_F (DelayTest, InterpolationWrapsFromTheLastSlotToTheFirst)
{
    gam::Delay line;
    line.prepare (1.0, 8.0); // 8 samples
    const auto unit = line.getPhaseUnitsPerSample();

    for (int n = 0; n < 8; ++n)
        line.write ((float) (n + 1)); // slot i holds i + 1

    // Half-way between slot 7 (8) and slot 0 (1), reading past the end wraps.
    EXPECT_FLOAT_EQ (line.readPhase (7 * unit + unit / 2), 4.5f);
    // The highest phase is one unit short of slot 0, so nearly all the weight is on that slot's 1
    // and almost none on the 8 before it.
    EXPECT_FLOAT_EQ (line.readPhase (0xffffffffu), 1.0f + (8.0f - 1.0f) / (float) unit);
}

TEST_F (DelayTest, PhaseForSecondsUsesThePreparedRate)
{
    gam::Delay line;
    line.prepare (10.0, 48000.0); // 2^19 samples

    EXPECT_EQ (line.getPhaseForSeconds (0.0f), 0u);
    EXPECT_EQ (line.getPhaseForSeconds (1.0f), line.getPhaseUnitsPerSample() * 48000u);

    // The product with 0.3f is rounded as a float, where one step is worth 8 phase units, and only
    // then widened. Working in double throughout would give a different phase.
    const auto samplesPerBuffer = (float) (48000.0 / 524288.0);
    EXPECT_EQ (line.getPhaseForSeconds (0.3f),
               (uint32_t) std::llround ((double) (0.3f * samplesPerBuffer) * 4294967296.0));

    gam::Domain::setSampleRate (96000.0); // the line keeps its own rate
    EXPECT_EQ (line.getPhaseForSeconds (1.0f), line.getPhaseUnitsPerSample() * 48000u);
}

TEST_F (DelayTest, ClearZeroesWithoutReallocating)
{
    gam::Delay line (1.0);
    const auto* buffer = line.getBuffer();

    for (int n = 0; n < 1000; ++n)
        line.write (0.5f);

    line.clear();
    EXPECT_EQ (line.getBuffer(), buffer);

    // Reads through the pointer taken before clear(), which is valid only because the buffer stays
    // where it was.
    for (int i = 0; i < line.getSize(); ++i)
        ASSERT_EQ (buffer[i], 0.0f) << "slot " << i;
}
