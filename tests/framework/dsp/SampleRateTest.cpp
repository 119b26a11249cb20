#include "framework/dsp/MeterAmplitude.h"
#include "framework/dsp/SampleRate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
    class RecordingObserver : public SampleRate::Observer
    {
    public:
        RecordingObserver (std::vector<int>& log, int observerId) : order (log), id (observerId) {}
        ~RecordingObserver() override { stopObservingSampleRate(); }

        void sampleRateChanged() override
        {
            order.push_back (id);
            seenRate = rate;
        }

        double seenRate = 0.0;

    private:
        std::vector<int>& order;
        int id;
    };

    // The record is process-wide: every test leaves it at 44100.
    class SampleRateTest : public ::testing::Test
    {
    protected:
        void SetUp() override { SampleRate::instance().setRate (44100.0); }
        void TearDown() override { SampleRate::instance().setRate (44100.0); }
    };
}

TEST_F (SampleRateTest, ObserversOfTwoInstancesFollowTheLastRateSet)
{
    std::vector<int> order;
    RecordingObserver first (order, 1), second (order, 2);
    MeterAmplitude meterOfOneInstance (0.2), meterOfAnother (0.2);

    EXPECT_EQ (first.getRate(), 44100.0);

    SampleRate::instance().setRate (44100.0);   // same rate: nothing
    SampleRate::instance().setRate (48000.0);

    EXPECT_EQ (order, (std::vector<int> { 1, 2 }));
    EXPECT_EQ (first.seenRate, 48000.0);
    EXPECT_EQ (second.getRate(), 48000.0);

    for (const auto* meter : { &meterOfOneInstance, &meterOfAnother })
    {
        EXPECT_EQ (meter->getRate(), 48000.0);
        EXPECT_DOUBLE_EQ (meter->getCoefficient(), std::exp (std::log (0.01) / (48000.0 * 0.2)));
    }
}

TEST_F (SampleRateTest, DestroyedObserversLeaveTheListAndNewOnesTakeTheRateInForce)
{
    std::vector<int> order;
    RecordingObserver kept (order, 1);
    {
        RecordingObserver gone (order, 2);
    }

    SampleRate::instance().setRate (96000.0);
    EXPECT_EQ (order, (std::vector<int> { 1 }));

    RecordingObserver late (order, 3);
    EXPECT_EQ (late.getRate(), 96000.0);
    EXPECT_EQ (SampleRate::instance().getRate(), 96000.0);
}
