/*
 * Checks the LFOs at the level of single samples: their shapes, rates, phase, triggers and
 * sample-and-hold draws. Everything rests on a 32-bit phase whose full range is one cycle, so
 * expected positions can be written as exact integers and a wrap marks a new cycle. Knobs, tempo
 * and sync take effect when updateControlRate turns them into an increment, so tests call it after
 * a change or run enough rack passes. Triggers are tried alone first and then through cables,
 * where a firing acts on the phase at once but reaches the panel's light later, on the message
 * thread.
 */
#include "tests/modulation/ModulationTestProduct.h"

#include "framework/controls/AutomatableCvSVGButton.h"
#include "framework/dsp/CvTempoSync.h"
#include "gam/Domain.h"
#include "gam/Scalar.h"
#include "modulation/SHNoiseModulator.h"
#include "modulation/SawModulator.h"
#include "modulation/SineModulator.h"
#include "modulation/SquareModulator.h"
#include "modulation/Trigger.h"
#if CORVANE_ALLOCATION_HOOKS
 #include "tests/support/CvAllocationGuard.h"
#endif

#include <gtest/gtest.h>

#include <cmath>

namespace
{
    // One full turn of the 32-bit phase, 2^32. It is one more than the largest 32-bit value and so
    // is kept as a double, which holds it exactly.
    constexpr double cycle = 4294967296.0;

    struct LfoModulator : public ::testing::Test
    {
        // The expected periods rest on this rate: 88200 samples at 0.5 Hz and 17640 at 2.5 Hz.
        // Gamma keeps it globally, so it is set again for each test.
        void SetUp() override { gam::Domain::setSampleRate (44100.0); }

        ModulationTestProduct product;
        ModulationManager& manager = product.manager();

        // Throws if the slot holds no LFO. A new rack has a sine in slot 0, which is why many
        // tests use it without setting a type.
        ModulatorLFO& lfo (int slotIndex) { return dynamic_cast<ModulatorLFO&> (rack::modulator (manager, slotIndex)); }

        void setTempoSync (int slotIndex, bool on)
        {
            // Goes through the button, so the flag and the parameter change together.
            lfo (slotIndex).getTempoSyncButton()->setToggleState (on, juce::sendNotificationSync);
        }

        // Samples from one phase wrap to the next.
        int measurePeriod (ModulatorLFO& modulator, int limit)
        {
            // Advances the LFO's own phase, so the caller finds it moved on afterwards.
            auto& phase = modulator.getAccumulator();
            int wraps = 0, start = 0;

            for (int i = 0; i < limit; ++i)
            {
                if (phase.cycle())
                {
                    // The first wrap just marks the start, as the phase may have begun anywhere in
                    // its cycle; the second gives the length. The limit therefore has to span up
                    // to two cycles, as 200000 does for a period of 88200. Otherwise the result is
                    // -1.
                    if (wraps++ == 1)
                        return i - start;

                    start = i;
                }
            }

            return -1;
        }
    };

    TEST_F (LfoModulator, SineShapeAtQuarterPhases)
    {
        // Columns are the phase in cycles, the unipolar value and the bipolar value. The shape
        // starts at its top and the bipolar form is the unipolar one less 0.5, so its range is
        // -0.5 to 0.5.
        const double rows[][3] = { { 0.0, 1.0, 0.5 }, { 0.25, 0.5, 0.0 }, { 0.5, 0.0, -0.5 }, { 0.75, 0.5, 0.0 } };

        for (const auto& row : rows)
        {
            const auto phase = gam::round32 (row[0] * cycle);
            EXPECT_FLOAT_EQ (SineModulator::unipolarAt (phase), (float) row[1]) << "unipolar at " << row[0];
            EXPECT_NEAR (SineModulator::bipolarAt (phase), row[2], 1e-7) << "bipolar at " << row[0];
        }

        // Against the raised cosine it stands in for.
        for (double u = 0.0; u < 1.0; u += 0.01)
            EXPECT_NEAR (SineModulator::unipolarAt (gam::round32 (u * cycle)),
                         0.5 + 0.5 * std::cos (2.0 * juce::MathConstants<double>::pi * u), 0.011)
                << "at " << u;
    }

