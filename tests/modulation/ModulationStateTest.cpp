/*
 * Checks how a ModulationManager saves its rack of modulators, knobs, cables and automation links
 * to XML and rebuilds it from XML. Small helpers turn states into one-line text and text into
 * states, so that most tests feed readState a handwritten state or compare what writeState
 * produces as plain strings. The tests cover the exact default text, a full round trip, odd or
 * out-of-range input, a state that is set but not yet read, and loading while other threads
 * process and save. Each test builds its own ModulationTestProduct, whose manager owns the rack
 * under test.
 */
#include "tests/modulation/ModulationTestProduct.h"

#include "framework/controls/AutomatableCvSVGButton.h"
#include "framework/processor/CvNumberText.h"
#include "modulation/ModulatorLFO.h"
#include "modulation/SquareModulator.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

namespace
{
    // Dropping the XML header and line breaks lets two states be compared with one string
    // comparison, in which attribute order and number formatting count too.
    juce::String singleLine (const juce::XmlElement& element)
    {
        return element.toString (juce::XmlElement::TextFormat().withoutHeader().singleLine());
    }

    // Returns a copy, because the enclosing state dies with this function. The child is
    // dereferenced unchecked, so writeState must have added a "modulation" element.
    juce::XmlElement writeModulation (ModulationManager& manager)
    {
        juce::XmlElement state ("MODTESTSETTINGS");
        manager.writeState (state);
        return *state.getChildByName ("modulation");
    }

    // Wraps the text in the outer element that readState expects. Empty text yields a state with
    // no "modulation" child at all, which differs from an empty "<modulation/>": the first leaves
    // the rack as it is, the second empties it.
    juce::XmlElement stateWith (const juce::String& modulationText)
    {
        juce::XmlElement state ("MODTESTSETTINGS");

        // addChildElement takes ownership of the raw pointer, hence the release() of the parsed
        // element.
        if (modulationText.isNotEmpty())
            state.addChildElement (juce::parseXML (modulationText).release());

        return state;
    }

    // The exact text of an untouched sine slot. It must follow the writer's attribute order and
    // number format to the character, so a new default or a new stored attribute has to be added
    // here as well.
    juce::String defaultSlotText (int index)
    {
        // FREQ's default as its parameter stores it, and its real value 20 x^3.
        const float frequency = 0.3688f;
        // For 0.3688 the cube is about 0.05016, which gives about 1.0032. The power is taken in
        // double and narrowed to float only at the end, as an earlier rounding could change the
        // last printed digits.
        const auto hz = (float) (20.0 * std::pow ((double) frequency, 3.0));

        // The index appears three times: in the opening tag, in the "index" attribute and in the
        // closing tag.
        return "<mod_" + juce::String (index) + " index=\"" + juce::String (index)
               + "\" bipolar=\"1\" tempoSync=\"0\" minimized=\"0\" type=\"sine\">"
                 "<outputs><out_0 scale=\"1\"/></outputs>"
                 "<sliders><slider name=\"AMP\" value=\"0.625\" scaledValue=\"0.25\"/>"
                 "<slider name=\"FREQ\" value=\""
               + CvNumberText::stateNumber (frequency) + "\" scaledValue=\"" + CvNumberText::stateNumber (hz)
               + "\"/><slider name=\"PHASE\" value=\"0\" scaledValue=\"0\"/></sliders>"
                 "<buttons><button name=\"TempoSync\" value=\"1\" scaledValue=\"1\"/>"
                 "<button name=\"UniBi\" value=\"1\" scaledValue=\"1\"/></buttons></mod_"
               + juce::String (index) + ">";
    }

    // A new product starts with two sine slots, hidden and not muted, and without cables. The
    // empty "connections" element is still written.
    TEST (ModulationState, DefaultElementIsExact)
    {
        ModulationTestProduct product;

        EXPECT_EQ (singleLine (writeModulation (product.manager())),
                   "<modulation isModulationVisible=\"0\" mute=\"0\"><mods>" + defaultSlotText (0) + defaultSlotText (1)
                       + "</mods><connections/></modulation>");
    }

