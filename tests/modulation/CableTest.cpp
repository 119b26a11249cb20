/*
 * Drives modulation cables through the panel that owns them: their shape, where they catch the
 * mouse, and what dragging an end does. The fixture lays loose sockets under the panel so that the
 * numbers in each test are panel coordinates, and turns such points into mouse events for the
 * component under test. A new cable goes through startCableDrag, dragCable and endCableDrag on the
 * manager, while an existing one is grabbed through its own mouse methods. The results are read
 * back from the manager's cable list, its dragged cable and the sockets' own source lists.
 */
#include "tests/modulation/ModulationTestProduct.h"

#include <gtest/gtest.h>

namespace
{
    // Sockets placed by hand in an editor-sized parent, with the panel over it.
    struct Cables : public ::testing::Test
    {
        Cables()
        {
            editor.setBounds (0, 0, 800, 600);
            editor.setVisible (true);
            editor.addAndMakeVisible (manager);
            manager.setBounds (editor.getLocalBounds());
            manager.setModulationVisible (true);
            manager.updateLayout (true);

            // Adding a child puts it on top, so toBack() is what keeps the holders beneath the
            // panel. They start at the same origin as the panel, so a pin's position in its holder
            // is also its panel position, although the pins have different parents.
            for (auto* holder : { &sourceHolder, &targetHolder, &buttonHolder })
            {
                holder->setBounds (0, 0, 800, 400);
                editor.addAndMakeVisible (*holder);
                holder->toBack();
            }

            sourceHolder.addAndMakeVisible (source);
            targetHolder.addAndMakeVisible (target);
            buttonHolder.addAndMakeVisible (otherTarget);
        }

        // The editor holds plain pointers to its children, so they are detached before any member
        // goes.
        ~Cables() override { editor.removeAllChildren(); }

        // The 8 is half the side of a 16 px pin. Cable ends are expected exactly on the given
        // centre, so a change of pin size has to change this too.
        void place (PinComponent& pin, int centreX, int centreY) { pin.setTopLeftPosition (centreX - 8, centreY - 8); }

