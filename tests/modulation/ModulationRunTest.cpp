// Runs of passes (processSamples) against the same passes one at a time
// (processSample): two products with the same rack, one driven each way, must
// agree on every socket value, every repaint request, every slot's last value
// and every tick, bit for bit, at the end of each run.

#include "tests/modulation/ModulationTestProduct.h"

#include "gam/Domain.h"
#include "modulation/ADSRModulator.h"
#include "modulation/ModulationOutput.h"
#include "modulation/ModulatorLFO.h"
#include "modulation/MultiSlider.h"
#include "modulation/SHNoiseModulator.h"
#include "modulation/StepModulator.h"
#if CORVANE_ALLOCATION_HOOKS
 #include "tests/support/CvAllocationGuard.h"
#endif

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <utility>
#include <vector>

namespace
{
    ModulatorLFO& lfo (ModulationManager& manager, int slotIndex)
    {
        return dynamic_cast<ModulatorLFO&> (rack::modulator (manager, slotIndex));
    }

    // An LFO running free at 20 x^3 Hz, so that a few hundred passes see it move.
    void freeLfo (ModulationManager& manager, int slotIndex, int typeId, float frequencyNormalised, bool bipolar)
    {
        rack::setType (manager, slotIndex, typeId);
        auto& modulator = lfo (manager, slotIndex);
        modulator.setTempoSync (false);
        modulator.setBipolar (bipolar);
        rack::knob (manager, slotIndex, "FREQ").setValue (frequencyNormalised);
        rack::knob (manager, slotIndex, "AMP").setValue (0.9f);
        modulator.updateControlRate();

        if (auto* noise = dynamic_cast<SHNoiseModulator*> (&modulator))
            noise->seed (77u + (uint32_t) slotIndex);
    }

    void fillRack (ModulationManager& manager, int numSlots)
    {
        while (manager.getNumSlots() < numSlots)
            manager.addModulator();
    }

    // Every shape, unipolar and bipolar: two into Mix, a unipolar square whose
    // sum keeps returning to 0 into Level, the rest into knobs read at the
    // control rate.
    void freeShapes (ModulationTestProduct& product)
    {
        auto& manager = product.manager();
        fillRack (manager, 6);
        freeLfo (manager, 0, ModulatorTypes::sine, 0.7f, true);
        freeLfo (manager, 1, ModulatorTypes::saw, 0.6f, false);
        freeLfo (manager, 2, ModulatorTypes::square, 1.0f, false);
        freeLfo (manager, 3, ModulatorTypes::sampleAndHold, 0.9f, true);
        rack::knob (manager, 3, "SLEW").setValue (0.5f);
        freeLfo (manager, 4, ModulatorTypes::sine, 0.5f, false);
        rack::makeMacro (manager, 5, 0.3f);

        rack::cable (manager, rack::outputPin (manager, 0, 0), product.mix().getInputPin());
        rack::cable (manager, rack::outputPin (manager, 1, 0), product.mix().getInputPin());
        rack::cable (manager, rack::outputPin (manager, 2, 0), product.level().getInputPin());
        rack::cable (manager, rack::outputPin (manager, 3, 0), rack::knobPin (manager, 3, "SLEW"));
        rack::cable (manager, rack::outputPin (manager, 4, 0), rack::knobPin (manager, 0, "FREQ"));
        rack::cable (manager, rack::outputPin (manager, 5, 0), rack::knobPin (manager, 1, "SHAPE"));
    }

    void lfoIntoAnotherAmp (ModulationTestProduct& product)
    {
        auto& manager = product.manager();
        fillRack (manager, 3);
        freeLfo (manager, 0, ModulatorTypes::sine, 0.7f, true);
        freeLfo (manager, 1, ModulatorTypes::saw, 0.8f, true);
        freeLfo (manager, 2, ModulatorTypes::sine, 0.9f, true);
        rack::cable (manager, rack::outputPin (manager, 2, 0), rack::knobPin (manager, 0, "AMP"));
        rack::cable (manager, rack::outputPin (manager, 0, 0), product.mix().getInputPin());
        rack::cable (manager, rack::outputPin (manager, 1, 0), product.level().getInputPin());
    }

