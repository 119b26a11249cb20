/*
 * Drives ADSR envelopes in a modulation rack and compares their output with a reference computed
 * here from exponential segments, then checks the gate, the ways of triggering, the light, saved
 * state and rendering in runs. The fixture gives each test its own product with an envelope in
 * slot 0. Knobs are written first, updateControlRate carries them into the envelope, and after a
 * trigger each getNextValue yields one sample. Progress is read from the hold counter, which is -1
 * when idle, 0 right after a trigger and 1 after the first sample. Changing a slot's type puts a
 * fresh modulator there, so the tests look it up again instead of keeping a reference.
 */
#include "tests/modulation/ModulationTestProduct.h"

#include "framework/controls/AutomatableCvSVGButton.h"
#include "framework/processor/CvParameterBoolean.h"
#include "gam/Domain.h"
#include "modulation/ADSRModulator.h"
#if CORVANE_ALLOCATION_HOOKS
 #include "tests/support/CvAllocationGuard.h"
#endif

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace
{
    // The reference turns seconds into samples with this rate and the fixture sets the same one
    // for the modulator. If the two differed, each stage would end on another sample.
    constexpr double rate = 44100.0;
    using P = CvADSRComponent::Parameter;

    // The envelope written from its formula: the attack and the release run
    // from the level last put out (a held sustain included), the decay from
    // the peak, each to its own target.
    struct ReferenceEnvelope
    {
        // The duration is in seconds and attack, decay and release are fractions of it, while
        // sustain is a level. The curves are exponents, already mapped from the knobs' 0 to 1.
        double duration, attack, decay, sustain, release;
        double attackCurve, decayCurve, releaseCurve;

        // Gives from at n = 0 and to at n = length. The sign of the curvature sets the bend: half
        // way from 0 to 1, a curvature of 3 gives about 0.18 and -3 about 0.82. The length must
        // not be 0, which render ensures by calling only for a sample inside the segment.
        static double segment (double from, double to, double curvature, int n, int length)
        {
            // At a curvature of 0 the quotient below would be 0 / 0. The small stand-off keeps it
            // defined and the segment practically straight.
            if (std::abs (curvature) < 1e-5)
                curvature = curvature < 0.0 ? -1e-5 : 1e-5;

            return from + (to - from) * (1.0 - std::exp (curvature * n / length)) / (1.0 - std::exp (curvature));
        }

        // Lengths in samples, worked out in the single precision the knobs have.
        int samples (double fraction) const { return (int) ((double) ((float) fraction * (float) duration) * rate); }

        // The output from the sample of the trigger on.
        std::vector<double> render (int count) const
        {
            const int attackLength = samples (attack);
            const int decayLength = samples (decay);
            const int releaseLength = samples (release);
            // Subtracts in single precision before truncating, as 2 s with a release of 0.25 gives
            // 1.5 s and 66150 samples. Another order of rounding could move the truncated result
            // by a sample, and the release with it.
            const int hold = (int) ((double) ((float) duration - (float) release * (float) duration) * rate);
            std::vector<double> out;
            double last = 0.0, releaseFrom = 0.0;

            for (int t = 0; t < count; ++t)
            {
                // Sustain stands whenever no segment claims the sample. A decay of length 0 claims
                // none, so the attack is then followed directly by the sustain level.
                double v = sustain;

                // Taken before this sample's value is worked out, so the release starts from the
                // previous output. With a hold of 0 that is the initial 0 and the whole output is
                // silent.
                if (t == hold)
                    releaseFrom = last;

                // Asked before the attack and decay, so a gate that closes during either cuts it
                // short.
                if (t >= hold)
                    v = t < hold + releaseLength ? segment (releaseFrom, 0.0, releaseCurve, t - hold, releaseLength)
                                                 : 0.0;
                else if (t < attackLength)
                    v = segment (0.0, 1.0, attackCurve, t, attackLength);
                else if (t < attackLength + decayLength)
                    v = segment (1.0, sustain, decayCurve, t - attackLength, decayLength);

                last = v;
                out.push_back (v);
            }

            return out;
        }
    };

    struct ADSRModulatorTest : public ::testing::Test
    {
        ADSRModulatorTest()
        {
            // Set before the envelope is put in the slot, so it is created at the test's rate.
            gam::Domain::setSampleRate (rate);
            rack::slot (manager, 0).getController()->setModulatorType (ModulatorTypes::adsr, nullptr);
        }

        // Looks the modulator up on each call, so it stays right after a type change. A slot
        // holding another type makes the cast throw and fails the test.
        ADSRModulator& adsr (int slotIndex = 0)
        {
            return dynamic_cast<ADSRModulator&> (rack::modulator (manager, slotIndex));
        }

        void set (P which, double value) { adsr().getEnvelopeParameter (which).setValue ((float) value); }
        // The normalised range covers 0 to 4 s, so 0.25 stands for 1 s and 0.5 for 2 s.
        void setDuration (double normalised)
        {
            adsr().getDurationSlider()->getParameter()->setValue ((float) normalised);
        }

        // Advances the envelope even when the result is thrown away, which the tests use to pass
        // time. The same context goes with each sample, so the runs that carry a note are one
        // sample long.
        std::vector<float> run (int count, const ModulationContext* context = nullptr)
        {
            std::vector<float> out;

            for (int i = 0; i < count; ++i)
                out.push_back (adsr().getNextValue (context));

            return out;
        }

        ModulationTestProduct product;
        // Refers into product, which therefore has to be declared before it.
        ModulationManager& manager = product.manager();
    };

    TEST_F (ADSRModulatorTest, StagesFollowDurAndCurvature)
    {
        struct Row
        {
            const char* name;
            double durationNormalised, attack, decay, sustain, release;
            double attackCurve, decayCurve, releaseCurve; // normalised
        };

        const Row rows[] = {
            { "defaults, DUR 2 s", 0.5, 0.25, 0.15, 0.5, 0.25, 0.5, 0.5, 0.5 },
            { "DUR 1 s, bent curves", 0.25, 0.3, 0.2, 0.6, 0.3, 0.9, 0.2, 0.7 },
            { "DUR 2 s, other bends", 0.5, 0.1, 0.4, 0.3, 0.4, 0.1, 0.85, 0.15 },
            { "DUR 1 s, no decay, sustain 0.3", 0.25, 0.3, 0.0, 0.3, 0.3, 0.5, 0.5, 0.5 },
            { "DUR 2 s, no decay, sustain 0.8, bent", 0.5, 0.2, 0.0, 0.8, 0.5, 0.8, 0.5, 0.2 },
        };

        for (const auto& row : rows)
        {
            // Each row from a fresh envelope.
            rack::slot (manager, 0).getController()->setModulatorType (ModulatorTypes::adsr, nullptr);
            setDuration (row.durationNormalised);
            set (P::attack, row.attack);
            set (P::decay, row.decay);
            set (P::sustain, row.sustain);
            set (P::release, row.release);
            set (P::attackCurve, row.attackCurve);
            set (P::decayCurve, row.decayCurve);
            set (P::releaseCurve, row.releaseCurve);
            // Comes after the last knob and before the trigger, so the whole envelope runs on this
            // row's settings.
            adsr().updateControlRate();

            const double duration = 4.0 * row.durationNormalised;
            // A knob at 0.5 is straight and its ends reach a curvature of 3 either way. Decay and
            // release have the sign turned round: in the second row an attack knob of 0.9 gives
            // 2.4 and a decay knob of 0.2 gives 1.8.
            const ReferenceEnvelope reference { duration,
                                                row.attack,
                                                row.decay,
                                                row.sustain,
                                                row.release,
                                                (row.attackCurve - 0.5) * 6.0,
                                                (0.5 - row.decayCurve) * 6.0,
                                                (0.5 - row.releaseCurve) * 6.0 };

            // The extra 100 samples reach past the end of the envelope, so the last one must be
            // exact silence.
            const int count = (int) (duration * rate) + 100;
            const auto expected = reference.render (count);

            adsr().trigger (nullptr);
            const auto actual = run (count);

            int mismatches = 0;

            // Stops at three mismatches per row, since a shifted stage would otherwise report
            // thousands. The tolerance covers the difference between the modulator's float output
            // and the reference's doubles.
            for (int t = 0; t < count && mismatches < 3; ++t)
                if (std::abs (actual[(size_t) t] - expected[(size_t) t]) > 2e-5)
                    ADD_FAILURE() << row.name << ": sample " << t << " is " << actual[(size_t) t] << ", expected "
                                  << expected[(size_t) t] << " (mismatch " << ++mismatches << ")";

            EXPECT_EQ (actual.back(), 0.0f) << row.name << ": done after DUR";
            EXPECT_EQ (adsr().getHoldCounter(), -1) << row.name << ": idle again";
        }

        // The defaults at DUR 2 s, at the corners: peak at 0.5 s, sustain from
        // 0.8 s, the gate closing at 1.5 s, silence at 2 s.
        setDuration (0.5);
        set (P::attack, 0.25);
        set (P::decay, 0.15);
        set (P::sustain, 0.5);
        set (P::release, 0.25);
        set (P::attackCurve, 0.5);
        set (P::decayCurve, 0.5);
        set (P::releaseCurve, 0.5);
        adsr().updateControlRate();
        adsr().trigger (nullptr);
        const auto out = run ((int) (2.0 * rate) + 10);
        EXPECT_FLOAT_EQ (out[22050], 1.0f) << "the decay starts at the peak after 0.5 s";
        // Ten samples past the corner at 35280, so that a truncated stage length cannot decide the
        // result.
        EXPECT_FLOAT_EQ (out[35280 + 10], 0.5f) << "sustain after 0.8 s";
        EXPECT_EQ (adsr().getHoldLength(), 66150) << "the gate closes 1.5 s after the trigger";
        // The release lasts 22050 samples and is straight with its knob at 0.5, so after 11025 it
        // has fallen from 0.5 to 0.25.
        EXPECT_NEAR (out[66150 + 11025], 0.25, 1e-3) << "half way down the release";
        EXPECT_EQ (out[88200], 0.0f);
    }

    TEST_F (ADSRModulatorTest, GateClosesByItselfWhateverTheStage)
    {
        struct Row
        {
            const char* name;
            double durationNormalised, attack, release;
            // The duration less the release, in samples: 1 s with a release of 0.5 leaves 0.5 s,
            // or 22050. A release of 1.0 leaves nothing.
            int expectedHold;
        };

        // A hold of 0 releases on the first sample; attack longer than the
        // hold releases during the attack, from the level reached.
        const Row rows[] = {
            { "DUR 0", 0.0, 0.25, 0.25, 0 },
            { "release 100 %", 0.25, 0.25, 1.0, 0 },
            { "attack past the hold", 0.25, 0.8, 0.5, 22050 },
        };

        for (const auto& row : rows)
        {
            setDuration (row.durationNormalised);
            set (P::attack, row.attack);
            set (P::release, row.release);
            adsr().updateControlRate();
            EXPECT_EQ (adsr().getHoldLength(), row.expectedHold) << row.name;

            adsr().trigger (nullptr);
            // Two samples past the hold: the first is where the release begins, the second the
            // earliest that can be lower.
            const auto out = run (row.expectedHold + 2);
            EXPECT_TRUE (adsr().getEnvelope().isReleased()) << row.name;
            // Without a duration the release has no samples either, so the envelope is already in
            // stage 3. The other rows have a release to run and are still in stage 2.
            EXPECT_EQ (adsr().getEnvelope().getStage(), row.durationNormalised == 0.0 ? 3 : 2)
                << row.name << ": releasing, or done when the release has no length";

            if (row.expectedHold > 0)
            {
                // The attack of 0.8 s takes 35280 samples and is cut at 22050, about five eighths
                // of the way up.
                EXPECT_GT (out[(size_t) row.expectedHold - 1], 0.3f) << row.name << ": well into the attack";
                // A segment's first sample is its starting level, so the value repeats once before
                // it falls.
                EXPECT_EQ (out[(size_t) row.expectedHold], out[(size_t) row.expectedHold - 1])
                    << row.name << ": the release starts from the level reached";
                EXPECT_LT (out[(size_t) row.expectedHold + 1], out[(size_t) row.expectedHold]) << row.name;
            }

            // Four seconds is the longest duration, so the envelope is idle before the next row,
            // which uses the same modulator.
            run ((int) (4.0 * rate));
            EXPECT_EQ (adsr().getHoldCounter(), -1) << row.name;
        }
    }

    TEST_F (ADSRModulatorTest, RetriggerStartsTheAttackFromTheCurrentLevel)
    {
        setDuration (0.25);
        adsr().updateControlRate();
        // Read after the settings are taken over, because the release row below is placed 4000
        // samples beyond it.
        const int hold = adsr().getHoldLength();

        struct Row
        {
            const char* name;
            int samplesBefore;
        };

        const Row rows[] = {
            { "idle", 0 }, { "in the attack", 5000 }, { "sustaining", 15000 }, { "in the release", hold + 4000 }
        };

        for (const auto& row : rows)
        {
            run ((int) (2.0 * rate)); // back to idle

            if (row.samplesBefore > 0)
            {
                adsr().trigger (nullptr);
                // Stops one sample short. The next run of 1 supplies the last one, whose value is
                // the level the retrigger has to start from.
                run (row.samplesBefore - 1);
            }

            const float level = row.samplesBefore > 0 ? run (1).back() : 0.0f;
            adsr().trigger (nullptr);
            const auto after = run (200);

            // The new attack's first sample is the current level itself. Starting from 0 would be
            // heard as a click.
            EXPECT_FLOAT_EQ (after[0], level) << row.name << ": no jump";
            EXPECT_GE (after[199], after[0]) << row.name << ": rising again";
            EXPECT_EQ (adsr().getEnvelope().getStage(), 0) << row.name;
            // Counts only the 200 samples since the second trigger, so the gate gets its full
            // length again and what was used before does not shorten it.
            EXPECT_EQ (adsr().getHoldCounter(), 200) << row.name << ": the hold restarts";
        }
    }

    TEST_F (ADSRModulatorTest, SocketFiresOncePerRiseThroughTheThreshold)
    {
        struct Row
        {
            const char* name;
            std::vector<float> socket;
            int fired;
        };

        const Row rows[] = {
            { "0.001 fires", { 0.0f, 0.001f }, 1 },
            { "0.0009 does not", { 0.0f, 0.0009f, 0.0009f }, 0 },
            { "held high fires once", { 1.0f, 1.0f, 1.0f, 1.0f }, 1 },
            { "two rises", { 1.0f, 0.0f, 0.5f, 0.5f }, 2 },
            { "a fall below and back", { 0.002f, 0.0005f, 0.002f }, 2 },
        };

        for (const auto& row : rows)
        {
            // A fresh modulator for each row, so the last socket value of one row cannot hide the
            // first rise of the next.
            rack::slot (manager, 0).getController()->setModulatorType (ModulatorTypes::adsr, nullptr);
            auto& pin = adsr().getTriggerColumn().getPin();
            int fired = 0;

            for (const float value : row.socket)
            {
                pin.setValue (value);
                const int before = adsr().getHoldCounter();
                adsr().getNextValue (nullptr);
                // A trigger sets the counter to 0 and the same sample moves it to 1. In the "two
                // rises" row the counter reads 1, 2, 1, 2 from idle, which counts as two. A
                // counter that was already 0 before the sample is left out, since it reaches 1
                // without a new trigger.
                fired += adsr().getHoldCounter() == 1 && before != 0 ? 1 : 0;
            }

            EXPECT_EQ (fired, row.fired) << row.name;
        }
    }

    TEST_F (ADSRModulatorTest, FiringFromThePassOnlyAsksForTheLight)
    {
        manager.addModulator();
        // A macro at 1.0 cabled to the trigger gives a steady value above the threshold, so the
        // socket sees a single rise.
        rack::makeMacro (manager, 1, 1.0f);
        rack::cable (manager, rack::outputPin (manager, 1, 0), &adsr().getTriggerColumn().getPin());

        rack::runPasses (manager, 1); // the sum reaches the socket after the pass

#if CORVANE_ALLOCATION_HOOKS
        // Begins after the first pass, so it covers just the pass in which the envelope fires.
        CvAllocationGuard guard;
#endif
        rack::runPasses (manager, 1);
#if CORVANE_ALLOCATION_HOOKS
        // Stopped before the checks, so that what they allocate is not counted.
        guard.stop();
        EXPECT_EQ (guard.getNumAllocations(), 0u);
#endif

        EXPECT_EQ (adsr().getHoldCounter(), 1) << "triggered by the socket";
        auto& column = adsr().getTriggerColumn();
        EXPECT_FALSE (column.isLit()) << "the audio thread leaves the button alone";
        EXPECT_FALSE (column.isTimerRunning());

        // Firing leaves only a request, and this call turns it into the light and its timer.
        // Without it the button would stay dark although the envelope runs.
        adsr().panelTick(); // the panel's message-thread clock
        EXPECT_TRUE (column.isLit());
        EXPECT_TRUE (column.isTimerRunning());
        // Called by hand, so the test does not have to wait for the timer.
        column.timerCallback();
        EXPECT_FALSE (column.isLit()) << "the light goes out";

        // A click fires on the message thread and lights at once.
        run ((int) (2.0 * rate));
        column.getTriggerButton().triggerClick();
        // JUCE delivers triggerClick as a message, so nothing has happened until the loop has run.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
        EXPECT_TRUE (column.isLit());
        // Triggered, with no sample drawn since.
        EXPECT_EQ (adsr().getHoldCounter(), 0);
    }

    TEST_F (ADSRModulatorTest, PanelClockRunsWhileAnEnvelopeIsInTheShownRack)
    {
        auto& clock = manager.getPanelClock();
        EXPECT_FALSE (clock.isRunning()) << "the panel is in no editor";

        // A plain component that is not on the desktop is enough here: the clock depends on the
        // panel having a parent and on what the rack shows.
        juce::Component editor;
        manager.setModulationVisible (true);
        editor.addAndMakeVisible (manager);
        manager.updateLayout (true);
        EXPECT_TRUE (clock.isRunning()) << "the envelope's display and light";

        // The controller stays with the slot while its modulators are exchanged, so this reference
        // serves both type changes.
        auto& controller = *rack::slot (manager, 0).getController();
        controller.setModulatorType (ModulatorTypes::sine, nullptr);
        EXPECT_FALSE (clock.isRunning()) << "an LFO without a cable has nothing to light";

        controller.setModulatorType (ModulatorTypes::adsr, nullptr);
        EXPECT_TRUE (clock.isRunning()) << "an envelope comes back";

        // The manager belongs to the product and is only taken out of the component, before that
        // component goes out of scope.
        editor.removeChildComponent (&manager);
        EXPECT_FALSE (clock.isRunning()) << "the editor closed";
    }

    TEST_F (ADSRModulatorTest, NotesHoldTheGateOnlyWithMidiOn)
    {
        setDuration (0.25);
        adsr().updateControlRate();
        const int hold = adsr().getHoldLength();

        juce::MidiBuffer noteOn, noteOff, zeroVelocity, empty;
        noteOn.addEvent (juce::MidiMessage::noteOn (3, 60, (juce::uint8) 100), 0);
        noteOff.addEvent (juce::MidiMessage::noteOff (3, 60), 0);
        // MIDI treats a note-on of velocity 0 as a note-off. This one also differs from the held
        // note in channel and number and is still expected to close the gate.
        zeroVelocity.addEvent (juce::MidiMessage::noteOn (1, 64, (juce::uint8) 0), 0);

        auto context = [] (juce::MidiBuffer& midi)
        {
            ModulationContext c;
            // Only the address is kept, so the buffers above have to live as long as the contexts
            // made from them.
            c.midiBuffer = &midi;
            return c;
        };

        const auto on = context (noteOn);
        const auto off = context (noteOff);
        const auto zero = context (zeroVelocity);
        const auto nothing = context (empty);

        // Off: notes do nothing.
        run (1, &on);
        EXPECT_EQ (adsr().getHoldCounter(), -1) << "MIDI off: a note-on does not trigger";

        adsr().getTriggerColumn().getMidiToggle().setToggleState (true, juce::sendNotificationSync);
        EXPECT_EQ (adsr().getTriggerColumn().getMidiParameter().getValue(), 1.0f);

        // Each round starts idle and holds the same note, and only the event that ends it differs.
        for (const auto* release : { &off, &zero })
        {
#if CORVANE_ALLOCATION_HOOKS
            CvAllocationGuard guard;
#endif
            adsr().getNextValue (&on);
#if CORVANE_ALLOCATION_HOOKS
            guard.stop();
            EXPECT_EQ (guard.getNumAllocations(), 0u) << "reading notes allocates nothing";
#endif
            EXPECT_EQ (adsr().getHoldCounter(), 1) << "a note-on triggers";
            // Goes 1000 samples past the point where the gate would close by itself, so an open
            // gate can only be due to the note.
            run (hold + 1000, &nothing);
            EXPECT_FALSE (adsr().getEnvelope().isReleased()) << "the held note keeps the gate open past the hold";
            EXPECT_TRUE (adsr().getEnvelope().isSustaining());

            run (1, release);
            EXPECT_TRUE (adsr().getEnvelope().isReleased()) << "note-off, or a note-on of velocity 0, releases";
            // One second is longer than the release, a quarter of the 1 s duration, so the
            // envelope reaches idle for the next round.
            run ((int) rate, &nothing);
            EXPECT_EQ (adsr().getHoldCounter(), -1);
        }

        // Turning MIDI off lets a held gate close by itself.
        run (1, &on);
        run (10, &nothing);
        adsr().getTriggerColumn().getMidiToggle().setToggleState (false, juce::sendNotificationSync);
        // With the 11 samples already run this passes the end of the hold, and no note-off was
        // sent. The gate must fall back to its own length.
        run (hold, &nothing);
        EXPECT_TRUE (adsr().getEnvelope().isReleased());
    }

    TEST_F (ADSRModulatorTest, StateRoundTripAndBadValues)
    {
        set (P::attack, 0.1);
        set (P::decayCurve, 0.8);
        set (P::sustain, 0.75);
        setDuration (0.3);
        adsr().getTriggerColumn().getMidiToggle().setToggleState (true, juce::sendNotificationSync);

        juce::XmlElement saved ("mod_0");
        rack::slot (manager, 0).writeState (saved);
        EXPECT_EQ (saved.getStringAttribute ("type"), "adsrmod");
        auto* list = saved.getChildByName ("adsrParams");
        ASSERT_NE (list, nullptr);
        ASSERT_EQ (list->getNumChildElements(), 7);
        EXPECT_EQ (list->getChildElement (3)->getStringAttribute ("name"), "Decay_Curve");
        // The saved scaled value is the curvature and not the knob: (0.5 - 0.8) * 6 is -1.8.
        EXPECT_NEAR (list->getChildElement (3)->getDoubleAttribute ("scaledValue"), -1.8, 1e-6);
        EXPECT_EQ (saved.getChildByName ("sliders")->getNumChildElements(), 2) << "AMP and DUR";

        // Loads into another product and another slot, with and without gain reduction on offer,
        // so the saved type must be found by its name in both cases.
        for (const bool gainReduction : { false, true })
        {
            ModulationTestProduct other;
            other.manager().setGainReductionAvailable (gainReduction);
            rack::slot (other.manager(), 1).readState (saved);
            auto* restored = dynamic_cast<ADSRModulator*> (&rack::modulator (other.manager(), 1));
            ASSERT_NE (restored, nullptr) << "loaded as its own type, gain reduction " << gainReduction;
            EXPECT_EQ (rack::slot (other.manager(), 1).getController()->getTypeBox().getText(), "")
                << "no menu item to show";

            juce::XmlElement again ("mod_0");
            rack::slot (other.manager(), 1).writeState (again);
            again.setAttribute ("index", 0); // the slot's own position
            // With false the order of the attributes counts too, so writing again must repeat the
            // saved element closely.
            EXPECT_TRUE (again.isEquivalentTo (&saved, false)) << saved.toString() << "\n" << again.toString();
        }

        // A missing value, -999, out of range and not a number.
        juce::XmlElement hostile ("mod_0");
        hostile.setAttribute ("type", "adsrmod");
        auto* params = hostile.createNewChildElement ("adsrParams");
        // A null value leaves the attribute out altogether, which is a different case from an
        // unreadable number.
        auto add = [params] (const char* name, const char* value)
        {
            auto* entry = params->createNewChildElement ("adsrParam");
            entry->setAttribute ("name", name);

            if (value != nullptr)
                entry->setAttribute ("value", value);
        };

        add ("Attack", "-999");
        add ("Decay", nullptr);
        add ("Sustain", "7.5");
        add ("Release", "nan");
        add ("Attack_Curve", "-3");
        add ("Decay_Curve", "inf");
        add ("Unknown", "0.1");
        auto* slider = hostile.createNewChildElement ("sliders")->createNewChildElement ("slider");
        slider->setAttribute ("name", "DUR");
        slider->setAttribute ("value", "1e300");

        // The slot still holds the attack, sustain, duration and decay curve set above. A value
        // that was merely skipped would leave those in place, so finding 0.25 for the attack
        // proves a return to the default.
        rack::slot (manager, 0).readState (hostile);
        struct Expect
        {
            P which;
            float value;
        };
        // Finite numbers are limited to 0 to 1, so 7.5 becomes 1 and -3 becomes 0. The marker
        // -999, a missing value, nan and inf all give the parameter's default, and the unknown
        // name is passed over.
        const Expect expected[] = { { P::attack, 0.25f },  { P::decay, 0.15f },      { P::sustain, 1.0f },
                                    { P::release, 0.25f }, { P::attackCurve, 0.0f }, { P::decayCurve, 0.5f } };

        for (const auto& e : expected)
            EXPECT_EQ (adsr().getEnvelopeParameter (e.which).getValue(), e.value)
                << adsr().getEnvelopeParameter (e.which).xmlName;

        EXPECT_EQ (adsr().getDurationSlider()->getParameter()->getValue(), 1.0f) << "DUR clamped";
        // No updateControlRate was called. The clamped 4 s less a quarter for the release is 3 s,
        // or 132300 samples.
        EXPECT_EQ (adsr().getHoldLength(), (int) (4.0 * 0.75 * rate)) << "a loaded envelope takes its settings at once";
    }
} // namespace

