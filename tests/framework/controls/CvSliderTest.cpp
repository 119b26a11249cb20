/*
 * Exercises the knob and its labelled variant: wheel input, polling, socket placement and
 * enablement, the host highlight and writes to the parameter. Data moves in two directions:
 * updateFromParameter brings the parameter's value to the slider if it is far enough off and also
 * takes the socket's refresh request, while writeToParameter sends the slider's value to the
 * parameter. Pins that a test creates itself are declared before the slider that adopts them, so
 * they outlive it.
 */
#include "framework/controls/CvLabeledSlider.h"
#include "framework/controls/CvSlider.h"
#include "framework/processor/CvParameter.h"
#include "modulation/PinComponent.h"
#include "tests/framework/controls/ControlTestSupport.h"
#include "tests/framework/processor/TestProduct.h"

#include <gtest/gtest.h>

namespace
{
    using namespace ControlTestSupport;

    struct WheelRow
    {
        const char* name;
        float deltaX;
        float deltaY;
        bool reversed;
        juce::ModifierKeys mods;
        // Zero means a continuous slider. With an interval of 0.1, a plain step of 0.015 would
        // snap back to the old value and the wheel would never move the slider, so the step is
        // raised to a whole interval.
        double interval;
        bool enabled;
        double expectedChange;
    };

    TEST (CvSlider, WheelStepsAreAFractionOfTheRange)
    {
        const auto command = juce::ModifierKeys (juce::ModifierKeys::commandModifier);
        const auto held = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);

        // One notch of 0.1 moves the value by 0.15 of itself times the range, 0.1 * 0.15 * 1 =
        // 0.015, and the command key cuts that to a tenth. A larger horizontal delta, a held
        // button or a disabled slider leaves the value as it was.
        const WheelRow rows[] {
            { "one notch up", 0.0f, 0.1f, false, {}, 0.0, true, 0.015 },
            { "one notch down", 0.0f, -0.1f, false, {}, 0.0, true, -0.015 },
            { "reversed wheel", 0.0f, 0.1f, true, {}, 0.0, true, -0.015 },
            { "with the command key", 0.0f, 0.1f, false, command, 0.0, true, 0.0015 },
            { "horizontal movement dominates", 0.2f, 0.1f, false, {}, 0.0, true, 0.0 },
            { "a mouse button is held", 0.0f, 0.1f, false, held, 0.0, true, 0.0 },
            { "disabled slider", 0.0f, 0.1f, false, {}, 0.0, false, 0.0 },
            { "a step is at least one interval", 0.0f, 0.1f, false, {}, 0.1, true, 0.1 },
        };