    void lfoIntoItsOwnAmpAndScale (ModulationTestProduct& product)
    {
        auto& manager = product.manager();
        freeLfo (manager, 0, ModulatorTypes::sine, 0.75f, true);
        freeLfo (manager, 1, ModulatorTypes::sine, 0.5f, true);
        rack::cable (manager, rack::outputPin (manager, 0, 0), rack::knobPin (manager, 0, "AMP"));
        rack::cable (manager, rack::outputPin (manager, 0, 1), product.mix().getInputPin());
        // A stored connection is the only way into an output's scale socket.
        rack::cable (manager, rack::outputPin (manager, 1, 0), rack::slot (manager, 0).getOutput (1)->getScalePin());
        rack::cable (manager, rack::outputPin (manager, 1, 1), product.level().getInputPin());
    }

    // A square restarts a sine through its trigger, mid-run, and a third LFO
    // moves the sine's PHASE, which a restart reads.
    void squareTriggersASine (ModulationTestProduct& product)
    {
        auto& manager = product.manager();
        fillRack (manager, 3);
        freeLfo (manager, 0, ModulatorTypes::sine, 0.5f, true);
        freeLfo (manager, 1, ModulatorTypes::square, 1.0f, false);
        freeLfo (manager, 2, ModulatorTypes::saw, 0.9f, true);
        rack::cable (manager, rack::outputPin (manager, 1, 0), rack::modulator (manager, 0).getTriggerPins()[0]);
        rack::cable (manager, rack::outputPin (manager, 2, 0), rack::knobPin (manager, 0, "PHASE"));
        rack::cable (manager, rack::outputPin (manager, 0, 0), product.mix().getInputPin());
    }

    // LFOs of every shape with no cable from them, as a new rack's are:
    // nothing but their last values is seen.
    void uncabledShapes (ModulationTestProduct& product)
    {
        auto& manager = product.manager();
        fillRack (manager, 4);
        freeLfo (manager, 0, ModulatorTypes::sine, 0.8f, true);
        freeLfo (manager, 1, ModulatorTypes::saw, 0.6f, false);
        freeLfo (manager, 2, ModulatorTypes::square, 1.0f, true);
        freeLfo (manager, 3, ModulatorTypes::sampleAndHold, 0.9f, false);
    }

    void clickFirstSlot (ModulationTestProduct& product)
    {
        rack::modulator (product.manager(), 0).trigger (nullptr);
    }

    // Two LFOs cabled to Mix, the cable of one later removed: Mix then keeps
    // the other's value, and the removed cable's source stops feeding it.
    void cableRemovedMidway (ModulationTestProduct& product)
    {
        auto& manager = product.manager();
        freeLfo (manager, 0, ModulatorTypes::sine, 0.7f, true);
        freeLfo (manager, 1, ModulatorTypes::square, 0.7f, true);
        rack::cable (manager, rack::outputPin (manager, 0, 0), product.mix().getInputPin());
        rack::cable (manager, rack::outputPin (manager, 1, 0), rack::knobPin (manager, 0, "AMP"));
        rack::cable (manager, rack::outputPin (manager, 1, 1), product.level().getInputPin());
    }

    // Followers of the input and of the gain reduction, and two step
    // sequencers: one running free with a saw into its reset, one stepped by
    // a square into its increment; a follower also moves a step's AMP.
    void followersAndSteps (ModulationTestProduct& product)
    {
        auto& manager = product.manager();
        manager.setGainReductionAvailable (true);
        fillRack (manager, 6);
        rack::setType (manager, 0, ModulatorTypes::inputFollower);
        rack::knob (manager, 0, "SMOOTH").setValue (0.01f);
        freeLfo (manager, 1, ModulatorTypes::square, 1.0f, false);
        rack::setType (manager, 2, ModulatorTypes::gainReduction);
        rack::knob (manager, 2, "AMP").setValue (0.9f);
        freeLfo (manager, 3, ModulatorTypes::stepSequencer, 0.9f, true);
        rack::knob (manager, 3, "SLEW").setValue (0.002f);
        freeLfo (manager, 4, ModulatorTypes::stepSequencer, 0.0f, false);
        freeLfo (manager, 5, ModulatorTypes::saw, 0.7f, true);

        for (int slotIndex : { 3, 4 })
        {
            auto& bars = dynamic_cast<StepModulator&> (rack::modulator (manager, slotIndex)).getMultiSlider();

            for (int i = 0; i < MultiSlider::numBars; ++i)
                bars.setValue (i, (float) ((i * 7 + slotIndex) % 16) / 15.0f);

            bars.setMovement (slotIndex == 3 ? MultiSlider::pingPong1 : MultiSlider::random);
        }

        rack::cable (manager, rack::outputPin (manager, 0, 0), product.mix().getInputPin());
        rack::cable (manager, rack::outputPin (manager, 2, 0), product.level().getInputPin());
        rack::cable (manager, rack::outputPin (manager, 3, 0), product.mix().getInputPin());
        rack::cable (manager, rack::outputPin (manager, 4, 0), product.level().getInputPin());
        rack::cable (manager, rack::outputPin (manager, 1, 0), rack::modulator (manager, 4).getTriggerPins()[0]);
        rack::cable (manager, rack::outputPin (manager, 5, 0), rack::modulator (manager, 3).getTriggerPins()[1]);
        rack::cable (manager, rack::outputPin (manager, 0, 1), rack::knobPin (manager, 3, "AMP"));
    }

