/*
 * Checks the line segment at a rate of 100, where lengths are easy to count in samples, and then a
 * segment of no length, which must end after one sample.
 */
#include "KitRateFixture.h"

#include "gam/Seg.h"

using SegTest = KitRateFixture;

TEST_F (SegTest, RampsFromStartToEndAndHolds)
{
    gam::Domain::setSampleRate (100.0);
    gam::Seg seg (0.04, 2.0f, 4.0f); // four samples

    // 0.04 s is four steps of 0.5. The start value comes out first, so the end appears on the
    // fifth call and is held on the sixth.
    const float expected[] = { 2.0f, 2.5f, 3.0f, 3.5f, 4.0f, 4.0f };

    for (auto value : expected)
        EXPECT_FLOAT_EQ (seg.next(), value);

    EXPECT_TRUE (seg.isDone());
    EXPECT_EQ (seg.getValue(), 4.0f);
}

TEST_F (SegTest, ResetStartsANewSegmentAndGetValueReadsThePresentPoint)
{
    gam::Domain::setSampleRate (100.0);
    gam::Seg seg (0.04, 0.0f, 1.0f);
    seg.next();
    seg.next();
    EXPECT_FLOAT_EQ (seg.getValue(), 0.5f);

    seg.reset (0.5f, 0.0f);
    EXPECT_EQ (seg.getPhase(), 0.0f);
    EXPECT_FLOAT_EQ (seg.next(), 0.5f);
}

TEST_F (SegTest, ZeroLengthIsOverAfterOneSampleAtAnyRate)
{
    gam::Seg seg (0.0, 1.0f, 0.0f);
    gam::Domain::setSampleRate (48000.0);
    EXPECT_EQ (seg.next(), 1.0f);
    EXPECT_TRUE (seg.isDone());
}
