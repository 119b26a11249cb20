/*
 * Drives a Lightpad modulator in a rack from simulated touches and button presses, and checks what
 * reaches its output sockets, its icon, its panel and its saved state. The fixture puts the
 * modulator in slot 0. Blocks join a topology source shared by the whole process, and switching
 * the connect button on gives the listed Lightpad a program or takes up the one it runs. So a test
 * plugs in a block, connects, touches the pad, then runs a pass before it reads a socket. Later
 * tests do the same while other threads run, compare runs of samples with single samples, and load
 * a rack with values out of range.
 */
#include "tests/modulation/ModulationTestProduct.h"

#include "framework/lookandfeel/CvFlatToggleLookFeel.h"
#include "modulation/ADSRModulator.h"
#include "modulation/CvBlocksProgram.h"
#include "modulation/LightpadModulator.h"
#include "modulation/blocks/SimulatedLightpad.h"
#include "modulation/blocks/TopologySource.h"
#if CORVANE_ALLOCATION_HOOKS
 #include "tests/support/CvAllocationGuard.h"
#endif

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

namespace
{
    using blocks::SimulatedLightpad;

    // A block that is not a Lightpad.
    struct OtherBlock : public blocks::Block
    {
        OtherBlock()
            : blocks::Block (liveBlock, "Live Block")
        {
        }
        // Reports success without keeping the program, so a block of this kind can sit in the
        // topology with nothing to run.
        juce::Result loadProgram (Program&) override { return juce::Result::ok(); }
    };

    // Slot 0 of a new product holds the Lightpad, with AMP at 1, which the expected outputs below
    // assume. No block is plugged in at the start, so a test that needs one calls plugIn() before
    // connect().
    struct Lightpad : public ::testing::Test
    {
        Lightpad()
        {
            rack::setType (manager, 0, ModulatorTypes::lightpad);
            rack::knob (manager, 0, "AMP").setValue (1.0f);
        }

        // The topology source is reached through static calls and outlives the test, so a block
        // left attached would show up in the next test's list. This body runs before the members
        // are destroyed, so the modulator still exists when its block leaves. A test may have
        // detached its pad already, in which case it is detached here a second time.
        ~Lightpad() override
        {
            for (auto* block : attached)
                blocks::PhysicalTopologySource::detach (block);
        }

        // The cast to a reference throws std::bad_cast if the slot holds another type, so a wrong
        // slot fails here and not through a null pointer later.
        LightpadModulator& lightpad (int slotIndex = 0)
        {
            return dynamic_cast<LightpadModulator&> (rack::modulator (manager, slotIndex));
        }

        // The returned reference outlives the local pointer because the attached array still holds
        // the block. That is also why tests can go on using a pad after pad.detach().
        SimulatedLightpad& plugIn()
        {
            SimulatedLightpad::Ptr pad = new SimulatedLightpad();
            attached.add (pad.get());
            pad->attach();
            return *pad;
        }

        void plugInOther()
        {
            blocks::Block::Ptr other = new OtherBlock();
            attached.add (other);
            blocks::PhysicalTopologySource::attach (other);
        }

        // The notification is synchronous, so the modulator has reacted by the time this returns.
        // A JUCE button set to the state it already has notifies nobody, so a second call does
        // nothing unless the button went off in between.
        void connect() { lightpad().getConnectButton().setToggleState (true, juce::sendNotificationSync); }

        // Presses and releases the block's button n times, as a finger would.
        void cycle (SimulatedLightpad& pad, int n)
        {
            // With n at 0 nothing is pressed; callers rely on that when the pad is already in the
            // mode they want.
            for (int i = 0; i < n; ++i)
            {
                pad.pressButton();
                pad.releaseButton();
            }
        }

        // The four output sockets after one pass.
        std::array<float, 4> outputs()
        {
            // The pins hold the values of the last pass, so a touch shows only after a new one. It
            // also means that calling this twice moves the rack on by two passes.
            rack::runPasses (manager, 1);
            std::array<float, 4> values {};

            for (int i = 0; i < 4; ++i)
                values[(size_t) i] = rack::outputPin (manager, 0, i)->getValue();

            return values;
        }

        juce::StringArray outputNames()
        {
            juce::StringArray names;

            for (int i = 0; i < rack::slot (manager, 0).getNumOutputs(); ++i)
                names.add (rack::slot (manager, 0).getOutput (i)->getOutputName());

            return names;
        }