    TEST_F (LfoModulator, SquareWidthSetsTheDutyCycle)
    {
        EXPECT_EQ (SquareModulator::thresholdFor (0.5f), 0x80000000u) << "high for exactly the first half";

        // WIDTH is squeezed into 0.01 to 0.99, so neither end of the knob turns the square into a
        // constant. A WIDTH of 0.25 gives 0.01 + 0.25 x 0.98 = 0.255.
        const double rows[][2] = { { 0.0, 0.01 }, { 0.5, 0.5 }, { 1.0, 0.99 }, { 0.25, 0.255 } };

        for (const auto& row : rows)
            EXPECT_NEAR (SquareModulator::thresholdFor ((float) row[0]) / cycle, row[1], 1e-6) << "WIDTH " << row[0];

        rack::setType (manager, 0, ModulatorTypes::square);
        rack::knob (manager, 0, "AMP").setValue (1.0f);
        auto& square = lfo (0);
        // Has to come before the two lines below, because it works out the increment from FREQ and
        // would overwrite the 1.
        square.updateControlRate();
        // The last unit of the high half. With an increment of 1 the first sample is still high
        // and the next, at 0x80000000, is low. This also pins down that a sample is read before
        // the phase advances.
        square.getAccumulator().setPhaseUnits (0x7fffffffu);
        square.getAccumulator().setIncrement (1);
        EXPECT_EQ (square.getBipolarSample(), 0.5f);
        EXPECT_EQ (square.getBipolarSample(), -0.5f);
        EXPECT_EQ (square.getUnipolarSample(), 0.0f);
    }

    TEST_F (LfoModulator, SawShapeFollowsItsTwoLines)
    {
        // Reference from the closed form: rising to the turning point w, then falling.
        auto reference = [] (double u, double w)
        { return u < w ? 2.0 * u / w - 1.0 : (1.0 + w - 2.0 * u) / (1.0 - w); };

        // 0 and 1 are left out because the reference divides by w and by 1 - w. As an example, w =
        // 0.25 crosses zero at u = 0.125 while rising and at u = 0.625 while falling.
        for (const float shape : { 0.5f, 0.25f, 0.98f, 0.1f })
        {
            const auto modifier = SawModulator::modifierFor (shape);

            for (double u = 0.0; u < 1.0; u += 0.0625)
                EXPECT_NEAR (SawModulator::lineAt (gam::round32 (u * cycle), modifier), reference (u, shape), 2e-3)
                    << "SHAPE " << shape << " at " << u;
        }

        EXPECT_EQ (SawModulator::modifierFor (0.0f), SawModulator::modifierFor (1.0f)) << "SHAPE 0 and 1 are one ramp";
        // The turning point is held a thousandth of a cycle from the start, so the rising line
        // keeps some width and its slope stays finite.
        EXPECT_EQ (SawModulator::modifierFor (0.0f), gam::round32 (0.001 * cycle));
    }

