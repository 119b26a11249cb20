/*
 * Checks the process-wide sample rate and the observers that follow it. Each test starts at 44100,
 * changes the rate through Domain, and then looks at what the observers were told or what the kit
 * objects recomputed. Two helper observers record the notifications, one of them built and
 * destroyed around rate changes of its own. The order of calls matters throughout: an observer
 * registers once its members are ready and unregisters before they go. The last test does this
 * across two threads.
 */
#include "KitRateFixture.h"

#include "gam/Accum.h"
#include "gam/Biquad.h"
#include "gam/BlockDC.h"
#include "gam/Delay.h"
#include "gam/DomainObserver.h"
#include "gam/Seg.h"

#include <atomic>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

namespace
{
    // Counts its notifications and keeps the last rate. Given a shared vector, it also appends its
    // id there, so that the order among several observers can be read back.
    class RecordingObserver : public gam::DomainObserver
    {
    public:
        explicit RecordingObserver (std::vector<int>* orderToRecord = nullptr, int idToRecord = 0)
            : order (orderToRecord),
              id (idToRecord)
        {
            // Registration comes last, in the constructor body, because a notification may follow
            // at once and reads order and id.
            observeDomain();
        }

        // Delegating to the main constructor registers the copy in its own right and starts its
        // calls and lastRate afresh. Only the vector and the id are carried over.
        RecordingObserver (const RecordingObserver& other)
            : RecordingObserver (other.order, other.id)
        {
        }
        // Unregistering here, not in the base destructor, ends the notifications while the
        // override and the members it uses still exist.
        ~RecordingObserver() override { stopObservingDomain(); }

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
    // Zero, negative, NaN and infinite rates must each leave 44100 in force. The check runs inside
    // the loop so that a failure names the rate that got through.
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
    const RecordingObserver copyOfFirst (first); // a copy observes on its own

    gam::Domain::setSampleRate (48000.0);
    gam::Domain::setSampleRate (48000.0);

    // The first call tells all three observers in the order they were built, and the copy writes 1
    // because it carries the id of first. The second call sets the same rate and adds nothing,
    // otherwise six entries would be here.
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
    // The rate changed before this object existed, so registering is no occasion for a
    // notification. The rate is simply read.
    EXPECT_EQ (late.calls, 0);
}

TEST_F (DomainTest, KitObjectsRecomputeTheirScalarsOnARateChange)
{
    gam::Accum accum (1000.0f);
    gam::Seg seg (0.01);
    gam::BlockDC blocker (35.0f);
    gam::Biquad biquad (1000.0, 0.707, gam::Biquad::lowPass);

    // All four objects were built at 44100, so the values checked below can only come from a
    // recomputation.
    gam::Domain::setSampleRate (48000.0);

    // The increment is the fraction of a cycle per sample scaled to 2^32: 1000 / 48000 of it is
    // 89478485.33, rounded to 89478485.
    EXPECT_EQ (accum.getIncrement(), (uint32_t) std::llround (1000.0 * 4294967296.0 / 48000.0));
    // 0.01 s at 48000 is 480 samples, so the phase moves by 1/480 per sample.
    EXPECT_FLOAT_EQ (seg.getIncrement(), 1.0f / 480.0f);
    EXPECT_FLOAT_EQ (blocker.getCoefficient(), (float) std::exp (-3.14159265358979323846 * 35.0 / 48000.0));

    // The biquad's five coefficients change together on its own thread, at
    // the next sample it processes.
    biquad.process (0.0);
    // Built after the change, this one computes its coefficients at 48000 directly and serves as
    // the expected result.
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

    // Ones serve as a marker: a buffer cleared by the rate change would read 0 at index 50 below.
    for (int i = 0; i < 100; ++i)
        line.write (1.0f);

    gam::Domain::setSampleRate (192000.0);

    EXPECT_EQ (line.getBuffer(), buffer);
    EXPECT_EQ (line.getSize(), size);
    EXPECT_EQ (line.getBuffer()[50], 1.0f);
}

namespace
{
    struct NotificationLog
    {
        std::vector<double> told;
        bool toldWhileIncomplete = false;
    };

