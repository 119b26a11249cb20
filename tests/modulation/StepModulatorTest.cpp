/*
 * Tests the step sequencer from the inside out: first the bars alone, for step order, window,
 * repaint requests, mouse editing and drawing, then a whole StepModulator in a slot of the test
 * product. The timing tests follow one order: knobs are set, updateControlRate() carries them to
 * the clock, the bars and the smoother, a reset puts the sequence on its first step, and samples
 * are then drawn and compared with the bar values. The last tests write the state to XML and read
 * it back, both intact and damaged.
 */
#include "tests/modulation/ModulationTestProduct.h"

#include "framework/controls/AutomatableCvSVGButton.h"
#include "framework/controls/AutomatableCvSlider.h"
#include "gam/Domain.h"
#include "modulation/MultiSlider.h"
#include "modulation/StepModulator.h"
#include "modulation/Trigger.h"
#if CORVANE_ALLOCATION_HOOKS
 #include "tests/support/CvAllocationGuard.h"
#endif

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <vector>

namespace
{
    // The steps a sequence plays from a reset, numbered from 1 as the user counts them.
    std::vector<int> playedSteps (MultiSlider& bars, int count)
    {
        std::vector<int> steps;
        bars.reset();
        // The step the reset lands on counts as played, so eight entries take one reset and seven
        // advances.
        steps.push_back (bars.getCurrent() + 1);

        while ((int) steps.size() < count)
        {
            bars.advance();
            steps.push_back (bars.getCurrent() + 1);
        }

        return steps;
    }

    std::string describe (const std::vector<int>& steps)
    {
        std::string text;

        for (auto step : steps)
            text += std::to_string (step) + " ";

        return text;
    }

    // start is a zero-based bar while the expected steps count from 1, so start 2 with length 4
    // plays steps 3 to 6. Ping Pong 1 plays its turning steps once and repeats after 2 * 4 - 2 = 6
    // steps; Ping Pong 2 plays them twice and repeats after 8. A window that passes step 16 goes
    // on at step 1.
    TEST (MultiSliderSteps, EveryMovementOverTwoCycles)
    {
        struct Row
        {
            const char* name;
            int movement, start, length;
            std::vector<int> steps;
        };

        const Row rows[] = {
            { "Forward", 1, 2, 4, { 3, 4, 5, 6, 3, 4, 5, 6 } },
            { "Reverse", 2, 2, 4, { 6, 5, 4, 3, 6, 5, 4, 3 } },
            { "Ping Pong 1", 3, 2, 4, { 3, 4, 5, 6, 5, 4, 3, 4, 5, 6, 5, 4, 3 } },
            { "Ping Pong 2", 4, 2, 4, { 3, 4, 5, 6, 6, 5, 4, 3, 3, 4, 5, 6, 6, 5, 4, 3, 3 } },
            { "Forward round the end", 1, 14, 4, { 15, 16, 1, 2, 15, 16, 1, 2 } },
            { "Reverse round the end", 2, 14, 4, { 2, 1, 16, 15, 2, 1, 16, 15 } },
            { "Ping Pong 1 round the end", 3, 14, 4, { 15, 16, 1, 2, 1, 16, 15, 16, 1, 2, 1, 16, 15 } },
            { "Ping Pong 2 round the end", 4, 14, 4, { 15, 16, 1, 2, 2, 1, 16, 15, 15, 16 } },
            { "Forward, all 16", 1, 0, 16, { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 1, 2 } },
            { "Reverse, all 16", 2, 0, 16, { 16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 16, 15 } },
            { "Ping Pong 1, all 16", 3, 0, 16, { 1,  2,  3,  4,  5,  6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 15,
                                                 14, 13, 12, 11, 10, 9, 8, 7, 6, 5,  4,  3,  2,  1,  2,  3 } },
            { "Ping Pong 2, all 16 from step 5",
              4,
              4,
              16,
              { 5, 6, 7, 8,  9,  10, 11, 12, 13, 14, 15, 16, 1, 2, 3, 4, 4,
                3, 2, 1, 16, 15, 14, 13, 12, 11, 10, 9,  8,  7, 6, 5, 5, 6 } },
            { "LENGTH 1 stays on START", 3, 9, 1, { 10, 10, 10, 10 } },
            { "an unknown movement steps forward", 7, 2, 3, { 3, 4, 5, 3, 4, 5 } },
        };

        for (const auto& row : rows)
        {
            MultiSlider bars;
            // Window and movement are set before playedSteps() resets the bars, since they decide
            // where the reset lands: with start 2 and length 4 that is step 3 for Forward but step
            // 6 for Reverse.
            bars.setStart (row.start);
            bars.setLength (row.length);
            bars.setMovement (row.movement);
            const auto steps = playedSteps (bars, (int) row.steps.size());
            EXPECT_EQ (steps, row.steps) << row.name << ": " << describe (steps);
        }
    }