    // Six followers in one group, of the input and of the gain reduction,
    // each with its own time and AMP, into both parameters.
    void sixFollowers (ModulationTestProduct& product)
    {
        auto& manager = product.manager();
        manager.setGainReductionAvailable (true);
        fillRack (manager, 6);

        for (int slotIndex = 0; slotIndex < 6; ++slotIndex)
        {
            rack::setType (manager, slotIndex,
                           slotIndex % 3 == 2 ? ModulatorTypes::gainReduction : ModulatorTypes::inputFollower);
            rack::knob (manager, slotIndex, "SMOOTH").setValue (0.005f + 0.01f * (float) slotIndex);
            rack::knob (manager, slotIndex, "AMP").setValue (1.0f - 0.1f * (float) slotIndex);
            rack::cable (manager, rack::outputPin (manager, slotIndex, 0),
                         slotIndex % 2 == 0 ? product.mix().getInputPin() : product.level().getInputPin());
        }
    }

    // An envelope short enough to run its course a few times in a test.
    ADSRModulator& shortEnvelope (ModulationManager& manager, int slotIndex, bool listensToNotes)
    {
        // No menu item offers it.
        rack::slot (manager, slotIndex).getController()->setModulatorType (ModulatorTypes::adsr, nullptr);
        auto& envelope = dynamic_cast<ADSRModulator&> (rack::modulator (manager, slotIndex));
        envelope.getDurationSlider()->getParameter()->setValue (0.01f);
        envelope.getTriggerColumn().getMidiParameter().setValue (listensToNotes ? 1.0f : 0.0f);
        envelope.updateControlRate();
        return envelope;
    }

    PinComponent* triggerPin (ModulationManager& manager, int slotIndex)
    {
        return rack::modulator (manager, slotIndex).getTriggerPins()[0];
    }

    // No cable leads back: a square fires an envelope, which fires a second,
    // which moves a follower's AMP; two more followers of both kinds run free.
    void chainOfEnvelopesAndFollowers (ModulationTestProduct& product)
    {
        auto& manager = product.manager();
        manager.setGainReductionAvailable (true);
        fillRack (manager, 6);
        freeLfo (manager, 0, ModulatorTypes::square, 1.0f, false);
        shortEnvelope (manager, 1, false);
        shortEnvelope (manager, 2, false);

        for (int slotIndex : { 3, 4 })
        {
            rack::setType (manager, slotIndex, ModulatorTypes::inputFollower);
            rack::knob (manager, slotIndex, "SMOOTH").setValue (0.02f * (float) slotIndex);
        }

        rack::setType (manager, 5, ModulatorTypes::gainReduction);

        rack::cable (manager, rack::outputPin (manager, 0, 0), triggerPin (manager, 1));
        rack::cable (manager, rack::outputPin (manager, 1, 0), triggerPin (manager, 2));
        rack::cable (manager, rack::outputPin (manager, 2, 0), rack::knobPin (manager, 3, "AMP"));
        rack::cable (manager, rack::outputPin (manager, 1, 1), product.mix().getInputPin());
        rack::cable (manager, rack::outputPin (manager, 3, 0), product.level().getInputPin());

        rack::cable (manager, rack::outputPin (manager, 4, 0), product.mix().getInputPin());
        rack::cable (manager, rack::outputPin (manager, 5, 0), product.level().getInputPin());
    }