namespace
{
    TEST_F (ADSRModulatorTest, RunsGiveWhatSamplesGive)
    {
        // Slot 1 renders in runs, as the pass does for a slot whose trigger
        // carries no cable; slot 0 goes sample by sample.
        rack::slot (manager, 1).getController()->setModulatorType (ModulatorTypes::adsr, nullptr);
        auto& plain = adsr (0);
        auto& runs = adsr (1);
        // A fixed seed makes a failing run repeatable. Numbers are taken from the generator by
        // remainder, because the standard distributions may differ between libraries.
        std::mt19937 generator (11);
        auto randomInt = [&generator] (int below) { return (int) (generator() % (unsigned) below); };

        // As long as the longest run drawn below, which is 128.
        std::vector<ModulationContext> contexts (128);
        std::vector<float> values (128);
        auto setBoth = [&] (P which, float value)
        {
            plain.getEnvelopeParameter (which).setValue (value);
            runs.getEnvelopeParameter (which).setValue (value);
        };

        for (int run = 0; run < 4000; ++run)
        {
            // Values 7 to 15 change nothing, so more than half of the runs simply carry on and the
            // stages get time to pass.
            switch (randomInt (16))
            {
                case 0:
                case 1:
                {
                    const float trigger = randomInt (2) == 0 ? 0.0f : 1.0f;
                    plain.getTriggerColumn().getPin().setValue (trigger);
                    runs.getTriggerColumn().getPin().setValue (trigger);
                    break;
                }
                case 2:
                    plain.releaseGate();
                    runs.releaseGate();
                    break;
                case 3:
                {
                    // One draw serves both envelopes. The longest is 0.039 of 4 s, about 6900
                    // samples, so with runs of up to 128 the stage changes often fall inside a
                    // run.
                    const float duration = 0.001f * (float) randomInt (40);

                    for (auto* m : { &plain, &runs })
                        m->getDurationSlider()->getParameter()->setValue (duration);
                    break;
                }
                case 4:
                    // Reaches both ends of the release, where 0 leaves no release and 1 leaves no
                    // hold.
                    setBoth (P::release, 0.1f * (float) randomInt (11));
                    setBoth (P::attack, 0.1f * (float) randomInt (6));
                    break;
                case 5:
                    setBoth (P::attackCurve, 0.1f * (float) randomInt (11));
                    setBoth (P::sustain, 0.1f * (float) randomInt (11));
                    break;
                case 6:
                    plain.trigger (nullptr);
                    runs.trigger (nullptr);
                    break;
                default:
                    break;
            }

            // Once for both and before either renders, so each envelope meets a change of settings
            // at the same sample.
            plain.updateControlRate();
            runs.updateControlRate();

            const int count = 1 + randomInt (128);
            runs.getNextValues (contexts.data(), count, values.data());

            // Compares exactly, without a tolerance, and stops at the first difference: the
            // envelopes carry their level forward, so the samples after it would mostly differ as
            // well.
            for (int i = 0; i < count; ++i)
                ASSERT_EQ (plain.getNextValue (&contexts[(size_t) i]), values[(size_t) i])
                    << "run " << run << ", sample " << i;

            // Catches a gate position that has drifted while the outputs still agree, as they
            // would during a flat sustain or silence.
            ASSERT_EQ (runs.getHoldCounter(), plain.getHoldCounter()) << "run " << run;
        }
    }
} // namespace
