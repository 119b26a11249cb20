// The follower and step-sequencer types in a saved rack: written and read
// back unchanged in either product's set-up, and a damaged rack loading what
// it can.

#include "tests/modulation/ModulationTestProduct.h"

#include "framework/controls/AutomatableCvSVGButton.h"
#include "modulation/InputFollowerModulator.h"
#include "modulation/MultiSlider.h"
#include "modulation/StepModulator.h"

#include <gtest/gtest.h>

namespace
{
    // Flattens the XML to one line so that two saved states can be compared as plain strings. The
    // comparison is strict: attribute order, element order and the printed digits of each number
    // all have to agree.
    juce::String singleLine (const juce::XmlElement& element)
    {
        return element.toString (juce::XmlElement::TextFormat().withoutHeader().singleLine());
    }

    // The test product set up as product 1 (gain reduction and sidechain to
    // follow) or as product 2 (neither).
    struct RackProduct
    {
        // Both switches are set before resetToDefault, so the default rack is made with them
        // already in force.
        explicit RackProduct (bool likeKestrum)
        {
            manager.setGainReductionAvailable (likeKestrum);
            manager.setSidechainOffered (likeKestrum);
            manager.resetToDefault();
        }

        juce::XmlElement write()
        {
            juce::XmlElement state ("MODTESTSETTINGS");
            manager.writeState (state);
            return state;
        }

        // Reads the type back through writeState, so a test sees the key that a saved rack would
        // hold, such as "step" or "sine", and not the numeric type id.
        juce::String typeOf (int slotIndex)
        {
            juce::XmlElement element ("mod");
            rack::modulator (manager, slotIndex).writeState (element);
            return element.getStringAttribute ("type");
        }

        // Must stay above manager: members are initialised in the order they are declared, and the
        // reference binds to an object inside product.
        ModulationTestProduct product;
        ModulationManager& manager = product.manager();
    };

    class FollowerAndStepState : public testing::TestWithParam<bool>
    {
    };