    // Two LFOs move each other's AMP; the cycle fires an envelope, and a
    // second envelope fires itself through its own output once a click
    // starts it, a square firing it too.
    void cycleAndEnvelopeFiringItself (ModulationTestProduct& product)
    {
        auto& manager = product.manager();
        fillRack (manager, 5);
        freeLfo (manager, 0, ModulatorTypes::sine, 0.8f, true);
        freeLfo (manager, 1, ModulatorTypes::saw, 0.9f, true);
        shortEnvelope (manager, 2, false);
        shortEnvelope (manager, 3, false);
        freeLfo (manager, 4, ModulatorTypes::square, 0.9f, false);

        rack::cable (manager, rack::outputPin (manager, 0, 0), rack::knobPin (manager, 1, "AMP"));
        rack::cable (manager, rack::outputPin (manager, 1, 0), rack::knobPin (manager, 0, "AMP"));
        rack::cable (manager, rack::outputPin (manager, 1, 1), triggerPin (manager, 2));
        rack::cable (manager, rack::outputPin (manager, 3, 0), triggerPin (manager, 3));
        rack::cable (manager, rack::outputPin (manager, 4, 0), triggerPin (manager, 3));
        rack::cable (manager, rack::outputPin (manager, 2, 0), product.mix().getInputPin());
        rack::cable (manager, rack::outputPin (manager, 3, 1), product.level().getInputPin());
    }

    void clickSecondEnvelope (ModulationTestProduct& product)
    {
        dynamic_cast<ADSRModulator&> (rack::modulator (product.manager(), 3)).trigger (nullptr);
    }

    // Envelopes listening to notes as well as to a square, one firing the next.
    void envelopesOnNotes (ModulationTestProduct& product)
    {
        auto& manager = product.manager();
        fillRack (manager, 3);
        freeLfo (manager, 0, ModulatorTypes::square, 0.95f, false);
        shortEnvelope (manager, 1, true);
        shortEnvelope (manager, 2, true);
        rack::cable (manager, rack::outputPin (manager, 0, 0), triggerPin (manager, 1));
        rack::cable (manager, rack::outputPin (manager, 1, 0), triggerPin (manager, 2));
        rack::cable (manager, rack::outputPin (manager, 1, 1), product.mix().getInputPin());
        rack::cable (manager, rack::outputPin (manager, 2, 0), product.level().getInputPin());
    }

    // Envelopes of different lengths fired side by side by two squares (or a
    // square and a saw, whose sums change on every pass), one trigger taking
    // both, the second also moving an output's scale, one envelope listening
    // to notes; a fourth envelope fired by the first, which so runs after them.
    void envelopesSideBySide (ModulationTestProduct& product, int secondType)
    {
        auto& manager = product.manager();
        fillRack (manager, 6);
        freeLfo (manager, 0, ModulatorTypes::square, 1.0f, false);
        freeLfo (manager, 1, secondType, 0.8f, false);
        const float durations[] = { 0.01f, 0.02f, 0.006f, 0.015f };

        for (int slotIndex = 2; slotIndex < 6; ++slotIndex)
        {
            auto& envelope = shortEnvelope (manager, slotIndex, slotIndex == 4);
            envelope.getDurationSlider()->getParameter()->setValue (durations[slotIndex - 2]);
            envelope.getEnvelopeParameter (CvADSRComponent::decayCurve).setValue (0.1f * (float) slotIndex);
            envelope.updateControlRate();
        }

        rack::cable (manager, rack::outputPin (manager, 0, 0), triggerPin (manager, 2));
        rack::cable (manager, rack::outputPin (manager, 0, 1), triggerPin (manager, 3));
        rack::cable (manager, rack::outputPin (manager, 1, 0), triggerPin (manager, 3));
        rack::cable (manager, rack::outputPin (manager, 1, 1), triggerPin (manager, 4));
        rack::cable (manager, rack::outputPin (manager, 2, 0), triggerPin (manager, 5));
        rack::cable (manager, rack::outputPin (manager, 1, 0), rack::slot (manager, 4).getOutput (0)->getScalePin());
        rack::cable (manager, rack::outputPin (manager, 2, 1), product.mix().getInputPin());
        rack::cable (manager, rack::outputPin (manager, 3, 0), product.level().getInputPin());
        rack::cable (manager, rack::outputPin (manager, 4, 0), product.mix().getInputPin());
        rack::cable (manager, rack::outputPin (manager, 5, 0), product.level().getInputPin());
    }

    void envelopesFiredBySquares (ModulationTestProduct& product)
    {
        envelopesSideBySide (product, ModulatorTypes::square);
    }

