/*
 * Puts the modulation panel into an 800 by 600 editor and checks where its slots, header, sockets
 * and badges end up, which points it claims from the mouse, and what a layout costs. The fixture
 * builds the component tree, and tests that need the open panel call show() before they read
 * positions. Further tests restore a large stored rack through the message loop, or run a second
 * thread that holds the structure lock or processes samples while the panel is laid out. Those
 * threads share just atomics, an event and the manager with the test, and are joined before the
 * fixture goes.
 */
#include "tests/modulation/ModulationTestProduct.h"
#include "tests/support/CvRepaintCounter.h"
#include "tools/hosting/CvLinkedRack.h"

#include "framework/controls/AutomatableCvSVGButton.h"
#include "modulation/ModulationHeader.h"
#include "modulation/ModulationViewport.h"
#include "modulation/SineModulator.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
    // An editor-sized parent with the product's two controls, each carrying
    // its parameter's socket, and the modulation panel over the whole area.
    struct ModulationPanel : public ::testing::Test
    {
        // The manager is added last and so lies in front of both controls over the whole editor,
        // which is why its hitTest has to let clicks through. The sockets are children of their
        // controls, so their positions are relative to those. addChildComponent leaves a socket's
        // visibility as it is, and the panel's layout decides it later.
        ModulationPanel()
        {
            editor.setBounds (0, 0, 800, 600);
            editor.setVisible (true);
            mixControl.setBounds (100, 100, 64, 64);
            levelControl.setBounds (300, 60, 24, 24);

            for (auto* control : { &mixControl, &levelControl })
                editor.addAndMakeVisible (*control);

            mixControl.addChildComponent (*PinComponent::of (product.mix().getInputPin()));
            PinComponent::of (product.mix().getInputPin())->setTopLeftPosition (24, 48);
            levelControl.addChildComponent (*PinComponent::of (product.level().getInputPin()));
            PinComponent::of (product.level().getInputPin())->setTopLeftPosition (4, 4);

            editor.addAndMakeVisible (manager);
            manager.setBounds (editor.getLocalBounds());
        }

        // Runs before any member is destroyed, so the manager, which lives in the product and
        // outlives the editor, is detached while both still exist.
        ~ModulationPanel() override { editor.removeAllChildren(); }

        // Lays out at once, so that a test can read bounds straight after this call without
        // waiting for an editor tick.
        void show()
        {
            manager.setModulationVisible (true);
            manager.updateLayout (true);
        }

        // Declared before the manager reference that is taken from it, and before the components,
        // so it is also destroyed after them.
        ModulationTestProduct product;
        ModulationManager& manager = product.manager();
        juce::Component editor, mixControl, levelControl;
    };

    TEST_F (ModulationPanel, SlotsSitSideBySideInTheirColours)
    {
        // The rack starts with two slots, so this makes the three that the loop below walks
        // through.
        manager.addModulator();
        rack::setType (manager, 1, ModulatorTypes::square);
        show();

        // Running left edge: a margin of 5, then each slot's width plus a gap of 5.
        int x = 5;

        for (int i = 0; i < 3; ++i)
        {
            auto& slot = rack::slot (manager, i);
            EXPECT_EQ (slot.getPosition(), juce::Point<int> (x, 5)) << "slot " << i;
            EXPECT_EQ (slot.getIndex(), i);
            x += slot.getWidth() + 5;
        }

        // After the loop x has already passed the last slot's gap, so the row's width includes a
        // right margin of 5.
        EXPECT_EQ (manager.getSlotRow().getWidth(), x);
        EXPECT_EQ (manager.getSlotRow().getHeight(), 89);
        EXPECT_GT (rack::slot (manager, 1).getWidth(), rack::slot (manager, 0).getWidth())
            << "square has one more knob";

        for (int i = 0; i < 6; ++i)
            manager.addModulator();

        // Degrees: even positions step by 20 from 0, odd ones do the same from 180. Position 3 is
        // the second odd one, so 180 + 20 = 200. getHue() gives 0 to 1, hence the factor of 360.
        const float hues[] = { 0, 180, 20, 200, 40, 220 };

        for (int i = 0; i < 6; ++i)
            EXPECT_NEAR (rack::slot (manager, i).getColour().getHue() * 360.0f, hues[i], 0.01) << "slot " << i;

        // Kept across the removal, to show that the same slot moves up to position 0 and its hue
        // goes from 180 degrees to 0.
        const auto formerSecond = manager.getSlot (1);
        manager.removeModulator (manager.getSlot (0));
        EXPECT_EQ (manager.getSlot (0), formerSecond);
        EXPECT_NEAR (formerSecond->getColour().getHue(), 0.0f, 1e-4) << "the colour follows the position";
    }

    TEST_F (ModulationPanel, HeaderAndRowAlongTheBottom)
    {
        // The panel has not been shown yet, so this is the closed layout: just the header, 20 px
        // high, with its top at 556.
        manager.updateLayout (true);
        EXPECT_FALSE (manager.getViewport()->isVisible());
        EXPECT_FALSE (PinComponent::of (product.mix().getInputPin())->isVisible()) << "hidden panel, hidden sockets";
        EXPECT_EQ (manager.getHeader()->getBounds(), juce::Rectangle<int> (0, 600 - 24 - 20, 800, 20));
        // At y = 520 this point lies above the closed header but inside the row once the panel is
        // open, so the same point must give the opposite answer further down.
        EXPECT_FALSE (manager.hitTest (400, 520)) << "clicks in the empty strip reach the editor";
        EXPECT_FALSE (manager.hitTest (120, 120));

        show();
        // The open row spans y = 479 to 576 and pushes the header up to 459, which puts the point
        // (10, 462) inside the header.
        EXPECT_EQ (manager.getViewport()->getBounds(), juce::Rectangle<int> (0, 600 - 97 - 24, 800, 97));
        EXPECT_EQ (manager.getHeader()->getBounds(), juce::Rectangle<int> (0, 600 - 97 - 24 - 20, 800, 20));
        EXPECT_TRUE (manager.hitTest (400, 520));
        EXPECT_TRUE (manager.hitTest (10, 462)) << "the header's button";
        EXPECT_FALSE (manager.hitTest (120, 120)) << "controls above the panel stay reachable";
        EXPECT_TRUE (PinComponent::of (product.mix().getInputPin())->isVisible());

        // The control itself stays visible here; the flag alone must outweigh the open panel when
        // the layout sets the socket's visibility.
        PinComponent::of (product.level().getInputPin())->hiddenByControl = true;
        manager.updateLayout (true);
        EXPECT_FALSE (PinComponent::of (product.level().getInputPin())->isVisible())
            << "a hidden control keeps its socket hidden";
    }

    TEST_F (ModulationPanel, BadgesSitOnTheirControls)
    {
        show();
        // Badges are listed in the order they were added, not by the number passed with them, so
        // badge 0 belongs to levelControl although its number is the higher one.
        manager.addAutomationBadge (&levelControl, 3);
        manager.addAutomationBadge (&mixControl, 0);

        // A reference to the live list: the size checks further down rely on it following later
        // additions and removals.
        const auto& badges = manager.getAutomationBadges();
        ASSERT_EQ (badges.size(), 2);
        EXPECT_EQ (manager.getBadgePosition (*badges[0]), std::optional<juce::Point<int>> ({ 300 - 4, 60 - 8 }))
            << "a 24 px control: 4 px left of and 8 px above its corner";
        // The 64 px control has its centre at (132, 132), and the badge starts 8 px before that,
        // at (124, 124). Both controls are plain components, so nothing but their bounds can
        // select the placement.
        EXPECT_EQ (manager.getBadgePosition (*badges[1]),
                   std::optional<juce::Point<int>> ({ 100 - 8 + 32, 100 - 8 + 32 }))
            << "a knob: centred";

        // A hidden control leaves its badge without a position, but the badge stays in the list,
        // as the count of 2 below shows.
        levelControl.setVisible (false);
        EXPECT_FALSE (manager.getBadgePosition (*badges[0]).has_value());

        manager.addAutomationBadge (&mixControl, 5);
        EXPECT_EQ (badges.size(), 2) << "one badge per control";
        manager.removeAutomationBadge (&mixControl);
        EXPECT_EQ (badges.size(), 1);
    }

    TEST_F (ModulationPanel, ResetGivesTwoEmptySineSlots)
    {
        // Starts from a rack that differs from the default in slot count, type, cables, mute and
        // visibility, so that each check below can tell what a reset clears and what it keeps.
        manager.addModulator();
        rack::setType (manager, 0, ModulatorTypes::macro);
        rack::cable (manager, rack::outputPin (manager, 0, 0), product.mix().getInputPin());
        manager.setMuted (true);
        show();

        manager.resetToDefault();

        EXPECT_EQ (manager.getNumSlots(), 2);
        EXPECT_EQ (manager.getNumCables(), 0);
        // This socket belongs to the product's parameter and survives the reset, so it must drop
        // its source, which went away with the old slot.
        EXPECT_EQ (PinComponent::of (product.mix().getInputPin())->getSources().size(), 0);
        EXPECT_TRUE (manager.isMuted()) << "reset keeps MUTE ALL";
        EXPECT_TRUE (manager.isModulationVisible());
        // Slot 0 held a macro before, so this also proves that the modulator was replaced and not
        // merely kept.
        EXPECT_NE (dynamic_cast<SineModulator*> (&rack::modulator (manager, 0)), nullptr);
    }

    // Lays the panel out while another thread holds the structure lock, as the
    // host's thread does while it writes the state; true when the layout had
    // to wait for it. The holder lets go as soon as the layout is back, or
    // after a second.
    bool layoutWaitsForStructureLock (ModulationManager& manager, bool force)
    {
        // released is set while the lock is still held, so a layout that had to wait for the lock
        // cannot return before it is true.
        std::atomic<bool> held { false }, released { false };
        juce::WaitableEvent layoutDone;

        std::thread holder (
            [&]
            {
                const juce::ScopedLock lock (manager.getStructureLock());
                held = true;
                layoutDone.wait (1000);
                released = true;
            });

        // Without this wait the layout could run before the holder has the lock, and would seem
        // not to need it.
        while (! held)
            std::this_thread::yield();

        manager.updateLayout (force);
        // Must be read before the signal: a layout that takes no lock returns while the holder is
        // still waiting and sees false, whereas the signal would let the holder set it to true.
        const bool waited = released.load();
        layoutDone.signal();
        holder.join();
        return waited;
    }

    // The editor lays the panel out on every tick; only renumbering slots,
    // which the state writer reads, is a structure change.
    TEST_F (ModulationPanel, OnlyARenumberingLayoutTakesTheStructureLock)
    {
        manager.addModulator();

        struct Case
        {
            // staleIndex gives the third slot a wrong number before the measured layout; waits is
            // whether that layout then has to block on the lock.
            const char* name;
            bool shown;
            bool force;
            bool staleIndex;
            bool waits;
        };

        const Case cases[] = {
            { "hidden, unchanged", false, false, false, false },
            { "shown, unchanged", true, false, false, false },
            { "shown, forced", true, true, false, false },
            { "hidden, forced", false, true, false, false },
            { "hidden, a slot misnumbered", false, false, true, true },
            { "shown, a slot misnumbered", true, false, true, true },
        };

        for (const auto& c : cases)
        {
            // Settles the panel in the case's visibility first, so that nothing left over from the
            // previous case can make the measured layout take the lock.
            manager.setModulationVisible (c.shown);
            manager.updateLayout (true);

            if (c.staleIndex)
                rack::slot (manager, 2).setIndex (0);

            // The two cases that wait each last about a second, since the holder lets go only when
            // its own wait times out.
            EXPECT_EQ (layoutWaitsForStructureLock (manager, c.force), c.waits) << c.name;
            // Checked in every case, but it matters most after a stale index: the layout has to
            // put the 2 back in place of the 0.
            EXPECT_EQ (rack::slot (manager, 2).getIndex(), 2) << c.name;
        }
    }

    TEST_F (ModulationPanel, AHiddenPanelLaidOutUnchangedRepaintsNothing)
    {
        manager.updateLayout (true);
        auto* counter = new CvRepaintCounter();
        editor.setCachedComponentImage (counter); // the editor owns it
        // Drops whatever was counted while the counter was being installed, so that only the
        // layouts below can raise it.
        counter->count = 0;

        for (int i = 0; i < 20; ++i)
            manager.updateLayout (false);

        EXPECT_EQ (counter->count, 0);

        // Whatever changes what it shows is still laid out.
        manager.addModulator();
        // No layout is called in between: adding the modulator has by itself numbered the new slot
        // and placed it 5 px after its neighbour.
        EXPECT_EQ (rack::slot (manager, 2).getIndex(), 2);
        EXPECT_EQ (rack::slot (manager, 2).getX(), rack::slot (manager, 1).getRight() + 5);
        manager.setBounds (0, 0, 700, 500);
        EXPECT_EQ (manager.getHeader()->getBounds(), juce::Rectangle<int> (0, 500 - 24 - 20, 700, 20));
        manager.setModulationVisible (true);
        // An unforced layout may skip unchanged work, but it must notice that the panel has just
        // been shown.
        manager.updateLayout (false);
        EXPECT_TRUE (manager.getViewport()->isVisible());
    }

    TEST_F (ModulationPanel, AFullyLinkedRackAtTheStoredLimitsKeepsEveryLinkAndItsLayout)
    {
        // Restored as a host restores it, through the state and its posted
        // rebuild, onto the shown panel: its outputs are laid out once the
        // slot has them all, its links show their badges without repainting
        // the others, and what results is what a link and a column at a time
        // gave.
        show();
        // The state element takes ownership of the released rack element, and the blob is what a
        // host would hand back.
        juce::XmlElement state ("MODTESTSETTINGS");
        state.addChildElement (CvLinkedRack::makeFullyLinked().release());
        juce::MemoryBlock blob;
        juce::AudioProcessor::copyXmlToBinary (state, blob);
        product.setStateInformation (blob.getData(), (int) blob.getSize());

        // The rebuild arrives as a message, so the loop has to be pumped from here: in steps of 10
        // ms, for about 5 seconds at most, ending as soon as every slot is there.
        for (int waited = 0; waited < 5000 && manager.getNumSlots() != CvLinkedRack::maxStoredSlots; waited += 10)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);

        ASSERT_EQ (manager.getNumSlots(), CvLinkedRack::maxStoredSlots);
        auto* automationSlot = product.getModulationParameter (0);
        // Each slot contributes linksPerSlot links to the one automation slot, and each link shows
        // one badge, so both lists have the same length.
        EXPECT_EQ (automationSlot->linkedParameters.size(), CvLinkedRack::maxStoredSlots * CvLinkedRack::linksPerSlot);
        EXPECT_EQ (manager.getAutomationBadges().size(), automationSlot->linkedParameters.size());

        // Checks the link from the parameter's side: it must point back to the automation slot,
        // and its badge must carry that slot's index, 0.
        auto expectLinked = [automationSlot] (const CvParameter& parameter, const juce::String& what)
        {
            EXPECT_EQ (parameter.modulationSlot, automationSlot) << what;
            EXPECT_EQ (parameter.automationBadge.slotIndex, 0) << what;
        };

        int x = 5;

        for (int i = 0; i < manager.getNumSlots(); ++i)
        {
            auto& slot = rack::slot (manager, i);
            const auto where = "slot " + juce::String (i);
            EXPECT_EQ (slot.getPosition(), juce::Point<int> (x, 5)) << where;
            x += slot.getWidth() + 5;

            for (auto* knob : slot.getModulator()->getSliders())
                expectLinked (*knob->getParameter(), where + " " + knob->getParameter()->xmlName);

            for (auto* button : slot.getModulator()->getButtons())
                expectLinked (*button->parameter, where + " " + button->parameter->xmlName);

            ASSERT_EQ (slot.getNumOutputs(), CvLinkedRack::maxStoredOutputs) << where;
            // Output columns start at the controller's right edge and are 30 px wide without gaps,
            // so the slot is as wide as its controller plus 30 px for each output.
            int columnX = slot.getController()->getWidth();

            for (int j = 0; j < slot.getNumOutputs(); ++j)
            {
                auto* output = slot.getOutput (j);
                const auto column = where + ", output " + juce::String (j);
                expectLinked (*output->getScaleParameter(), column);
                EXPECT_EQ (output->getBounds(), juce::Rectangle<int> (columnX, 0, 30, slot.getHeight())) << column;
                EXPECT_TRUE (output->getPin()->isVisible()) << column;
                columnX += output->getWidth();
            }

            EXPECT_EQ (slot.getWidth(), columnX) << where;
        }

        EXPECT_EQ (manager.getSlotRow().getWidth(), x);
    }

    TEST_F (ModulationPanel, RepeatedUnchangedLayoutsNeverTurnThePassAway)
    {
        rack::makeMacro (manager, 0, 0.75f);
        rack::cable (manager, rack::outputPin (manager, 0, 0), product.mix().getInputPin());
        // Brings the layout up to date before the audio thread starts, so that the layouts in the
        // loop below have nothing left to change.
        manager.updateLayout (true);

        std::atomic<bool> stop { false };
        std::atomic<int> passes { 0 }, skipped { 0 };

        // The audio thread's side: a pass that was turned away leaves the
        // sample counter where it was.
        std::thread audio (
            [&]
            {
                ModulationContext context;

                while (! stop)
                {
                    // A completed pass changes the counter even when it wraps from 99 to 0, so an
                    // equal value afterwards can only mean that the pass was turned away.
                    const int before = manager.getSampleCounter();
                    manager.processSample (&context);

                    if (manager.getSampleCounter() == before)
                        ++skipped;

                    ++passes;
                }
            });

        // Makes sure the audio thread is really processing before the layouts begin; otherwise
        // they could all finish without ever meeting a pass.
        while (passes.load() < 100)
            std::this_thread::yield();

        for (int i = 0; i < 5000; ++i)
            manager.updateLayout (false);

        // Read before the thread is told to stop. A count above the 100 waited for shows that
        // passes went on while the layouts ran.
        const int passesDuringLayouts = passes.load();
        stop = true;
        audio.join();

        EXPECT_GT (passesDuringLayouts, 100);
        EXPECT_EQ (skipped.load(), 0);
    }
} // namespace