    // A rack of several types, cables into product parameters, knobs and a
    // trigger, automation links on a knob, a button and an output's scale.
    void buildRack (ModulationTestProduct& product)
    {
        auto& manager = product.manager();
        // Two more slots on top of the two default ones give indices 0 to 3, which the rest of
        // this function relies on.
        manager.addModulator();
        manager.addModulator();
        manager.setModulationVisible (true);
        manager.setMuted (true);

        rack::knob (manager, 0, "FREQ").setValue (0.5f);
        // Slot 0 keeps its default sine type, and the cast depends on that type being a
        // ModulatorLFO.
        auto* lfo = dynamic_cast<ModulatorLFO*> (&rack::modulator (manager, 0));
        // The synchronous notification makes the button's listeners run before the call returns,
        // so the change is in place when the state is written.
        lfo->getTempoSyncButton()->setToggleState (false, juce::sendNotificationSync);
        manager.linkToAutomationSlot (lfo->getPolarityButton()->parameter, 9);

        // The type is set before the knob, because WIDTH is not among the knobs of a default sine
        // slot.
        rack::setType (manager, 1, ModulatorTypes::square);
        rack::knob (manager, 1, "WIDTH").setValue (0.3f);

        rack::makeMacro (manager, 2, 0.8f);
        manager.linkToAutomationSlot (&rack::knob (manager, 2, "AMP"), 3);

        rack::setType (manager, 3, ModulatorTypes::sampleAndHold);
        rack::knob (manager, 3, "SLEW").setValue (0.4f);
        rack::slot (manager, 3).setMinimized (true);

        // Five cables in all. The output of slot 2 feeds two targets, a knob and a trigger, and
        // slot 3 feeds back into slot 0, so sources are not always stored ahead of the slots they
        // drive.
        rack::cable (manager, rack::outputPin (manager, 0, 0), product.mix().getInputPin());
        rack::cable (manager, rack::outputPin (manager, 2, 0), rack::knobPin (manager, 1, "FREQ"));
        rack::cable (manager, rack::outputPin (manager, 2, 0), rack::modulator (manager, 3).getTriggerPins()[0]);
        rack::cable (manager, rack::outputPin (manager, 1, 0), product.level().getInputPin());
        rack::cable (manager, rack::outputPin (manager, 3, 0), rack::knobPin (manager, 0, "PHASE"));

        // An output's scale is a parameter of its own, so both its value and its link to
        // automation slot 5 have to survive saving.
        auto* scale = rack::slot (manager, 1).getOutput (0)->getScaleParameter();
        scale->setValue (0.2f);
        manager.linkToAutomationSlot (scale, 5);
    }

    // The state is passed on as text instead of as an element, so number formatting and parsing
    // are part of the round trip.
    TEST (ModulationState, WriteReadWriteReproducesTheRack)
    {
        ModulationTestProduct original;
        buildRack (original);
        const auto written = writeModulation (original.manager());

        ModulationTestProduct restored;
        restored.manager().readState (stateWith (singleLine (written)));
        restored.manager().updateLayout (true);
        auto& manager = restored.manager();

        // Equal text proves only that both writes agree. Something the writer left out would be
        // missing from both, so the checks below look at the live rack.
        EXPECT_EQ (singleLine (writeModulation (manager)), singleLine (written));

        // Two default slots plus two added ones. It is an ASSERT because the lines below index up
        // to slot 3.
        ASSERT_EQ (manager.getNumSlots(), 4);
        EXPECT_TRUE (manager.isModulationVisible());
        EXPECT_TRUE (manager.isMuted());
        EXPECT_EQ (manager.getNumCables(), 5);
        // Slot 0 has a FREQ knob too, so the name alone would not lead to slot 1.
        EXPECT_NE (manager.findCable (rack::outputPin (manager, 2, 0), rack::knobPin (manager, 1, "FREQ")), nullptr);
        EXPECT_NE (
            manager.findCable (rack::outputPin (manager, 2, 0), rack::modulator (manager, 3).getTriggerPins()[0]),
            nullptr)
            << "the trigger of slot 3, not the first one of that name";
        EXPECT_FALSE (rack::modulator (manager, 0).isTempoSync());
        EXPECT_TRUE (rack::slot (manager, 3).isMinimized());
        // The link must point at the restored product's own parameter, found again by its stored
        // slot number, and not at the original's.
        EXPECT_EQ (rack::knob (manager, 2, "AMP").modulationSlot, restored.getModulationParameter (3));
        EXPECT_EQ (rack::slot (manager, 1).getOutput (0)->getScaleParameter()->modulationSlot,
                   restored.getModulationParameter (5));
        // Automation slot 9 was linked to the polarity button of slot 0, which covers links on
        // buttons.
        EXPECT_EQ (restored.getModulationParameter (9)->linkedParameters.size(), 1);

        // Reading twice links nothing twice.
        manager.readState (stateWith (singleLine (written)));
        // If the link from the first read stayed beside the new one, the count would be 2.
        EXPECT_EQ (restored.getModulationParameter (3)->linkedParameters.size(), 1);
        EXPECT_EQ (singleLine (writeModulation (manager)), singleLine (written));
    }