    void envelopesFiredBySquareAndSaw (ModulationTestProduct& product)
    {
        envelopesSideBySide (product, ModulatorTypes::saw);
    }

    void clickThirdSlot (ModulationTestProduct& product)
    {
        rack::modulator (product.manager(), 3).trigger (nullptr);
    }

    // A cable that closes a loop while the rack runs: the second envelope
    // moves the square's AMP.
    void closeLoopThroughSquare (ModulationTestProduct& product)
    {
        auto& manager = product.manager();
        rack::cable (manager, rack::outputPin (manager, 2, 1), rack::knobPin (manager, 0, "AMP"));
    }

    void removeCablesIntoAmp (ModulationTestProduct& product)
    {
        auto& manager = product.manager();

        if (auto* cable = manager.findCable (rack::outputPin (manager, 1, 0), rack::knobPin (manager, 0, "AMP")))
        {
            manager.removeConnection (cable);
            delete cable;
            manager.refreshSlots();
        }
    }

    // Lightpads with no block, as most racks that hold one have: two cabled
    // into Mix beside an LFO, one into Level.
    void lightpadsWithoutABlock (ModulationTestProduct& product)
    {
        auto& manager = product.manager();
        fillRack (manager, 3);
        freeLfo (manager, 0, ModulatorTypes::sine, 0.7f, true);

        for (int slotIndex : { 1, 2 })
        {
            rack::setType (manager, slotIndex, ModulatorTypes::lightpad);
            rack::knob (manager, slotIndex, "AMP").setValue (1.0f);
        }

        rack::cable (manager, rack::outputPin (manager, 0, 0), product.mix().getInputPin());
        rack::cable (manager, rack::outputPin (manager, 1, 0), product.mix().getInputPin());
        rack::cable (manager, rack::outputPin (manager, 1, 3), product.mix().getInputPin());
        rack::cable (manager, rack::outputPin (manager, 2, 1), product.level().getInputPin());
    }

    // The scales of the Lightpads' cabled outputs turn negative, and their
    // sockets' zeros with them.
    void turnLightpadScalesNegative (ModulationTestProduct& product)
    {
        auto& manager = product.manager();

        for (auto [slotIndex, outputIndex] : { std::pair { 1, 0 }, std::pair { 1, 3 }, std::pair { 2, 1 } })
            rack::slot (manager, slotIndex).getOutput (outputIndex)->getScaleParameter()->setValue (0.1f);
    }

    struct RunCase
    {
        const char* name;
        std::function<void (ModulationTestProduct&)> build;
        // Applied to both products between two runs, after half the passes.
        std::function<void (ModulationTestProduct&)> halfway;
        // Notes on and off fall on passes here and there.
        bool notes = false;
        // Now and then a sample is infinite or not a number.
        bool oddSamples = false;
    };

    std::ostream& operator<< (std::ostream& stream, const RunCase& c)
    {
        return stream << c.name;
    }

    void muteBoth (ModulationTestProduct& product)
    {
        product.manager().setMuted (! product.manager().isMuted());
    }

    // The first difference between the two racks, or success.
    testing::AssertionResult sameRack (ModulationManager& single, ModulationManager& runs)
    {
        const auto& a = single.getSockets();
        const auto& b = runs.getSockets();

        if (a.size() != b.size())
            return testing::AssertionFailure() << a.size() << " sockets against " << b.size();

        for (int i = 0; i < a.size(); ++i)
        {
            const float va = a[i]->getValue(), vb = b[i]->getValue();

            if (std::memcmp (&va, &vb, sizeof (float)) != 0)
                return testing::AssertionFailure()
                       << "socket " << i << " (" << a[i]->key << ") " << va << " against " << vb;

            if (a[i]->takeRefreshRequest() != b[i]->takeRefreshRequest())
                return testing::AssertionFailure() << "repaint request of socket " << i << " (" << a[i]->key << ")";
        }

        for (int i = 0; i < single.getNumSlots(); ++i)
            if (single.getSlot (i)->getLastValue() != runs.getSlot (i)->getLastValue())
                return testing::AssertionFailure() << "last value of slot " << i;

        return testing::AssertionSuccess();
    }

    class ModulationRuns : public testing::TestWithParam<RunCase>
    {
    protected:
        void SetUp() override { gam::Domain::setSampleRate (44100.0); }
    };