    TEST_P (FollowerAndStepState, RackRoundTripsUnchanged)
    {
        const bool likeKestrum = GetParam();
        RackProduct first (likeKestrum);
        auto& manager = first.manager;

        // The cables below need four slots. Slot 3 keeps the type it was made with and serves as a
        // plain source.
        while (manager.getNumSlots() < 4)
            manager.addModulator();

        // The type comes before the knobs, because SMOOTH has to exist on the slot before it can
        // be found by name.
        rack::setType (manager, 0, ModulatorTypes::inputFollower);
        rack::knob (manager, 0, "SMOOTH").setValue (0.35f);
        ASSERT_TRUE (manager.linkToAutomationSlot (&rack::knob (manager, 0, "AMP"), 3));

        // With no sidechain on offer there is no button and the pointer is null, so product 2 goes
        // on following its input. The last check of this test relies on that.
        if (auto* button = dynamic_cast<InputFollowerModulator&> (rack::modulator (manager, 0)).getSidechainButton())
            button->setToggleState (true, juce::sendNotificationSync);

        rack::setType (manager, 1, ModulatorTypes::stepSequencer);
        auto& step = dynamic_cast<StepModulator&> (rack::modulator (manager, 1));

        // 5 and 16 share no factor, so any 16 neighbouring bars get 16 different heights: 0, 5/15,
        // 10/15, 1, 4/15 and so on. Two bars swapped or shifted on loading would therefore show.
        for (int i = 0; i < MultiSlider::numBars; ++i)
            step.getMultiSlider().setValue (i, (float) ((i * 5) % 16) / 15.0f);

        // The synchronous notification runs the listeners before the next line. No message loop
        // turns here, so a queued one would not have arrived by the time the state is written.
        step.getMovementSelector().setSelectedId (MultiSlider::pingPong1, juce::sendNotificationSync);
        rack::knob (manager, 1, "LENGTH").setValue (0.4f);
        rack::knob (manager, 1, "START").setValue (0.2f);
        rack::knob (manager, 1, "SLEW").setValue (0.3f);
        step.getTempoSyncButton()->setToggleState (false, juce::sendNotificationSync);
        step.getPolarityButton()->setToggleState (false, juce::sendNotificationSync);
        rack::slot (manager, 1).setMinimized (true);

        // Each product gets a type it can offer, since an unavailable one loads as a sine, as the
        // damaged rack below shows.
        rack::setType (manager, 2, likeKestrum ? ModulatorTypes::gainReduction : ModulatorTypes::inputFollower);
        rack::knob (manager, 2, "AMP").setValue (0.9f);

        // The cables reach product parameters, knobs and triggers, from first and second outputs.
        // Slots 0 and 1 feed each other, so on loading both have to exist before either cable can
        // be joined.
        rack::cable (manager, rack::outputPin (manager, 0, 0), first.product.mix().getInputPin());
        rack::cable (manager, rack::outputPin (manager, 1, 0), first.product.level().getInputPin());
        rack::cable (manager, rack::outputPin (manager, 1, 1), rack::knobPin (manager, 0, "SMOOTH"));
        rack::cable (manager, rack::outputPin (manager, 3, 0), step.getTriggerPins()[0]);
        rack::cable (manager, rack::outputPin (manager, 2, 0), step.getTriggerPins()[1]);
        rack::cable (manager, rack::outputPin (manager, 0, 1), rack::knobPin (manager, 1, "FREQ"));
        ASSERT_EQ (manager.getNumCables(), 6);

        // Taken before the second product exists; the first rack stays alive because its bars are
        // compared again further down.
        const auto saved = first.write();

        RackProduct second (likeKestrum);
        second.manager.readState (saved);

        // Writing what was just read shows anything lost or altered on the way. It cannot show a
        // setting that neither pass writes, hence the direct checks that follow.
        EXPECT_EQ (singleLine (second.write()), singleLine (saved));
        EXPECT_EQ (second.manager.getNumCables(), 6);
        EXPECT_EQ (second.typeOf (0), "inputFollower");
        EXPECT_EQ (second.typeOf (1), "step");
        EXPECT_EQ (second.typeOf (2), likeKestrum ? "gainReduction" : "inputFollower");
        // The slot's type box has to follow the loaded type too, or the panel would name another
        // modulator than the one running.
        EXPECT_EQ (second.manager.getSlot (1)->getController()->getTypeBox().getSelectedId(),
                   (int) ModulatorTypes::stepSequencer);

        auto& restoredStep = dynamic_cast<StepModulator&> (rack::modulator (second.manager, 1));
        EXPECT_EQ (restoredStep.getMultiSlider().getMovement(), MultiSlider::pingPong1);
        // Six significant digits of a value below 1 can be off by half of the sixth decimal. 4/15
        // is stored as 0.266667, about 3.3e-7 away, which is inside 5e-7.
        for (int i = 0; i < MultiSlider::numBars; ++i)
            EXPECT_NEAR (restoredStep.getMultiSlider().getValue (i), step.getMultiSlider().getValue (i), 5e-7)
                << "bar " << i + 1 << ", to six significant digits";
        EXPECT_EQ (dynamic_cast<InputFollowerModulator&> (rack::modulator (second.manager, 0)).isFollowingSidechain(),
                   likeKestrum);
    }

    INSTANTIATE_TEST_SUITE_P (Products, FollowerAndStepState, testing::Values (true, false),
                              [] (const testing::TestParamInfo<bool>& paramInfo)
                              { return std::string (paramInfo.param ? "Kestrum" : "Pendrel"); });

    TEST (FollowerAndStepStateDamage, DamagedRackLoadsWhatIsValidAndClampsTheRest)
    {
        // Neither gain reduction nor a sidechain, so the text's gainReduction slot and its
        // Sidechain button have nothing to load into.
        RackProduct product (false);
        auto& manager = product.manager;

        // In each connection modIndex and outIndex name the source, while inputModIndex names the
        // slot that owns the target. A connection without inputModIndex goes to a product
        // parameter such as Mix. The sliders mix values out of range with "nan" and "inf", and the
        // bar list holds one good number, one word and one number that is too large.
        const char* const text = R"(<modulation isModulationVisible="1" mute="0"><mods>
            <mod_0 type="inputFollower"><outputs><out_0 scale="1"/><out_1 scale="1"/></outputs>
              <sliders><slider name="AMP" value="5"/><slider name="SMOOTH" value="nan"/></sliders>
              <buttons><button name="Sidechain" value="1"/></buttons></mod_0>
            <mod_1 type="step"><outputs><out_0 scale="1"/></outputs>
              <sliders><slider name="LENGTH" value="-3"/><slider name="START" value="inf"/>
                <slider name="FREQ" value="1e300"/><slider name="SLEW" value="-0.5"/></sliders>
              <sequencerSettings values="0.2, x, 7" movementType="3"/></mod_1>
            <mod_2 type="wobble"><outputs><out_0 scale="1"/></outputs></mod_2>
            <mod_3 type="gainReduction"><outputs><out_0 scale="1"/></outputs></mod_3>
          </mods><connections>
            <connection_0 parameterXMLName="IncrementTrigger" modulationParameterInput="1" inputModIndex="2" modIndex="0" outIndex="0"/>
            <connection_1 parameterXMLName="ResetTrigger" modulationParameterInput="1" inputModIndex="1" modIndex="0" outIndex="0"/>
            <connection_2 parameterXMLName="ResetTrigger" modulationParameterInput="1" inputModIndex="0" modIndex="1" outIndex="0"/>
            <connection_3 parameterXMLName="SMOOTH" modulationParameterInput="1" inputModIndex="0" modIndex="1" outIndex="0"/>
            <connection_4 parameterXMLName="SMOOTH" modulationParameterInput="1" inputModIndex="5" modIndex="1" outIndex="0"/>
            <connection_5 parameterXMLName="Sidechain" modIndex="1" outIndex="0"/>
            <connection_6 parameterXMLName="Mix" modIndex="7" outIndex="0"/>
            <connection_7 parameterXMLName="Level" modIndex="1" outIndex="4"/>
          </connections></modulation>)";