    // The steps share one manager and run in order, each starting from the rack the previous one
    // left.
    TEST (ModulationState, ReadingRules)
    {
        ModulationTestProduct product;
        auto& manager = product.manager();
        // Makes three slots, a count that differs from the default two, so the next check can tell
        // an untouched rack from one reset to its default.
        manager.addModulator();

        manager.readState (stateWith ({}));
        EXPECT_EQ (manager.getNumSlots(), 3) << "a state without \"modulation\" leaves the rack";

        // Both flags are switched on first, so finding them off afterwards shows that reading
        // resets absent attributes to false instead of keeping the old values.
        manager.setMuted (true);
        manager.setModulationVisible (true);
        manager.readState (stateWith ("<modulation/>"));
        EXPECT_EQ (manager.getNumSlots(), 0) << "no \"mods\": an empty rack";
        EXPECT_FALSE (manager.isMuted()) << "\"mute\" absent";
        EXPECT_FALSE (manager.isModulationVisible()) << "\"isModulationVisible\" absent";

        juce::String eight = "<modulation><mods>";

        for (int i = 0; i < 8; ++i)
            eight << "<mod_" << i << " type=\"saw\"/>";

        manager.readState (stateWith (eight + "</mods></modulation>"));
        EXPECT_EQ (manager.getNumSlots(), 8) << "a stored rack may hold more than six";
        // The limit for adding is lower than the one for loading: a rack already above it keeps
        // its slots, and adding leaves the count at 8.
        manager.addModulator();
        EXPECT_EQ (manager.getNumSlots(), 8) << "\"+\" then adds nothing";

        // The entries are named "x" and have no type, yet they count as slots, since the tag name
        // is not checked. The 1000 entries are cut to maxStoredSlots, so a huge state cannot build
        // a huge rack.
        juce::String many = "<modulation><mods>";

        for (int i = 0; i < 1000; ++i)
            many << "<x/>";

        manager.readState (stateWith (many + "</mods></modulation>"));
        EXPECT_EQ (manager.getNumSlots(), ModulationManager::maxStoredSlots);

        // A scale that is not finite or is absent still creates its output, so later outputs keep
        // their indices.
        manager.readState (
            stateWith ("<modulation><mods><mod_0 type=\"sine\"><outputs><out_0 scale=\"nan\"/>"
                       "<out_1 scale=\"inf\"/><out_2 scale=\"0.25\"/><out_3/></outputs>"
                       "<sliders><slider name=\"FREQ\" value=\"nan\"/><slider name=\"PHASE\" value=\"0.25\"/>"
                       "</sliders></mod_0></mods></modulation>"));
        auto& slot = rack::slot (manager, 0);
        ASSERT_EQ (slot.getNumOutputs(), 4);
        // "nan", "inf" and the missing scale fall back to 1, while the stored 0.25 is kept.
        const float scales[] = { 1.0f, 1.0f, 0.25f, 1.0f };

        for (int i = 0; i < 4; ++i)
            EXPECT_EQ (slot.getOutput (i)->getScaleParameter()->getValue(), scales[i]) << "out_" << i;

        // 0.3688 is the default of FREQ, so the bad value left the knob alone. PHASE, listed after
        // it, is still read.
        EXPECT_FLOAT_EQ (rack::knob (manager, 0, "FREQ").getValue(), 0.3688f) << "a value that is no number is ignored";
        EXPECT_FLOAT_EQ (rack::knob (manager, 0, "PHASE").getValue(), 0.25f);
    }

    // Two sine slots with one output each, and one stored connection.
    int cablesBuiltFrom (const juce::String& connectionAttributes, ModulationTestProduct& product)
    {
        const juce::String slotText = "<outputs><out_0/></outputs>";
        product.manager().readState (stateWith ("<modulation><mods><mod_0 type=\"sine\">" + slotText
                                                + "</mod_0><mod_1 type=\"sine\">" + slotText
                                                + "</mod_1></mods>"
                                                  "<connections><connection_0 "
                                                + connectionAttributes + "/></connections></modulation>"));
        return product.manager().getNumCables();
    }