    TEST_P (ModulationRuns, RunsMatchSinglePassesBitForBit)
    {
        const auto& c = GetParam();
        ModulationTestProduct single, batched;

        for (auto* product : { &single, &batched })
        {
            c.build (*product);
            // Both start from the state the first pass after building sees.
            product->manager().resetModulators();
        }

        ASSERT_TRUE (sameRack (single.manager(), batched.manager())) << "before any pass";

        constexpr int totalPasses = 6000;
        std::vector<ModulationContext> contexts ((size_t) totalPasses);
        juce::Random random (42);

        for (auto& context : contexts)
        {
            context.input = context.followerInput = random.nextFloat() - 0.5f;
            context.gainReduction = std::abs (context.input) * 2.0f;
        }

        if (c.oddSamples)
            for (size_t i = 0; i < contexts.size(); i += 37 + i % 29)
            {
                const auto odd = i % 3 == 0   ? std::numeric_limits<float>::infinity()
                                 : i % 3 == 1 ? -std::numeric_limits<float>::infinity()
                                              : std::numeric_limits<float>::quiet_NaN();
                (i % 2 == 0 ? contexts[i].input : contexts[i].gainReduction) = odd;
            }

        std::vector<juce::MidiBuffer> notes (c.notes ? 40 : 0);

        for (size_t n = 0; n < notes.size(); ++n)
        {
            const auto message =
                n % 2 == 0 ? juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100) : juce::MidiMessage::noteOff (1, 60);
            notes[n].addEvent (message, 0);
            contexts[(size_t) random.nextInt (totalPasses)].midiBuffer = &notes[n];
        }

        bool halfwayDone = false;

