/*
 * Tests a 32-bit phase accumulator in which one cycle is 2^32 units, so that unsigned overflow is
 * the wrap. Increments are compared with a reference worked out in double from the frequency and
 * the shared rate. Stepping, wrap detection and a change of rate are then checked in exact phase
 * units. The last two tests cover the rounding and bits-to-float helpers, which need no rate and
 * so no fixture.
 */
#include "KitRateFixture.h"

#include "gam/Accum.h"
#include "gam/Scalar.h"

#include <cmath>

namespace
{
    // increment = frequency * 2^32 / rate, nearest integer (ties to even), mod 2^32
    uint32_t referenceIncrement (double frequency, double rate)
    {
        auto r = std::fmod (std::nearbyint (frequency * (4294967296.0 / rate)), 4294967296.0);
        // fmod keeps the sign of its first argument, so a negative remainder is moved up by one
        // cycle. -1 Hz at 44100 gives about -97391.55, which rounds to -97392 and ends as
        // 4294869904.
        return (uint32_t) (r < 0 ? r + 4294967296.0 : r);
    }
}

using AccumTest = KitRateFixture;

TEST_F (AccumTest, IncrementIsRoundedFrequencyTimesCycleOverRate)
{
    struct Row
    {
        const char* name;
        double rate;
        float hz;
    };
    // clang-format off
    const Row rows[] = {
        { "440 at 44100",          44100.0, 440.0f },
        { "1 at 48000",            48000.0, 1.0f },
        { "10 at 96000",           96000.0, 10.0f },
        { "zero",                  44100.0, 0.0f },
        { "rate itself wraps to 0", 44100.0, 44100.0f },
        { "negative wraps",        44100.0, -1.0f },
        { "half the rate",         48000.0, 24000.0f },
    };
    // clang-format on

    for (const auto& row : rows)
    {
        gam::Domain::setSampleRate (row.rate);
        const gam::Accum accum (row.hz);
        EXPECT_EQ (accum.getIncrement(), referenceIncrement (row.hz, row.rate)) << row.name;
    }

    gam::Domain::setSampleRate (48000.0);
    EXPECT_EQ (gam::Accum (24000.0f).getIncrement(), 0x80000000u);
}

TEST_F (AccumTest, StartPhaseIsAFractionOfACycle)
{
    struct Row
    {
        double fraction;
        uint32_t phase;
    };
    // Whole cycles drop out, so 1.0 lands on 0 and -0.25 on three quarters of a cycle.
    const Row rows[] = {
        { 0.0, 0u }, { 0.25, 0x40000000u }, { 0.5, 0x80000000u }, { 1.0, 0u }, { -0.25, 0xc0000000u }
    };

    for (const auto& row : rows)
        EXPECT_EQ (gam::Accum (10.0f, row.fraction).getPhaseUnits(), row.phase) << "fraction " << row.fraction;
}

TEST_F (AccumTest, AdvanceReturnsThePhaseFoundAndCycleSeesEachWrapOnce)
{
    gam::Accum accum (1.0f);
    accum.setIncrement (0x40000000u); // four samples per cycle

    EXPECT_EQ (accum.advance(), 0u);
    EXPECT_EQ (accum.advance(), 0x40000000u);

    // Phase now 0x80000000: the next two steps cross the top and wrap.
    EXPECT_FALSE (accum.cycle()); // 0x80000000 -> 0xc0000000
    EXPECT_TRUE (accum.cycle());  // 0xc0000000 -> 0
    EXPECT_FALSE (accum.cycle());
}

TEST_F (AccumTest, WrapsOncePerCycleOverManyCycles)
{
    gam::Domain::setSampleRate (48000.0);
    // The exact increment, about 8947848.53, rounds up to 8947849, so 48000 steps cover 100 cycles
    // and 22400 units more. Rounded down, the 100th wrap would come one step too late for the
    // count.
    gam::Accum accum (100.0f); // 480 samples per cycle

    int wraps = 0;

    for (int i = 0; i < 48000; ++i)
        wraps += accum.cycle() ? 1 : 0;

    EXPECT_EQ (wraps, 100);
}

TEST_F (AccumTest, FrequencyIsKeptAcrossRateChanges)
{
    gam::Accum accum (1000.0f, 0.5);
    // Changed after the accumulator was built: the increment has to follow, while the frequency
    // and the phase stay as they were.
    gam::Domain::setSampleRate (96000.0);

    EXPECT_EQ (accum.getFrequency(), 1000.0f);
    EXPECT_EQ (accum.getIncrement(), referenceIncrement (1000.0, 96000.0));
    EXPECT_DOUBLE_EQ (accum.getHzToIncrement(), 4294967296.0 / 96000.0);
    EXPECT_EQ (accum.getPhaseUnits(), 0x80000000u);
}

TEST (Round32Test, RoundsToNearestEvenAndWraps)
{
    struct Row
    {
        double value;
        uint32_t expected;
    };
    // Halves go to the even neighbour and the result is taken modulo 2^32, so -2.5 becomes -2 and
    // then 4294967294. 1.0e19 lies beyond 2^63, about 9.22e18, and would not fit a signed 64-bit
    // integer on the way.
    const Row rows[] = {
        { 0.4, 0u },
        { 0.5, 0u },
        { 1.5, 2u },
        { 2.5, 2u },
        { 4294967296.0, 0u },
        { 4294967295.4, 4294967295u },
        { -1.0, 4294967295u },
        { -4294967296.0 - 3.0, 4294967293u },
        { std::nan (""), 0u },
        { -2.5, 4294967294u },
        { 8.0e18, 991952896u },
        { -8.0e18, 3303014400u },
        { 1.0e19, 2313682944u },
        { -1.0e19, 1981284352u },
    };

    for (const auto& row : rows)
        EXPECT_EQ (gam::round32 (row.value), row.expected) << "value " << row.value;
}

TEST (ScalarTest, BitsBecomeUnitFloatsFromTheTop23Bits)
{
    EXPECT_EQ (gam::unitFromBits (0u), 0.0f);
    EXPECT_EQ (gam::unitFromBits (0x80000000u), 0.5f);
    EXPECT_EQ (gam::unitFromBits (0x000001ffu), 0.0f); // below the top 23 bits
    // All 32 bits rounded to a float would give exactly 1. With 23 bits the largest value is 1 -
    // 2^-23.
    EXPECT_LT (gam::unitFromBits (0xffffffffu), 1.0f);

    EXPECT_EQ (gam::signedUnitFromBits (0u), -1.0f);
    EXPECT_EQ (gam::signedUnitFromBits (0x80000000u), 0.0f);
    EXPECT_EQ (gam::signedUnitFromBits (0x40000000u), -0.5f);
    EXPECT_LT (gam::signedUnitFromBits (0xffffffffu), 1.0f);
}