    TEST (ModulationState, HostileConnectionsBuildNoWrongCable)
    {
        // One stored connection and the number of cables it may build. The attributes go into the
        // XML unchanged and also serve as the failure message.
        struct Row
        {
            const char* attributes;
            int cables;
        };

        // modIndex and outIndex pick the source, and parameterXMLName with inputModIndex picks the
        // target. The rack has slots 0 and 1 with one output each, so modIndex 2 and outIndex 1
        // are each one past the end. An absent outIndex builds nothing, although a modIndex of
        // "abc" reads as 0. In the last row, -4294967297 cut to 32 bits would become -1, which
        // matches the Mix socket, so the range has to be checked before narrowing.
        const Row rows[] = {
            { R"(parameterXMLName="Mix" modIndex="1" outIndex="0")", 1 },
            { R"(parameterXMLName="Mix" modIndex="abc" outIndex="0")", 1 }, // text without a number reads 0
            { R"(parameterXMLName="Mix" modIndex="-1" outIndex="0")", 0 },
            { R"(parameterXMLName="Mix" modIndex="2" outIndex="0")", 0 },
            { R"(parameterXMLName="Mix" modIndex="0" outIndex="1")", 0 },
            { R"(parameterXMLName="Mix" modIndex="0" outIndex="-1")", 0 },
            { R"(parameterXMLName="Mix" modIndex="4294967296" outIndex="0")", 0 }, // would wrap to 0
            { R"(parameterXMLName="Mix" modIndex="0" outIndex="4294967296")", 0 },
            { R"(parameterXMLName="Mix" modIndex="0")", 0 },
            { R"(parameterXMLName="Nothing" modIndex="0" outIndex="0")", 0 },
            { R"(modIndex="0" outIndex="0")", 0 }, // output sockets have no name
            { R"(parameterXMLName="" modIndex="0" outIndex="0")", 0 },
            { R"(parameterXMLName="FREQ" modulationParameterInput="1" inputModIndex="1" modIndex="0" outIndex="0")",
              1 },
            { R"(parameterXMLName="FREQ" modulationParameterInput="1" inputModIndex="2" modIndex="0" outIndex="0")",
              0 },
            { R"(parameterXMLName="FREQ" modulationParameterInput="1" inputModIndex="998" modIndex="0" outIndex="0")",
              0 },
            { R"(parameterXMLName="FREQ" modulationParameterInput="1" inputModIndex="-1" modIndex="0" outIndex="0")",
              0 },
            // From 999, what an absent index reads as, the name alone decides.
            { R"(parameterXMLName="FREQ" modulationParameterInput="1" inputModIndex="999" modIndex="0" outIndex="0")",
              1 },
            { R"(parameterXMLName="FREQ" modulationParameterInput="1" inputModIndex="1000" modIndex="0" outIndex="0")",
              1 },
            { R"(parameterXMLName="FREQ" modulationParameterInput="1" inputModIndex="4294967297" modIndex="0" outIndex="0")",
              1 }, // beyond an int, still above 998: never wrapped to slot 1
            // -1 is the slot of a socket no slot owns, such as a product parameter's.
            { R"(parameterXMLName="Mix" inputModIndex="-1" modIndex="0" outIndex="0")", 1 },
            { R"(parameterXMLName="Mix" inputModIndex="0" modIndex="0" outIndex="0")", 0 },
            { R"(parameterXMLName="Mix" inputModIndex="-4294967297" modIndex="0" outIndex="0")", 0 },
        };

        for (const auto& row : rows)
        {
            // A fresh product for each row keeps a cable from an earlier row out of this row's
            // count.
            ModulationTestProduct product;
            EXPECT_EQ (cablesBuiltFrom (row.attributes, product), row.cables) << row.attributes;

            // The count alone would not show where a cable ends, so its target must also be one of
            // the sockets the manager has registered.
            for (int i = 0; i < product.manager().getNumCables(); ++i)
                EXPECT_TRUE (product.manager().getSockets().contains (product.manager().getCable (i)->getTarget()))
                    << row.attributes;
        }

        // inputModIndex picks the slot among knobs of the same name.
        ModulationTestProduct product;
        cablesBuiltFrom (
            R"(parameterXMLName="FREQ" modulationParameterInput="1" inputModIndex="1" modIndex="0" outIndex="0")",
            product);
        // An ASSERT, since the next line takes cable 0.
        ASSERT_EQ (product.manager().getNumCables(), 1);
        // Both slots have a FREQ knob and slot 0 comes first, so a search by name alone would have
        // ended there.
        EXPECT_EQ (product.manager().getCable (0)->getTarget(), rack::knobPin (product.manager(), 1, "FREQ"));

        // Without a slot to check, the first registered socket of the name.
        ModulationTestProduct byName;
        cablesBuiltFrom (
            R"(parameterXMLName="FREQ" modulationParameterInput="1" inputModIndex="1000" modIndex="0" outIndex="0")",
            byName);
        ASSERT_EQ (byName.manager().getNumCables(), 1);
        EXPECT_EQ (byName.manager().getCable (0)->getTarget(), rack::knobPin (byName.manager(), 0, "FREQ"));
    }