        for (const auto& row : rows)
        {
            CvSlider slider ("knob");
            slider.setRange (0.0, 1.0, row.interval);
            // The middle of the range leaves room in both directions, so no row is cut off at an
            // end.
            slider.setValue (0.5, juce::dontSendNotification);
            slider.setEnabled (row.enabled);

            slider.mouseWheelMove (mouseEvent (slider, row.mods), wheel (row.deltaX, row.deltaY, row.reversed));

            EXPECT_NEAR (slider.getValue() - 0.5, row.expectedChange, 1.0e-6) << row.name;
        }
    }

    TEST (CvSlider, WheelStopsAtTheEndOfTheRange)
    {
        CvSlider slider ("knob");
        slider.setRange (0.0, 1.0, 0.0);
        // A full step would give 0.995 + 0.015 = 1.01, which must be limited to 1.
        slider.setValue (0.995, juce::dontSendNotification);

        slider.mouseWheelMove (mouseEvent (slider, {}), wheel (0.0f, 0.1f));

        EXPECT_DOUBLE_EQ (slider.getValue(), 1.0);
    }

    struct PollRow
    {
        const char* name;
        float parameterValue;
        double expectedSliderValue;
    };

    // An idle editor does not move its sliders for differences it could not show.
    TEST (CvSlider, PollFollowsTheParameterBeyondATolerance)
    {
        // The tolerance lies between 0.001 and 0.002. The rows approach it from both sides, so the
        // test does not depend on rounding at the exact limit.
        const PollRow rows[] {
            { "equal", 0.5f, 0.5 },
            { "0.001 apart stays", 0.501f, 0.5 },
            { "0.002 apart moves", 0.502f, 0.502 },
            { "far apart moves", 0.1f, 0.1 },
        };

        for (const auto& row : rows)
        {
            TestProduct product;
            CvSlider slider ("Mix");
            // The slider's range equals the normalised range, so slider and parameter values can
            // be compared directly.
            slider.setRange (0.0, 1.0, 0.0);
            slider.bindToParameter (product, TestProduct::mixIndex);
            // Set after binding, so the slider starts at 0.5 whatever binding does to it.
            slider.setValue (0.5, juce::dontSendNotification);
            product.getCvParameter (TestProduct::mixIndex)->setValue (row.parameterValue);

            slider.updateFromParameter();

            EXPECT_NEAR (slider.getValue(), row.expectedSliderValue, 1.0e-6) << row.name;
        }
    }

    // A modulated slider repaints on every poll and once more when its
    // modulation has returned to zero; the poll takes that last request.
    TEST (CvSlider, PollTakesTheSocketsRefreshRequest)
    {
        TestProduct product;
        auto* parameter = product.getCvParameter (TestProduct::mixIndex);
        // The pin has to exist before the slider can adopt it through getInputPin further down.
        parameter->createInputPin (product.getModulationManager(), 0.5f, 0.95f);
        CvSlider slider ("Mix");
        slider.bindToParameter (product, TestProduct::mixIndex);
        slider.attachModulationPin (parameter->getInputPin());

        // Raised by hand in place of modulation that has just returned to zero. The poll must
        // clear the flag as it reads it, or the slider would go on repainting while idle.
        PinComponent::of (parameter->getInputPin())->needsRefresh.store (true);
        slider.updateFromParameter();

        EXPECT_FALSE (PinComponent::of (parameter->getInputPin())->needsRefresh.load());
    }

    struct PlacementRow
    {
        const char* name;
        float placementX;
        float placementY;
        juce::Point<int> expected;
    };

    TEST (CvSlider, PlacesItsSocketFromThePlacementValues)
    {
        // The first three rows fit a 16 pixel socket scaled over the space left: (64 - 16) * 0.5 =
        // 24 across and (50 - 16) * 0.95 = 32.3, so 32, down. A negative x leaves this formula:
        // the socket hangs 6 pixels over the left edge and starts 10 above the bottom, at 50 - 10
        // = 40, whatever the y placement of 0 says.
        const PlacementRow rows[] {
            { "centred at the bottom", 0.5f, 1.0f, { 24, 34 } },
            { "product placement", 0.5f, 0.95f, { 24, 32 } },
            { "top left", 0.0f, 0.0f, { 0, 0 } },
            { "negative x: overhangs the lower left corner", -1.0f, 0.0f, { -6, 40 } },
        };

        for (const auto& row : rows)
        {
            PinComponent pin (nullptr, true, false);
            pin.setPlacement (row.placementX, row.placementY);
            CvSlider slider ("knob");
            slider.setSize (64, 50);

            slider.attachModulationPin (&pin);
            EXPECT_EQ (pin.getPosition(), row.expected) << row.name << ", when adopted";

            // Setting the current size again would not trigger a layout, so the slider goes to
            // another width and back. The position must depend on the final size alone, not on the
            // path to it.
            slider.setSize (80, 50);
            slider.setSize (64, 50);
            EXPECT_EQ (pin.getPosition(), row.expected) << row.name << ", after a resize";
            EXPECT_EQ (pin.getParentComponent(), &slider) << row.name;
        }
    }

    TEST (CvSlider, AdoptingASocketKeepsItsVisibility)
    {
        // Both states are tried because adding a child and making it visible in one step would
        // pass the true case and wrongly show a hidden socket.
        for (const auto visible : { false, true })
        {
            PinComponent pin (nullptr, true, false);
            pin.setVisible (visible);
            CvSlider slider ("knob");

            slider.attachModulationPin (&pin);

            EXPECT_EQ (pin.isVisible(), visible);
        }
    }

    // Modulation reaches the DSP only while the control that shows the socket
    // is enabled, itself and all its parents.
    TEST (CvSlider, TheSocketFollowsTheSlidersEffectiveEnablement)
    {
        PinComponent pin (nullptr, true, false);
        juce::Component parent;
        CvSlider slider ("knob");
        parent.addAndMakeVisible (slider);
        slider.attachModulationPin (&pin);

        slider.setEnabled (false);
        EXPECT_FALSE (pin.isSocketEnabled()) << "slider disabled";

        slider.setEnabled (true);
        EXPECT_TRUE (pin.isSocketEnabled()) << "slider enabled again";

        // The slider's own flag stays set; only its effective state changes. JUCE passes the
        // change on to the children, and the slider has to hand it to the socket.
        parent.setEnabled (false);
        EXPECT_FALSE (pin.isSocketEnabled()) << "parent disabled";

        parent.setEnabled (true);
        EXPECT_TRUE (pin.isSocketEnabled()) << "parent enabled again";
    }

    struct HighlightRow
    {
        const char* name;
        bool highlighted;
        bool automatable;
        bool drawn;
    };

    TEST (CvSlider, DrawsTheHostHighlightOnlyForAutomatableParameters)
    {
        const HighlightRow rows[] {
            { "highlighted, automatable", true, true, true },
            { "highlighted, not automatable", true, false, false },
            { "not highlighted", false, true, false },
        };

        for (const auto& row : rows)
        {
            TestProduct product;
            CvSlider slider ("knob");
            slider.setSize (40, 40);
            // The binding decides whether a highlight may be drawn, as automatability is a
            // property of the parameter and not of the slider.
            slider.bindToParameter (product, row.automatable ? TestProduct::mixIndex : TestProduct::hiddenIndex);
            slider.setHighlight (row.highlighted, juce::Colour (0xff0077cc));

            const auto image = paintOver (slider);

            // The pixel sits at the middle of the top edge. Only whether something was drawn there
            // counts, not its shade.
            EXPECT_EQ (image.getPixelAt (20, 1).getAlpha() > 0, row.drawn) << row.name;
        }
    }

    TEST (CvSlider, AnUnboundSliderDrawsNoHighlight)
    {
        CvSlider slider ("knob");
        slider.setSize (40, 40);
        // There is no parameter to ask about automation here, so painting must cope with that and
        // draw nothing, although the colour is still stored.
        slider.setHighlight (true, juce::Colour (0xff0077cc));

        EXPECT_EQ (paintOver (slider).getPixelAt (20, 1).getAlpha(), 0);
        EXPECT_EQ (slider.highlightColour.getARGB(), 0xff0077ccu);
        // The default is the same blue with an alpha of 0xc8, or 200 of 255, so it is slightly
        // translucent until a colour is set.
        EXPECT_EQ (CvSlider ("fresh").highlightColour.getARGB(), 0xc80077ccu);
    }

    TEST (CvSlider, WritesItsValueToTheParameterThroughTheHost)
    {
        TestProduct product;
        HostLog log;
        product.addListener (&log);
        CvSlider slider ("Mix");
        slider.setRange (0.0, 1.0, 0.0);
        slider.bindToParameter (product, TestProduct::mixIndex);
        auto* parameter = product.getCvParameter (TestProduct::mixIndex);

        slider.setValue (0.25, juce::dontSendNotification);
        slider.writeToParameter();

        EXPECT_FLOAT_EQ (parameter->getValue(), 0.25f);
        // A lone value entry: unlike the switch and the choice box, this write opens and closes no
        // gesture of its own.
        EXPECT_EQ (log.text(), "value " + juce::String (parameter->getParameterIndex()) + " 0.250");
        product.removeListener (&log);
    }

    //==============================================================================
    TEST (CvLabeledSlider, CentresItsValueTextAndFollowsTheParameterText)
    {
        TestProduct product;
        CvLabeledSlider slider ("Level");
        slider.setRange (0.0, 1.0, 0.0);
        slider.bindToParameter (product, TestProduct::levelIndex);
        slider.setSize (64, 48);

        auto* label = slider.getParameterLabel();
        EXPECT_EQ (label->getName(), "Level label");
        // Half of the height of 48 is 24, which leaves 12 above and below. Across, 64 - 57 = 7
        // spare pixels split into 4 on the left and 3 on the right, as even as whole pixels allow.
        EXPECT_EQ (label->getBounds(), juce::Rectangle<int> (4, 12, 57, 24));
        // Both flags start as true, so a false can only have come from the label.
        bool clicksOnLabel = true, clicksOnChildren = true;
        label->getInterceptsMouseClicks (clicksOnLabel, clicksOnChildren);
        EXPECT_FALSE (clicksOnLabel) << "the slider takes the clicks";

        auto* parameter = product.getCvParameter (TestProduct::levelIndex);
        parameter->setValue (0.6f);
        slider.updateFromParameter();

        // The label must show the parameter's own wording of its value, not the slider's number. A
        // single poll has to update both the text and the slider position.
        EXPECT_EQ (label->getText(), parameter->getCurrentText (3));
        EXPECT_NEAR (slider.getValue(), 0.6, 1.0e-6);
    }
}