        juce::XmlElement state ("MODTESTSETTINGS");
        // addChildElement takes ownership of the element, so the pointer is released from the
        // unique_ptr that parseXML returns.
        state.addChildElement (juce::parseXML (text).release());
        manager.readState (state);

        // A slot with an unusable type still takes its place. Were it dropped, later slots would
        // move down and the connections' indices would point at the wrong modulators.
        ASSERT_EQ (manager.getNumSlots(), 4);
        EXPECT_EQ (product.typeOf (0), "inputFollower");
        EXPECT_EQ (product.typeOf (1), "step");
        EXPECT_EQ (product.typeOf (2), "sine") << "an unknown key";
        EXPECT_EQ (product.typeOf (3), "sine") << "no gain reduction in this product";

        EXPECT_EQ (rack::knob (manager, 0, "AMP").getValue(), 1.0f);
        // A NaN cannot be clamped, since every comparison with it is false. The value is passed
        // over and SMOOTH stays at the 0.2 it was made with.
        EXPECT_FLOAT_EQ (rack::knob (manager, 0, "SMOOTH").getValue(), 0.2f) << "not finite: kept";
        EXPECT_EQ (rack::knob (manager, 1, "LENGTH").getValue(), 0.0f);
        EXPECT_EQ (rack::knob (manager, 1, "START").getValue(), 0.0f) << "not finite: kept";
        // 1e300 fits a double but not a float. If it were narrowed before the finite check it
        // would count as infinite, like START above, and would not end at the top of the range.
        EXPECT_EQ (rack::knob (manager, 1, "FREQ").getValue(), 1.0f) << "huge, yet finite: clamped";
        EXPECT_EQ (rack::knob (manager, 1, "SLEW").getValue(), 0.0f);

        auto& bars = dynamic_cast<StepModulator&> (rack::modulator (manager, 1)).getMultiSlider();
        // The bars do not follow the knobs' rule. The word "x" gives 0, and 7 gives 0.5 where
        // AMP's 5 was clamped to 1.
        EXPECT_FLOAT_EQ (bars.getValue (0), 0.2f);
        EXPECT_FLOAT_EQ (bars.getValue (1), 0.0f);
        EXPECT_FLOAT_EQ (bars.getValue (2), 0.5f);
        EXPECT_EQ (bars.getMovement(), MultiSlider::pingPong1);

        // Only the two cables whose sockets exist, each on its own slot's socket.
        ASSERT_EQ (manager.getNumCables(), 2);
        // Cable numbers count the survivors, so cable 0 is connection_1 and cable 1 is
        // connection_3. The others name a missing slot (5 or 7), a missing output (4) or a socket
        // their target does not have.
        EXPECT_EQ (manager.getCable (0)->getTarget(), rack::modulator (manager, 1).getTriggerPins()[1]);
        EXPECT_EQ (manager.getCable (1)->getTarget(), rack::knobPin (manager, 0, "SMOOTH"));

        // The rack runs.
        for (int i = 0; i < 1000; ++i)
        {
            // The input steps through 0, 1/7 and on to 6/7, so the follower in slot 0 keeps moving
            // while its SMOOTH is modulated by slot 1.
            ModulationContext context;
            context.input = (float) (i % 7) / 7.0f;
            manager.processSample (&context);
        }

        EXPECT_TRUE (std::isfinite (product.product.mix().getScaledValue()));
    }
} // namespace