    // Text between the entries of "mods", "outputs" and "connections" (a
    // hand-edited preset, say) is no entry: it takes no slot, output or
    // cable index, so the stored cables still find their ends.
    TEST (ModulationState, TextBetweenEntriesTakesNoIndex)
    {
        // JUCE keeps text as child nodes among the elements, so a loop over all children would
        // count it.
        ModulationTestProduct product;
        auto& manager = product.manager();
        manager.readState (
            stateWith ("<modulation><mods>stray<mod_0 type=\"sine\"><outputs>a<out_0/>b<out_1/></outputs></mod_0>"
                       "text<mod_1 type=\"square\"><outputs><out_0/>c</outputs></mod_1></mods>"
                       "<connections>d<connection_0 parameterXMLName=\"Mix\" modIndex=\"1\" outIndex=\"0\"/>"
                       "e<connection_1 parameterXMLName=\"Level\" modIndex=\"0\" outIndex=\"1\"/>f</connections>"
                       "</modulation>"));

        // Counting every child of "mods" would give four here: "stray", mod_0, "text" and mod_1.
        ASSERT_EQ (manager.getNumSlots(), 2);
        EXPECT_EQ (rack::slot (manager, 0).getNumOutputs(), 2);
        EXPECT_EQ (rack::slot (manager, 1).getNumOutputs(), 1);
        // The two slots have different types, so the type shows which stored entry ended up at
        // index 1.
        EXPECT_NE (dynamic_cast<SquareModulator*> (&rack::modulator (manager, 1)), nullptr) << "mod_1 is slot 1";
        EXPECT_EQ (manager.getNumCables(), 2);
        // The connections cross over: the first one starts at slot 1 and the second at slot 0.
        // Shifted slot numbers would therefore show up as a missing cable.
        EXPECT_NE (manager.findCable (rack::outputPin (manager, 1, 0), PinComponent::of (product.mix().getInputPin())),
                   nullptr);
        // This cable starts at out_1, which follows the text "b". If text took an index, output 1
        // would no longer be the second stored output.
        EXPECT_NE (
            manager.findCable (rack::outputPin (manager, 0, 1), PinComponent::of (product.level().getInputPin())),
            nullptr);
    }

    // connection_1 repeats connection_0 and is dropped. connection_2 has the same target but
    // starts at another output, so it stays, giving two cables from three entries.
    TEST (ModulationState, RepeatedConnectionsMakeOneCable)
    {
        ModulationTestProduct product;
        product.manager().readState (stateWith (
            "<modulation><mods><mod_0><outputs><out_0/><out_1/></outputs></mod_0></mods><connections>"
            "<connection_0 parameterXMLName=\"Mix\" modIndex=\"0\" outIndex=\"0\"/>"
            "<connection_1 parameterXMLName=\"Mix\" modIndex=\"0\" outIndex=\"0\"/>"
            "<connection_2 parameterXMLName=\"Mix\" modIndex=\"0\" outIndex=\"1\"/></connections></modulation>"));

        EXPECT_EQ (product.manager().getNumCables(), 2);
        // The target keeps its own list of sources, which must not hold the repeated one either.
        EXPECT_EQ (PinComponent::of (product.mix().getInputPin())->getSources().size(), 2);
    }