    TEST_F (LfoModulator, RatesFreeAndTempoSynced)
    {
        auto& sine = lfo (0);
        EXPECT_TRUE (sine.isTempoSync()) << "a new LFO follows the tempo";

        // 120 bpm, FREQ at its default: one bar, 2 s.
        manager.setTempo (120.0f);
        // A new tempo reaches the phase increment here, not in setTempo.
        sine.updateControlRate();
        EXPECT_FLOAT_EQ (sine.getAccumulator().getFrequency(), 0.5f);
        // 44100 / 0.5 = 88200 samples, counted from the phase itself and not derived from the
        // frequency it reports.
        EXPECT_EQ (measurePeriod (sine, 200000), 88200);

        struct Row
        {
            bool synced;
            float bpm, frequency;
            double expectedHz;
        };

        // Free running follows 20 x FREQ^3 Hz and ignores the tempo. The division's frequency is
        // read while the tempo is still 120, so the table must be built before the loop changes
        // it. The last row is one bar at 90 bpm, or 0.375 Hz.
        const Row rows[] = {
            { false, 120.0f, 0.5f, 2.5 }, // 20 x 0.5^3
            { false, 120.0f, 1.0f, 20.0 },
            { false, 120.0f, 0.0f, 0.0 },
            { true, 120.0f, 1.0f, manager.getTempoSync()->getFrequencyForDivision (19) },
            { true, 90.0f, 0.3688f, 90.0 / 60.0 / 4.0 },
        };

        for (const auto& row : rows)
        {
            setTempoSync (0, row.synced);
            manager.setTempo (row.bpm);
            rack::knob (manager, 0, "FREQ").setValue (row.frequency);
            sine.updateControlRate();
            EXPECT_NEAR (sine.getAccumulator().getFrequency(), row.expectedHz, 1e-5)
                << (row.synced ? "synced" : "free") << " FREQ " << row.frequency << " at " << row.bpm;
            // The increment has to come from the same float frequency that is reported, rounded to
            // the nearest phase unit.
            EXPECT_EQ (sine.getAccumulator().getIncrement(),
                       gam::round32 ((double) sine.getAccumulator().getFrequency() * cycle / 44100.0));
        }

        // A frequency of 0 holds the shape where it is.
        setTempoSync (0, false);
        // Sync is off by now, so FREQ 0 falls on the free curve and gives an increment of 0.
        rack::knob (manager, 0, "FREQ").setValue (0.0f);
        sine.updateControlRate();
        const auto held = sine.getAccumulator().getPhaseUnits();
        rack::runPasses (manager, 50);
        EXPECT_EQ (sine.getAccumulator().getPhaseUnits(), held);
    }

    TEST_F (LfoModulator, PhaseKnobShiftsARunningLfoAndSetsTheRestart)
    {
        auto& sine = lfo (0);
        auto& phase = rack::knob (manager, 0, "PHASE");
        // Settles the increment and the starting PHASE before an arbitrary position is set, so the
        // next update has just the knob's change to apply.
        sine.updateControlRate();
        sine.getAccumulator().setPhaseUnits (12345);

        phase.setValue (0.25f);
        // The running phase moves by the difference in PHASE, 0.25 x 2^32 = 0x40000000, and keeps
        // the 12345 it had.
        sine.updateControlRate();
        EXPECT_EQ (sine.getAccumulator().getPhaseUnits(), 12345u + 0x40000000u) << "a quarter cycle on, no restart";

        // A restart goes to PHASE itself, so the 12345 is gone.
        sine.resetPhase();
        EXPECT_EQ (sine.getAccumulator().getPhaseUnits(), 0x40000000u);

        phase.setValue (1.0f);
        // Reads the knob directly, with no control-rate update in between. A whole cycle is 2^32,
        // which wraps to 0 in 32 bits.
        sine.resetPhase();
        EXPECT_EQ (sine.getAccumulator().getPhaseUnits(), 0u) << "PHASE 100 % restarts at 0";
    }

    // Counts what its trigger input fires.
    struct CountingModulator : public Modulator
    {
        using Modulator::Modulator;
        juce::Image createIcon (juce::Colour) override { return {}; }
        float getNextValue (const ModulationContext*) override { return 0.0f; }
        void trigger (juce::Component*) override { ++fired; }
        int fired = 0;
    };