        for (int pass = 0; pass < totalPasses;)
        {
            if (! halfwayDone && pass >= totalPasses / 2 && c.halfway != nullptr)
            {
                c.halfway (single);
                c.halfway (batched);
                halfwayDone = true;
            }

            // Runs of every length up to the next tick, single passes among them.
            const int length =
                juce::jmin (totalPasses - pass, 1 + random.nextInt (batched.manager().getPassesUntilTick()));
            bool singleTicked = false;

            for (int i = 0; i < length; ++i)
                singleTicked = single.manager().processSample (&contexts[(size_t) (pass + i)]);

            const bool runTicked = batched.manager().processSamples (&contexts[(size_t) pass], length);
            pass += length;

            ASSERT_EQ (runTicked, singleTicked) << "run ending at pass " << pass;
            ASSERT_TRUE (sameRack (single.manager(), batched.manager())) << "run ending at pass " << pass;
            ASSERT_EQ (single.mix().getScaledValue(), batched.mix().getScaledValue()) << "pass " << pass;
            ASSERT_EQ (single.level().getScaledValue(), batched.level().getScaledValue()) << "pass " << pass;
        }
    }

    INSTANTIATE_TEST_SUITE_P (
        Racks, ModulationRuns,
        testing::Values (
            RunCase { "FreeShapesIntoParametersAndKnobs", freeShapes, nullptr },
            RunCase { "FreeShapesMutedHalfway", freeShapes, muteBoth },
            RunCase { "UncabledShapesOneRestartedHalfway", uncabledShapes, clickFirstSlot },
            RunCase { "LfoIntoAnotherAmp", lfoIntoAnotherAmp, nullptr },
            RunCase { "LfoIntoItsOwnAmpAndScale", lfoIntoItsOwnAmpAndScale, nullptr },
            RunCase { "SquareTriggersASine", squareTriggersASine, nullptr },
            RunCase { "CableIntoAmpRemovedHalfway", cableRemovedMidway, removeCablesIntoAmp },
            RunCase { "FollowersAndStepSequencers", followersAndSteps, nullptr },
            RunCase { "ChainOfEnvelopesAndFollowers", chainOfEnvelopesAndFollowers, nullptr },
            RunCase { "ChainOfEnvelopesMutedHalfway", chainOfEnvelopesAndFollowers, muteBoth },
            RunCase { "CycleAndEnvelopeFiringItself", cycleAndEnvelopeFiringItself, clickSecondEnvelope },
            RunCase { "EnvelopesOnNotesLoopClosedHalfway", envelopesOnNotes, closeLoopThroughSquare, true },
            RunCase { "SixFollowersOnOddSamples", sixFollowers, nullptr, false, true },
            RunCase { "EnvelopesSideBySide", envelopesFiredBySquares, clickThirdSlot, true },
            RunCase { "EnvelopesSideBySideOneFedOnEveryPass", envelopesFiredBySquareAndSaw, clickThirdSlot, true },
            RunCase { "LightpadsWithoutABlockScalesTurnedHalfway", lightpadsWithoutABlock,
                      turnLightpadScalesNegative }),
        [] (const testing::TestParamInfo<RunCase>& paramInfo) { return std::string (paramInfo.param.name); });

    struct ModulationRunLimits : public ::testing::Test
    {
        ModulationTestProduct product;
        ModulationManager& manager = product.manager();
    };

    TEST_F (ModulationRunLimits, ARunLongerThanAPeriodStillTicksEveryHundredPasses)
    {
        std::vector<ModulationContext> contexts (350);

        // 130 passes: ticks at 100; the run ends 30 into the next period.
        EXPECT_FALSE (manager.processSamples (contexts.data(), 130));
        EXPECT_EQ (manager.getSampleCounter(), 30);
        EXPECT_EQ (manager.getPassesUntilTick(), 70);

        // 270 more: ticks at 200, 300 and 400, the last on the run's last pass.
        EXPECT_TRUE (manager.processSamples (contexts.data(), 270));
        EXPECT_EQ (manager.getSampleCounter(), 0);

        EXPECT_FALSE (manager.processSamples (contexts.data(), 0)) << "an empty run is no pass";
        EXPECT_EQ (manager.getSampleCounter(), 0);
    }

    TEST_F (ModulationRunLimits, ARunWhileTheStructureIsBusyIsSkippedWhole)
    {
        rack::makeMacro (manager, 0, 0.75f);
        rack::cable (manager, rack::outputPin (manager, 0, 0), product.mix().getInputPin());
        std::vector<ModulationContext> contexts (100);
        manager.processSamples (contexts.data(), 10);
        rack::knob (manager, 0, "AMP").setValue (1.0f);

        {
            const ModulationManager::ScopedStructureChange change (manager);
            EXPECT_FALSE (manager.processSamples (contexts.data(), 90)) << "the run would have ticked";
        }

        EXPECT_EQ (manager.getSampleCounter(), 10) << "the counter does not advance";
        EXPECT_FLOAT_EQ (product.mix().getInputPin()->getValue(), 0.5f) << "sockets keep the last completed pass";

        EXPECT_TRUE (manager.processSamples (contexts.data(), 90));
        EXPECT_FLOAT_EQ (product.mix().getInputPin()->getValue(), 1.0f);
    }

    TEST_F (ModulationRunLimits, RunsAllocateNothing)
    {
#if ! CORVANE_ALLOCATION_HOOKS
        GTEST_SKIP() << "needs the allocation hooks, which a sanitizer build goes without";
#else
        // Free slots, two followers side by side, slots fed by others (an LFO
        // into another's AMP) and a loop (a sample-and-hold into its own AMP,
        // its trigger fired by the LFO).
        fillRack (manager, 6);
        rack::setType (manager, 1, ModulatorTypes::square);
        rack::setType (manager, 2, ModulatorTypes::sampleAndHold);
        rack::setType (manager, 4, ModulatorTypes::inputFollower);
        rack::setType (manager, 5, ModulatorTypes::inputFollower);
        rack::cable (manager, rack::outputPin (manager, 4, 0), product.mix().getInputPin());
        rack::cable (manager, rack::outputPin (manager, 5, 0), product.level().getInputPin());
        rack::cable (manager, rack::outputPin (manager, 2, 0), rack::knobPin (manager, 2, "AMP"));
        rack::cable (manager, rack::outputPin (manager, 1, 0), rack::knobPin (manager, 0, "AMP"));
        rack::cable (manager, rack::outputPin (manager, 1, 1), rack::modulator (manager, 2).getTriggerPins()[0]);
        rack::cable (manager, rack::outputPin (manager, 0, 0), product.mix().getInputPin());
        rack::cable (manager, rack::outputPin (manager, 3, 0), product.level().getInputPin());
        std::vector<ModulationContext> contexts (100);

        CvAllocationGuard guard;

        for (int block = 0; block < 20; ++block)
            manager.processSamples (contexts.data(), manager.getPassesUntilTick());

        guard.stop();

        EXPECT_EQ (guard.getNumAllocations(), 0u) << guard.describeCallers().joinIntoString ("\n");
        EXPECT_EQ (guard.getNumDeallocations(), 0u);
#endif
    }
} // namespace
