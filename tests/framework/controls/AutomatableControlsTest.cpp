/*
 * Checks how automatable knobs and buttons bind to a parameter and to the modulation manager of a
 * test product. The tests cover the binding and its removal on deletion, the recording of
 * right-clicks, and the restoring of a button's state and automation slot from XML. Each test, or
 * each table row, builds its own product, so nothing recorded in one manager carries over to the
 * next case.
 */
#include "framework/controls/AutomatableCvButton.h"
#include "framework/controls/AutomatableCvSVGButton.h"
#include "framework/controls/AutomatableCvSlider.h"
#include "framework/processor/CvParameterBoolean.h"
#include "modulation/ModulationManager.h"
#include "tests/framework/controls/ControlTestSupport.h"
#include "tests/framework/processor/TestProduct.h"

#include <gtest/gtest.h>

namespace
{
    using namespace ControlTestSupport;

    // The caller owns the result while the controls keep a raw pointer to it. The tests therefore
    // declare the parameter before its control, so that the control is destroyed first and can
    // still clear the parameter's link.
    std::unique_ptr<CvParameter> modulatorParameter (const juce::String& name, float value)
    {
        auto parameter = std::make_unique<CvParameterBoolean> (name, value, "on", name);
        parameter->notAutomatable = true;
        return parameter;
    }

    // Compares addresses only and never follows the control pointer, so it may be asked about a
    // control that has already been deleted.
    bool hasBadge (ModulationManager& manager, juce::Component* control)
    {
        for (auto* badge : manager.getAutomationBadges())
            if (badge->control == control)
                return true;

        return false;
    }

    TEST (AutomatableControls, MakeTheirParameterKnowThemAndForgetItWhenDeleted)
    {
        TestProduct product;
        auto& manager = *ModulationManager::of (product);
        auto knobParameter = modulatorParameter ("FREQ", 0.0f);
        auto buttonParameter = modulatorParameter ("SYNC", 0.0f);

        auto knob = std::make_unique<AutomatableCvSlider> ("FREQ", knobParameter.get(), &manager);
        auto button = std::make_unique<AutomatableCvSVGButton> ("SYNC", buttonParameter.get(), &manager);

        EXPECT_EQ (knobParameter->control, knob.get());
        EXPECT_EQ (buttonParameter->control, button.get());
        EXPECT_EQ (knob->parameter, knobParameter.get());
        EXPECT_EQ (button->parameter, buttonParameter.get());
        EXPECT_EQ (static_cast<CvParamControl*> (button.get())->parameter, buttonParameter.get())
            << "the bound-control part names the same parameter";
        EXPECT_EQ (knob->parameterIndex, -1);

        // Badges are added by hand so that the deletion below has something to remove.
        manager.addAutomationBadge (knob.get(), 3);
        manager.addAutomationBadge (button.get(), 4);
        // Kept because the owning pointers are null after the reset, while the badge search still
        // needs the old addresses.
        auto* knobAddress = knob.get();
        auto* buttonAddress = button.get();

        // The controls go while their parameters live on, which lets the cleared back pointers be
        // read afterwards.
        knob.reset();
        button.reset();

        EXPECT_FALSE (hasBadge (manager, knobAddress)) << "knob";
        EXPECT_FALSE (hasBadge (manager, buttonAddress)) << "button";
        EXPECT_EQ (knobParameter->control, nullptr);
        EXPECT_EQ (buttonParameter->control, nullptr);
    }

    // The recorded flag also gives the opposite expectation for the button, which goes down only
    // when the press is not recorded.
    struct PressRow
    {
        const char* name;
        int modifiers;
        bool recorded;
    };

    // A right-click tells the slot's menu which control it is about and does
    // nothing else: the knob does not move, the button does not click.
    TEST (AutomatableControls, ARightClickIsRecordedAndGoesNoFurther)
    {
        const PressRow rows[] {
            { "right button", juce::ModifierKeys::rightButtonModifier, true },
            { "left button", juce::ModifierKeys::leftButtonModifier, false },
        };

        for (const auto& row : rows)
        {
            // A fresh manager for each row: otherwise the right-click of the first row would still
            // be on record when the left one is checked.
            TestProduct product;
            auto& manager = *ModulationManager::of (product);
            auto knobParameter = modulatorParameter ("FREQ", 0.0f);
            auto buttonParameter = modulatorParameter ("SYNC", 0.0f);
            AutomatableCvSlider knob ("FREQ", knobParameter.get(), &manager);
            knob.setBounds (0, 0, 40, 40);
            knob.setSliderStyle (juce::Slider::LinearHorizontal);
            knob.setRange (0.0, 1.0, 0.0);
            knob.setValue (0.5, juce::dontSendNotification);
            AutomatableCvSVGButton button ("SYNC", buttonParameter.get(), &manager);
            button.setBounds (0, 0, 20, 20);
            // A juce::Button reports itself as down only while it is visible, so the left-button
            // row depends on this.
            button.setVisible (true);
            const auto before = juce::Time::currentTimeMillis();

            // The press lands at x = 35 of 40, well to the right of the middle, so a slider that
            // handled it would have cause to leave 0.5.
            knob.mouseDown (mouseEvent (knob, juce::ModifierKeys (row.modifiers), { 35.0f, 20.0f }));

            EXPECT_EQ (manager.getLastRightClickedParameter() == knobParameter.get(), row.recorded) << row.name;

            if (row.recorded)
            {
                // The earlier time was taken before the press, and equality is allowed because
                // both may fall in the same millisecond.
                EXPECT_GE (manager.getLastRightClickTime(), before) << row.name;
                EXPECT_DOUBLE_EQ (knob.getValue(), 0.5) << row.name << ": the knob stays";
            }

            knob.mouseUp (mouseEvent (knob, juce::ModifierKeys (row.modifiers), { 35.0f, 20.0f }));

            button.mouseDown (mouseEvent (button, juce::ModifierKeys (row.modifiers)));
            EXPECT_EQ (manager.getLastRightClickedParameter() == buttonParameter.get(), row.recorded) << row.name;
            EXPECT_EQ (button.isDown(), ! row.recorded) << row.name << ": pressed only by the left button";
        }
    }