        // Writes an item as text=ID, so one string comparison covers the names, the IDs, their
        // order and how many there are.
        static juce::StringArray items (juce::ComboBox& box)
        {
            juce::StringArray texts;

            for (int i = 0; i < box.getNumItems(); ++i)
                texts.add (box.getItemText (i) + "=" + juce::String (box.getItemId (i)));

            return texts;
        }

        ModulationTestProduct product;
        // Has to stay above manager: members are initialised in the order of their declaration,
        // and manager refers into this object.
        ModulationManager& manager = product.manager();
        blocks::Block::Array attached;
    };

    TEST_F (Lightpad, WithoutBlocksTheListSaysSo)
    {
        auto& modulator = lightpad();
        EXPECT_EQ (items (modulator.getBlockBox()).joinIntoString ("|"), "No Lightpads=-1");
        EXPECT_FALSE (modulator.getConnectButton().isEnabled());
        EXPECT_FALSE (modulator.getConnectButton().getToggleState());
        EXPECT_EQ (outputNames().joinIntoString (" "), "X Y Z On");
        EXPECT_EQ (outputs(), (std::array<float, 4> {}));

        // A disabled button can still be switched from code, so the modulator itself has to put
        // the toggle back to off when it finds no block.
        connect();
        EXPECT_EQ (modulator.getProgram(), nullptr) << "nothing to connect to";
        EXPECT_FALSE (modulator.getConnectButton().getToggleState());
    }

    TEST_F (Lightpad, ConnectLoadsTheProgramIntoTheListedLightpad)
    {
        // Two other blocks come first, so the Lightpad is third in the topology. Its item ID is 3,
        // the position among all blocks counted from 1, while the number in its name counts
        // Lightpads alone. The item's index in the box is still 0.
        plugInOther();
        plugInOther();
        auto& pad = plugIn();

        auto& modulator = lightpad();
        EXPECT_EQ (items (modulator.getBlockBox()).joinIntoString ("|"), "Lightpad 1=3");
        EXPECT_TRUE (modulator.getConnectButton().isEnabled());
        EXPECT_EQ (modulator.getBlockBox().getSelectedItemIndex(), 0);

        connect();
        ASSERT_NE (modulator.getProgram(), nullptr);
        EXPECT_EQ (modulator.getConnectedBlock(), &pad);
        EXPECT_EQ (pad.getProgram(), modulator.getProgram());
        EXPECT_TRUE (pad.isRunningProgram()) << "the program text compiles and starts";
        EXPECT_EQ (pad.getProgramGlobal ("slider3").i, 1) << "initialised";
    }