        // The point is given in panel coordinates and converted for the receiving component. The
        // press position equals the current one, so the distance from the drag start reads as
        // zero; code that needs to know about movement can see it in the dragged flag alone.
        juce::MouseEvent event (juce::Component& component, juce::Point<float> panelPosition, bool dragged = true)
        {
            // The conversion depends on where the component lies right now. A cable's bounds
            // follow its ends, so an event should be built for the call that uses it and not kept
            // for later.
            const auto position = component.getLocalPoint (&manager, panelPosition);
            const auto now = juce::Time::getCurrentTime();
            return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position,
                                     juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), 0.0f, 0.0f, 0.0f,
                                     0.0f, 0.0f, &component, &component, now, position, now, 1, dragged);
        }

        // Declared before the pins and therefore destroyed after them, so the manager they point
        // to is still there when they go.
        ModulationTestProduct product;
        ModulationManager& manager = product.manager();
        juce::Component editor, sourceHolder, targetHolder, buttonHolder;
        // The typed null selects the constructor taking a ModulationComponent pointer; this pin
        // serves as an output with no modulator behind it.
        PinComponent source { &manager, static_cast<ModulationComponent*> (nullptr) };
        PinComponent target { &manager, true, false };
        PinComponent otherTarget { &manager, true, false };
    };

    // The expected boxes reach 12 px beyond the ends at the left and top, 14 px at the right and 4
    // px at the bottom. The level row gives x from 188 to 414 and y from 288 to 304. With the
    // target lower than the source, the bottom is 150 px deeper: 340 + 150 + 4 = 494, which is 288
    // + 206.
    TEST_F (Cables, GeometryHangsOrCurves)
    {
        struct Row
        {
            const char* name;
            int targetX, targetY;
            juce::Rectangle<int> bounds;
        };

        // The source sits at (200, 300).
        const Row rows[] = {
            { "target 100 px above: an S-curve", 200, 200, { 188, 188, 26, 116 } },
            { "target 40 px below: sags 150 px below its start", 260, 340, { 188, 288, 86, 206 } },
            { "level", 400, 300, { 188, 288, 226, 16 } },
        };

        place (source, 200, 300);

        for (const auto& row : rows)
        {
            place (target, row.targetX, row.targetY);
            auto* cable = manager.connect (&source, &target);
            ASSERT_NE (cable, nullptr) << row.name;
            EXPECT_EQ (cable->getBounds(), row.bounds) << row.name;

            // The ends are in panel coordinates, unlike the path below, which is relative to the
            // cable and has to be shifted by its position.
            const auto ends = cable->getEnds();
            EXPECT_EQ (juce::Point<float> (ends.sourceX, ends.sourceY), juce::Point<float> (200, 300)) << row.name;
            EXPECT_EQ (juce::Point<float> (ends.targetX, ends.targetY),
                       juce::Point<float> ((float) row.targetX, (float) row.targetY))
                << row.name;

            // The faint curve spans the ends; a hanging one dips well below both.
            const auto curve =
                cable->getFullPath().getBounds().translated ((float) cable->getX(), (float) cable->getY());
            // Y grows downwards, so jmin picks the upper end; the extra pixel allows for rounding.
            EXPECT_LE (curve.getY(), (float) juce::jmin (300, row.targetY) + 1.0f) << row.name;

            // For the target at 340 the curve must pass 360, so it hangs lower than both ends. A
            // level or rising cable may not dip below the source by more than a pixel.
            if (row.targetY > 300)
                EXPECT_GT (curve.getBottom(), 300.0f + 60.0f) << row.name;
            else
                EXPECT_LE (curve.getBottom(), 301.0f) << row.name;

            // Removing a connection does not free the cable, so the test deletes it. The next row
            // then connects the same pair afresh.
            manager.removeConnection (cable);
            delete cable;
        }
    }

    TEST_F (Cables, OnlyTheStubsAwayFromTheSocketsCatchTheMouse)
    {
        place (source, 200, 300);
        place (target, 400, 300);
        auto* cable = manager.connect (&source, &target);
        // hitTest takes whole pixels relative to the cable. This cable's box starts at (188, 288),
        // so panel point (210, 300) becomes (22, 12).
        auto local = [cable] (float x, float y)
        { return juce::Point<int> ((int) x - cable->getX(), (int) y - cable->getY()); };

        struct Row
        {
            const char* name;
            float x, y;
            bool hit;
        };

        // A point 5 px from a centre still lies on the 16 px socket, where a cable that took the
        // press would keep a new drag from starting. At 10 px the point is past the socket's edge
        // and on the stub.
        const Row rows[] = {
            { "on the source stub, 10 px out", 210, 300, true },
            { "on the target stub, 10 px in", 390, 300, true },
            { "5 px from the source socket", 205, 300, false },
            { "5 px from the target socket", 395, 300, false },
            { "the faint middle", 300, 300, false },
            { "beside the stub", 210, 315, false },
        };

        for (const auto& row : rows)
        {
            const auto p = local (row.x, row.y);
            EXPECT_EQ (cable->hitTest (p.x, p.y), row.hit) << row.name;
        }
    }

    TEST_F (Cables, DraggingFromAnOutputSnapsOnlyToInputs)
    {
        place (source, 200, 300);
        place (target, 400, 200);
        // The slot's position comes from the panel layout, so its centre is asked for and not
        // written down as a number.
        auto* slotOutput = rack::outputPin (manager, 0, 0);
        const auto outputCentre = manager.getPinCentre (slotOutput).toFloat();

        // The pin passed in is the fixed end, and the null one is the end that follows the mouse.
        manager.startCableDrag (&source, nullptr, event (source, { 200, 300 }, false));
        auto* dragged = manager.getDraggedCable();
        ASSERT_NE (dragged, nullptr);

        manager.dragCable (event (source, { 405, 197 }));
        EXPECT_EQ (dragged->getEnds().targetX, 400.0f) << "over an input: snaps to its centre";
        EXPECT_EQ (dragged->getEnds().targetY, 200.0f);

        manager.dragCable (event (source, outputCentre + juce::Point<float> (3, 3)));
        EXPECT_EQ (dragged->getEnds().targetX, outputCentre.x + 3) << "over another output: no snap";

        // The last drag position was over an output, so the connection has to come from the
        // release position itself, 3 px right of and 2 px below the target's centre.
        manager.endCableDrag (event (source, { 403, 202 }));
        EXPECT_EQ (manager.getDraggedCable(), nullptr);
        ASSERT_EQ (manager.getNumCables(), 1);
        EXPECT_EQ (target.getSources(), juce::Array<PinComponent*> ({ &source }));

        // The same pair again: no snap, no second cable.
        manager.startCableDrag (&source, nullptr, event (source, { 200, 300 }, false));
        // This position snapped to 400 in the first drag. Now that the pair is connected, the end
        // stays at the mouse's 405, showing before the release that nothing will be made.
        manager.dragCable (event (source, { 405, 197 }));
        EXPECT_EQ (manager.getDraggedCable()->getEnds().targetX, 405.0f);
        manager.endCableDrag (event (source, { 405, 197 }));
        EXPECT_EQ (manager.getNumCables(), 1);

        // Dropped on nothing: no cable.
        manager.startCableDrag (&source, nullptr, event (source, { 200, 300 }, false));
        manager.endCableDrag (event (source, { 600, 100 }));
        EXPECT_EQ (manager.getNumCables(), 1);
    }

    // The mirror case: the input is the fixed end and the source end is loose, so an output has to
    // take the drop.
    TEST_F (Cables, DraggingFromAnInputEndsOnAnOutput)
    {
        place (target, 400, 200);
        auto* slotOutput = rack::outputPin (manager, 0, 0);
        const auto outputCentre = manager.getPinCentre (slotOutput).toFloat();

        manager.startCableDrag (nullptr, &target, event (target, { 400, 200 }, false));
        manager.dragCable (event (target, { 500, 100 }));
        EXPECT_EQ (manager.getDraggedCable()->getEnds().sourceX, 500.0f) << "the source end follows the mouse";

        manager.endCableDrag (event (target, outputCentre));
        ASSERT_EQ (manager.getNumCables(), 1);
        // The pointer was taken before the drag. Since the slots rebuild their outputs at its end,
        // the rebuild has to keep a pin that a cable uses.
        EXPECT_EQ (manager.getCable (0)->getSource(), slotOutput);
        EXPECT_EQ (rack::slot (manager, 0).getNumOutputs(), 2) << "the drag ends with each slot rebuilding its outputs";
    }

    TEST_F (Cables, GrabbingACableMovesOrDeletesTheNearerEnd)
    {
        place (source, 200, 300);
        place (target, 400, 300);
        auto* slotOutput = rack::outputPin (manager, 0, 0);
        const auto outputCentre = manager.getPinCentre (slotOutput).toFloat();

        // Near its target end, dropped on nothing: deleted.
        auto* cable = manager.connect (&source, &target);
        // The press is 10 px from the target and 190 px from the source, so the target end is the
        // one to come loose.
        cable->mouseDown (event (*cable, { 390, 300 }, false));
        cable->mouseDrag (event (*cable, { 385, 302 }));
        EXPECT_EQ (manager.getNumCables(), 0) << "a grabbed cable leaves the list";
        EXPECT_EQ (target.getSources().size(), 0);
        EXPECT_EQ (manager.getDraggedCable(), cable);
        EXPECT_EQ (cable->getTarget(), nullptr) << "the target end came loose";
        // The release deletes the cable, so the pointer must not be used again until it is
        // assigned a new one.
        cable->mouseUp (event (*cable, { 600, 50 }));
        EXPECT_EQ (manager.getNumCables(), 0);
        EXPECT_EQ (manager.getDraggedCable(), nullptr);

        // Near its source end, dropped on another output: its start moves.
        cable = manager.connect (&source, &target);
        cable->mouseDown (event (*cable, { 210, 300 }, false));
        cable->mouseDrag (event (*cable, { 215, 301 }));
        // The old source has to leave the target's list as well, otherwise the target would end up
        // with two sources for one cable.
        cable->mouseUp (event (*cable, outputCentre));
        ASSERT_EQ (manager.getNumCables(), 1);
        EXPECT_EQ (manager.getCable (0)->getSource(), slotOutput);
        EXPECT_EQ (manager.getCable (0)->getTarget(), &target);
        EXPECT_EQ (target.getSources(), juce::Array<PinComponent*> ({ slotOutput }));
    }

    TEST_F (Cables, AButtonTakesACableAnywhereOnIt)
    {
        juce::Component button;
        button.setBounds (500, 100, 60, 30);
        buttonHolder.addAndMakeVisible (button);
        button.addAndMakeVisible (otherTarget);
        otherTarget.setTopLeftPosition (50, 20);
        // The pin covers (550, 120) to (566, 136) on the panel, while the drop at (505, 105) is in
        // the button's opposite corner. It can connect only through the hit area.
        otherTarget.setHitArea (&button);
        place (source, 200, 300);

        manager.startCableDrag (&source, nullptr, event (source, { 200, 300 }, false));
        manager.endCableDrag (event (source, { 505, 105 }));
        EXPECT_EQ (manager.getNumCables(), 1);
        EXPECT_EQ (manager.findPinAt (505, 105), &otherTarget);

        // The button itself stays visible, so the pin's own visibility is what decides.
        otherTarget.setVisible (false);
        EXPECT_EQ (manager.findPinAt (505, 105), nullptr) << "a hidden socket takes nothing";
        // The pin belongs to the fixture and outlives this local button, so it is taken off before
        // the button goes.
        button.removeChildComponent (&otherTarget);
    }

    TEST_F (Cables, AStateLoadEndsADragInProgress)
    {
        place (source, 200, 300);
        manager.startCableDrag (&source, nullptr, event (source, { 200, 300 }, false));
        ASSERT_NE (manager.getDraggedCable(), nullptr);

        juce::XmlElement state ("MODTESTSETTINGS");
        // The state is written while the cable is still loose and then read straight back, so
        // loading has to cope with a drag that was never finished.
        manager.writeState (state);
        manager.readState (state);
        EXPECT_EQ (manager.getDraggedCable(), nullptr);

        manager.startCableDrag (&source, nullptr, event (source, { 200, 300 }, false));
        manager.resetToDefault();
        EXPECT_EQ (manager.getDraggedCable(), nullptr);
        // The mouse button is still down when a reset ends the drag, so a late release has to be
        // harmless and add no cable.
        manager.endCableDrag (event (source, { 300, 300 }));
        EXPECT_EQ (manager.getNumCables(), 0);
    }
} // namespace
