/*
 * These tests drive a modulation rack through its manager: they add, copy, remove, retype and
 * reload slots, run cables between sockets, and then check counts, knob values, links and socket
 * identity. The fixture supplies a new product per TEST_F, and the rack helpers look up slots,
 * knobs and pins by index or name at the moment of use, because a type change replaces what sits
 * behind an index. Cable tests share one order of calls: take the cable out of the manager, delete
 * it, then refresh the slots so that the outputs settle. Tests that need several independent racks
 * build their own products instead.
 */
#include "tests/modulation/ModulationTestProduct.h"

#include "framework/controls/AutomatableCvSVGButton.h"
#include "modulation/ModulationHeader.h"
#include "modulation/ModulatorLFO.h"
#include "tests/framework/controls/ControlTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
    // GoogleTest constructs a new fixture for each TEST_F, so slot counts start at two and no
    // cable or link carries over between tests.
    struct ModulationSlots : public ::testing::Test
    {
        ModulationTestProduct product;
        // Must stay declared after product: members initialise in declaration order, and this
        // reference is obtained by calling into product.
        ModulationManager& manager = product.manager();

        // Asks the modulator to write its state into a scratch element and reads the key back, so
        // type checks compare what would be stored, not an internal id.
        juce::String typeOf (int slotIndex)
        {
            juce::XmlElement element ("mod");
            rack::modulator (manager, slotIndex).writeState (element);
            return element.getStringAttribute ("type");
        }
    };

    TEST_F (ModulationSlots, RackHoldsAtMostSixSlots)
    {
        EXPECT_EQ (manager.getNumSlots(), 2) << "a new rack holds two slots";
        EXPECT_EQ (typeOf (0), "sine");

        // Starting from two slots, four of these ten calls fill the rack to six and the remaining
        // six must change nothing.
        for (int i = 0; i < 10; ++i)
            manager.addModulator();

        EXPECT_EQ (manager.getNumSlots(), 6);
        EXPECT_TRUE (manager.isFull());

        manager.duplicateModulator (manager.getSlot (5));
        EXPECT_EQ (manager.getNumSlots(), 6) << "duplicating the sixth slot does nothing";

        // The header's "+" hides once the rack is full and returns when a slot goes.
        ModulationTestProduct other;
        auto& header = *other.manager().getHeader();
        other.manager().setModulationVisible (true);
        other.manager().updateLayout (true);

        // Two initial slots plus four clicks make six. The click handler is called directly, so
        // the test needs no mouse events.
        for (int i = 0; i < 4; ++i)
            header.buttonClicked (&header.getAddButton());

        EXPECT_FALSE (header.getAddButton().isVisible());
        // Down to five slots. No layout call follows, so the removal itself has to bring the
        // button back.
        other.manager().removeModulator (other.manager().getSlot (0));
        EXPECT_TRUE (header.getAddButton().isVisible());
    }

    TEST_F (ModulationSlots, DuplicateCopiesTypeKnobsAndOutputsButNoCables)
    {
        // With four slots, index 2 has a neighbour behind it. The copy must land at index 3,
        // directly after its source, and push the old slot 3 to index 4; appending it at the end
        // would fail the checks below.
        manager.addModulator();
        manager.addModulator();
        rack::setType (manager, 2, ModulatorTypes::square);
        rack::knob (manager, 2, "WIDTH").setValue (0.3f);
        rack::knob (manager, 2, "FREQ").setValue (0.6f);
        // This cable is what makes a second, free output appear. Without it getOutput (1) would
        // not exist for the scale set below, hence the assertion in between.
        rack::cable (manager, rack::outputPin (manager, 2, 0), product.mix().getInputPin());
        rack::slot (manager, 2).getOutput (0)->getScaleParameter()->setValue (0.2f);
        ASSERT_EQ (rack::slot (manager, 2).getNumOutputs(), 2);
        rack::slot (manager, 2).getOutput (1)->getScaleParameter()->setValue (0.7f);
        const int cablesBefore = manager.getNumCables();

        manager.duplicateModulator (manager.getSlot (2));

        ASSERT_EQ (manager.getNumSlots(), 5);
        EXPECT_EQ (typeOf (3), "square");
        EXPECT_FLOAT_EQ (rack::knob (manager, 3, "WIDTH").getValue(), 0.3f);
        EXPECT_FLOAT_EQ (rack::knob (manager, 3, "FREQ").getValue(), 0.6f);
        EXPECT_EQ (manager.getNumCables(), cablesBefore) << "cables are not copied";
        // The copy reads both outputs; unconnected, all but the last fold away.
        EXPECT_EQ (rack::slot (manager, 3).getNumOutputs(), 1);
        // The source had 0.2 on output 0 and 0.7 on output 1. Finding 0.7 at index 0 proves that
        // the last output survived and the first one was dropped.
        EXPECT_FLOAT_EQ (rack::slot (manager, 3).getOutput (0)->getScaleParameter()->getValue(), 0.7f);
        EXPECT_EQ (rack::slot (manager, 3).getIndex(), 3);
    }

    TEST_F (ModulationSlots, RemovingASlotDeletesEveryCableAtItsSockets)
    {
        manager.addModulator();
        auto& doomed = rack::slot (manager, 1);

        // Four of the five cables touch slot 1: one leaves its output and three enter its knob,
        // trigger and scale. The fifth runs from slot 2 to the level socket and must be the sole
        // survivor.
        rack::cable (manager, rack::outputPin (manager, 1, 0), product.mix().getInputPin());
        rack::cable (manager, rack::outputPin (manager, 0, 0), rack::knobPin (manager, 1, "FREQ"));
        rack::cable (manager, rack::outputPin (manager, 2, 0), doomed.getModulator()->getTriggerPins()[0]);
        // A scale socket is reached only from a stored state; a cable into it goes with its slot.
        manager.connect (rack::outputPin (manager, 2, 0), doomed.getOutput (0)->getScalePin());
        rack::cable (manager, rack::outputPin (manager, 2, 0), product.level().getInputPin());
        ASSERT_EQ (manager.getNumCables(), 5);

        manager.removeModulator (&doomed);

        ASSERT_EQ (manager.getNumCables(), 1);
        EXPECT_EQ (manager.getCable (0)->getTarget(), product.level().getInputPin());
        // The far end has to forget the cable too; a source left in the mix socket's list would
        // refer to an output that went with its slot.
        EXPECT_EQ (PinComponent::of (product.mix().getInputPin())->getSources().size(), 0);
    }

    TEST_F (ModulationSlots, OutputsFollowTheCables)
    {
        auto& slot = rack::slot (manager, 0);
        auto* mix = PinComponent::of (product.mix().getInputPin());
        auto* level = PinComponent::of (product.level().getInputPin());
        EXPECT_EQ (slot.getNumOutputs(), 1) << "a fresh slot";

        auto* first = rack::cable (manager, slot.getOutputPin (0), mix);
        EXPECT_EQ (slot.getNumOutputs(), 2) << "a connected output gets a free one beside it";

        // removeConnection detaches the cable but leaves ownership with the caller, so the delete
        // follows it. Deleting first would leave the manager holding a dead pointer. The output
        // count is checked only after refreshSlots.
        manager.removeConnection (first);
        delete first;
        manager.refreshSlots();
        EXPECT_EQ (slot.getNumOutputs(), 1) << "back to one free output";

        rack::cable (manager, slot.getOutputPin (0), mix);
        // Kept as a pointer so that the checks further down can tell a moved output from a newly
        // made one.
        auto* second = slot.getOutputPin (1);
        rack::cable (manager, second, level);
        // Two connected outputs plus one free output.
        ASSERT_EQ (slot.getNumOutputs(), 3);
        // Marks output 1, so that its scale can be recognised once it has moved to index 0.
        slot.getOutput (1)->getScaleParameter()->setValue (0.1f);

        // Output 0 loses its cable: it goes, and output 1 moves into its place.
        auto* cableOfFirst = manager.findCable (slot.getOutputPin (0), mix);
        manager.removeConnection (cableOfFirst);
        delete cableOfFirst;
        manager.refreshSlots();

        ASSERT_EQ (slot.getNumOutputs(), 2);
        EXPECT_EQ (slot.getOutputPin (0), second);
        EXPECT_FLOAT_EQ (slot.getOutput (0)->getScaleParameter()->getValue(), 0.1f);
        // Counts from one, unlike getOutputPin: the pin at index 0 gives 1, and 0 means that the
        // pin is not an output of this slot.
        EXPECT_EQ (slot.indexOfOutputPin (second), 1);
        EXPECT_EQ (slot.indexOfOutputPin (mix), 0);
    }

    TEST_F (ModulationSlots, AFreeOutputIsDeletedWithTheCablesIntoItsScale)
    {
        auto& slot = rack::slot (manager, 0);
        rack::cable (manager, slot.getOutputPin (0), product.mix().getInputPin());
        auto* freeScale = slot.getOutput (1)->getScalePin();
        // Both outputs of slot 0 get a cable into their scale, but only output 0 feeds anything.
        // That makes it possible to see which scale cable goes when output 0 is dropped.
        manager.connect (rack::outputPin (manager, 1, 0), freeScale);
        manager.connect (rack::outputPin (manager, 1, 0), slot.getOutput (0)->getScalePin());
        rack::cable (manager, rack::outputPin (manager, 1, 0), product.level().getInputPin());

        // Output 0 loses its cable: it is deleted with the cable into its scale.
        std::unique_ptr<ConnectorComponent> removed (manager.getCable (0));
        manager.removeConnection (removed.get());
        removed.reset();
        manager.refreshSlots();

        for (int i = 0; i < manager.getNumCables(); ++i)
            EXPECT_TRUE (manager.getSockets().contains (manager.getCable (i)->getTarget())) << "cable " << i;

        // Of four cables, one was removed by hand and one went with output 0. The cable into the
        // remaining output's scale and the one into level stay.
        EXPECT_EQ (manager.getNumCables(), 2);
    }

    TEST_F (ModulationSlots, TypeChangeKeepsKnobsCablesLinksAndOutputs)
    {
        // The third slot supplies a cable that runs past slot 1 into slot 0's trigger, which shows
        // whether retyping slot 1 disturbs cables it has no part in.
        manager.addModulator();
        // Three different values, so that a knob restored from the wrong name would show.
        rack::knob (manager, 1, "FREQ").setValue (0.4f);
        rack::knob (manager, 1, "PHASE").setValue (0.25f);
        rack::knob (manager, 1, "AMP").setValue (0.9f);
        ASSERT_TRUE (manager.linkToAutomationSlot (&rack::knob (manager, 1, "FREQ"), 3));

        rack::cable (manager, rack::outputPin (manager, 0, 0), rack::knobPin (manager, 1, "FREQ"));
        rack::cable (manager, rack::outputPin (manager, 0, 0), rack::modulator (manager, 1).getTriggerPins()[0]);
        rack::cable (manager, rack::outputPin (manager, 1, 0), product.mix().getInputPin());
        rack::cable (manager, rack::outputPin (manager, 2, 0), rack::modulator (manager, 0).getTriggerPins()[0]);
        // Compared as a pointer after the change: equal means that the socket was kept, not
        // rebuilt with the same settings.
        auto* outputBefore = rack::outputPin (manager, 1, 0);

        rack::setType (manager, 1, ModulatorTypes::square);

        EXPECT_EQ (typeOf (1), "square");
        // The knobs are fetched by name again, since a reference taken before setType would belong
        // to the replaced modulator.
        EXPECT_FLOAT_EQ (rack::knob (manager, 1, "FREQ").getValue(), 0.4f);
        EXPECT_FLOAT_EQ (rack::knob (manager, 1, "PHASE").getValue(), 0.25f);
        EXPECT_FLOAT_EQ (rack::knob (manager, 1, "AMP").getValue(), 0.9f);
        ASSERT_NE (rack::knob (manager, 1, "FREQ").modulationSlot, nullptr);
        EXPECT_EQ (rack::knob (manager, 1, "FREQ").modulationSlot->slotIndex, 3);
        EXPECT_EQ (product.getModulationParameter (3)->linkedParameters.size(), 1)
            << "the old knob's link went with it";
        EXPECT_EQ (rack::outputPin (manager, 1, 0), outputBefore) << "same output count: the outputs stay";
        EXPECT_NE (manager.findCable (rack::outputPin (manager, 0, 0), rack::knobPin (manager, 1, "FREQ")), nullptr);
        EXPECT_NE (
            manager.findCable (rack::outputPin (manager, 0, 0), rack::modulator (manager, 1).getTriggerPins()[0]),
            nullptr)
            << "the trigger cable moves to the new trigger of the same slot";
        EXPECT_NE (
            manager.findCable (rack::outputPin (manager, 2, 0), rack::modulator (manager, 0).getTriggerPins()[0]),
            nullptr)
            << "slot 0's trigger keeps its own cable";
        EXPECT_EQ (manager.getNumCables(), 4);

        // To a type without FREQ and back: the FREQ cable goes, the rest returns.
        rack::setType (manager, 1, ModulatorTypes::macro);
        // The two cables that ended at slot 1's FREQ knob and trigger are gone. Slot 1's output
        // into mix and slot 2's output into slot 0's trigger remain.
        EXPECT_EQ (manager.getNumCables(), 2) << "the macro has neither FREQ nor a trigger";
        rack::setType (manager, 1, ModulatorTypes::sine);
        EXPECT_EQ (typeOf (1), "sine");
        EXPECT_FLOAT_EQ (rack::knob (manager, 1, "AMP").getValue(), 0.9f) << "AMP carried through the macro";
        EXPECT_NE (manager.findCable (rack::outputPin (manager, 1, 0), PinComponent::of (product.mix().getInputPin())),
                   nullptr);

        // No cable may end at a socket that the manager no longer lists, which is what a cable
        // left on a replaced modulator would do.
        for (int i = 0; i < manager.getNumCables(); ++i)
            EXPECT_TRUE (manager.getSockets().contains (manager.getCable (i)->getTarget())) << "cable " << i;
    }

    TEST_F (ModulationSlots, LinkingToAnAutomationSlotFirstUnlinksTheOldOne)
    {
        auto& frequency = rack::knob (manager, 0, "FREQ");
        // Gives slot 7 a value of its own before the link, so that the later comparison with the
        // knob tests the takeover.
        product.getModulationParameter (7)->setValue (0.8f);

        ASSERT_TRUE (manager.linkToAutomationSlot (&frequency, 2));
        ASSERT_TRUE (manager.linkToAutomationSlot (&frequency, 7));

        EXPECT_EQ (product.getModulationParameter (2)->linkedParameters.size(), 0);
        EXPECT_EQ (product.getModulationParameter (7)->linkedParameters.size(), 1);
        EXPECT_EQ (frequency.modulationSlot, product.getModulationParameter (7));
        EXPECT_FLOAT_EQ (product.getModulationParameter (7)->getValue(), frequency.getValue())
            << "the automation slot takes over the knob's value";
        ASSERT_EQ (manager.getAutomationBadges().size(), 1) << "one badge per control";
        EXPECT_EQ (manager.getAutomationBadges()[0]->slotIndex, 7);

        // Indices count from zero, so 16 would be the seventeenth slot. The refused call must also
        // leave the existing link to slot 7 as it was.
        EXPECT_FALSE (manager.linkToAutomationSlot (&frequency, 16)) << "there is no slot 17";
        EXPECT_EQ (frequency.modulationSlot, product.getModulationParameter (7));

        // The slot's menu, entry "Modulation Control 5", then "Remove FREQ Automation".
        rack::slot (manager, 0).handleMenuResult (4 + 4, &frequency);
        EXPECT_EQ (frequency.modulationSlot, product.getModulationParameter (4));
        EXPECT_EQ (product.getModulationParameter (7)->linkedParameters.size(), 0);
        auto* control = dynamic_cast<CvParamControl*> (frequency.control);
        ASSERT_NE (control, nullptr);
        // The control stores the index within the whole product, not within the modulation
        // parameters, so the first one's index is added. Once unlinked it holds -1.
        EXPECT_EQ (control->parameterIndex, product.getFirstModulationParameterIndex() + 4);

        rack::slot (manager, 0).handleMenuResult (3, &frequency);
        EXPECT_EQ (frequency.modulationSlot, nullptr);
        EXPECT_EQ (product.getModulationParameter (4)->linkedParameters.size(), 0);
        EXPECT_EQ (manager.getAutomationBadges().size(), 0);
        EXPECT_EQ (control->parameterIndex, -1);

        // A parameter that is no longer the slot's is ignored.
        rack::slot (manager, 1).handleMenuResult (4, &frequency);
        EXPECT_EQ (frequency.modulationSlot, nullptr);
    }

    // The slot's menu offers an automation link for the control right-clicked
    // just before. The LFO's tempo-sync and polarity buttons have no socket,
    // so nothing but the parameter itself can tell when it is gone: the
    // record must let go of it with its modulator, or removing the slot,
    // loading a state or closing the plug-in reads freed memory.
    TEST (ModulationRightClick, IsForgottenWithTheModulatorItWasOn)
    {
        struct Row
        {
            const char* name;
            // Has to make the modulator now in slot 0 go away, by whichever route the row
            // describes.
            std::function<void (ModulationManager&)> removeModulator;
        };

        const Row rows[] = {
            { "slot removed", [] (ModulationManager& m) { m.removeModulator (m.getSlot (0)); } },
            { "type changed", [] (ModulationManager& m) { rack::setType (m, 0, ModulatorTypes::square); } },
            { "state loaded",
              [] (ModulationManager& m)
              {
                  juce::XmlElement state ("MODTESTSETTINGS");
                  m.writeState (state);
                  m.readState (state);
              } },
            { "reset to defaults", [] (ModulationManager& m) { m.resetToDefault(); } },
        };

        for (const auto& row : rows)
        {
            for (const bool tempoSync : { true, false })
            {
                const auto name = juce::String (row.name) + (tempoSync ? ", tempo sync" : ", polarity");
                // Four routes times two buttons give eight runs. Each needs its own product,
                // because the route before has already changed the rack.
                ModulationTestProduct product;
                auto& manager = product.manager();
                // The cast is to a reference, so it throws if slot 0 of a new rack is not an LFO,
                // rather than yielding null.
                auto& lfo = dynamic_cast<ModulatorLFO&> (rack::modulator (manager, 0));
                auto* button = tempoSync ? lfo.getTempoSyncButton() : lfo.getPolarityButton();

                button->mouseDown (ControlTestSupport::mouseEvent (*button, juce::ModifierKeys::rightButtonModifier));
                // Proves that the right click was recorded. Without this the null check after the
                // removal would also pass if nothing had ever been stored.
                ASSERT_EQ (manager.getLastRightClickedParameter(), button->parameter) << name;

                row.removeModulator (manager);
                // The pointer is only compared, never followed, since the parameter it named may
                // already be destroyed.
                EXPECT_EQ (manager.getLastRightClickedParameter(), nullptr) << name;
            }
        }
    }

    TEST_F (ModulationSlots, TypeMenuListsAndOffersEveryType)
    {
        auto& box = rack::slot (manager, 0).getController()->getTypeBox();
        juce::StringArray texts;
        juce::Array<bool> enabled;

        for (int i = 0; i < box.getNumItems(); ++i)
        {
            texts.add (box.getItemText (i));
            // isItemEnabled expects an item id, not a position, so the index is converted first.
            enabled.add (box.isItemEnabled (box.getItemId (i)));
        }

        // Joined into one string so that a single comparison covers the wording, the order and the
        // number of items.
        EXPECT_EQ (
            texts.joinIntoString ("|"),
            "Sine LFO|Saw/Tri LFO|Square LFO|Input Follower|Macro Control|S+H Noise|Step Sequencer|ROLI Lightpad")
            << "without a gain reduction to follow, no \"Gain Reduction\" item";
        EXPECT_EQ (enabled, juce::Array<bool> ({ true, true, true, true, true, true, true, true }));

        ModulationTestProduct withGainReduction;
        // Switched on before addModulator, and the menu examined is that of index 2, the slot
        // created afterwards.
        withGainReduction.manager().setGainReductionAvailable (true);
        withGainReduction.manager().addModulator();
        auto& fullBox = rack::slot (withGainReduction.manager(), 2).getController()->getTypeBox();
        EXPECT_EQ (fullBox.getItemText (fullBox.getNumItems() - 1), "Gain Reduction");
        // The type constants double as the menu's item ids, so one can be passed here directly.
        EXPECT_TRUE (fullBox.isItemEnabled (ModulatorTypes::gainReduction));
    }

    TEST_F (ModulationSlots, StoredTypesLoadAsThemselvesAndUnknownOnesAsSine)
    {
        // Each pair is the stored key and the key expected after loading. The gainReduction key
        // becomes sine in this product, where setGainReductionAvailable has not been called.
        const char* const rows[][2] = { { "sine", "sine" },         { "saw", "saw" },
                                        { "square", "square" },     { "shnoise", "shnoise" },
                                        { "metamod", "metamod" },   { "adsrmod", "adsrmod" },
                                        { "step", "step" },         { "inputFollower", "inputFollower" },
                                        { "lightpad", "lightpad" }, { "gainReduction", "sine" },
                                        { "nonsense", "sine" },     { "", "sine" } };

        // All rows load into the same slot in turn. The gainReduction row follows lightpad, so its
        // sine must come from the fallback and cannot be left over from the row before.
        for (const auto& row : rows)
        {
            juce::XmlElement element ("mod_0");
            element.setAttribute ("type", row[0]);
            rack::slot (manager, 0).readState (element);
            EXPECT_EQ (typeOf (0), row[1]) << "stored type \"" << row[0] << "\"";
            // A type without a menu item leaves the menu showing nothing.
            const int shownId = juce::String (row[1]) == "adsrmod" ? 0 : ModulatorTypes::findIdForKey (row[1], false);
            EXPECT_EQ (rack::slot (manager, 0).getController()->getTypeBox().getSelectedId(), shownId)
                << "menu for \"" << row[0] << "\"";
        }
    }

    // A type whose outputs the type fixes, as the touch-pad type has.
    struct FourOutputModulator : public Modulator
    {
        FourOutputModulator (ModulationManager* m, ModulationComponent* component)
            : Modulator (m, component)
        {
            const char* names[] = { "X", "Y", "Z", "On" };

            for (int i = 0; i < 4; ++i)
                outputNames[(size_t) i] = names[i];
        }

        juce::Image createIcon (juce::Colour) override { return juce::Image (juce::Image::ARGB, 100, 100, true); }
        // A fixed count overrides the usual rule by which outputs come and go with their cables.
        int getFixedOutputCount() const override { return 4; }

        // Fills the outputs with 0.1, 0.2, 0.3 and 0.4 but returns 0, so a slot that passed on the
        // return value instead of the separate outputs would be caught.
        float getNextValue (const ModulationContext*) override
        {
            for (int i = 0; i < 4; ++i)
                outputValues[(size_t) i] = 0.1f * (float) (i + 1);

            return 0.0f;
        }
    };

    // Installs a ready-made modulator, which lets the tests use a type that has no type id. The
    // old modulator's state must be written before installModulator replaces it. Ownership moves
    // to the controller, while the carried element lives only for the duration of the call.
    void switchType (ModulationManager& manager, int slotIndex, std::unique_ptr<Modulator> modulator)
    {
        juce::XmlElement carried ("newModulator");
        rack::modulator (manager, slotIndex).writeState (carried);
        rack::slot (manager, slotIndex).getController()->installModulator (std::move (modulator), &carried);
    }

    TEST_F (ModulationSlots, FixedOutputRoundTripRestoresOutputsAndCablesOnTheRightSockets)
    {
        manager.addModulator();
        // The slot object outlives its modulators and is used through both type changes, even
        // after its index drops from 1 to 0.
        auto& slot = rack::slot (manager, 1);
        auto* ownTrigger = rack::modulator (manager, 2).getTriggerPins()[0];
        // Four cables leave three outputs, two of them from output 0. With one free output beside
        // them the slot has four.
        rack::cable (manager, slot.getOutputPin (0), product.mix().getInputPin());
        rack::cable (manager, slot.getOutputPin (0), ownTrigger);
        rack::cable (manager, slot.getOutputPin (1), product.level().getInputPin());
        rack::cable (manager, slot.getOutputPin (2), rack::knobPin (manager, 0, "FREQ"));
        slot.getOutput (1)->getScaleParameter()->setValue (0.3f);
        ASSERT_EQ (slot.getNumOutputs(), 4);

        switchType (manager, 1, std::make_unique<FourOutputModulator> (&manager, &slot));

        ASSERT_EQ (slot.getNumOutputs(), 4);
        EXPECT_EQ (slot.getOutput (0)->getOutputName(), "X");
        EXPECT_EQ (slot.getOutput (3)->getOutputName(), "On");
        EXPECT_EQ (manager.getNumCables(), 0) << "the fixed outputs start without cables";
        rack::runPasses (manager, 1);
        // The third output is written as 0.1 * (2 + 1) = 0.3. The pass above is needed first, as
        // that is what calls getNextValue.
        EXPECT_FLOAT_EQ (slot.getOutputPin (2)->getValue(), 0.3f) << "each output carries its own value";

        // A slot before it goes meanwhile: the trigger's slot moves to index 1.
        manager.removeModulator (manager.getSlot (0));
        // Removing slot 0 shifts the others down by one. The assertion confirms that index 0 is
        // now the same object as before.
        auto& sameSlot = rack::slot (manager, 0);
        ASSERT_EQ (&sameSlot, &slot);
        manager.addModulator();
        // This slot takes index 2, where the trigger's slot stood when the cable was stored. A
        // restore that went by the old index, or by the last socket of that name, would pick this
        // trigger by mistake.
        rack::setType (manager, 2, ModulatorTypes::saw); // another "ResetTrigger", registered later

        switchType (manager, 0, ModulatorTypes::create (ModulatorTypes::sine, &manager, &slot));

        ASSERT_EQ (slot.getNumOutputs(), 4) << "three stored outputs; the FREQ cable went with its slot";
        EXPECT_FLOAT_EQ (slot.getOutput (1)->getScaleParameter()->getValue(), 0.3f);
        EXPECT_NE (manager.findCable (slot.getOutputPin (0), PinComponent::of (product.mix().getInputPin())), nullptr);
        EXPECT_NE (manager.findCable (slot.getOutputPin (0), ownTrigger), nullptr) << "the same slot's trigger";
        EXPECT_NE (manager.findCable (slot.getOutputPin (1), PinComponent::of (product.level().getInputPin())),
                   nullptr);
        // Four cables were stored, and the one into FREQ lost its target along with the removed
        // slot.
        EXPECT_EQ (manager.getNumCables(), 3);
        // The newer trigger must have received nothing; a cable here would mean that the stored
        // one was restored to the wrong slot.
        EXPECT_EQ (rack::modulator (manager, 2).getTriggerPins()[0]->getSources().size(), 0);
    }
} // namespace