    TEST_F (Lightpad, FourModesFromTouches)
    {
        auto& pad = plugIn();
        connect();

        // The mode doubles as the number of button presses that lead to it from a fresh program,
        // which starts in mode 0. The expected values are in socket order.
        struct Row
        {
            const char* name;
            int mode;
            std::function<void (SimulatedLightpad&)> touches;
            std::array<float, 4> expected;
        };

        // Touch positions run from 0 to 2 on both axes, with y growing downwards. The pressure map
        // gives x - 1, 1 - y, the pressure and a gate.
        const Row rows[] = {
            { "pressure map: one finger at the centre",
              0,
              [] (SimulatedLightpad& p) { p.touchStart (1, 1.0f, 1.0f, 0.6f); },
              { 0.0f, 0.0f, 0.6f, 1.0f } },
            { "pressure map: up and right is positive",
              0,
              [] (SimulatedLightpad& p)
              {
                  // The move replaces all three values of the start: x is 1.5 - 1 = 0.5, y is 1 -
                  // 0.25 = 0.75, and the pressure becomes 0.3.
                  p.touchStart (1, 1.0f, 1.0f, 0.6f);
                  p.touchMove (1, 1.5f, 0.25f, 0.3f);
              },
              { 0.5f, 0.75f, 0.3f, 1.0f } },
            { "pressure map: lifting clears",
              0,
              [] (SimulatedLightpad& p)
              {
                  p.touchStart (1, 1.0f, 1.0f, 0.6f);
                  p.touchEnd (1, 1.0f, 1.0f);
              },
              { 0.0f, 0.0f, 0.0f, 0.0f } },
            { "pressure map: a second finger changes nothing",
              0,
              [] (SimulatedLightpad& p)
              {
                  // The first finger keeps the outputs: neither the start nor the end of finger 2
                  // may move them or clear the gate.
                  p.touchStart (1, 1.0f, 1.0f, 0.6f);
                  p.touchStart (2, 0.2f, 1.8f, 0.9f);
                  p.touchEnd (2, 0.2f, 1.8f);
              },
              { 0.0f, 0.0f, 0.6f, 1.0f } },
            { "sliders: x 1.9, y 0.5 sets slider 4",
              1,
              [] (SimulatedLightpad& p) { p.touchStart (1, 1.9f, 0.5f, 0.5f); },
              { 0.0f, 0.0f, 0.0f, 0.75f } },
            { "sliders: a stroke across sets each it passes",
              1,
              [] (SimulatedLightpad& p)
              {
                  // A slider is 0.5 wide and its value is 1 - y / 2. The stroke meets slider 1 at
                  // y 2.0 for 0, slider 2 at y 1.0 for 0.5 and slider 3 at y 0 for 1. It stops
                  // short of slider 4, which starts at x 1.5.
                  p.touchStart (1, 0.1f, 2.0f, 0.5f);
                  p.touchMove (1, 0.6f, 1.0f, 0.5f);
                  p.touchMove (1, 1.2f, 0.0f, 0.5f);
              },
              { 0.0f, 0.5f, 1.0f, 0.0f } },
            { "toggles: a slide flips only where it started",
              2,
              [] (SimulatedLightpad& p)
              {
                  // The quadrants count top left, top right, bottom left, bottom right, so this
                  // start flips output 2. The slide ends in the bottom left, and output 3 has to
                  // stay at 0.
                  p.touchStart (1, 1.5f, 0.5f, 0.5f);
                  p.touchMove (1, 0.5f, 1.5f, 0.5f);
                  p.touchEnd (1, 0.5f, 1.5f);
              },
              { 0.0f, 1.0f, 0.0f, 0.0f } },
            { "toggles: a second tap flips back",
              2,
              [] (SimulatedLightpad& p)
              {
                  // Two starts in the bottom left take output 3 to 1 and back to 0. Finger 2 then
                  // flips output 4 while finger 1 is still down, so in this mode a second finger
                  // counts.
                  p.touchStart (1, 0.5f, 1.5f, 0.5f);
                  p.touchEnd (1, 0.5f, 1.5f);
                  p.touchStart (1, 0.5f, 1.5f, 0.5f);
                  p.touchStart (2, 1.5f, 1.5f, 0.5f);
              },
              { 0.0f, 0.0f, 0.0f, 1.0f } },
            { "pads: sliding from top left to top right",
              3,
              [] (SimulatedLightpad& p)
              {
                  // The pressure goes with the finger: the quadrant it leaves drops to 0, and the
                  // one it enters takes the newest pressure, 0.8 and not 0.7.
                  p.touchStart (1, 0.5f, 0.5f, 0.7f);
                  p.touchMove (1, 1.5f, 0.5f, 0.8f);
              },
              { 0.0f, 0.8f, 0.0f, 0.0f } },
            { "pads: two fingers, one lifts",
              3,
              [] (SimulatedLightpad& p)
              {
                  // Lifting finger 1 clears only its own quadrant, and finger 2 keeps 0.9 in the
                  // bottom right.
                  p.touchStart (1, 0.5f, 1.5f, 0.4f);
                  p.touchStart (2, 1.5f, 1.5f, 0.9f);
                  p.touchEnd (1, 0.5f, 1.5f);
              },
              { 0.0f, 0.0f, 0.0f, 0.9f } },
        };

        for (const auto& row : rows)
        {
            // Each row starts from a fresh program, in its mode.
            pad.setProgram (std::make_unique<CvBlocksProgram> (pad));
            // Connecting takes up the program the block runs. Going off first makes the connect
            // that follows a real change of the button, so the modulator picks up the new program.
            lightpad().getConnectButton().setToggleState (false, juce::sendNotificationSync);
            connect();
            cycle (pad, row.mode);
            ASSERT_EQ (lightpad().getProgram()->getMode(), row.mode) << row.name;

            row.touches (pad);
            const auto values = outputs();

            // The tolerance is far finer than 1/255, so an output rounded to a byte, as the
            // block's heap holds it, would fail: 0.3 would come back as 76/255, about 0.298.
            for (int i = 0; i < 4; ++i)
                EXPECT_NEAR (values[(size_t) i], row.expected[(size_t) i], 1e-6) << row.name << ", output " << i + 1;
        }
    }