    // Stands for another thread changing the rate while an observer is built
    // or torn down: its constructor, and the destructor of its last member,
    // change the rate themselves, where a notification would find it half
    // made or half gone.
    class ObserverBuiltDuringAChange final : public gam::DomainObserver
    {
    public:
        ObserverBuiltDuringAChange (NotificationLog& logToWrite, double rateDuringConstruction,
                                    double rateDuringDestruction)
            : log (logToWrite),
              changeOnDestruction { rateDuringDestruction }
        {
            // The base is already built but nothing is registered yet, so this change can reach
            // the object only through observeDomain below, which has to deliver it.
            gam::Domain::setSampleRate (rateDuringConstruction);
            whole = true;
            observeDomain();
        }

        ~ObserverBuiltDuringAChange() override
        {
            // Must come before whole is cleared, so that a notification arriving up to this point
            // still finds the object complete.
            stopObservingDomain();
            whole = false;
        }

    protected:
        void onDomainChange (double newSampleRate) override
        {
            // Once true the flag stays true, so one early or late notification is still visible at
            // the end of the test.
            log.toldWhileIncomplete = log.toldWhileIncomplete || ! whole;
            log.told.push_back (newSampleRate);
        }

    private:
        struct ChangeOnDestruction
        {
            double rate;
            // Members are destroyed after the destructor body has run, so this change falls after
            // stopObservingDomain and must not be reported.
            ~ChangeOnDestruction() { gam::Domain::setSampleRate (rate); }
        };

        NotificationLog& log;
        bool whole = false;
        ChangeOnDestruction changeOnDestruction;
    };
}

TEST_F (DomainTest, AnObserverIsToldOnlyWhileWholeAndLosesNoChange)
{
    // Declared outside the inner block because it is written by the observer and read after the
    // observer is gone.
    NotificationLog log;
    {
        const ObserverBuiltDuringAChange observer (log, 48000.0, 96000.0);
        EXPECT_EQ (log.told, (std::vector<double> { 48000.0 })) << "the change made meanwhile, once registered";
        EXPECT_EQ (observer.getDomainRate(), 48000.0);
    }

    EXPECT_EQ (gam::Domain::getSampleRate(), 96000.0);
    EXPECT_EQ (log.told, (std::vector<double> { 48000.0 })) << "nothing once it has begun to go";
    EXPECT_FALSE (log.toldWhileIncomplete);
}

// Objects built and destroyed on one thread while another changes the rate:
// none may be told while half made or half gone (ThreadSanitizer watches),
// and every one still alive ends with the increment of the last rate.
TEST_F (DomainTest, RegistrationFromOtherThreadsDuringRateChangesIsSafe)
{
    constexpr int numKept = 2000;
    std::vector<std::unique_ptr<gam::Accum>> kept;
    kept.reserve ((size_t) numKept);
    std::atomic<bool> churning { true };

    std::thread churn (
        [&]
        {
            for (int i = 0; i < numKept; ++i)
            {
                {
                    const gam::Accum builtAndGone (440.0f);
                }

                // These objects stay alive to the end, so each must have caught every later
                // change, including one made while it was being built.
                kept.push_back (std::make_unique<gam::Accum> (440.0f));
            }

            // Cleared last, so the main thread keeps changing the rate for as long as objects are
            // being made.
            churning = false;
        });

    // At least 200 changes are made even if the other thread finishes early. The loop can end on
    // either rate, which is why the expected increment comes from a reference object built
    // afterwards.
    for (int i = 0; churning || i < 200; ++i)
    {
        gam::Domain::setSampleRate (i % 2 == 0 ? 48000.0 : 44100.0);
        std::this_thread::yield();
    }

    // After the join no other thread touches kept, so it can be read without a lock.
    churn.join();
    const gam::Accum reference (440.0f);
    int stale = 0;

    for (const auto& accum : kept)
        stale += accum->getIncrement() != reference.getIncrement() ? 1 : 0;

    EXPECT_EQ (stale, 0) << "objects built during a change kept the old rate's increment";
    EXPECT_EQ (reference.getDomainRate(), gam::Domain::getSampleRate());
}
