/*
 * Tests a label that edits a parameter: a typed number is stored only if it lies from 0 to 1, and
 * the label shrinks while its editor is open. Editing is simulated by setting the text and calling
 * the label's callbacks directly. The editor pointer passed is null, so those callbacks must not
 * depend on it.
 */
#include "framework/controls/CvParameterLabel.h"
#include "framework/processor/CvMappingCurves.h"
#include "framework/processor/CvParameter.h"

#include <gtest/gtest.h>

namespace
{
    // A parameter that answers any typed number as it is, so the label's own
    // range check is what keeps a value out.
    struct RawTextParameter : public CvParameter
    {
        RawTextParameter()
            : CvParameter ("Raw", 0.5f, CvMappingCurves::passThrough, CvMappingCurves::passThrough, "", "Raw")
        {
            // No processor owns this parameter, so there is no host to notify.
            notAutomatable = true;
        }

        float getValueForText (const juce::String& text) const override { return text.getFloatValue(); }
    };

    struct TypedRow
    {
        const char* text;
        // Each parameter starts at 0.5, so 0.5 means the text was rejected. Both ends of the range
        // are accepted.
        float expected;
    };

    TEST (CvParameterLabel, TakesTypedValuesOnlyInsideTheRange)
    {
        // clang-format off
        const TypedRow rows[] {
            { "0.25", 0.25f },
            { "0", 0.0f },
            { "1", 1.0f },
            { "1.5", 0.5f },
            { "-0.2", 0.5f },
        };
        // clang-format on

        for (const auto& row : rows)
        {
            RawTextParameter parameter;
            CvParameterLabel label ("value", "0.5");
            label.parameter = &parameter;

            label.setText (row.text, juce::dontSendNotification);
            label.textWasEdited();

            EXPECT_FLOAT_EQ (parameter.getValue(), row.expected) << row.text;
        }
    }

    TEST (CvParameterLabel, ShrinksAroundItsCentreWhileEditing)
    {
        CvParameterLabel label ("value", "0.5");
        label.setBounds (10, 20, 100, 40);
        EXPECT_FALSE (label.getWantsKeyboardFocus());

        label.editorShown (nullptr);
        // Three quarters of 100 by 40 is 75 by 30. Centring moves y by 5 to 25 and x by 12.5,
        // which becomes 22 in whole pixels.
        EXPECT_EQ (label.getBounds(), juce::Rectangle<int> (22, 25, 75, 30));

        label.editorAboutToBeHidden (nullptr);
        // The exact old bounds must return, or the rounded half pixel would shift the label with
        // each edit.
        EXPECT_EQ (label.getBounds(), juce::Rectangle<int> (10, 20, 100, 40));
    }
}