    TEST_F (Lightpad, ButtonCyclesModesNamesAndIcon)
    {
        auto& pad = plugIn();
        connect();
        auto& modulator = lightpad();

        // The three modes with four areas share the plain numbers. The fifth entry is the wrap
        // from mode 3 back to mode 0.
        const char* const names[] = { "X Y Z On", "1 2 3 4", "1 2 3 4", "1 2 3 4", "X Y Z On" };

        for (int press = 0; press <= 4; ++press)
        {
            if (press > 0)
                cycle (pad, 1);

            manager.refreshControls(); // the editor's refresh
            EXPECT_EQ (modulator.getShownMode(), press % 4);
            EXPECT_EQ (outputNames().joinIntoString (" "), names[press]) << "after " << press << " presses";
            EXPECT_EQ (pad.getProgramGlobal ("mode").i, press % 4) << "the block's own mode";
        }

        // The icon shows the mode: bars, two squares, four squares, or nothing.
        struct IconRow
        {
            int presses;
            juce::Point<int> point;
            bool filled;
        };

        // The points tell neighbouring modes apart: (20, 20) is empty in mode 1 and filled in mode
        // 2, and (55, 20) is empty in mode 2 and filled in mode 3. Four presses stand for mode 0
        // again.
        const IconRow iconRows[] = { { 1, { 12, 65 }, true },  { 1, { 30, 20 }, false }, { 1, { 20, 20 }, false },
                                     { 2, { 20, 20 }, true },  { 2, { 55, 20 }, false }, { 3, { 55, 20 }, true },
                                     { 4, { 20, 20 }, false }, { 4, { 40, 40 }, false } };

        for (const auto& row : iconRows)
        {
            // Presses only as often as needed to get from the shown mode to the row's mode; adding
            // 4 keeps the remainder from going negative. From mode 3 to row 4 it is (4 - 3 + 4) %
            // 4 = 1 press, and for a second row of the same mode it is 0. The count starts from
            // the shown mode, so the refresh below must follow before the next row.
            cycle (pad, (row.presses - modulator.getShownMode() + 4) % 4);
            manager.refreshControls();
            const auto icon = modulator.createIcon (juce::Colours::white);
            EXPECT_EQ (icon.getPixelAt (row.point.x, row.point.y).getAlpha() > 0, row.filled)
                << "mode " << row.presses % 4 << " at " << row.point.toString();
            EXPECT_GT (icon.getPixelAt (1, 40).getAlpha(), 0) << "the outline";
        }
    }