    // Between setPendingState and the matching readState, writeState has to answer with the
    // pending state and not with the rack, or a save in that gap would store the old settings.
    TEST (ModulationState, StateSavedBeforeItsMessageIsHandledIsTheNewOne)
    {
        ModulationTestProduct product;
        auto& manager = product.manager();

        ModulationTestProduct source;
        buildRack (source);
        juce::XmlElement newState ("MODTESTSETTINGS");
        source.manager().writeState (newState);
        const auto expected = singleLine (*newState.getChildByName ("modulation"));

        // The host sets a state and saves at once: the rebuild has not run yet.
        manager.setPendingState (newState);
        // The rack still has its two default slots at this point, so the four-slot text can only
        // come from the pending state.
        EXPECT_EQ (singleLine (writeModulation (manager)), expected);

        // Two states set in a row: the first one's rebuild leaves the second pending.
        juce::XmlElement second ("MODTESTSETTINGS");
        // This state leaves out "connections" and "isModulationVisible", which the manager writes
        // for its own rack. The comparison below therefore also shows that a pending state is
        // handed back as it was given.
        second.addChildElement (juce::parseXML ("<modulation mute=\"1\"><mods/></modulation>").release());
        manager.setPendingState (second);
        manager.readState (newState);
        EXPECT_EQ (singleLine (writeModulation (manager)), singleLine (*second.getChildByName ("modulation")));

        // Reading the state that is pending ends the pending phase, and its empty "mods" leaves no
        // slots.
        manager.readState (second);
        EXPECT_EQ (manager.getNumSlots(), 0);
        EXPECT_TRUE (manager.isMuted());
        // Changing the rack now separates the two sources: a leftover pending state would still
        // report mute as "1".
        manager.setMuted (false);
        EXPECT_EQ (writeModulation (manager).getStringAttribute ("mute"), "0") << "nothing pending: the rack itself";
    }

    // The host's threads: audio blocks run the pass and the host saves its
    // state while the message thread rebuilds the rack again and again.
    TEST (ModulationState, LoadingWhileProcessingAndSaving)
    {
        ModulationTestProduct source;
        buildRack (source);
        juce::XmlElement state ("MODTESTSETTINGS");
        source.manager().writeState (state);

        ModulationTestProduct product;
        auto& manager = product.manager();
        // The test's own threads share just this flag and the two counters, all atomic. Everything
        // else they touch together goes through the product and its manager.
        std::atomic<bool> stop { false };
        std::atomic<int> passes { 0 }, saves { 0 };

        // Plays the audio thread: 64 samples per pass, and parameters updated only when
        // processSample returns true. The lambda captures locals by reference, so the thread must
        // be joined before they go out of scope.
        std::thread audio (
            [&]
            {
                ModulationContext context;

                while (! stop)
                {
                    for (int i = 0; i < 64; ++i)
                    {
                        if (manager.processSample (&context))
                            product.updateParameters();

                        (void) product.mix().getScaledValue();
                    }

                    // Resets the modulators on passes 16, 32, 48 and so on, so that resets also
                    // overlap with rebuilding.
                    if ((++passes % 16) == 0)
                        manager.resetModulators();
                }
            });

        std::thread host (
            [&]
            {
                while (! stop)
                {
                    // Each save writes into a fresh element local to this thread, so only the
                    // manager is shared.
                    juce::XmlElement saved ("MODTESTSETTINGS");
                    manager.writeState (saved);
                    ++saves;
                }
            });

        // Each round loads the full rack and then returns to the default, so the other threads
        // keep meeting slots and cables that appear and vanish. Use no ASSERT while the threads
        // run: it would return early, and destroying a std::thread that is not joined ends the
        // program.
        for (int i = 0; i < 30; ++i)
        {
            manager.readState (state);
            manager.updateLayout (true);
            manager.refreshControls();
            manager.resetToDefault();
        }

        // The loop ends on the default rack, so the state is read once more, with both threads
        // still running, to give the final checks a known rack.
        manager.readState (state);
        // The flag must be set before the joins, since both threads loop until they see it.
        stop = true;
        audio.join();
        host.join();

        // Non-zero counters show that both threads did real work, without which the test would
        // prove nothing about overlap.
        EXPECT_GT (passes.load(), 0);
        EXPECT_GT (saves.load(), 0);
        EXPECT_EQ (manager.getNumCables(), 5);
        EXPECT_EQ (manager.getNumSlots(), 4);
    }
} // namespace
