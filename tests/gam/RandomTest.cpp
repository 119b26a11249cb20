/*
 * Checks the seed sequence, the linear congruential generator and the pink noise. The first two
 * are compared with a local copy of the recurrence, step by step and across threads. The noise is
 * judged by its range, its repeatability for a given seed and its statistics. The sequence is
 * shared by the whole process, so its tests start from a drawn value and assume no fixed one.
 */
#include "gam/NoisePink.h"
#include "gam/RNGLinCon.h"
#include "gam/SeedSequence.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <thread>
#include <vector>

namespace
{
    // One step of the recurrence. Unsigned arithmetic wraps modulo 2^32, which is part of the
    // definition here.
    uint32_t nextInSequence (uint32_t s)
    {
        return s * 1664525u + 1013904223u;
    }
}

TEST (SeedSequenceTest, EachDrawAdvancesTheSequenceOnce)
{
    auto previous = gam::SeedSequence::next();

    for (int i = 0; i < 5; ++i)
    {
        const auto drawn = gam::SeedSequence::next();
        EXPECT_EQ (drawn, nextInSequence (previous)) << "draw " << i;
        previous = drawn;
    }
}

// Draws from several threads must neither repeat nor skip a value: together
// they walk one unbroken stretch of the sequence.
TEST (SeedSequenceTest, ConcurrentDrawsShareOneUnbrokenSequence)
{
    constexpr int threads = 4, drawsPerThread = 5000;
    // This draw marks the starting point and is not among the expected values, which begin one
    // step after it.
    const auto start = gam::SeedSequence::next();
    std::vector<std::vector<uint32_t>> drawn (threads);
    std::vector<std::thread> workers;

    // Each thread appends to its own inner vector, so only the sequence itself is contended.
    for (int t = 0; t < threads; ++t)
        workers.emplace_back (
            [&drawn, t]
            {
                for (int i = 0; i < drawsPerThread; ++i)
                    drawn[(size_t) t].push_back (gam::SeedSequence::next());
            });

    for (auto& worker : workers)
        worker.join();

    // The recurrence does not repeat within 20000 steps, so expected holds 20000 different values.
    // A value drawn twice leaves seen short, and a skipped one puts a foreign value in it.
    std::set<uint32_t> expected, seen;
    auto s = start;

    for (int i = 0; i < threads * drawsPerThread; ++i)
        expected.insert (s = nextInSequence (s));

    for (const auto& list : drawn)
        seen.insert (list.begin(), list.end());

    EXPECT_EQ (seen, expected);
}

TEST (RNGLinConTest, DefaultsToTheSequenceConstants)
{
    gam::RNGLinCon generator (12345u);
    EXPECT_EQ (generator.next(), nextInSequence (12345u));
    EXPECT_EQ (generator.next(), nextInSequence (nextInSequence (12345u)));
}

TEST (RNGLinConTest, MultiplierAndIncrementMayBeChosen)
{
    // With an increment of 0 the new state is the bare product, wrapped to 32 bits.
    gam::RNGLinCon generator (7u, 2891336453u, 0u);
    EXPECT_EQ (generator.next(), 7u * 2891336453u);
    EXPECT_EQ (generator.getState(), 7u * 2891336453u);
}

TEST (RNGLinConTest, GeneratorsMadeOneAfterAnotherGetDifferentSeeds)
{
    gam::RNGLinCon a, b;
    EXPECT_NE (a.getState(), b.getState());
}

TEST (RNGLinConTest, UnitDrawsUseTheTop23BitsOfTheNewState)
{
    // With a multiplier of 1, each step just adds 2^31. The first state is the midpoint of the
    // range, which the signed draw maps to 0, and the second addition wraps to 0, the bottom of
    // the unsigned range.
    gam::RNGLinCon generator (0u, 1u, 0x80000000u); // state 0 -> 0x80000000
    EXPECT_EQ (generator.nextSignedUnit(), 0.0f);
    EXPECT_EQ (generator.nextUnit(), 0.0f); // state wraps to 0
}

TEST (NoisePinkTest, StaysWithinMinusOneToOne)
{
    gam::NoisePink noise (99u);
    float lowest = 0.0f, highest = 0.0f;

    for (int n = 0; n < 1000000; ++n)
    {
        const auto v = noise.next();
        lowest = std::min (lowest, v);
        highest = std::max (highest, v);
    }

    EXPECT_GE (lowest, -1.0f);
    // The upper bound is exclusive and the lower one inclusive.
    EXPECT_LT (highest, 1.0f);
    EXPECT_LT (lowest, -0.3f); // and it does use the range
    EXPECT_GT (highest, 0.3f);
}

TEST (NoisePinkTest, SameSeedSameNoise)
{
    gam::NoisePink a (5u), b (5u);

    for (int n = 0; n < 1000; ++n)
        ASSERT_EQ (a.next(), b.next()) << "sample " << n;
}

// Pink noise carries more of its power at low frequencies than white noise:
// neighbouring samples correlate strongly and averages over long stretches
// vary far more than 1 / length would allow.
TEST (NoisePinkTest, PowerFallsWithFrequency)
{
    gam::NoisePink noise (1234u);
    constexpr int blocks = 400, blockLength = 256;
    double sum = 0, sumSquares = 0, lagProduct = 0, previous = 0, blockMeanSquares = 0;

    for (int b = 0; b < blocks; ++b)
    {
        double blockSum = 0;

        for (int n = 0; n < blockLength; ++n)
        {
            const double v = noise.next();
            sum += v;
            sumSquares += v * v;
            // Sums the products of neighbouring samples. The very first product is 0 because
            // previous starts there.
            lagProduct += v * previous;
            previous = v;
            blockSum += v;
        }

        blockMeanSquares += std::pow (blockSum / blockLength, 2.0);
    }

    const auto count = (double) blocks * blockLength;
    const auto variance = sumSquares / count - std::pow (sum / count, 2.0);

    // Approximates the correlation of neighbouring samples, which would be near 0 for white noise.
    EXPECT_GT (lagProduct / count / variance, 0.5);
    // The mean of 256 independent samples would have a variance of variance / 256. The block means
    // must vary at least 20 times as much.
    EXPECT_GT (blockMeanSquares / blocks, 20.0 * variance / blockLength);
}