    TEST_F (LfoModulator, TriggerFiresOnARiseThroughTheThreshold)
    {
        struct Row
        {
            const char* name;
            std::vector<float> signal;
            int fires;
        };

        // A firing needs a value of at least 0.001 after one below it. "Two pulses" fires at the
        // first 0.5, re-arms at 0 and fires again, while the repeated 0.5 adds nothing. A drop to
        // 0.0011 does not re-arm. The first value of a signal counts as a rise, which is why a
        // steady 1 fires once.
        const Row rows[] = {
            { "held at 1", { 1.0f, 1.0f, 1.0f, 1.0f }, 1 },
            { "exactly 0.001", { 0.0f, 0.001f }, 1 },
            { "0.0009", { 0.0f, 0.0009f, 0.0009f }, 0 },
            { "two pulses", { 0.0f, 0.5f, 0.0f, 0.5f, 0.5f }, 2 },
            { "falling only to 0.0011", { 1.0f, 0.0011f, 1.0f }, 1 },
            { "negative", { -1.0f, -0.5f }, 0 },
        };

        for (const auto& row : rows)
        {
            // Made anew for each row, so no armed state carries over. The owner is declared first
            // and so outlives the trigger that points to it.
            CountingModulator owner (&manager, nullptr);
            Trigger trigger (&owner);

            for (const float value : row.signal)
            {
                // One turn of this loop stands for one sample: the pin gets its value, then the
                // trigger compares it with the one before.
                trigger.getPin().setValue (value);
                trigger.checkInput();
            }

            EXPECT_EQ (owner.fired, row.fires) << row.name;
        }
    }

    TEST_F (LfoModulator, AudioThreadTriggerOnlyRaisesAFlag)
    {
#if ! CORVANE_ALLOCATION_HOOKS
        GTEST_SKIP() << "needs the allocation hooks, which a sanitizer build goes without";
#else
        CountingModulator owner (&manager, nullptr);
        Trigger trigger (&owner);

        // The guard spans fire() alone, the part that runs on the audio thread.
        CvAllocationGuard guard;
        trigger.fire();
        guard.stop();

        EXPECT_EQ (guard.getNumAllocations(), 0u);
        // The owner is told straight away, inside fire(); it is the light that has to wait.
        EXPECT_EQ (owner.fired, 1);
        EXPECT_FALSE (trigger.isTimerRunning()) << "no timer started from the audio thread";
        EXPECT_FALSE (manager.getPanelClock().isRunning());
        EXPECT_FALSE (trigger.isLit());

        // The message thread's look turns it into the light, once.
        EXPECT_TRUE (trigger.showFiredLight());
        EXPECT_TRUE (trigger.isLit());
        EXPECT_TRUE (trigger.isTimerRunning());
        EXPECT_FALSE (trigger.showFiredLight());

        // Called by hand to end the light without waiting for the real timer.
        trigger.timerCallback();
        EXPECT_FALSE (trigger.isLit());
        EXPECT_FALSE (trigger.isTimerRunning());
#endif
    }

    // The panel's clock looks at trigger lights only while a cabled trigger
    // is on screen; a firing still lights the trigger through it.
    TEST_F (LfoModulator, PanelClockRunsForCabledTriggersOnScreen)
    {
        auto& clock = manager.getPanelClock();
        auto& trigger = lfo (0).getTrigger();
        juce::Component editor;
        editor.setSize (800, 200);
        // Three things have to hold for the clock to run: the panel is shown, it sits in an
        // editor, and a cable ends at a trigger. This sets up the first two, and the steps after
        // it take each one away in turn.
        manager.setModulationVisible (true);
        manager.setBounds (editor.getLocalBounds());
        editor.addAndMakeVisible (manager);
        manager.updateLayout (true);
        EXPECT_FALSE (clock.isRunning()) << "no cable reaches a trigger";

        rack::makeMacro (manager, 1, 1.0f);
        // The pointer is kept because the cable is removed by hand at the end.
        auto* cable = rack::cable (manager, rack::outputPin (manager, 1, 0), &trigger.getPin());
        EXPECT_TRUE (clock.isRunning()) << "a cable arrives at a trigger";

        manager.setModulationVisible (false);
        manager.updateLayout (false);
        EXPECT_FALSE (clock.isRunning()) << "panel hidden";
        manager.setModulationVisible (true);
        manager.updateLayout (false);
        EXPECT_TRUE (clock.isRunning()) << "panel shown again";

        // No layout call follows this time, so the clock has to notice the change of parent by
        // itself.
        editor.removeChildComponent (&manager);
        EXPECT_FALSE (clock.isRunning()) << "editor closed";
        editor.addAndMakeVisible (manager);
        EXPECT_TRUE (clock.isRunning()) << "editor open again";

        // A trigger lights only while it shows, which takes a window.
        editor.addToDesktop (0);
        editor.setVisible (true);
        // Two passes, because slot 0 runs before the macro in slot 1 and sees its output one pass
        // late. The light stays off until the message loop turns.
        rack::runPasses (manager, 2);
        EXPECT_FALSE (trigger.isLit());
        const auto deadline = juce::Time::getMillisecondCounter() + 2000;

        // Looks every 10 ms and stops as soon as the light is on, because it goes out again by
        // itself. The 2 s limit merely bounds a failing run.
        while (! trigger.isLit() && juce::Time::getMillisecondCounter() < deadline)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);