    TEST (MultiSliderSteps, RandomStaysInTheWindowAndReachesAllOfIt)
    {
        MultiSlider bars;
        bars.setStart (14);
        bars.setLength (4);
        bars.setMovement (MultiSlider::random);
        // A fixed seed makes the run repeatable. With four steps in the window, 1000 draws leave
        // practically no chance of missing one.
        bars.seedRandom (99);
        std::set<int> seen;

        for (int i = 0; i < 1000; ++i)
        {
            bars.advance();
            seen.insert (bars.getCurrent() + 1);
        }

        EXPECT_EQ (seen, (std::set<int> { 1, 2, 15, 16 }));
    }

    // The last step is (start + length - 1) modulo 16: start 14 with length 4 gives 17, which is
    // bar 1, and start 15 with length 16 gives 30, which is bar 14. The inside lists are in bar
    // order, not in the order of play.
    TEST (MultiSliderSteps, WindowWrapsRoundAfterStepSixteen)
    {
        struct Row
        {
            int start, length, lastStep;
            std::vector<int> inside;
        };

        const Row rows[] = {
            { 0, 16, 15, { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15 } },
            { 14, 4, 1, { 0, 1, 14, 15 } },
            { 12, 4, 15, { 12, 13, 14, 15 } },
            { 15, 1, 15, { 15 } },
            { 15, 16, 14, { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15 } },
            { 3, 5, 7, { 3, 4, 5, 6, 7 } },
        };

        for (const auto& row : rows)
        {
            MultiSlider bars;
            bars.setStart (row.start);
            bars.setLength (row.length);
            std::vector<int> inside;

            for (int i = 0; i < MultiSlider::numBars; ++i)
                if (! bars.isOutsideWindow (i))
                    inside.push_back (i);

            EXPECT_EQ (bars.getLastStep(), row.lastStep) << "start " << row.start << ", length " << row.length;
            EXPECT_EQ (inside, row.inside) << "start " << row.start << ", length " << row.length;
        }
    }

    TEST (MultiSliderSteps, RepaintRequestsWaitForTheOneOnItsWay)
    {
#if ! CORVANE_ALLOCATION_HOOKS
        GTEST_SKIP() << "needs the allocation hooks, which a sanitizer build goes without";
#else
        MultiSlider bars;
        // Lets the message loop deliver whatever setting up the bars has posted, so that the test
        // starts with no request on its way.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
        ASSERT_FALSE (bars.isRepaintPending());

        // From the audio thread: the first step posts one small message, the
        // next ones find it still on its way and post nothing.
        CvAllocationGuard first;
        bars.advance();
        // Counting ends before the checks, so allocations made by the test macros are not charged
        // to advance().
        first.stop();
        EXPECT_TRUE (bars.isRepaintPending());
        EXPECT_GE (first.getNumAllocations(), 1u) << "the one message the design allows";

        CvAllocationGuard later;

        // No messages are dispatched during these advances, so the first request stays pending
        // throughout and a second post would show up as an allocation.
        for (int i = 0; i < 100; ++i)
            bars.advance();

        later.stop();
        EXPECT_EQ (later.getNumAllocations(), 0u);

        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
        EXPECT_FALSE (bars.isRepaintPending()) << "delivered";
        bars.advance();
        EXPECT_TRUE (bars.isRepaintPending()) << "the next change asks again";
#endif
    }