    // A slot of -1 stands for no link, and then no badge is expected either.
    struct LoadRow
    {
        const char* name;
        const char* xml;
        bool initiallyOn;
        bool expectedOn;
        int expectedClicks;
        float expectedValue;
        int expectedSlot;
    };

    // The parameter starts at 0.5, neither on nor off, so a final 0.5 proves that loading wrote
    // nothing, while 1.0 with no clicks proves a write without a click. A bad slot index does not
    // stop the value from being restored. The oversized index 4294967299 is 2^32 + 3: cut down to
    // 32 bits it would become 3, a slot that another row links successfully.
    TEST (AutomatableCvButtonGeneric, RestoresItsStateByName)
    {
        // clang-format off
        const LoadRow rows[] {
            { "value 1 turns it on like a click", R"(<buttons><button name="SYNC" value="1"/></buttons>)", false,
              true, 1, 1.0f, -1 },
            { "value 0 turns it off like a click", R"(<buttons><button name="SYNC" value="0"/></buttons>)", true,
              false, 1, 0.0f, -1 },
            { "entries are matched by name", R"(<buttons><button name="OTHER" value="1"/></buttons>)", false, false,
              0, 0.5f, -1 },
            { "no value: the state is written again",
              R"(<buttons><button name="OTHER" value="0"/><button name="SYNC"/></buttons>)", true, true, 0, 1.0f,
              -1 },
            { "automation index links the slot",
              R"(<buttons><button name="SYNC" value="1" automationIndex="3"/></buttons>)", false, true, 1, 1.0f, 3 },
            { "slot 16 does not exist", R"(<buttons><button name="SYNC" value="1" automationIndex="16"/></buttons>)",
              false, true, 1, 1.0f, -1 },
            { "an index too large for an int links nothing",
              R"(<buttons><button name="SYNC" automationIndex="4294967299"/></buttons>)", false, false, 0, 0.0f,
              -1 },
        };
        // clang-format on

        for (const auto& row : rows)
        {
            TestProduct product;
            auto& manager = *ModulationManager::of (product);
            auto parameter = modulatorParameter ("SYNC", 0.5f);
            AutomatableCvSVGButton button ("SYNC", parameter.get(), &manager);
            // Set silently and before onClick is attached, so that only clicks caused by loading
            // are counted.
            button.setToggleState (row.initiallyOn, juce::dontSendNotification);
            int clicks = 0;
            button.onClick = [&clicks] { ++clicks; };

            button.loadFromXml (*juce::parseXML (row.xml));

            EXPECT_EQ (button.getToggleState(), row.expectedOn) << row.name;
            EXPECT_EQ (clicks, row.expectedClicks) << row.name;
            EXPECT_FLOAT_EQ (parameter->getValue(), row.expectedValue) << row.name;

            // The slot pointer is null when nothing is linked, which is mapped to the -1 used in
            // the table.
            const auto* slot = parameter->modulationSlot;
            EXPECT_EQ (slot != nullptr ? slot->slotIndex : -1, row.expectedSlot) << row.name;
            EXPECT_EQ (hasBadge (manager, &button), row.expectedSlot >= 0) << row.name << ": badge";
        }
    }

    // A control is linked to one automation slot at a time.
    TEST (AutomatableCvButtonGeneric, LinkingToAnotherSlotLeavesTheFirst)
    {
        TestProduct product;
        auto& manager = *ModulationManager::of (product);
        auto parameter = modulatorParameter ("SYNC", 0.0f);
        AutomatableCvButton button ("SYNC", parameter.get(), &manager);

        // Neither entry has a value attribute, so the two loads differ only in the slot they name.
        button.loadFromXml (*juce::parseXML (R"(<buttons><button name="SYNC" automationIndex="2"/></buttons>)"));
        button.loadFromXml (*juce::parseXML (R"(<buttons><button name="SYNC" automationIndex="5"/></buttons>)"));

        // The link is held on both sides, in the slot's list and in the parameter's pointer, so
        // both are checked: slot 2 must have let go and slot 5 must hold the parameter once.
        EXPECT_FALSE (product.getModulationParameter (2)->linkedParameters.contains (parameter.get()));
        EXPECT_EQ (product.getModulationParameter (5)->linkedParameters.size(), 1);
        EXPECT_EQ (parameter->modulationSlot, product.getModulationParameter (5));

        // Counted here because hasBadge stops at the first match and would not notice a badge left
        // over from slot 2.
        int badges = 0;

        for (auto* badge : manager.getAutomationBadges())
            if (badge->control == &button)
                ++badges;

        EXPECT_EQ (badges, 1);
    }
}