    TEST_F (Lightpad, ProgramPaintsEachMode)
    {
        auto& pad = plugIn();
        connect();
        // Reads the grid as last painted, so pad.repaint() has to come between a touch or a mode
        // change and the next look at an LED.
        auto led = [&pad] (int x, int y) { return pad.getLEDGrid()->getPixel (x, y); };

        // Pressure map: the logo at full brightness, the glow under a finger.
        pad.repaint();
        EXPECT_EQ (led (5, 4), juce::Colour (50, 50, 50));
        EXPECT_EQ (led (1, 1), juce::Colours::black);
        pad.touchStart (1, 1.0f, 1.0f, 1.0f);
        pad.repaint();
        // Position 1.0 of 2 is LED 7 of 0 to 14, the middle. Summing the channels leaves the
        // colour of the glow open.
        EXPECT_GT (led (7, 7).getRed() + led (7, 7).getGreen() + led (7, 7).getBlue(), 100) << "the finger's glow";
        EXPECT_EQ (led (5, 4), juce::Colour (47, 47, 47)) << "the logo fades while touched";
        EXPECT_EQ (pad.getHeapByte (3), 1) << "the gate";

        // Sliders: every bar one LED high, then slider 4 raised.
        cycle (pad, 1);
        pad.repaint();
        EXPECT_EQ (led (1, 14), juce::Colours::white);
        EXPECT_EQ (led (5, 14), juce::Colour (255, 0, 0));
        EXPECT_EQ (led (9, 14), juce::Colour (0, 255, 0));
        EXPECT_EQ (led (13, 14), juce::Colour (0, 0, 255));
        EXPECT_EQ (led (13, 13), juce::Colours::black);
        EXPECT_EQ (led (3, 14), juce::Colours::black) << "a gap between bars";
        pad.touchStart (1, 1.9f, 0.5f, 0.5f); // level 15 - int (0.25 * 14) = 12
        pad.repaint();
        // Twelve LEDs counted up from row 14 end at row 3, so row 3 is lit and row 2 is dark.
        EXPECT_EQ (led (14, 3), juce::Colour (0, 0, 255));
        EXPECT_EQ (led (14, 2), juce::Colours::black);
        // The heap has one byte per output. Level 12 is stored as (12 - 1) * 18 = 198; by the same
        // rule a bar of one LED is 0 and a full bar of 15 is 252, which still fits a byte.
        EXPECT_EQ (pad.getHeapByte (3), 11 * 18);

        // Toggles: grid lines, and the toggled quadrant lit.
        cycle (pad, 1);
        pad.touchStart (1, 1.5f, 0.5f, 0.5f);
        pad.repaint();
        // Grey 70 at alpha 127 over black gives about 35 per channel. Working it out with
        // interpolatedWith avoids writing down a rounded number.
        const auto line = juce::Colours::black.interpolatedWith (juce::Colour (70, 70, 70), 127.0f / 255.0f);
        EXPECT_EQ (led (7, 3), line);
        EXPECT_EQ (led (3, 7), line);
        EXPECT_EQ (led (11, 2), juce::Colour (255, 0, 0)) << "top right, red";
        EXPECT_EQ (led (2, 2), juce::Colours::black) << "top left, off";
        EXPECT_EQ (pad.getHeapByte (1), 255);

        // Pads: brightness and alpha from the pressure.
        cycle (pad, 1);
        pad.touchStart (2, 0.5f, 1.5f, 0.8f);
        pad.repaint();
        // The level is 204 and counts twice, as the green value and as the alpha it is blended
        // with, so the LED ends up near 204 * 204 / 255, about 163.
        const int level = (int) (0.8f * 255.0f);
        EXPECT_EQ (led (3, 11),
                   juce::Colours::black.interpolatedWith (
                       juce::Colour ((juce::uint8) 0, (juce::uint8) level, (juce::uint8) 0), level / 255.0f))
            << "bottom left, green";
        EXPECT_EQ (led (11, 11), juce::Colours::black);
        EXPECT_EQ (pad.getHeapByte (2), level);
    }

    TEST_F (Lightpad, BlockThatLeavesDisconnectsCleanly)
    {
        auto& pad = plugIn();
        connect();
        pad.touchStart (1, 1.5f, 1.0f, 0.5f);
#if CORVANE_ALLOCATION_HOOKS
        // Counts from here to stop(), so only the pass may stand between them; outputs() and the
        // test macros come afterwards.
        CvAllocationGuard guard;
#endif
        rack::runPasses (manager, 1);
#if CORVANE_ALLOCATION_HOOKS
        guard.stop();
        EXPECT_EQ (guard.getNumAllocations(), 0u) << "the pass reads the program's values and nothing else";
#endif
        // x 1.5 gives 0.5. The test stops here if that fails, because the zeros expected after
        // unplugging prove nothing unless the output was away from 0 before.
        ASSERT_FLOAT_EQ (outputs()[0], 0.5f);

        // No message loop runs between this and the checks, so the modulator has to let go of the
        // block before detach() returns.
        pad.detach();

        auto& modulator = lightpad();
        EXPECT_EQ (modulator.getProgram(), nullptr);
        EXPECT_EQ (modulator.getConnectedBlock(), nullptr);
        EXPECT_FALSE (modulator.getConnectButton().getToggleState());
        EXPECT_FALSE (modulator.getConnectButton().isEnabled());
        EXPECT_EQ (items (modulator.getBlockBox()).joinIntoString ("|"), "No Lightpads=-1");
        EXPECT_EQ (outputs(), (std::array<float, 4> {})) << "0 from the next sample";

        pad.touchStart (1, 0.2f, 0.2f, 0.9f);
        // The touch at x 0.2 would have made the output -0.8, so 0.5 shows that the program
        // ignored it. A missing program yields 0 and fails too.
        EXPECT_EQ (
            pad.getProgram() != nullptr ? dynamic_cast<CvBlocksProgram*> (pad.getProgram())->getOutput (0) : 0.0f, 0.5f)
            << "an unplugged block says nothing";

        // Plugged in again, it still runs the program: connecting takes it up
        // with its values.
        pad.attach();
        // Remembered before connecting, to show that the modulator adopts this very object instead
        // of loading a new one, which would lose the 0.5.
        auto* before = pad.getProgram();
        connect();
        EXPECT_EQ (modulator.getProgram(), before);
        EXPECT_FLOAT_EQ (outputs()[0], 0.5f);
    }

