/*
 * Checks how one process-wide sample rate reaches the objects that observe it. An observer takes
 * the rate in force when it is built, is told of changes once it has registered, and must hear
 * nothing more after it has unregistered. The first tests use observers that log their calls; the
 * later ones change the rate at the awkward moments of construction and destruction, first on one
 * thread and then on two.
 */
#include "framework/dsp/MeterAmplitude.h"
#include "framework/dsp/SampleRate.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

namespace
{
    class RecordingObserver : public SampleRate::Observer
    {
    public:
        RecordingObserver (std::vector<int>& log, int observerId)
            : order (log),
              id (observerId)
        {
            // Registering comes last, once the log reference and the id are set, because
            // sampleRateChanged() uses both and may be called from here on.
            startObservingSampleRate();
        }

        // Unregisters while this class's override and members still exist; left to the base
        // destructor, a call could arrive after they had gone.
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

    SampleRate::instance().setRate (44100.0); // same rate: nothing
    SampleRate::instance().setRate (48000.0);

    // One call each, in the order of registration; the repeated 44100 added none.
    EXPECT_EQ (order, (std::vector<int> { 1, 2 }));
    EXPECT_EQ (first.seenRate, 48000.0);
    EXPECT_EQ (second.getRate(), 48000.0);

    for (const auto* meter : { &meterOfOneInstance, &meterOfAnother })
    {
        EXPECT_EQ (meter->getRate(), 48000.0);
        // ln 0.01 spread over 48000 * 0.2 = 9600 samples gives a coefficient of about 0.99952.
        EXPECT_DOUBLE_EQ (meter->getCoefficient(), std::exp (std::log (0.01) / (48000.0 * 0.2)));
    }
}

TEST_F (SampleRateTest, DestroyedObserversLeaveTheListAndNewOnesTakeTheRateInForce)
{
    std::vector<int> order;
    RecordingObserver kept (order, 1);
    {
        // Gone at the end of this scope, before the rate changes, so its 2 must be missing from
        // the log.
        RecordingObserver gone (order, 2);
    }

    SampleRate::instance().setRate (96000.0);
    EXPECT_EQ (order, (std::vector<int> { 1 }));

    RecordingObserver late (order, 3);
    EXPECT_EQ (late.getRate(), 96000.0);
    EXPECT_EQ (SampleRate::instance().getRate(), 96000.0);
}

namespace
{
    // Changes the rate from inside its own constructor and from the
    // destructor of its last member, as another instance's preparation on
    // another thread may do at those moments.
    class ObserverBuiltDuringAChange final : public SampleRate::Observer
    {
    public:
        ObserverBuiltDuringAChange (std::vector<double>& toldRates, bool& incompleteFlag, double rateDuringConstruction,
                                    double rateDuringDestruction)
            : told (toldRates),
              toldWhileIncomplete (incompleteFlag),
              changeOnDestruction { rateDuringDestruction }
        {
            // The base part already exists but is not registered yet, so this change can only
            // reach the observer through the catch-up call made on registration.
            SampleRate::instance().setRate (rateDuringConstruction);
            // Must be set before registering, since the catch-up call reads it.
            whole = true;
            startObservingSampleRate();
        }

        ~ObserverBuiltDuringAChange() override
        {
            // The reverse of the constructor: unregister first, then stop being whole. The members
            // are destroyed after this body, and the rate change made there must find the observer
            // off the list.
            stopObservingSampleRate();
            whole = false;
        }

        void sampleRateChanged() override
        {
            // Once raised, the flag stays raised, so a later call on a whole object cannot hide an
            // early one.
            toldWhileIncomplete = toldWhileIncomplete || ! whole;
            told.push_back (rate);
        }

    private:
        struct ChangeOnDestruction
        {
            double rate;
            ~ChangeOnDestruction() { SampleRate::instance().setRate (rate); }
        };

        // The log and the flag belong to the test, so they can still be read after the observer
        // has gone.
        std::vector<double>& told;
        bool& toldWhileIncomplete;
        bool whole = false;
        // Declared last and so destroyed first, right after the destructor body has run.
        ChangeOnDestruction changeOnDestruction;
    };
}

TEST_F (SampleRateTest, AnObserverIsToldOnlyWhileWholeAndLosesNoChange)
{
    std::vector<double> told;
    bool toldWhileIncomplete = false;
    {
        const ObserverBuiltDuringAChange observer (told, toldWhileIncomplete, 48000.0, 96000.0);
        EXPECT_EQ (told, (std::vector<double> { 48000.0 })) << "the change made meanwhile, once registered";
        EXPECT_EQ (observer.getRate(), 48000.0);
    }

    EXPECT_EQ (SampleRate::instance().getRate(), 96000.0);
    EXPECT_EQ (told, (std::vector<double> { 48000.0 })) << "nothing once it has begun to go";
    EXPECT_FALSE (toldWhileIncomplete);
}

// Follower modulators are built on the message thread while another
// instance's preparation changes the rate: no meter may be told while half
// made or half gone (ThreadSanitizer watches), and every one still alive ends
// with the coefficient of the last rate.
TEST_F (SampleRateTest, ObserversBuiltOnAnotherThreadDuringRateChangesFollowTheLastRate)
{
    constexpr int numKept = 1000;
    std::vector<std::unique_ptr<MeterAmplitude>> kept;
    kept.reserve ((size_t) numKept);
    std::atomic<bool> churning { true };

    std::thread churn (
        [&]
        {
            for (int i = 0; i < numKept; ++i)
            {
                {
                    // Built and destroyed at once, so that unregistering also meets rate changes
                    // in progress.
                    const MeterAmplitude builtAndGone (0.2);
                }

                kept.push_back (std::make_unique<MeterAmplitude> (0.2));
            }

            churning = false;
        });

    // Runs for as long as the other thread builds meters, and for at least 200 changes if that
    // thread finishes early.
    for (int i = 0; churning || i < 200; ++i)
    {
        SampleRate::instance().setRate (i % 2 == 0 ? 48000.0 : 44100.0);
        std::this_thread::yield();
    }

    // Until this join only the other thread touches the vector; reading it is free of races
    // afterwards.
    churn.join();
    // The loop may end on either rate, so the expected coefficient comes from a meter built now,
    // at the last rate set, and not from a fixed number.
    const MeterAmplitude reference (0.2);
    int stale = 0;

    for (const auto& meter : kept)
        stale += meter->getCoefficient() != reference.getCoefficient() ? 1 : 0;

    EXPECT_EQ (stale, 0) << "meters built during a change kept the old rate's coefficient";
}