        EXPECT_TRUE (trigger.isLit()) << "lit on the clock's tick";

        // Taking the cable out of the rack does not delete it, so the unique_ptr below becomes its
        // owner.
        manager.removeConnection (cable);
        std::unique_ptr<ConnectorComponent> removed (cable);
        EXPECT_FALSE (clock.isRunning()) << "the cable is gone";
        editor.removeChildComponent (&manager);
    }

    TEST_F (LfoModulator, TriggerRestartsThePhaseOnThatSample)
    {
        // A macro at 0.5 stays below the trigger's threshold, so the later change to 1 is the rise
        // that fires.
        rack::makeMacro (manager, 1, 0.5f);
        rack::cable (manager, rack::outputPin (manager, 1, 0), &lfo (0).getTrigger().getPin());
        rack::knob (manager, 0, "PHASE").setValue (0.5f);
        rack::runPasses (manager, 150);
        auto& phase = lfo (0).getAccumulator();
        // Makes sure the phase is not already where the restart will put it, or the final check
        // could pass without any trigger.
        ASSERT_NE (phase.getPhaseUnits(), 0x80000000u + phase.getIncrement());

        // The pass of slot 0 comes first: the macro's new value reaches the
        // trigger one pass later, and the phase restarts at PHASE before it advances.
        rack::knob (manager, 1, "AMP").setValue (1.0f);
        rack::runPasses (manager, 2);
        // PHASE 0.5 is half a turn, 0x80000000, plus the one step taken after the restart in the
        // same pass.
        EXPECT_EQ (phase.getPhaseUnits(), 0x80000000u + phase.getIncrement());
    }

    TEST_F (LfoModulator, SampleAndHoldDrawsOncePerCycle)
    {
        rack::setType (manager, 0, ModulatorTypes::sampleAndHold);
        setTempoSync (0, false);
        auto& noise = dynamic_cast<SHNoiseModulator&> (lfo (0));
        // Fixes the start of the random sequence, so the reference below can produce the same
        // numbers. It has to happen before the first draw.
        noise.seed (1234);
        rack::knob (manager, 0, "FREQ").setValue (0.5f); // 2.5 Hz
        noise.updateControlRate();
        // Sample-and-hold keeps a clock of its own beside the LFO phase, and both have to run at
        // the same rate.
        EXPECT_EQ (noise.getClock().getIncrement(), noise.getAccumulator().getIncrement());

        // Reference: the generator's sequence, each value read as 23 bits in -1..1.
        juce::uint32 state = 1234;
        // The 32-bit state wraps by itself, which gives the generator its modulus of 2^32. Each
        // call moves one draw ahead, so it has to be called once per expected new value.
        auto nextReference = [&state]
        {
            state = state * 1664525u + 1013904223u;
            return gam::signedUnitFromBits (state);
        };

        // 256 units before the end of the cycle. One step at 2.5 Hz is about 243479 units, so the
        // very next sample wraps and draws.
        noise.getClock().setPhaseUnits (0xffffff00u);
        const float startPhase = (float) noise.getAccumulator().getPhaseUnits();
        float first = noise.getBipolarSample();
        // The draw lies in -1 to 1 and is halved to the bipolar range of -0.5 to 0.5.
        EXPECT_FLOAT_EQ (first, nextReference() * 0.5f) << "a draw when the clock passes the cycle's end; no slew";
        EXPECT_EQ ((float) noise.getAccumulator().getPhaseUnits(), startPhase) << "the LFO phase is not advanced";

        // 17000 samples stay inside the cycle of 17640, and the 700 after them pass its end once.
        // The next value must then be the second of the sequence; a further draw on the way would
        // put the two out of step.
        for (int i = 0; i < 17000; ++i)
            EXPECT_EQ (noise.getBipolarSample(), first) << "held within the cycle, sample " << i;

        // 44100 / 2.5 = 17640 samples per cycle.
        for (int i = 0; i < 700; ++i)
            noise.getBipolarSample();

        EXPECT_FLOAT_EQ (noise.getBipolarSample(), nextReference() * 0.5f);

        // Frequency 0: no new value, ever.
        rack::knob (manager, 0, "FREQ").setValue (0.0f);
        noise.updateControlRate();
        const float held = noise.getBipolarSample();

        // Nearly three cycles at the former 2.5 Hz. ASSERT stops at the first wrong sample, where
        // EXPECT could print thousands of failures.
        for (int i = 0; i < 50000; ++i)
            ASSERT_EQ (noise.getBipolarSample(), held) << "sample " << i;
    }

    TEST_F (LfoModulator, SampleAndHoldSlewGlidesWithinOnePeriod)
    {
        rack::setType (manager, 0, ModulatorTypes::sampleAndHold);
        setTempoSync (0, false);
        auto& noise = dynamic_cast<SHNoiseModulator&> (lfo (0));
        rack::knob (manager, 0, "FREQ").setValue (0.5f);
        rack::knob (manager, 0, "SLEW").setValue (1.0f);
        noise.updateControlRate();

        // 99 % of a step within one period of 17640 samples.
        const double periodSamples = 44100.0 / 2.5;
        // Full SLEW spreads the glide over one whole period, so the coefficient raised to the
        // power 17640 is 0.01. A new value is thus 99 % reached just as the next one is drawn.
        EXPECT_NEAR (noise.getSmoother().coefficient, std::exp (std::log (0.01) / periodSamples), 1e-9);

        rack::knob (manager, 0, "SLEW").setValue (0.0f);
        noise.updateControlRate();
        // Exactly 0 and not merely small, so that each draw is taken over in full on its own
        // sample.
        EXPECT_EQ (noise.getSmoother().coefficient, 0.0) << "no slew: no smoothing";
    }

    TEST_F (LfoModulator, TogglesSetFlagsAndParameters)
    {
        auto& sine = lfo (0);
        sine.getPolarityButton()->setToggleState (false, juce::sendNotificationSync);
        EXPECT_FALSE (sine.isBipolar());
        EXPECT_EQ (sine.getPolarityButton()->parameter->getValue(), 0.0f);

        // Phase 0 is the top of the sine, and an increment of 0 keeps it there. The unipolar 1
        // times AMP's 0.25 gives the expected value.
        sine.getAccumulator().setPhaseUnits (0);
        sine.getAccumulator().setIncrement (0);
        // A null context will do, because an LFO takes nothing from the audio input.
        EXPECT_FLOAT_EQ (sine.getNextValue (nullptr), 0.25f) << "unipolar top at AMP's default quarter";

        // An automation slot moves the parameter; the next refresh makes the flag follow.
        sine.getTempoSyncButton()->parameter->setValue (0.0f);
        // Writing the parameter directly leaves the flag and the button behind; this call brings
        // both into line with it.
        sine.syncControls();
        EXPECT_FALSE (sine.isTempoSync());
        EXPECT_FALSE (sine.getTempoSyncButton()->getToggleState());
    }
} // namespace
