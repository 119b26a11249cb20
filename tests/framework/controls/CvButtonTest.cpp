/*
 * Checks how toggle, image and trigger buttons react to clicks, exchange their state with a
 * parameter and place a modulation socket. The table-driven tests build fresh objects for each
 * row, so no state carries over between cases, and the row name in a failure message tells which
 * case broke. Handlers are called directly, and starting states are set without notification, so
 * whatever is observed afterwards comes from the call under test.
 */
#include "framework/controls/CvButton.h"
#include "framework/controls/CvSVGButton.h"
#include "framework/controls/CvTriggerButton.h"
#include "framework/processor/CvParameterBoolean.h"
#include "modulation/PinComponent.h"
#include "tests/framework/controls/ControlTestSupport.h"
#include "tests/framework/processor/TestProduct.h"

#include <gtest/gtest.h>

namespace
{
    using namespace ControlTestSupport;

    // Exposes the click handler, so a test can pass it any modifier combination without a real
    // mouse event.
    struct ClickableButton : public CvButton
    {
        ClickableButton()
            : CvButton ("button")
        {
        }
        using CvButton::internalClickCallback;
    };

    struct ModifierRow
    {
        const char* name;
        int modifiers;
        // Stands for two expectations: a new button starts off, so a click that counts leaves it
        // on, and onClick then runs exactly once. A swallowed click must do neither.
        bool toggles;
    };

    // On Windows and Linux the command key is Ctrl, so Ctrl+Alt is enough to
    // swallow a click; any other combination clicks.
    TEST (CvButton, ACommandCtrlAltClickDoesNothing)
    {
        const ModifierRow rows[] {
            { "plain click", 0, true },
            { "ctrl", juce::ModifierKeys::ctrlModifier, true },
            { "alt", juce::ModifierKeys::altModifier, true },
            { "shift", juce::ModifierKeys::shiftModifier, true },
            { "ctrl and alt", juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::altModifier, false },
            { "command, ctrl and alt",
              juce::ModifierKeys::commandModifier | juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::altModifier,
              false },
        };

        for (const auto& row : rows)
        {
            ClickableButton button;
            int clicks = 0;
            button.onClick = [&clicks] { ++clicks; };

            button.internalClickCallback (juce::ModifierKeys (row.modifiers));

            EXPECT_EQ (button.getToggleState(), row.toggles) << row.name;
            EXPECT_EQ (clicks, row.toggles ? 1 : 0) << row.name << ": listeners";
        }
    }

    struct WriteRow
    {
        const char* name;
        int parameterIndex;
        bool on;
        // When false, the log must stay empty and the product must see no parameterValueSet call,
        // yet the parameter still has to take the new value.
        bool hostHears;
    };

    // An automatable switch reaches the host as one gesture; the others are set
    // quietly.
    TEST (CvButton, WritesItsStateInsideAHostGestureWhenAutomatable)
    {
        const WriteRow rows[] {
            { "automatable, switched on", TestProduct::mixIndex, true, true },
            { "automatable, switched off", TestProduct::mixIndex, false, true },
            { "not automatable", TestProduct::hiddenIndex, true, false },
        };

        for (const auto& row : rows)
        {
            TestProduct product;
            auto* parameter = product.getCvParameter (row.parameterIndex);
            // Starting from the opposite value means the final value can only come from the
            // button's write.
            parameter->setValue (row.on ? 0.0f : 1.0f);
            // Emptied after the starting value is set, so that the count checked below covers the
            // button's write alone.
            product.valueSetCalls.clear();
            HostLog log;
            product.addListener (&log);

            CvButton button ("switch");
            button.bindToParameter (product, row.parameterIndex);
            button.setToggleState (row.on, juce::dontSendNotification);
            button.writeToParameter();

            EXPECT_EQ (parameter->getValue(), row.on ? 1.0f : 0.0f) << row.name;

            // The expected text uses the index the parameter itself reports, as the listener
            // receives that one. With index 2 switched on, it reads "begin 2, value 2 1.000, end
            // 2".
            const auto index = juce::String (parameter->getParameterIndex());
            const auto expected = row.hostHears ? "begin " + index + ", value " + index + (row.on ? " 1.000" : " 0.000")
                                                      + ", end " + index
                                                : juce::String();
            EXPECT_EQ (log.text(), expected) << row.name;
            EXPECT_EQ (product.valueSetCalls.size(), row.hostHears ? 1 : 0) << row.name << ": parameterValueSet";
            // The log is destroyed before the product, so it has to leave the listener list first.
            product.removeListener (&log);
        }
    }

    struct ShowRow
    {
        const char* name;
        float stored;
        // Works against the stored value: 0.6 is enough to show a stored 0 as on, and -0.6 to show
        // a stored 1 as off.
        float modulation;
        bool shownOn;
    };

