/*
 * Drives the modulation manager pass by pass and checks what a pass does: it moves the modulators,
 * adds their scaled outputs into the sockets they are cabled to, and reports a control-rate tick
 * on every hundredth completed pass. A parameter then reads its stored value plus its socket's
 * sum, clamped to its range. The sample counter lives in the manager and carries over between
 * calls, so tests that count ticks depend on how many passes came before. Other tests cover a busy
 * structure, muting, feedback, tempo limits and allocations on the audio thread.
 */
#include "tests/modulation/ModulationTestProduct.h"

#include "modulation/ModulatorLFO.h"
#if CORVANE_ALLOCATION_HOOKS
 #include "tests/support/CvAllocationGuard.h"
#endif

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace
{
    struct ModulationPass : public ::testing::Test
    {
        ModulationTestProduct product;
        ModulationManager& manager = product.manager();
    };

    // The samples (counted from 1 over the whole run) on which the pass asked
    // for a parameter reading, when the product calls it in blocks.
    juce::Array<int> tickSamples (ModulationManager& manager, int blockSize, int totalSamples)
    {
        // The block size only groups the calls and is not passed on to the manager. The count goes
        // up before a tick is recorded, so the hundredth call is noted as 100. It matches the
        // manager's own counter only if no pass has run before.
        juce::Array<int> ticks;
        ModulationContext context;
        int sample = 0;

        while (sample < totalSamples)
        {
            for (int i = 0; i < blockSize && sample < totalSamples; ++i)
            {
                const bool ticked = manager.processSample (&context);
                ++sample;

                if (ticked)
                    ticks.add (sample);
            }
        }

        return ticks;
    }

    TEST_F (ModulationPass, ControlRateTickIsCountedAcrossBlocks)
    {
        for (const int blockSize : { 64, 1, 37, 100, 512 })
        {
            // A new product for each block size starts its counter at 0, and leaves the fixture's
            // own manager without a pass for the second half of the test.
            ModulationTestProduct fresh;
            const auto ticks = tickSamples (fresh.manager(), blockSize, 350);
            EXPECT_EQ (ticks, juce::Array<int> ({ 100, 200, 300 })) << "blocks of " << blockSize;
        }

        // Blocks of 64: the first tick falls on the 36th sample of the second block.
        ModulationContext context;
        int block = 0, sampleInBlock = 0;

        for (bool ticked = false; ! ticked;)
        {
            ++block;

            // 100 passes are one full block of 64 and 36 more. The break leaves sampleInBlock at
            // the sample that ticked, and the outer loop then ends because ticked is true.
            for (sampleInBlock = 1; sampleInBlock <= 64; ++sampleInBlock)
                if ((ticked = manager.processSample (&context)))
                    break;
        }

        EXPECT_EQ (block, 2);
        EXPECT_EQ (sampleInBlock, 36);
    }

    TEST_F (ModulationPass, TickStillComesWithAnEmptyRack)
    {
        // Cabled first, so that removing the slots also has to clear a cable and the value it
        // would bring to Mix.
        rack::cable (manager, rack::outputPin (manager, 0, 0), product.mix().getInputPin());
        manager.removeModulator (manager.getSlot (0));
        // The second slot has moved up to position 0 by now, so the same call empties the rack.
        manager.removeModulator (manager.getSlot (0));
        ASSERT_EQ (manager.getNumSlots(), 0);
        ASSERT_EQ (manager.getNumCables(), 0) << "removing a slot takes its cables";

        EXPECT_FALSE (rack::runPasses (manager, 99));
        EXPECT_TRUE (rack::runPasses (manager, 1));
        EXPECT_EQ (product.mix().getInputPin()->getValue(), 0.0f);
        // With no cable left the socket adds nothing, and Mix reads its stored 0.5.
        EXPECT_EQ (product.mix().getScaledValue(), 0.5f);
    }

    TEST_F (ModulationPass, PassesWhileTheStructureIsBusyChangeNothing)
    {
        rack::makeMacro (manager, 0, 0.75f);
        rack::cable (manager, rack::outputPin (manager, 0, 0), product.mix().getInputPin());
        rack::runPasses (manager, 10);
        // A macro at 0.75 gives 2 x 0.75 - 1 = 0.5, which has reached the socket during these ten
        // passes.
        const float before = product.mix().getInputPin()->getValue();
        // Would raise the socket to 1.0 on the next completed pass, so a pass that slips through
        // during the change cannot go unnoticed.
        rack::knob (manager, 0, "AMP").setValue (1.0f);

        std::atomic<bool> held { false }, release { false };
        std::thread holder (
            [&]
            {
                const ModulationManager::ScopedStructureChange change (manager);
                held = true;

                while (! release)
                    std::this_thread::yield();
            });

        // The change has to be under way before the first pass is tried, or that pass would
        // complete.
        while (! held)
            std::this_thread::yield();

        // From a counter of 10, 250 completed passes would have crossed two ticks.
        EXPECT_FALSE (rack::runPasses (manager, 250)) << "no tick while a change is under way";
        EXPECT_EQ (manager.getSampleCounter(), 10) << "the counter does not advance";
        EXPECT_EQ (product.mix().getInputPin()->getValue(), before) << "sockets keep the last completed pass";

        release = true;
        // After the join the change has ended for certain, so the single pass below must complete
        // and take the counter from 10 to 11.
        holder.join();

        rack::runPasses (manager, 1);
        EXPECT_EQ (product.mix().getInputPin()->getValue(), 1.0f);
        EXPECT_EQ (manager.getSampleCounter(), 11);
    }

    TEST_F (ModulationPass, CablesIntoOneSocketAddAndMuteSilencesThem)
    {
        manager.addModulator();
        rack::makeMacro (manager, 0, 0.75f);  // +0.5
        rack::makeMacro (manager, 1, 0.625f); // +0.25
        rack::makeMacro (manager, 2, 0.25f);  // -0.5
        auto* mix = product.mix().getInputPin();
        rack::cable (manager, rack::outputPin (manager, 0, 0), mix);
        rack::cable (manager, rack::outputPin (manager, 1, 0), mix);
        rack::cable (manager, rack::outputPin (manager, 2, 0), product.level().getInputPin());

        rack::runPasses (manager, 1);
        // 0.5 + 0.25 from the two macros. The socket keeps the plain sum; the limit applies where
        // the parameter is read, as Mix's 0.5 + 0.75 = 1.25 becomes 1.
        EXPECT_FLOAT_EQ (mix->getValue(), 0.75f);
        EXPECT_FLOAT_EQ (product.mix().getScaledValue(), 1.0f) << "clamped to the top";
        EXPECT_FLOAT_EQ (product.level().getScaledValue(), 0.0f) << "clamped to the bottom";
        // Taking a request clears it, so the one checked after muting can only come from the mute.
        mix->takeRefreshRequest();

        manager.setMuted (true);
        rack::runPasses (manager, 1);
        EXPECT_EQ (mix->getValue(), 0.0f);
        EXPECT_EQ (product.mix().getScaledValue(), 0.5f) << "muted, the stored value is read";
        EXPECT_TRUE (mix->takeRefreshRequest()) << "the control repaints once at the unmodulated value";
        // The socket stays at 0 on this pass, and an unchanged value asks for no further repaint.
        rack::runPasses (manager, 1);
        EXPECT_FALSE (mix->takeRefreshRequest()) << "only once";

        manager.setMuted (false);
        rack::runPasses (manager, 1);
        EXPECT_FLOAT_EQ (mix->getValue(), 0.75f);
    }

    TEST_F (ModulationPass, MacroFeedingItsOwnAmpTakesEffectOneSampleLater)
    {
        rack::makeMacro (manager, 0, 0.75f);
        auto* output = rack::outputPin (manager, 0, 0);
        rack::cable (manager, output, rack::knobPin (manager, 0, "AMP"));

        // The first pass still reads AMP at 0.75 and gives 0.5. The next adds that 0.5 from the
        // socket: 1.25, clamped to 1, gives 1.0, and there it stays.
        const float expected[] = { 0.5f, 1.0f, 1.0f };

        for (int pass = 0; pass < 3; ++pass)
        {
            rack::runPasses (manager, 1);
            EXPECT_FLOAT_EQ (output->getValue(), expected[pass]) << "pass " << pass;
        }
    }

    // Every output socket is on show in the panel, with a cable or without:
    // after each pass, or each run of passes, it holds its output's scale
    // times its slot's last value. Slot 0 runs free with a second output of
    // its own, slot 1 feeds its own AMP and so runs pass by pass, slot 2 has
    // no cable at all.
    TEST_F (ModulationPass, EveryOutputSocketShowsItsValue)
    {
        manager.addModulator();

        for (int i = 0; i < 3; ++i)
        {
            auto& lfo = dynamic_cast<ModulatorLFO&> (rack::modulator (manager, i));
            // Free running, so that FREQ sets the speed; the three slots get 0.6, 0.7 and 0.8.
            lfo.setTempoSync (false);
            rack::knob (manager, i, "FREQ").setValue (0.6f + 0.1f * (float) i);
            // Applies the new settings at once: the calls below add up to 59 passes, too few to
            // reach the first tick.
            lfo.updateControlRate();
        }

        rack::cable (manager, rack::outputPin (manager, 0, 0), product.mix().getInputPin());
        rack::cable (manager, rack::outputPin (manager, 1, 0), rack::knobPin (manager, 1, "AMP"));
        // Cabling a slot's last free output gives it another one, so the two cabled slots have two
        // and the uncabled slot still has one.
        ASSERT_EQ (rack::slot (manager, 0).getNumOutputs(), 2);
        ASSERT_EQ (rack::slot (manager, 1).getNumOutputs(), 2);
        ASSERT_EQ (rack::slot (manager, 2).getNumOutputs(), 1);
        rack::slot (manager, 0).getOutput (1)->getScaleParameter()->setValue (0.3f);

        std::vector<ModulationContext> contexts (37);

        // Switches between single passes and runs on the same rack, so each way has to pick up
        // where the other left off. 37 is the longest run and sets the number of contexts.
        for (const int passesPerCall : { 1, 37, 1, 20 })
        {
            const auto previous = rack::outputPin (manager, 2, 0)->getValue();

            if (passesPerCall == 1)
                manager.processSample (contexts.data());
            else
                manager.processSamples (contexts.data(), passesPerCall);

            for (int s = 0; s < manager.getNumSlots(); ++s)
            {
                auto& slot = rack::slot (manager, s);

                for (int o = 0; o < slot.getNumOutputs(); ++o)
                {
                    const float expected =
                        slot.getOutput (o)->getScaleParameter()->getScaledValue() * slot.getLastValue();
                    // A socket that was never written could pass the comparison below if zero were
                    // expected.
                    EXPECT_NE (expected, 0.0f) << "slot " << s << ", output " << o;
                    EXPECT_EQ (slot.getOutputPin (o)->getValue(), expected)
                        << "slot " << s << ", output " << o << ", " << passesPerCall << " passes a call";
                }
            }

            EXPECT_NE (rack::outputPin (manager, 2, 0)->getValue(), previous) << "it moves";
        }
    }

    TEST_F (ModulationPass, TempoBelowOneBpmFallsBackTo120)
    {
        // Tempo passed in and tempo kept. Exactly 1 is still accepted. NaN needs its own row
        // because it compares false with everything, so a plain test for less than 1 would let it
        // through.
        const float rows[][2] = { { 0.5f, 120.0f },
                                  { 1.0f, 1.0f },
                                  { 0.0f, 120.0f },
                                  { -3.0f, 120.0f },
                                  { 140.0f, 140.0f },
                                  { std::numeric_limits<float>::quiet_NaN(), 120.0f },
                                  { std::numeric_limits<float>::infinity(), 120.0f } };

        for (const auto& row : rows)
        {
            manager.setTempo (row[0]);
            EXPECT_EQ (manager.getTempoSync()->bpm.load(), row[1]) << "setTempo " << row[0];
        }
    }

    TEST_F (ModulationPass, TheAudioThreadDoesNotAllocateEvenWhenATriggerFires)
    {
#if ! CORVANE_ALLOCATION_HOOKS
        GTEST_SKIP() << "needs the allocation hooks, which a sanitizer build goes without";
#else
        // A full rack: LFOs of every kind, a macro into every trigger.
        for (int i = manager.getNumSlots(); i < ModulationManager::maxSlots; ++i)
            manager.addModulator();

        rack::setType (manager, 1, ModulatorTypes::saw);
        rack::setType (manager, 2, ModulatorTypes::square);
        rack::setType (manager, 3, ModulatorTypes::sampleAndHold);
        // At 0.5 the macro puts out 0, so the triggers it feeds start low.
        rack::makeMacro (manager, 5, 0.5f);
        auto* macroOut = rack::outputPin (manager, 5, 0);

        for (int i = 0; i < 4; ++i)
        {
            rack::cable (manager, macroOut, rack::modulator (manager, i).getTriggerPins()[0]);
            rack::cable (manager, rack::outputPin (manager, i, 0), product.mix().getInputPin());
        }

        // Three ticks' worth of passes before anything is counted, so that one-time work is over
        // when the guard starts.
        rack::runPasses (manager, 300);
        // Takes the macro from 0 to 1, the rising edge that falls inside the guarded passes.
        rack::knob (manager, 5, "AMP").setValue (1.0f); // every trigger rises on the next pass

        CvAllocationGuard guard;
        rack::runPasses (manager, 1000);
        manager.resetModulators();
        // Stopped before the checks, whose own messages may allocate.
        guard.stop();

        EXPECT_EQ (guard.getNumAllocations(), 0u) << guard.describeCallers().joinIntoString ("\n");
        EXPECT_EQ (guard.getNumDeallocations(), 0u);
#endif
    }
} // namespace
