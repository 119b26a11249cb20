#include "KitRateFixture.h"

#include "gam/Accum.h"
#include "gam/BlockDC.h"
#include "gam/Biquad.h"
#include "gam/Delay.h"
#include "gam/DomainObserver.h"
#include "gam/Seg.h"

#include <cmath>
#include <thread>
#include <vector>

namespace
{
    class RecordingObserver : public gam::DomainObserver
    {
    public:
        explicit RecordingObserver (std::vector<int>* orderToRecord = nullptr, int idToRecord = 0)
            : order (orderToRecord), id (idToRecord) {}

        int calls = 0;
        double lastRate = 0.0;

    protected:
        void onDomainChange (double newSampleRate) override
        {
            ++calls;
            lastRate = newSampleRate;

            if (order != nullptr)
                order->push_back (id);
        }

    private:
        std::vector<int>* order;
        int id;
    };
}

using DomainTest = KitRateFixture;

TEST_F (DomainTest, RateAndPeriodStartAt44100AndFollowSet)
{
    EXPECT_EQ (gam::Domain::getSampleRate(), 44100.0);
    EXPECT_DOUBLE_EQ (gam::Domain::getSamplePeriod(), 1.0 / 44100.0);

    gam::Domain::setSampleRate (96000.0);
    EXPECT_EQ (gam::Domain::getSampleRate(), 96000.0);
    EXPECT_DOUBLE_EQ (gam::Domain::getSamplePeriod(), 1.0 / 96000.0);
}

TEST_F (DomainTest, InvalidRatesAreIgnored)
{
    for (double bad : { 0.0, -48000.0, std::nan (""), (double) INFINITY })
    {
        gam::Domain::setSampleRate (bad);
        EXPECT_EQ (gam::Domain::getSampleRate(), 44100.0) << "rate " << bad;
    }
}

TEST_F (DomainTest, ObserversAreToldInRegistrationOrderOnlyOnChange)
{
    std::vector<int> order;
    RecordingObserver first (&order, 1), second (&order, 2);
    const RecordingObserver copyOfFirst (first);   // a copy observes on its own

    gam::Domain::setSampleRate (48000.0);
    gam::Domain::setSampleRate (48000.0);

    EXPECT_EQ (order, (std::vector<int> { 1, 2, 1 }));
    EXPECT_EQ (second.lastRate, 48000.0);
    EXPECT_EQ (copyOfFirst.getDomainRate(), 48000.0);
}

TEST_F (DomainTest, DestroyedObserversAreNoLongerTold)
{
    RecordingObserver kept;
    {
        RecordingObserver gone;
    }
    gam::Domain::setSampleRate (48000.0);
    EXPECT_EQ (kept.calls, 1);
}

TEST_F (DomainTest, NewObserverTakesTheRateInForce)
{
    gam::Domain::setSampleRate (22050.0);
    RecordingObserver late;
    EXPECT_EQ (late.getDomainRate(), 22050.0);
    EXPECT_EQ (late.calls, 0);
}

TEST_F (DomainTest, KitObjectsRecomputeTheirScalarsOnARateChange)
{
    gam::Accum accum (1000.0f);
    gam::Seg seg (0.01);
    gam::BlockDC blocker (35.0f);
    gam::Biquad biquad (1000.0, 0.707, gam::Biquad::lowPass);

    gam::Domain::setSampleRate (48000.0);

    EXPECT_EQ (accum.getIncrement(), (uint32_t) std::llround (1000.0 * 4294967296.0 / 48000.0));
    EXPECT_FLOAT_EQ (seg.getIncrement(), 1.0f / 480.0f);
    EXPECT_FLOAT_EQ (blocker.getCoefficient(), (float) std::exp (-3.14159265358979323846 * 35.0 / 48000.0));

    // The biquad's five coefficients change together on its own thread, at
    // the next sample it processes.
    biquad.process (0.0);
    const gam::Biquad freshAt48k (1000.0, 0.707, gam::Biquad::lowPass);
    EXPECT_DOUBLE_EQ (biquad.getB0(), freshAt48k.getB0());
    EXPECT_DOUBLE_EQ (biquad.getA1(), freshAt48k.getA1());
}

// Another instance may be processing with its delay line while this one's
// preparation changes the shared rate: the buffer must stay as it is.
TEST_F (DomainTest, RateChangeNeverTouchesADelayBuffer)
{
    gam::Delay line (10.0);
    const auto* buffer = line.getBuffer();
    const auto size = line.getSize();

    for (int i = 0; i < 100; ++i)
        line.write (1.0f);

    gam::Domain::setSampleRate (192000.0);

    EXPECT_EQ (line.getBuffer(), buffer);
    EXPECT_EQ (line.getSize(), size);
    EXPECT_EQ (line.getBuffer()[50], 1.0f);
}

TEST_F (DomainTest, RegistrationFromOtherThreadsDuringRateChangesIsSafe)
{
    std::thread churn ([]
    {
        for (int i = 0; i < 2000; ++i)
        {
            gam::Accum temporary (440.0f);
            (void) temporary.getIncrement();
        }
    });

    for (int i = 0; i < 200; ++i)
        gam::Domain::setSampleRate (i % 2 == 0 ? 48000.0 : 44100.0);

    churn.join();
    gam::Accum after (440.0f);
    EXPECT_EQ (after.getDomainRate(), gam::Domain::getSampleRate());
}