    // Three threads meet here: one runs passes, one touches the pad and presses its button, and
    // the test's own thread unplugs, plugs in and connects. Nothing between starting the threads
    // and joining them may leave the function early, since destroying a std::thread that can still
    // be joined ends the process.
    TEST_F (Lightpad, TouchesAndUnpluggingFromOtherThreadsWhileThePassRuns)
    {
        auto& pad = plugIn();
        connect();

        std::atomic<bool> stop { false };
        std::thread audio (
            [this, &stop]
            {
                ModulationContext context;

                while (! stop.load())
                    manager.processSample (&context);
            });

        std::thread device (
            [&pad]
            {
                // x climbs from 0 to 1.99 and starts over after 200 touches, while y runs the
                // other way. The button is pressed at 0, 500, 1000 and 1500.
                for (int i = 0; i < 2000; ++i)
                {
                    const float x = (float) (i % 200) / 100.0f;
                    pad.touchStart (1, x, 2.0f - x, 0.5f);
                    pad.touchEnd (1, x, 2.0f - x);

                    if (i % 500 == 0)
                    {
                        pad.pressButton();
                        pad.releaseButton();
                    }
                }
            });

        for (int i = 0; i < 20; ++i)
        {
            pad.detach();
            pad.attach();
            connect();
            // Gives messages queued by the plugging and connecting a moment to be delivered while
            // the other two threads are busy.
            juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
        }

        // The device thread ends first, so no touch comes after this. The last unplugging then
        // happens while passes are still running, and only after it is the audio thread told to
        // stop.
        device.join();
        pad.detach();
        stop.store (true);
        audio.join();

        EXPECT_EQ (lightpad().getProgram(), nullptr);
        EXPECT_EQ (outputs(), (std::array<float, 4> {}));
    }

    TEST_F (Lightpad, StateHoldsTypeAndKnobOnlyAndLoadsDisconnected)
    {
        plugIn();
        connect();
        rack::knob (manager, 0, "AMP").setValue (0.8f);

        juce::XmlElement saved ("mod_0");
        rack::slot (manager, 0).writeState (saved);
        EXPECT_EQ (saved.getStringAttribute ("type"), "lightpad");
        // The one slider is AMP. The connect button is on at this point and must still not appear
        // among the stored buttons.
        EXPECT_EQ (saved.getChildByName ("sliders")->getNumChildElements(), 1);
        EXPECT_EQ (saved.getChildByName ("buttons")->getNumChildElements(), 0);
        EXPECT_EQ (saved.getChildByName ("outputs")->getNumChildElements(), 4);

        for (const bool gainReduction : { false, true })
        {
            // The pad from above is still attached to the shared topology, so the restored
            // modulator has a Lightpad it could use and must stay disconnected all the same.
            ModulationTestProduct other;
            other.manager().setGainReductionAvailable (gainReduction);
            rack::slot (other.manager(), 0).readState (saved);

            auto* restored = dynamic_cast<LightpadModulator*> (&rack::modulator (other.manager(), 0));
            ASSERT_NE (restored, nullptr);
            EXPECT_EQ (restored->getProgram(), nullptr) << "a restored Lightpad starts disconnected";
            EXPECT_EQ (rack::slot (other.manager(), 0).getNumOutputs(), 4);
            EXPECT_EQ (rack::slot (other.manager(), 0).getController()->getTypeBox().getText(), "ROLI Lightpad");

            juce::XmlElement again ("mod_0");
            rack::slot (other.manager(), 0).writeState (again);
            // Passing false makes the order of attributes count as well. Both elements are named
            // mod_0 because the comparison includes the tag name.
            EXPECT_TRUE (again.isEquivalentTo (&saved, false)) << again.toString();
        }
    }

