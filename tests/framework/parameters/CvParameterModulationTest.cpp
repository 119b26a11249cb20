/*
 * Checks the two-way link between a modulation slot and the controls attached to it. The slot
 * keeps a list of linked parameters and each parameter points back through modulationSlot, so both
 * sides have to be kept in step. Values travel out when the slot pushes a changed value and travel
 * in when a control forwards its own. Badges go from the slot to its controls, and a cached-image
 * counter shows which controls were repainted on the way.
 */
#include "framework/processor/CvMappingCurves.h"
#include "framework/processor/CvParameter.h"
#include "tests/support/CvRepaintCounter.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
    // Hands back a raw pointer that the caller has to own; the tests below put it straight into a
    // unique_ptr. The pass-through mapping makes the real value equal the normalised one.
    CvParameter* knob (const juce::String& id, float value)
    {
        auto* parameter =
            new CvParameter (id, value, CvMappingCurves::passThrough, CvMappingCurves::passThrough, "", "xml");
        parameter->notAutomatable = true;
        return parameter;
    }

    TEST (CvParameterModulation, SlotNamesCountFromOne)
    {
        // The index counts from zero while the texts count from one, so index 2 reads as 3.
        CvParameterModulation slot (2);

        EXPECT_EQ (slot.slotIndex, 2);
        EXPECT_EQ (slot.slotNumberText, "3");
        EXPECT_EQ (slot.paramID, "Modulation Control 3");
        EXPECT_EQ (slot.getName (1024), "Modulation Control 3");
        // The full name has 20 characters and does not fit into 4, so the short form is used. It
        // is not cut further, although its 8 characters exceed the limit too.
        EXPECT_EQ (slot.getName (4), "ModCtrl3");
        EXPECT_EQ (slot.xmlName, "ModControl3");
        EXPECT_EQ (slot.getValue(), 0.0f);
        EXPECT_EQ (slot.getScaledValue(), 0.0f);
        EXPECT_TRUE (slot.isAutomatable());
        // Until a badge is set, -1 stands for no slot.
        EXPECT_EQ (slot.automationBadge.slotIndex, -1);
        EXPECT_FALSE (slot.automationBadge.shown);
        EXPECT_EQ (slot.lastPushedValue, 0.0f);

        CvParameterModulation last (15);
        EXPECT_EQ (last.paramID, "Modulation Control 16");
    }

    TEST (CvParameterModulation, TextHasAtMostThreeDecimals)
    {
        CvParameterModulation slot (0);

        // The length limit doubles as the number of decimals, capped at three: 1024 gives 0.250
        // and 2 gives 0.25. With 1 the half rounds away from zero to 0.3, and 0 gives the plain
        // number.
        EXPECT_EQ (slot.getText (0.25f, 1024), "0.250");
        EXPECT_EQ (slot.getText (0.25f, 2), "0.25");
        EXPECT_EQ (slot.getText (0.25f, 1), "0.3");
        EXPECT_EQ (slot.getText (1.0f, 0), "1");
    }

    TEST (CvParameterModulation, PushesOnlyChangedHostValues)
    {
        CvParameterModulation slot (0);
        std::unique_ptr<CvParameter> first (knob ("A", 0.7f));
        std::unique_ptr<CvParameter> second (knob ("B", 0.1f));
        slot.addLinkedParameter (first.get());
        slot.addLinkedParameter (second.get());

        // The slot's value and lastPushedValue both start at 0, so there is no difference to push
        // and the controls keep their own values.
        slot.pushValueToLinkedParameters();
        EXPECT_FLOAT_EQ (first->getValue(), 0.7f) << "a slot that stays at 0 never pushes";
        EXPECT_FLOAT_EQ (second->getValue(), 0.1f);

        slot.setValue (0.25f);
        slot.pushValueToLinkedParameters();
        EXPECT_EQ (first->getValue(), 0.25f);
        EXPECT_EQ (second->getValue(), 0.25f);
        EXPECT_EQ (slot.lastPushedValue, 0.25f);

        // A push compares the slot with lastPushedValue, not with the control. Both are still 0.25
        // here, so the 0.9 set by hand survives.
        first->setValue (0.9f);
        slot.pushValueToLinkedParameters();
        EXPECT_EQ (first->getValue(), 0.9f) << "no second push until the slot moves";

        slot.setValue (0.5f);
        slot.pushValueToLinkedParameters();
        EXPECT_EQ (first->getValue(), 0.5f);
    }

    TEST (CvParameterModulation, LinkingForwardsControlChangesToTheSlot)
    {
        CvParameterModulation slot (4);
        std::unique_ptr<CvParameter> rate (knob ("FREQ", 0.3f));

        slot.addLinkedParameter (rate.get());
        EXPECT_EQ (rate->modulationSlot, &slot);

        // Forwarding happens even when the control's own value does not change: the control
        // already holds 0.3 while the slot still holds 0.
        rate->setValueAndForward (rate->getValue());
        EXPECT_FLOAT_EQ (slot.getValue(), 0.3f) << "the slot takes the control's value at once";

        rate->setValueAndForward (0.6f);
        EXPECT_FLOAT_EQ (slot.getValue(), 0.6f);
        EXPECT_FLOAT_EQ (rate->getValue(), 0.6f);
    }

    TEST (CvParameterModulation, BadgesFollowTheSlot)
    {
        CvParameterModulation slot (3);
        std::unique_ptr<CvParameter> rate (knob ("FREQ", 0.3f));
        juce::Component control;
        rate->control = &control;

        // Linked first, so that the badge set on the slot next has a parameter to reach.
        slot.addLinkedParameter (rate.get());
        slot.setAutomationBadge ({ 3, true, 0xff00ff00 });

        EXPECT_TRUE (rate->automationBadge.shown);
        EXPECT_EQ (rate->automationBadge.colour, 0xff00ff00u);
        EXPECT_EQ (rate->automationBadge.slotIndex, 3);

        // Unlinking hides the badge but keeps its colour. The caller clears the parameter's
        // pointer to the slot itself.
        slot.removeLinkedParameter (rate.get());
        rate->modulationSlot = nullptr;

        EXPECT_FALSE (rate->automationBadge.shown);
        EXPECT_EQ (rate->automationBadge.colour, 0xff00ff00u);
        EXPECT_TRUE (slot.linkedParameters.isEmpty());
    }

    // A control that counts its repaints.
    struct CountedControl : juce::Component
    {
        // JUCE ignores repaints of an invisible component, so the control is made visible.
        // Installing the cached image causes a repaint of its own, which is why the count is
        // cleared last.
        CountedControl()
        {
            setSize (20, 20);
            setVisible (true);
            setCachedComponentImage (counter);
            counter->count = 0;
        }

        int repaints() const { return counter->count; }

        CvRepaintCounter* counter = new CvRepaintCounter(); // owned by the component
    };

    TEST (CvParameterModulation, ALinkRepaintsOnlyTheControlsWhoseBadgeChanged)
    {
        // Thousands of controls may be linked to one slot as a rack is
        // restored: each link repaints the new control only.
        constexpr int numControls = 300;
        CvParameterModulation slot (2);
        std::vector<std::unique_ptr<CvParameter>> knobs;
        std::vector<std::unique_ptr<CountedControl>> controls;

        // Each control is attached before its parameter is linked, so the link has something to
        // repaint. If every link refreshed all the controls, control 0 would count 300 repaints
        // afterwards instead of 1.
        for (int i = 0; i < numControls; ++i)
        {
            knobs.emplace_back (knob ("K" + juce::String (i), 0.5f));
            controls.push_back (std::make_unique<CountedControl>());
            knobs.back()->control = controls.back().get();
            slot.addLinkedParameter (knobs.back().get());
        }

        auto repaintsOf = [&controls] (int i) { return controls[(size_t) i]->repaints(); };

        for (const int i : { 0, numControls / 2, numControls - 1 })
        {
            EXPECT_EQ (repaintsOf (i), 1) << "control " << i << " once linked";
            EXPECT_EQ (knobs[(size_t) i]->automationBadge.slotIndex, 2);
        }

        slot.setAutomationBadge ({ 2, true, 0xff0000ffu });
        slot.setAutomationBadge ({ 2, true, 0xff0000ffu });

        for (const int i : { 0, numControls - 1 })
        {
            EXPECT_EQ (repaintsOf (i), 2) << "control " << i << ": a new badge once, the same badge again not";
            EXPECT_TRUE (knobs[(size_t) i]->automationBadge.shown);
        }

        slot.removeLinkedParameter (knobs[0].get());
        knobs[0]->modulationSlot = nullptr;
        EXPECT_EQ (repaintsOf (0), 3) << "unlinked, it drops its badge";
        EXPECT_EQ (repaintsOf (1), 2) << "the others keep theirs";
    }

    TEST (CvParameterModulation, EitherSideMayGoFirst)
    {
        auto slot = std::make_unique<CvParameterModulation> (0);
        std::unique_ptr<CvParameter> rate (knob ("FREQ", 0.3f));
        slot->addLinkedParameter (rate.get());

        rate.reset();
        EXPECT_TRUE (slot->linkedParameters.isEmpty()) << "a deleted control leaves its slot";

        rate.reset (knob ("FREQ", 0.3f));
        slot->addLinkedParameter (rate.get());
        // The slot clears modulationSlot in the parameters it still lists, so the forward below
        // finds no slot and only sets the control's own value.
        slot.reset();
        EXPECT_EQ (rate->modulationSlot, nullptr) << "a deleted slot leaves no dangling link";
        rate->setValueAndForward (0.4f);
        EXPECT_FLOAT_EQ (rate->getValue(), 0.4f);
    }
}