    // The switch shows what the DSP reads: a modulator can hold it on or off.
    TEST (CvButton, ShowsTheModulatedState)
    {
        const ShowRow rows[] {
            { "off, unmodulated", 0.0f, 0.0f, false },
            { "on, unmodulated", 1.0f, 0.0f, true },
            { "off, pushed up", 0.0f, 0.6f, true },
            { "on, pulled down", 1.0f, -0.6f, false },
        };

        for (const auto& row : rows)
        {
            TestProduct product;
            CvParameterBoolean parameter ("Switch", row.stored, "on", "Switch");
            parameter.createInputPin (product.getModulationManager(), 0.75f, 0.95f);
            // Declared after the parameter, so the button is destroyed first and never holds a
            // pointer to a dead parameter.
            CvButton button ("switch");
            // This parameter does not belong to the product, so it is assigned directly;
            // bindToParameter would look one up by index.
            button.parameter = &parameter;
            button.attachModulationPin (parameter.getInputPin());
            // Starts from the opposite of the expected state, so a poll that changes nothing fails
            // the row.
            button.setToggleState (! row.shownOn, juce::dontSendNotification);

            PinComponent::of (parameter.getInputPin())->setValue (row.modulation);
            button.updateFromParameter();

            EXPECT_EQ (button.getToggleState(), row.shownOn) << row.name;
        }
    }

    struct ButtonPlacementRow
    {
        const char* name;
        float placementX;
        juce::Point<int> expected;
    };

    TEST (CvButton, PlacesItsSocketOnALowerCornerAndTakesCablesAnywhere)
    {
        // On a 40 by 40 button both corners give y = 30. The left one has x = -6, so the socket
        // overhangs the edge there. A placement of exactly 0.5 still counts as left, which puts
        // the change to the right corner somewhere between 0.5 and 0.75.
        const ButtonPlacementRow rows[] {
            { "placement 0.75: lower right", 0.75f, { 30, 30 } },
            { "placement 0.5: lower left", 0.5f, { -6, 30 } },
            { "placement 0: lower left", 0.0f, { -6, 30 } },
        };

        for (const auto& row : rows)
        {
            PinComponent pin (nullptr, true, false);
            pin.setPlacement (row.placementX, 0.95f);

            {
                // The inner scope destroys the button while the pin lives on, which the hit area
                // check after it depends on.
                CvButton button ("switch");
                button.setSize (40, 40);
                button.attachModulationPin (&pin);

                EXPECT_EQ (pin.getPosition(), row.expected) << row.name << ", toggle";
                EXPECT_EQ (pin.getHitArea(), &button) << row.name;
            }

            EXPECT_EQ (pin.getHitArea(), nullptr) << row.name << ": a deleted button leaves no hit area behind";

            // The same pin is adopted a second time, so the first button must have released it
            // completely.
            CvSVGButton svgButton ("image");
            svgButton.setSize (40, 40);
            svgButton.attachModulationPin (&pin);
            EXPECT_EQ (pin.getPosition(), row.expected) << row.name << ", image button";
            EXPECT_EQ (pin.getHitArea(), &svgButton) << row.name;
        }
    }

    TEST (CvSVGButton, ClickingTogglesItButNotATriggerButton)
    {
        CvSVGButton toggle ("toggle");
        CvTriggerButton trigger ("trigger");

        // The drawing style is the same for both; what differs is whether a click flips the toggle
        // state by itself.
        EXPECT_TRUE (toggle.getClickingTogglesState());
        EXPECT_FALSE (trigger.getClickingTogglesState());
        EXPECT_EQ (toggle.getStyle(), juce::DrawableButton::ImageOnButtonBackground);
        EXPECT_EQ (trigger.getStyle(), juce::DrawableButton::ImageOnButtonBackground);
    }

    TEST (CvTriggerButton, LightsUpWhileHeldOn)
    {
        for (const auto on : { false, true })
        {
            CvTriggerButton trigger ("trigger");
            trigger.setSize (20, 20);
            // A fixed text colour gives the rim and the unlit centre a known value. The image
            // starts transparent, so reading opaque black shows that the button really painted
            // there.
            trigger.setColour (juce::Label::textColourId, juce::Colour (0xff000000));
            trigger.setToggleState (on, juce::dontSendNotification);
            juce::Image image (juce::Image::ARGB, 20, 20, true);
            juce::Graphics g (image);

            trigger.paintButton (g, false, false);

            // The centre turns red only when the button is on, while the rim near the top edge
            // stays black in both states.
            EXPECT_EQ (image.getPixelAt (10, 10).getARGB(), on ? 0xffff0000u : 0xff000000u) << "on: " << on;
            EXPECT_EQ (image.getPixelAt (10, 1).getARGB(), 0xff000000u) << "rim, on: " << on;
        }
    }
}