    TEST_F (Lightpad, PanelLayout)
    {
        auto& modulator = lightpad();
        // The button and the box share their left edge and size, 20 apart in height. They end at
        // 73 + 60 = 133, which leaves 3 of the width of 136.
        EXPECT_EQ (modulator.getConnectButton().getBounds(), juce::Rectangle<int> (73, 30, 60, 14));
        EXPECT_EQ (modulator.getBlockBox().getBounds(), juce::Rectangle<int> (73, 50, 60, 14));
        EXPECT_EQ (modulator.getWidth(), 136);
        EXPECT_EQ (modulator.getConnectButton().getButtonText(), "Connect");
        EXPECT_EQ (rack::slot (manager, 0).getNumOutputs(), 4);

        // Snapshot of the whole slot: the outline of the icon, and the panel's controls.
        auto& slot = rack::slot (manager, 0);
        const auto image = slot.createComponentSnapshot (slot.getLocalBounds());
        EXPECT_EQ (image.getWidth(), slot.getWidth());
        const auto icon = slot.getController()->getIcon();
        EXPECT_GT (icon.getPixelAt (1, 40).getAlpha(), 0);
        EXPECT_EQ (icon.getPixelAt (40, 40).getAlpha(), 0) << "no Lightpad: an empty square";
    }
} // namespace

namespace
{
    TEST_F (Lightpad, RunsGiveWhatSamplesGive)
    {
        // Two Lightpad slots on one block: slot 1 in runs, slot 0 sample by sample.
        auto& pad = plugIn();
        connect();
        rack::setType (manager, 1, ModulatorTypes::lightpad);
        rack::knob (manager, 1, "AMP").setValue (1.0f);
        auto& runs = lightpad (1);
        runs.getConnectButton().setToggleState (true, juce::sendNotificationSync);
        // Both slots have to read one program; otherwise the same touches could give them
        // different values and the comparison below would mean nothing.
        ASSERT_EQ (runs.getProgram(), lightpad (0).getProgram()) << "the block's program, taken up";

        std::vector<ModulationContext> contexts (64);
        std::vector<float> values (64), outputRuns[4];

        for (auto& run : outputRuns)
            run.resize (64);

        // Taken after the resize, since resizing a vector may move its storage and leave these
        // pointers dangling.
        float* runPointers[4] = { outputRuns[0].data(), outputRuns[1].data(), outputRuns[2].data(),
                                  outputRuns[3].data() };

        // Steps 4 to 7 run with both slots disconnected. The pad stays plugged in all the while,
        // so its touches and mode changes go on and have to show when step 8 connects again.
        for (int step = 0; step < 12; ++step)
        {
            // Disconnected for a while, then connected again.
            if (step == 4 || step == 8)
                for (int slotIndex : { 0, 1 })
                    lightpad (slotIndex).getConnectButton().setToggleState (step == 8, juce::sendNotificationSync);

            pad.touchStart (1, 0.15f * (float) step, 0.1f * (float) step, 0.05f * (float) step);
            cycle (pad, step % 3 == 2 ? 1 : 0);

            // Lengths go from 1 to 1 + 5 * 11 = 56, within the 64 the buffers hold.
            const int count = 1 + 5 * step;
            runs.getNextOutputValues (contexts.data(), count, values.data(), runPointers);

            for (int i = 0; i < count; ++i)
            {
                // The pad is left alone between the run and these single samples, so the values
                // must match exactly. getNextValue() comes first because getOutputValue() belongs
                // to the sample just computed.
                ASSERT_EQ (lightpad (0).getNextValue (&contexts[(size_t) i]), values[(size_t) i]) << step;

                for (int j = 0; j < 4; ++j)
                    ASSERT_EQ (lightpad (0).getOutputValue (j), outputRuns[j][(size_t) i]) << step << ", output " << j;
            }
        }
    }

    TEST_F (Lightpad, RunsOfThePassFollowTheBlockAndRestWithoutIt)
    {
        rack::cable (manager, rack::outputPin (manager, 0, 0), product.mix().getInputPin());
        std::vector<ModulationContext> contexts (64);
        // Processes one run of 64 samples and reads the mix input after it. The tests call it
        // twice after a change to no signal, so that the second run is checked as well as the one
        // that first meets the change.
        const auto mixSum = [&]
        {
            manager.processSamples (contexts.data(), 64);
            return product.mix().getInputPin()->getValue();
        };

        EXPECT_EQ (mixSum(), 0.0f) << "no block";
        EXPECT_EQ (mixSum(), 0.0f);

        auto& pad = plugIn();
        connect();
        EXPECT_EQ (mixSum(), 0.0f) << "untouched";
        EXPECT_EQ (mixSum(), 0.0f);
        pad.touchStart (1, 1.5f, 1.0f, 0.5f);
        EXPECT_FLOAT_EQ (mixSum(), 0.5f);

        pad.detach();
        EXPECT_EQ (mixSum(), 0.0f) << "unplugged";
        EXPECT_EQ (mixSum(), 0.0f);

        pad.attach();
        connect();
        EXPECT_FLOAT_EQ (mixSum(), 0.5f) << "plugged in again, with its values";
    }
} // namespace