    TEST (MultiSliderDrawing, BarsEditedByMouseAndWheel)
    {
        MultiSlider bars;
        // At this width the bars are 9 pixels apart from x 1 and end at 1 + 16 * 9 = 145. So x 20
        // falls on bar index 2, x 30 on 3 and x 140 on 15.
        bars.setBounds (0, 0, 145, 75);
        const auto top = (float) bars.getTop();
        const auto area = (float) bars.getAreaHeight();
        ASSERT_EQ (area, 75.0f - top);

        // Builds an event whose press and current position are the same. The time matters for the
        // wheel, where it tells a repeated event from a new one.
        auto event = [&bars] (float x, float y, juce::ModifierKeys mods, juce::Time time = juce::Time())
        {
            return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), { x, y }, mods, 0.0f, 0.0f,
                                     0.0f, 0.0f, 0.0f, &bars, &bars, time, { x, y }, time, 1, false);
        };

        bars.mouseDown (event (20.0f, top + area * 0.25f, {}));
        EXPECT_FLOAT_EQ (bars.getValue (2), 0.75f) << "x 20 is bar 3";

        bars.mouseDrag (event (-5.0f, top - 10.0f, {}));
        EXPECT_FLOAT_EQ (bars.getValue (0), 1.0f) << "left of the bars is bar 1; above the area clamps";

        bars.mouseDown (event (140.0f, top + area * 0.9f, juce::ModifierKeys::altModifier));
        EXPECT_FLOAT_EQ (bars.getValue (15), 0.5f) << "Alt sets the middle";

        // The height here would give 1.0, so the 0.5 left by the Alt click proves that x 145 is
        // not clamped to the last bar.
        bars.mouseDown (event (145.0f, top, {}));
        EXPECT_FLOAT_EQ (bars.getValue (15), 0.5f) << "past the last bar nothing changes";

        juce::MouseWheelDetails wheel {};
        // Far below one hundredth, so the bar moves by the smallest step instead, from its initial
        // 0.5 to 0.51.
        wheel.deltaY = 0.002f;
        bars.mouseWheelMove (event (30.0f, top, {}, juce::Time (1000)), wheel);
        EXPECT_FLOAT_EQ (bars.getValue (3), 0.51f) << "at least one hundredth";

        bars.mouseWheelMove (event (30.0f, top, {}, juce::Time (1000)), wheel);
        EXPECT_FLOAT_EQ (bars.getValue (3), 0.51f) << "the same event twice";

        // The reversed flag turns -0.2 into +0.2, which takes the bar from 0.51 to 0.71. The later
        // time makes this a new event.
        wheel.deltaY = -0.2f;
        wheel.isReversed = true;
        bars.mouseWheelMove (event (-3.0f, top, {}, juce::Time (2000)), wheel);
        EXPECT_FLOAT_EQ (bars.getValue (3), 0.71f) << "reversed; left of the bars the last wheel bar";
    }

    TEST (MultiSliderDrawing, CurrentBarWindowAndMarkersInTheirColours)
    {
        MultiSlider bars;
        bars.setBounds (0, 0, 145, 75);
        bars.setBipolar (false);
        // The window covers bars 2 to 5. After the reset and one advance the current bar is 3,
        // which leaves bar 2 as an inside bar that is not playing and bar 9 as one outside.
        bars.setStart (2);
        bars.setLength (4);

        for (int i = 0; i < MultiSlider::numBars; ++i)
            bars.setValue (i, 1.0f);

        bars.reset();
        bars.advance(); // step 4 plays

        // Cleared to transparent, so that a pixel nothing was drawn on has alpha 0, as the last
        // check needs.
        juce::Image image (juce::Image::ARGB, 145, 75, true);
        {
            juce::Graphics g (image);
            bars.paint (g);
        }

        // Samples near the middle of a bar: bar 3 gives x 1 + 27 + 4 = 32. All bars are at 1.0, so
        // y 60 lies well inside them.
        auto barPixel = [&image] (int bar) { return image.getPixelAt (1 + 9 * bar + 4, 60); };

        EXPECT_EQ (barPixel (3), juce::Colours::red) << "the current bar";
        EXPECT_EQ (barPixel (2), juce::Colours::white) << "inside the window";
        EXPECT_NEAR (barPixel (9).getAlpha(), 128, 1) << "outside the window at half alpha";
        EXPECT_EQ (image.getPixelAt (1 + 9 * 3 + 3, 10), juce::Colours::red) << "the dot over the current bar";
        EXPECT_EQ (image.getPixelAt (1 + 9 * 2 + 3, 2), juce::Colours::white) << "the start marker";
        EXPECT_EQ (image.getPixelAt (1 + 9 * 5 + 3, 6), juce::Colours::white) << "the end marker";
        EXPECT_EQ (image.getPixelAt (1 + 9 * 4 + 3, 6).getAlpha(), 0) << "no end marker elsewhere";
    }

    //==============================================================================
    struct StepSequencer : public ::testing::Test
    {
        StepSequencer()
        {
            gam::Domain::setSampleRate (48000.0);
            rack::setType (manager, 0, ModulatorTypes::stepSequencer);
        }

        // Has to stay above manager, which is initialised from it; members are built in the order
        // of declaration.
        ModulationTestProduct product;
        ModulationManager& manager = product.manager();

        // Looked up on each call instead of kept, so it follows the slot when its modulator
        // changes. The cast throws if slot 0 holds any other type.
        StepModulator& step() { return dynamic_cast<StepModulator&> (rack::modulator (manager, 0)); }
        MultiSlider& bars() { return step().getMultiSlider(); }

        // Bar i holds (i + 1) / 16; AMP at full, unipolar, so the output is the bar's value.
        void rampBars()
        {
            for (int i = 0; i < MultiSlider::numBars; ++i)
                bars().setValue (i, (float) (i + 1) / 16.0f);

            rack::knob (manager, 0, "AMP").setValue (1.0f);
            step().getPolarityButton()->setToggleState (false, juce::sendNotificationSync);
        }

        // Takes one sample straight from the modulator, past the manager. Control-rate work is
        // therefore up to the test, which calls updateControlRate() after turning knobs.
        float next() { return step().getNextValue (nullptr); }
    };

    TEST_F (StepSequencer, PanelKnobsAndTriggers)
    {
        auto& modulator = step();
        juce::StringArray names;

        for (auto* slider : modulator.getSliders())
            names.add (slider->getParameter()->xmlName);

        EXPECT_EQ (names.joinIntoString (" "), "AMP FREQ LENGTH START SLEW") << "no PHASE";
        ASSERT_EQ (modulator.getTriggerPins().size(), 2);
        EXPECT_EQ (modulator.getTriggerPins()[0]->key, "IncrementTrigger");
        EXPECT_EQ (modulator.getTriggerPins()[1]->key, "ResetTrigger");

        EXPECT_EQ (modulator.getResetTrigger().getPosition(), juce::Point<int> (21, 20));
        EXPECT_EQ (modulator.getAmpSlider()->getX(), 35) << "the knob row starts after the reset trigger";
        EXPECT_EQ (modulator.getMultiSlider().getBounds(), juce::Rectangle<int> (285, 3, 145, 75));
        EXPECT_EQ (modulator.getMovementSelector().getBounds(), juce::Rectangle<int> (174, 3, 90, 17));
        EXPECT_EQ (modulator.getWidth(), 433);

        // Minimizing shifts both triggers left by 4, from 7 to 3 and from 21 to 17. Restoring has
        // to bring back the exact full layout, hence the repeated checks.
        modulator.setMinimized (true);
        EXPECT_EQ (modulator.getIncrementTrigger().getX(), 3);
        EXPECT_EQ (modulator.getResetTrigger().getX(), 17);
        EXPECT_FALSE (modulator.getMovementSelector().isVisible());

        modulator.setMinimized (false);
        EXPECT_EQ (modulator.getIncrementTrigger().getX(), 7);
        EXPECT_EQ (modulator.getResetTrigger().getX(), 21);
        EXPECT_EQ (modulator.getAmpSlider()->getX(), 35);
        EXPECT_EQ (modulator.getWidth(), 433);
        EXPECT_TRUE (modulator.getMovementSelector().isVisible());
    }

    TEST_F (StepSequencer, KnobsSetTheWindowAtTheControlRate)
    {
        struct Row
        {
            float start, length;
            int expectedStart, expectedLength;
        };

        // START is the knob times 15, LENGTH one more than that, both rounded. At 0.5 the product
        // is 7.5, which rounds to 8, so START gives bar 8 and LENGTH gives 9.
        const Row rows[] = {
            { 0.0f, 1.0f, 0, 16 }, { 2.0f / 15.0f, 3.0f / 15.0f, 2, 4 }, { 1.0f, 0.0f, 15, 1 }, { 0.5f, 0.5f, 8, 9 }
        };

        for (const auto& row : rows)
        {
            rack::knob (manager, 0, "START").setValue (row.start);
            rack::knob (manager, 0, "LENGTH").setValue (row.length);
            step().updateControlRate();
            EXPECT_EQ (bars().getStart(), row.expectedStart) << "START " << row.start;
            EXPECT_EQ (bars().getLength(), row.expectedLength) << "LENGTH " << row.length;
        }
    }

    TEST_F (StepSequencer, TempoSyncedClockStepsOncePerDivision)
    {
        rampBars();
        manager.setTempo (120.0f);
        rack::knob (manager, 0, "FREQ").setValue (0.825f); // division 16, "1/8th": 0.25 s at 120 bpm
        step().updateControlRate();
        manager.resetModulators();

        // Steps change every 12000 samples at 48 kHz, the first after one whole cycle.
        std::vector<int> changes;
        std::vector<float> heard;
        float previous = next();
        heard.push_back (previous);

        // Seventeen cycles take the sequence past its sixteenth step and back to steps 1 and 2.
        // The 10 extra samples leave room for a change that comes one sample late.
        for (int n = 1; n < 12000 * 17 + 10; ++n)
        {
            const float value = next();

            if (value != previous)
            {
                changes.push_back (n);
                heard.push_back (value);
            }

            previous = value;
        }

        // The loops below rely on the count: 17 changes plus the first value make 18 heard values,
        // and index 16 expects 16 % 16 + 1 = 1, the first bar again.
        ASSERT_EQ (changes.size(), 17u);

        for (size_t i = 0; i < changes.size(); ++i)
            EXPECT_NEAR (changes[i], 12000 * (int) (i + 1), 1) << "step change " << i;

        for (size_t i = 0; i < heard.size(); ++i)
            EXPECT_FLOAT_EQ (heard[i], (float) (i % 16 + 1) / 16.0f) << "step " << i;

        // Free running: FREQ 0.5 is 2.5 Hz; the bipolar output is the bar minus a half.
        step().getTempoSyncButton()->setToggleState (false, juce::sendNotificationSync);
        step().getPolarityButton()->setToggleState (true, juce::sendNotificationSync);
        rack::knob (manager, 0, "FREQ").setValue (0.5f);
        step().updateControlRate();
        manager.resetModulators();
        EXPECT_FLOAT_EQ (next(), 1.0f / 16.0f - 0.5f);

        // Starts at 1 because the check above has already drawn the first sample. The limit ends
        // the loop if the clock stands still.
        int samples = 1;

        while (next() == 1.0f / 16.0f - 0.5f && samples < 100000)
            ++samples;

        EXPECT_NEAR (samples, 19200, 1) << "48000 / 2.5";
    }

    TEST_F (StepSequencer, TriggersStepAndResetOnTheirSample)
    {
        rampBars();
        rack::knob (manager, 0, "START").setValue (4.0f / 15.0f); // step 5
        // The slowest free-running rate keeps the clock from stepping during the few samples
        // below, so movement comes from the triggers.
        rack::knob (manager, 0, "FREQ").setValue (0.0f);
        step().getTempoSyncButton()->setToggleState (false, juce::sendNotificationSync);
        step().updateControlRate();
        // Comes after the control-rate update, which moves the window: 4 / 15 * 15 is bar 4, and
        // the reset then lands there.
        manager.resetModulators();

        auto& increment = step().getIncrementTrigger().getPin();
        auto& reset = step().getResetTrigger().getPin();

        struct Row
        {
            const char* name;
            float increment, reset;
            int step;
        };

        // The rows build on each other, since the step and the last pin values carry over. A step
        // needs a rise, so a held 1.0 does nothing more, while 0.5 is high enough and 0.0009 is
        // not. When both pins rise, the reset to step 5 comes first and the increment makes it 6;
        // the other order would end on 5.
        const Row rows[] = {
            { "nothing", 0.0f, 0.0f, 5 },
            { "increment rises", 1.0f, 0.0f, 6 },
            { "increment held high", 1.0f, 0.0f, 6 },
            { "increment falls", 0.0f, 0.0f, 6 },
            { "increment rises again", 0.5f, 0.0f, 7 },
            { "reset rises", 0.0f, 1.0f, 5 },
            { "reset falls", 0.0f, 0.0f, 5 },
            { "both rise: reset, then increment", 1.0f, 1.0f, 6 },
            { "both fall", 0.0f, 0.0f, 6 },
            { "0.0009 is no rise", 0.0009f, 0.0009f, 6 },
        };

        for (const auto& row : rows)
        {
            increment.setValue (row.increment);
            reset.setValue (row.reset);
            const float value = next();
            EXPECT_EQ (bars().getCurrent() + 1, row.step) << row.name;
            EXPECT_FLOAT_EQ (value, (float) row.step / 16.0f) << row.name << ": the step sounds on this sample";
        }

        // The buttons do the same from the message thread.
        auto clickOn = [] (Trigger& trigger) { trigger.buttonClicked (&trigger.getButton()); };
        // The rows leave the sequence on step 6, so this click gives 7 and the reset click gives
        // 5, without any sample being drawn.
        clickOn (step().getIncrementTrigger());
        EXPECT_EQ (bars().getCurrent() + 1, 7);
        EXPECT_TRUE (step().getIncrementTrigger().isLit());
        clickOn (step().getResetTrigger());
        EXPECT_EQ (bars().getCurrent() + 1, 5);
        EXPECT_FLOAT_EQ (step().getCurrentStepValue(), 5.0f / 16.0f);
    }

    TEST (StepSequencerStretches, StretchesGiveTheSamplesOfSampleBySample)
    {
        gam::Domain::setSampleRate (48000.0);

        struct Row
        {
            const char* name;
            float slew;
            uint32_t increment; // 0: the one FREQ gives
        };

        const Row rows[] = {
            { "no slew", 0.0f, 0 },
            { "slew", 0.004f, 0 },
            { "a step every sample", 0.001f, 0x40000000u },
            { "past half a cycle per sample", 0.0f, 0x90000000u },
        };

        for (const auto& row : rows)
        {
            // Two products with equal settings: one is asked for single samples, the other for
            // stretches, and the outputs must be exactly equal.
            ModulationTestProduct single, stretched;
            std::vector<StepModulator*> steps;

            for (auto* product : { &single, &stretched })
            {
                auto& manager = product->manager();
                rack::setType (manager, 0, ModulatorTypes::stepSequencer);
                auto& step = dynamic_cast<StepModulator&> (rack::modulator (manager, 0));
                step.getTempoSyncButton()->setToggleState (false, juce::sendNotificationSync);
                rack::knob (manager, 0, "FREQ").setValue (1.0f); // 20 Hz
                rack::knob (manager, 0, "SLEW").setValue (row.slew);
                rack::knob (manager, 0, "LENGTH").setValue (0.4f);
                step.getMovementSelector().setSelectedId (MultiSlider::pingPong1, juce::sendNotificationSync);

                // Multiplying by 9 modulo 16 gives sixteen different values in a scattered order
                // (0, 9, 2, 11 and so on), so a step taken one sample off shows as a mismatch.
                for (int i = 0; i < MultiSlider::numBars; ++i)
                    step.getMultiSlider().setValue (i, (float) ((i * 9) % 16) / 15.0f);

                step.updateControlRate();

                // Follows updateControlRate(), which sets the clock from FREQ and would overwrite
                // the forced increment. 0x90000000 is 0.5625 of the 32-bit range, more than half a
                // cycle.
                if (row.increment != 0)
                    step.getClock().setIncrement (row.increment);

                step.resetPhase();
                steps.push_back (&step);
            }

            // The seed is fixed, so the stretch lengths, between 1 and 128, are the same in each
            // run and a mismatch can be reproduced.
            juce::Random random (5);
            std::vector<float> values (128);
            int firstMismatch = -1;

            // At 20 Hz a step lasts 2400 samples, so 48000 samples hold about twenty steps, more
            // than one full pattern of seven steps there and back. The loop ends at the first
            // mismatch, whose sample index is n + i.
            for (int n = 0; n < 48000 && firstMismatch < 0;)
            {
                const int length = 1 + random.nextInt (128);
                steps[1]->getNextValues (nullptr, length, values.data());

                for (int i = 0; i < length && firstMismatch < 0; ++i)
                    if (steps[0]->getNextValue (nullptr) != values[(size_t) i])
                        firstMismatch = n + i;

                n += length;
            }

            EXPECT_EQ (firstMismatch, -1) << row.name;
            EXPECT_EQ (steps[0]->getMultiSlider().getCurrent(), steps[1]->getMultiSlider().getCurrent()) << row.name;
        }
    }

    TEST_F (StepSequencer, SlewGlidesBetweenStepsWhileResetJumps)
    {
        rampBars();
        rack::knob (manager, 0, "FREQ").setValue (0.0f);
        step().getTempoSyncButton()->setToggleState (false, juce::sendNotificationSync);
        rack::knob (manager, 0, "SLEW").setValue (0.1f); // 4800 samples
        step().updateControlRate();
        // After 4800 samples this coefficient leaves one hundredth of the distance: exp (ln 0.01 /
        // 4800) to the power of 4800 is 0.01.
        EXPECT_NEAR (step().getSmoother().coefficient, std::exp (std::log (0.01) / 4800.0), 1e-9);

        manager.resetModulators();
        EXPECT_FLOAT_EQ (next(), 1.0f / 16.0f) << "a reset jumps";

        auto& increment = step().getIncrementTrigger().getPin();
        increment.setValue (1.0f);
        float value = 0.0f;

        for (int n = 0; n < 4800; ++n)
            value = next();

        // From bar 1 to bar 2: 99 % of the way after SLEW seconds.
        EXPECT_NEAR (value, 1.0f / 16.0f + 0.99f / 16.0f, 1.0e-5f);

        // The reset trigger glides back to START's value.
        increment.setValue (0.0f);
        step().getResetTrigger().getPin().setValue (1.0f);
        // Strictly between the two values, which tells a glide from a jump. Together with the loop
        // below this makes 4800 samples.
        const float first = next();
        EXPECT_GT (first, 1.0f / 16.0f);
        EXPECT_LT (first, value);

        for (int n = 1; n < 4800; ++n)
            value = next();

        // The glide starts 0.99 / 16 above bar 1, and one hundredth of that is left: 0.0099 / 16.
        EXPECT_NEAR (value, 1.0f / 16.0f + 0.0099f / 16.0f, 1.0e-5f);

        rack::knob (manager, 0, "SLEW").setValue (0.0f);
        step().updateControlRate();
        EXPECT_EQ (step().getSmoother().coefficient, 0.0) << "no slew: the new step at once";
    }

    TEST_F (StepSequencer, StepsAndMovementSavedAndRestored)
    {
        // Values are written with six significant digits, so 0.123456789 becomes 0.123457 and is
        // read back as that.
        const float values[] = { 0.0f, 1.0f, 0.5f, 0.123456789f, 0.25f, 0.75f, 0.1f,      0.2f,
                                 0.3f, 0.4f, 0.6f, 0.7f,         0.8f,  0.9f,  0.333333f, 1e-7f };

        for (int i = 0; i < MultiSlider::numBars; ++i)
            bars().setValue (i, values[i]);

        auto& selector = step().getMovementSelector();
        selector.setSelectedId (MultiSlider::pingPong2, juce::sendNotificationSync);
        EXPECT_EQ (bars().getMovement(), MultiSlider::pingPong2) << "the selector sets the movement";

        juce::XmlElement saved ("mod_0");
        step().writeState (saved);
        EXPECT_EQ (saved.getStringAttribute ("type"), "step");
        auto* settings = saved.getChildByName ("sequencerSettings");
        ASSERT_NE (settings, nullptr);
        EXPECT_EQ (settings->getStringAttribute ("values"),
                   "0, 1, 0.5, 0.123457, 0.25, 0.75, 0.1, 0.2, 0.3, 0.4, 0.6, 0.7, 0.8, 0.9, 0.333333, 1e-07");
        EXPECT_EQ (settings->getStringAttribute ("movementType"), "4");

        // Slot 1 was not given a type, so the saved type has to turn it into a step sequencer; the
        // cast below throws otherwise.
        rack::slot (manager, 1).readState (saved);
        auto& restored = dynamic_cast<StepModulator&> (rack::modulator (manager, 1));
        juce::XmlElement again ("mod_0");
        restored.writeState (again);
        // The argument false makes the order of attributes count too. A second save can match
        // because rounding values already rounded changes nothing.
        EXPECT_TRUE (again.isEquivalentTo (&saved, false)) << again.toString();
        EXPECT_EQ (restored.getMovementSelector().getSelectedId(), MultiSlider::pingPong2);
        EXPECT_FLOAT_EQ (restored.getMultiSlider().getValue (3), 0.123457f);
    }

    TEST_F (StepSequencer, DamagedStepListsLoadWhatIsValid)
    {
        struct Row
        {
            const char* name;
            const char* values;
            const char* movement; // null: absent
            std::vector<float> bars;
            int expectedMovement;
        };

        // An entry that is out of range or not finite leaves its bar at 0.5, while text that is
        // not a number reads as 0, which is in range and is stored. The lists name the leading
        // bars; those after them are not checked. A positive movement is kept even when unknown,
        // as with 7.
        const Row rows[] = {
            { "short list", "0.1, 0.2", "2", { 0.1f, 0.2f, 0.5f, 0.5f }, 2 },
            { "out of range and not finite", "1.5, -0.1, nan, inf, 0.9", "3", { 0.5f, 0.5f, 0.5f, 0.5f, 0.9f }, 3 },
            { "not numbers read 0", "abc, , 0.3", "5", { 0.0f, 0.0f, 0.3f }, 5 },
            { "a quoted comma does not split", "\"0.1,0.2\", 0.7", "1", { 0.0f, 0.7f, 0.5f }, 1 },
            { "extra entries ignored", "1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,0,0,0", "1", std::vector<float> (16, 1.0f), 1 },
            { "movement 0 ignored", "", "0", { 0.5f }, 1 },
            { "negative movement ignored", "", "-2", { 0.5f }, 1 },
            { "huge movement reads as the largest and steps forward",
              "",
              "99999999999",
              { 0.5f },
              std::numeric_limits<int>::max() },
            { "movement absent", "0.6", nullptr, { 0.6f }, 1 },
            { "unknown movement steps forward", "", "7", { 0.5f }, 7 },
        };

        for (const auto& row : rows)
        {
            juce::XmlElement element ("mod_0");
            element.setAttribute ("type", "step");
            auto* settings = element.createNewChildElement ("sequencerSettings");
            settings->setAttribute ("values", row.values);

            if (row.movement != nullptr)
                settings->setAttribute ("movementType", row.movement);

            // All rows load into the same slot, so nothing may remain from the row before: the
            // first row puts 0.1 into bar 1, and the second expects 0.5 there.
            rack::slot (manager, 0).readState (element);

            for (size_t i = 0; i < row.bars.size(); ++i)
                EXPECT_FLOAT_EQ (bars().getValue ((int) i), row.bars[i]) << row.name << ", bar " << i + 1;

            EXPECT_EQ (bars().getMovement(), row.expectedMovement) << row.name;
        }
    }
} // namespace
