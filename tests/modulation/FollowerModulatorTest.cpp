/*
 * Checks the followers of input, sidechain and gain reduction against a formula worked out
 * separately in double precision, then their timing, reset, panels and sidechain handling. Most
 * tests put a follower in a slot through the fixture and push samples straight into getNextValue,
 * so they call updateControlRate themselves where a running rack would do it. The sample rate is
 * one shared object that outlives each test, so tests whose figures depend on it set it first.
 * Sidechain availability goes the other way: the manager stores a report, and each follower
 * applies it later on the message thread. The last test runs the whole rack and counts
 * allocations.
 */
#include "tests/modulation/ModulationTestProduct.h"

#include "framework/controls/AutomatableCvSVGButton.h"
#include "framework/controls/AutomatableCvSlider.h"
#include "framework/dsp/SampleRate.h"
#include "modulation/GainReductionModulator.h"
#include "modulation/InputFollowerModulator.h"
#if CORVANE_ALLOCATION_HOOKS
 #include "tests/support/CvAllocationGuard.h"
#endif

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
    // 2^-20: the follower's -120 dB floor as a level.
    constexpr double levelFloor = 9.5367431640625e-7;

    // A product whose rack offers what product 1's does: the gain-reduction
    // type and the followers' Sidechain button.
    struct FollowerRack : public ::testing::Test
    {
        // Both offers have to be made before the rack is reset, so that its modulators are built
        // with them in force.
        FollowerRack()
        {
            manager.setGainReductionAvailable (true);
            manager.setSidechainOffered (true);
            manager.resetToDefault();
        }

        ModulationTestProduct product;
        ModulationManager& manager = product.manager();

        // Also serves the gain-reduction type, which is the same class. The cast to a reference
        // throws if the slot holds anything else, so a wrong type ends the test at once. Fetch the
        // follower again after changing or reloading the slot instead of keeping the old
        // reference.
        InputFollowerModulator& follower (int slotIndex, int typeId = ModulatorTypes::inputFollower)
        {
            rack::setType (manager, slotIndex, typeId);
            return dynamic_cast<InputFollowerModulator&> (rack::modulator (manager, slotIndex));
        }

        // Notifies synchronously, so the flag and the parameter behind the button have changed
        // when this returns.
        static void click (juce::Button& button, bool on) { button.setToggleState (on, juce::sendNotificationSync); }
    };

    // Says which field of the context carries a row's step; the formula also uses it to choose the
    // factor of 10 or 1.
    enum class Followed
    {
        input,
        sidechain,
        gainReduction
    };

    struct StepRow
    {
        const char* name;
        Followed followed;
        bool sidechainButton;
        // Runs from 0 to 1 with silence in the middle: 0.5 is a factor of 0, and anything below
        // inverts.
        float ampNormalised;
        // Goes into the parameter as it stands, because SMOOTH's value is already in seconds.
        float smoothSeconds;
        float level;
        double rate;
    };

    TEST_F (FollowerRack, LevelStepFollowsTheFollowerFormula)
    {
        // Each row changes the source, the sign, the speed or the sample rate. The two
        // gain-reduction rows differ in the button's state, which must make no difference to them.
        const StepRow rows[] = {
            { "input, AMP and SMOOTH as made", Followed::input, false, 0.625f, 0.2f, 0.5f, 48000.0 },
            { "input, fast, full AMP", Followed::input, false, 1.0f, 0.01f, 0.05f, 48000.0 },
            { "sidechain", Followed::sidechain, true, 0.75f, 0.1f, 0.3f, 44100.0 },
            { "negative AMP inverts", Followed::input, false, 0.25f, 0.05f, 0.2f, 48000.0 },
            { "AMP at the middle is silent", Followed::input, false, 0.5f, 0.2f, 0.5f, 48000.0 },
            { "SMOOTH 0 takes each sample", Followed::input, false, 1.0f, 0.0f, 0.4f, 48000.0 },
            { "gain reduction, no factor 10", Followed::gainReduction, false, 1.0f, 0.2f, 0.5f, 48000.0 },
            { "gain reduction ignores the hidden button", Followed::gainReduction, true, 0.8f, 0.05f, 0.25f, 96000.0 },
        };

        for (const auto& row : rows)
        {
            // Set before the follower is made and before its control-rate update, since the
            // smoothing coefficient depends on the rate.
            SampleRate::instance().setRate (row.rate);
            const bool reduction = row.followed == Followed::gainReduction;
            auto& modulator = follower (0, reduction ? ModulatorTypes::gainReduction : ModulatorTypes::inputFollower);
            modulator.getAmpParameter()->setValue (row.ampNormalised);
            modulator.getSmoothSlider()->getParameter()->setValue (row.smoothSeconds);
            click (*modulator.getSidechainButton(), row.sidechainButton);
            // No rack pass runs in this test, so the control-rate work is done by hand before the
            // first sample.
            modulator.updateControlRate();

            // The followed sample steps from 0 to the level; the others hold another value.
            ModulationContext context;
            context.input = row.followed == Followed::input ? row.level : 0.9f;
            context.followerInput = row.followed == Followed::sidechain ? row.level : 0.9f;
            context.gainReduction = reduction ? row.level : 0.9f;

            // Reference: level(n) = L (1 - k^n), k = exp (ln 0.01 / (SMOOTH x rate)), floored at -120 dB.
            const double k =
                row.smoothSeconds > 0.0f ? std::exp (std::log (0.01) / (row.smoothSeconds * row.rate)) : 0.0;
            // AMP 0.625 becomes 2 x 0.625 - 1 = 0.25, and times 10 that is 2.5, so an input of 0.5
            // settles at 1.25. Gain reduction leaves out the 10.
            const double scale = (2.0 * row.ampNormalised - 1.0) * (reduction ? 1.0 : 10.0);
            // Half a second is 2.5 times the longest SMOOTH in the table, so what remains of the
            // step at the end is 0.01^2.5, or a hundred-thousandth.
            const int numSamples = (int) (0.5 * row.rate);
            int firstMismatch = -1;
            double got = 0.0, expected = 0.0;

            // Counts from 1 because the first output already includes one smoothing step. Stopping
            // at the first mismatch keeps got and expected as they were there, for the message.
            for (int n = 1; n <= numSamples && firstMismatch < 0; ++n)
            {
                got = modulator.getNextValue (&context);
                // With SMOOTH at 0, k is 0 and so is k^n from the first sample on, which makes the
                // level jump straight to L. The floor applies before the scale, so a middle AMP
                // still gives exactly 0.
                expected = scale * std::max ((double) row.level * (1.0 - std::pow (k, n)), levelFloor);

                // The tolerance grows with the scale, as rounding does: 1e-4 at a scale of 10, and
                // 1e-5 at 1 or below.
                if (std::abs (got - expected) > 1.0e-5 * std::max (1.0, std::abs (scale)))
                    firstMismatch = n;
            }

            EXPECT_EQ (firstMismatch, -1) << row.name << ": " << got << " against " << expected;
        }
    }

    TEST_F (FollowerRack, DefaultFollowerReachesNinetyNinePercentInItsSmoothTime)
    {
        // The 9600 samples below last 0.2 s, the default SMOOTH, at this rate and no other.
        SampleRate::instance().setRate (48000.0);
        auto& modulator = follower (0);
        modulator.updateControlRate();

        ModulationContext context;
        context.input = 0.5f;
        float value = 0.0f;

        for (int n = 0; n < 9600; ++n) // 0.2 s
            value = modulator.getNextValue (&context);

        // 0.25 x 0.5 x 10, 1 % short of it.
        EXPECT_NEAR (value, 1.25f * 0.99f, 1.0e-4f);
    }

    TEST_F (FollowerRack, TurningSmoothRetimesAtOnceAndTheRateFollows)
    {
        SampleRate::instance().setRate (48000.0);
        auto& modulator = follower (0);
        auto& meter = modulator.getMeter();

        // Goes through the knob, not the parameter, since it is the knob's own callback that has
        // to retime the meter.
        modulator.getSmoothSlider()->getKnob()->setValue (0.05, juce::sendNotificationSync);
        // The parameter holds a float, and 0.05f widened to double is not 0.05, so the expected
        // value takes the same detour.
        EXPECT_DOUBLE_EQ (meter.getTime(), (double) 0.05f) << "without waiting for the control rate";
        EXPECT_NEAR (meter.getCoefficient(), std::exp (std::log (0.01) / ((double) 0.05f * 48000.0)), 1e-12);

        // Nothing is called on the modulator after this, so the meter has to learn of the new rate
        // by itself. Its 2400 samples become 4800 and the coefficient moves closer to 1.
        SampleRate::instance().setRate (96000.0);
        EXPECT_NEAR (meter.getCoefficient(), std::exp (std::log (0.01) / ((double) 0.05f * 96000.0)), 1e-12);
    }

    TEST_F (FollowerRack, ResetStartsFromSilence)
    {
        auto& modulator = follower (0);
        modulator.updateControlRate();
        ModulationContext context;
        context.input = 0.5f;

        // Enough to lift the level well off the floor. Even at 96000 Hz, 1000 of the 19200 samples
        // in 0.2 s reach 0.5 x (1 - 0.01^(1000/19200)), about 0.107.
        for (int n = 0; n < 1000; ++n)
            modulator.getNextValue (&context);

        ASSERT_GT (modulator.getLevel(), 0.1);
        // Goes through the manager, so this also shows that a reset of the whole rack reaches the
        // follower.
        manager.resetModulators();
        EXPECT_EQ (modulator.getLevel(), levelFloor);

        // Silence leaves the level resting on its floor, not at 0, so the output is a tiny 2.4e-6
        // with AMP's default factor of 0.25.
        context.input = 0.0f;
        EXPECT_FLOAT_EQ (modulator.getNextValue (&context), (float) (0.25 * levelFloor * 10.0));
    }

    TEST_F (FollowerRack, ASampleThatIsNotFiniteCountsAsSilence)
    {
        auto& modulator = follower (0);
        modulator.updateControlRate();
        ModulationContext context;
        context.input = 0.5f;

        // The level has to be up first, or a step towards silence would have nowhere to go.
        for (int n = 0; n < 1000; ++n)
            modulator.getNextValue (&context);

        // The smoother feeds its own result back, so a single NaN or infinity let in would stay in
        // the level for good.
        for (const float bad : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity() })
        {
            const double before = modulator.getLevel();
            context.input = bad;
            const float value = modulator.getNextValue (&context);
            EXPECT_TRUE (std::isfinite (value));
            EXPECT_LT (modulator.getLevel(), before) << "a step towards silence";

            // An ordinary sample afterwards proves that the stored level, not just the output of
            // the bad sample, stayed finite.
            context.input = 0.5f;
            EXPECT_TRUE (std::isfinite (modulator.getNextValue (&context)));
        }
    }

    TEST_F (FollowerRack, PanelsAsEachProductHasThem)
    {
        auto& input = follower (0);
        // Wider than the other two panels to hold the button, whose right edge lies at 126 + 15 =
        // 141.
        EXPECT_EQ (input.getWidth(), 144);
        EXPECT_EQ (input.getSmoothSlider()->getPosition(), juce::Point<int> (68, 20));
        EXPECT_FLOAT_EQ (input.getSmoothSlider()->getParameter()->getValue(), 0.2f);
        EXPECT_EQ (input.getSidechainButton()->getBounds(), juce::Rectangle<int> (126, 4, 15, 15));
        EXPECT_TRUE (input.getSidechainButton()->isVisible());
        EXPECT_EQ (input.getSidechainButton()->getTooltip(), "Sidechain");

        auto& reduction = follower (1, ModulatorTypes::gainReduction);
        EXPECT_EQ (reduction.getWidth(), 121);
        EXPECT_EQ (reduction.getButtons().size(), 1) << "hidden, yet saved";
        EXPECT_FALSE (reduction.getSidechainButton()->isVisible());
        // Minimising and expanding hides and shows the panel's controls, a path that could bring
        // the hidden button back.
        reduction.setMinimized (true);
        reduction.setMinimized (false);
        EXPECT_FALSE (reduction.getSidechainButton()->isVisible()) << "expanding does not show it";
        EXPECT_EQ (reduction.getWidth(), 121);

        // Product 2: no button, no parameter, the base's width.
        ModulationTestProduct plain;
        // This product is given no sidechain offer, so it also shows what a rack does by default.
        rack::setType (plain.manager(), 0, ModulatorTypes::inputFollower);
        auto& plainFollower = dynamic_cast<InputFollowerModulator&> (rack::modulator (plain.manager(), 0));
        EXPECT_EQ (plainFollower.getSidechainButton(), nullptr);
        EXPECT_TRUE (plainFollower.getButtons().isEmpty());
        EXPECT_EQ (plainFollower.getWidth(), 100);
        // The buttons element is written even when it is empty; the check below reads its child
        // count through the returned pointer and needs it to be there.
        juce::XmlElement saved ("mod_0");
        plainFollower.writeState (saved);
        EXPECT_EQ (saved.getChildByName ("buttons")->getNumChildElements(), 0);
    }

    TEST_F (FollowerRack, SidechainButtonFollowsTheAudioThreadsReports)
    {
        auto& modulator = follower (0);
        auto& button = *modulator.getSidechainButton();
        auto& sidechain = *button.parameter;
        // Until told otherwise a follower takes the sidechain to be present, so the button can be
        // used from the start.
        EXPECT_TRUE (button.isEnabled()) << "before any report";

        click (button, true);
        EXPECT_TRUE (modulator.isFollowingSidechain());
        EXPECT_EQ (sidechain.getValue(), 1.0f);

        // The audio thread only stores its report.
        {
#if CORVANE_ALLOCATION_HOOKS
            CvAllocationGuard guard;
#endif
            manager.setSidechainAvailable (false);
#if CORVANE_ALLOCATION_HOOKS
            // Counting ends before the checks, so that nothing the test framework allocates is
            // included.
            guard.stop();
            EXPECT_EQ (guard.getNumAllocations(), 0u);
#endif
        }

        EXPECT_TRUE (button.getToggleState()) << "nothing changes before the message thread looks";

        // Does by hand what the message thread's timer would do. It returns true when there is a
        // change to apply, and losing the sidechain disables the button, switches it off and
        // writes 0 to the parameter, all in one go.
        EXPECT_TRUE (modulator.takeSidechainReport());
        EXPECT_FALSE (button.isEnabled());
        EXPECT_FALSE (button.getToggleState());
        EXPECT_FALSE (modulator.isFollowingSidechain()) << "back to the input";
        EXPECT_EQ (sidechain.getValue(), 0.0f);
        EXPECT_FALSE (modulator.takeSidechainReport()) << "the same report again";

        manager.setSidechainAvailable (true);
        EXPECT_TRUE (modulator.takeSidechainReport());
        EXPECT_TRUE (button.isEnabled());
        EXPECT_FALSE (button.getToggleState()) << "a returning sidechain does not switch it on";

        // The message thread's timer finds a report by itself.
        manager.setSidechainAvailable (false);
        // Lets real timers run for 300 ms, since takeSidechainReport is deliberately not called
        // here.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (300);
        EXPECT_FALSE (button.isEnabled());

        // Made after a report, a follower takes it at once; so does the
        // Gain Reduction follower, whose button is hidden.
        auto& later = follower (1, ModulatorTypes::gainReduction);
        // No report is taken by hand for this one: the state is there as soon as the follower is
        // made.
        EXPECT_FALSE (later.getSidechainButton()->isEnabled());

        // A stored "on" where there is no sidechain loads as "off".
        juce::XmlElement stored ("mod_0");
        stored.setAttribute ("type", "inputFollower");
        auto* entry = stored.createNewChildElement ("buttons")->createNewChildElement ("button");
        entry->setAttribute ("name", "Sidechain");
        entry->setAttribute ("value", 1);
        rack::slot (manager, 0).readState (stored);
        // Loading can put a new modulator in the slot, so it is looked up again and the earlier
        // references are left alone.
        auto& loaded = dynamic_cast<InputFollowerModulator&> (rack::modulator (manager, 0));
        EXPECT_FALSE (loaded.getSidechainButton()->getToggleState());
        EXPECT_FALSE (loaded.isFollowingSidechain());

        // The same stored element is read a second time. The "on" it holds was set aside for lack
        // of a sidechain, not erased.
        manager.setSidechainAvailable (true);
        rack::slot (manager, 0).readState (stored);
        auto& withSidechain = dynamic_cast<InputFollowerModulator&> (rack::modulator (manager, 0));
        EXPECT_TRUE (withSidechain.getSidechainButton()->getToggleState());
        EXPECT_TRUE (withSidechain.isFollowingSidechain());
    }

    TEST_F (FollowerRack, FollowersInTheRackAllocateNothing)
    {
#if ! CORVANE_ALLOCATION_HOOKS
        GTEST_SKIP() << "needs the allocation hooks, which a sanitizer build goes without";
#else
        follower (0);
        follower (1, ModulatorTypes::gainReduction);
        // One follower drives a product parameter while the other drives its AMP, so modulated
        // knobs and cables are part of what is measured.
        rack::cable (manager, rack::outputPin (manager, 0, 0), product.mix().getInputPin());
        rack::cable (manager, rack::outputPin (manager, 1, 0), rack::knobPin (manager, 0, "AMP"));
        // Allocated before the guard starts. Its 100 entries have to cover the longest run
        // getPassesUntilTick can ask for, because processSamples reads that many.
        std::vector<ModulationContext> contexts (100);

        for (auto& context : contexts)
            context.input = context.gainReduction = 0.3f;

        CvAllocationGuard guard;

        // Asking again for the passes left until the tick makes the blocks line up with the
        // control rate, so its work is counted along with the samples.
        for (int block = 0; block < 20; ++block)
            manager.processSamples (contexts.data(), manager.getPassesUntilTick());

        manager.resetModulators();
        guard.stop();

        // The callers are listed in the failure message, so that a new allocation can be traced
        // from the test output.
        EXPECT_EQ (guard.getNumAllocations(), 0u) << guard.describeCallers().joinIntoString ("\n");
        EXPECT_EQ (guard.getNumDeallocations(), 0u);
#endif
    }
} // namespace