namespace
{
    TEST_F (Lightpad, HostileRackLoadsWhatIsValid)
    {
        // A Lightpad with seven stored outputs and a cable from the seventh,
        // an ADSR whose knobs are out of range, and cables into triggers that
        // name the wrong slot or no socket at all.
        const auto rackXml = juce::parseXML (R"(
            <state><modulation isModulationVisible="1" mute="0"><mods>
              <mod_0 type="lightpad"><outputs><out_0/><out_1/><out_2/><out_3/><out_4/><out_5/><out_6 scale="nan"/></outputs>
                <sliders><slider name="AMP" value="-4"/></sliders></mod_0>
              <mod_1 type="adsrmod"><outputs><out_0 scale="1e99"/></outputs>
                <adsrParams><adsrParam name="Sustain" value="inf"/><adsrParam name="Release" value="-2"/></adsrParams>
                <sliders><slider name="DUR" value="12"/></sliders>
                <buttons><button name="MidiOn" value="maybe"/></buttons></mod_1>
              <mod_2 type="sine"/>
            </mods><connections>
              <connection_0 parameterXMLName="Mix" modIndex="0" outIndex="6"/>
              <connection_1 parameterXMLName="ADSRTrigger" modulationParameterInput="1" inputModIndex="2" modIndex="0" outIndex="0"/>
              <connection_2 parameterXMLName="ADSRTrigger" modulationParameterInput="1" inputModIndex="7" modIndex="0" outIndex="1"/>
              <connection_3 parameterXMLName="ADSRTrigger" modulationParameterInput="1" inputModIndex="1" modIndex="0" outIndex="3"/>
              <connection_4 parameterXMLName="Level" modIndex="1" outIndex="0"/>
            </connections></modulation></state>)");
        ASSERT_NE (rackXml, nullptr);

        manager.readState (*rackXml);

        ASSERT_EQ (manager.getNumSlots(), 3);
        EXPECT_EQ (rack::slot (manager, 0).getNumOutputs(), 4) << "a Lightpad has four outputs, whatever was stored";
        EXPECT_EQ (rack::knob (manager, 0, "AMP").getValue(), 0.0f) << "clamped";

        auto* adsr = dynamic_cast<ADSRModulator*> (&rack::modulator (manager, 1));
        ASSERT_NE (adsr, nullptr);
        // An infinite value is skipped and leaves the parameter at 0.5; it is not clamped to the
        // top of the range, as a finite value that is too large would be.
        EXPECT_EQ (adsr->getEnvelopeParameter (CvADSRComponent::sustain).getValue(), 0.5f) << "not finite: kept";
        EXPECT_EQ (adsr->getEnvelopeParameter (CvADSRComponent::release).getValue(), 0.0f) << "clamped";
        EXPECT_EQ (rack::knob (manager, 1, "DUR").getValue(), 1.0f) << "clamped";

        // Only the cables with both ends: Lightpad output 3 into the ADSR's
        // trigger, and the ADSR into Level.
        EXPECT_EQ (manager.getNumCables(), 2);
        EXPECT_NE (manager.findCable (rack::outputPin (manager, 0, 3), &adsr->getTriggerColumn().getPin()), nullptr);
        EXPECT_NE (
            manager.findCable (rack::outputPin (manager, 1, 0), PinComponent::of (product.level().getInputPin())),
            nullptr);
        // The stored 1e99 fits a double but becomes infinite as a float, so it must not reach the
        // scale.
        EXPECT_TRUE (std::isfinite (rack::slot (manager, 1).getOutput (0)->getScaleParameter()->getValue()));

        // And it runs.
        plugIn();
        // The Lightpad is plugged in but not connected. Level is fed by the ADSR, so the passes
        // run the settings loaded above through to a parameter of the product.
        rack::runPasses (manager, 200);
        EXPECT_TRUE (std::isfinite (product.level().getScaledValue()));
    }
} // namespace
