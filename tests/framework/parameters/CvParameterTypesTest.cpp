/*
 * Checks the texts, scaled values and names that each kind of parameter gives for normalised
 * values, some of them out of range. A test builds its own parameter, so no state passes from one
 * test to the next. Texts are mostly read through textOf, which hands in the value as an argument,
 * while getScaledValue and getCurrentText depend on what setValue or setScaledValue stored before.
 * Where a mapping is not linear or a text changes near a limit, the rows hold values from both
 * sides.
 */
#include "framework/processor/CvParameterBoolean.h"
#include "framework/processor/CvParameterComboBox.h"
#include "framework/processor/CvParameterDryWet.h"
#include "framework/processor/CvParameterExtremeGain.h"
#include "framework/processor/CvParameterFilterBipolar.h"
#include "framework/processor/CvParameterModulationAmp.h"
#include "framework/processor/CvParameterModulationPhase.h"
#include "framework/processor/CvParameterModulationStepSequencerLength.h"
#include "framework/processor/CvParameterPercent.h"
#include "modulation/PinComponent.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
    // The value to show is an argument, so the parameter's stored value is not what gets
    // formatted. The limit of 1024 is far above the length of the texts expected here, so none is
    // cut.
    std::string textOf (const CvParameter& parameter, float normalised)
    {
        return parameter.getText (normalised, 1024).toStdString();
    }

    // ---------------------------------------------------------------- switch

    TEST (CvParameterBoolean, KindWordsChooseTheTexts)
    {
        // clang-format off
        const std::tuple<const char*, const char*, const char*> rows[] = {
            { "enabled", "Disabled", "Enabled" },
            { "active", "Inactive", "Active" },
            { "true", "False", "True" },
            { "on", "Off", "On" },
            { "", "Disabled", "Enabled" },
            { "On", "Disabled", "Enabled" },   // compared exactly
            { "yes", "Disabled", "Enabled" },
        };
        // clang-format on

        for (const auto& [kind, off, on] : rows)
        {
            // The kind word is a constructor argument, so each row needs a new parameter.
            CvParameterBoolean parameter ("Switch", 0.0f, kind, "Switch");
            EXPECT_EQ (textOf (parameter, 0.0f), off) << "kind \"" << kind << "\"";
            // 0.4 and 0.5 enclose the switching point: 0.5 itself already counts as on.
            EXPECT_EQ (textOf (parameter, 0.4f), off) << "kind \"" << kind << "\" at 0.4";
            EXPECT_EQ (textOf (parameter, 0.5f), on) << "kind \"" << kind << "\" at 0.5";
            EXPECT_EQ (textOf (parameter, 1.0f), on) << "kind \"" << kind << "\"";
        }
    }

    TEST (CvParameterBoolean, IsATwoStepSwitch)
    {
        CvParameterBoolean parameter ("Tempo Sync", 1.0f, "active", "TempoSync");

        EXPECT_EQ (parameter.getNumSteps(), 2);
        EXPECT_EQ (parameter.getScaledValue(), 1.0f);
        // A limit of 4 does not cut the name to four letters. It yields the whole XML name, here
        // nine letters long.
        EXPECT_EQ (parameter.getName (4), "TempoSync");

        // Stored values between the ends still read as exactly 0 or 1, split at 0.5 just like the
        // texts.
        parameter.setValue (0.3f);
        EXPECT_EQ (parameter.getScaledValue(), 0.0f);
        parameter.setValue (0.5f);
        EXPECT_EQ (parameter.getScaledValue(), 1.0f);
    }

    // A switch with its own input pin, so that a test can set the modulation sum by hand without
    // building modulators or connections.
    struct ModulatedSwitch : public CvParameterBoolean
    {
        explicit ModulatedSwitch (float stored)
            : CvParameterBoolean ("Switch", stored, "", "Switch")
        {
            // The pin gets no parent component. The parameter owns it, so both end together.
            inputPin = std::make_unique<PinComponent> (nullptr, true, false);
        }

        float readWithSum (float sum)
        {
            // The sum has to be in the pin before getScaledValue runs, since the reading takes it
            // from there. It is assigned, not added, so a second call would start afresh.
            PinComponent::of (inputPin.get())->value = sum;
            return getScaledValue();
        }
    };

    // A modulated switch follows the sign of the sum, not its size.
    TEST (CvParameterBoolean, ModulationSumSwitchesByItsSign)
    {
        // Columns are stored value, sum, expected reading and row name. Stored 0.3 with a sum of
        // 0.05 makes only 0.35, below the middle, yet reads 1; stored 1 with -0.1 makes 0.9, yet
        // reads 0. Adding and then comparing with 0.5 would fail both rows.
        const std::tuple<float, float, float, const char*> rows[] = {
            { 0.0f, 0.1f, 1.0f, "off, small positive sum" },
            { 0.0f, -0.3f, 0.0f, "off, negative sum" },
            { 1.0f, -0.1f, 0.0f, "on, small negative sum" },
            { 1.0f, 0.3f, 1.0f, "on, positive sum" },
            { 0.3f, 0.05f, 1.0f, "stored below the middle, positive sum" },
            { 0.0f, 0.0f, 0.0f, "off, no sum" },
        };

        for (const auto& [stored, sum, expected, row] : rows)
        {
            ModulatedSwitch parameter (stored);
            EXPECT_EQ (parameter.readWithSum (sum), expected) << row;
            // Modulation changes the reading only. If it leaked into the stored value, the user's
            // setting would be lost once the modulation ends.
            EXPECT_EQ (parameter.getValue(), stored) << row << ": the stored value stays";
        }
    }

    // ---------------------------------------------------------------- choice

    CvParameterComboBox& named (CvParameterComboBox& box, juce::StringArray names)
    {
        // Name i goes to item i. The box must already have that many items, because names past its
        // end are dropped.
        for (int i = 0; i < names.size(); ++i)
            box.setItemName (i, names[i]);

        return box;
    }

    TEST (CvParameterComboBox, ItemsAndIndexMapping)
    {
        // Three items have the indices 0 to 2, so the index is the normalised value times 2,
        // rounded to the nearest.
        CvParameterComboBox box ("Spread Mode", 0.5f, 3, "SpreadMode");

        // Until they are named, the items hold a placeholder, one for each item, so the list has
        // its full length from the start.
        EXPECT_EQ (box.itemNames, juce::StringArray ({ "ComboItemName", "ComboItemName", "ComboItemName" }));
        named (box, { "Linked", "Offset", "Independent" });

        EXPECT_EQ (box.getScaledValue(), 1.0f) << "the default selects nearest(2 x 0.5)";
        EXPECT_EQ (box.getNumSteps(), 3);
        EXPECT_EQ (box.getName (4), "SpreadMode");
        // 0.74 x 2 = 1.48 rounds down to item 1, while 0.75 x 2 = 1.5 rounds up to item 2.
        EXPECT_EQ (textOf (box, 0.74f), "Offset");
        EXPECT_EQ (textOf (box, 0.75f), "Independent");
        EXPECT_EQ (textOf (box, 0.0f), "Linked");

        // With notify set, the index is also written back as a normalised value: 2 / 2 = 1.
        box.setScaledValue (2.0f, true);
        EXPECT_EQ (box.getValue(), 1.0f);
        EXPECT_EQ (box.getCurrentText (3), "Independent");

        // 0.2 x 2 = 0.4 rounds to item 0, but the stored value stays 0.2 and is not snapped to a
        // step; the check after the next call relies on that.
        box.setValue (0.2f);
        EXPECT_EQ (box.getScaledValue(), 0.0f);
        EXPECT_EQ (box.getCurrentText (3), "Linked");

        // Without notify only the index moves. Afterwards the index is 1 while the normalised
        // value is still 0.2, which alone would select item 0.
        box.setScaledValue (1.0f, false);
        EXPECT_FLOAT_EQ (box.getValue(), 0.2f) << "without notify the normalised value stays";
        EXPECT_EQ (box.getCurrentText (3), "Offset") << "the current text follows the index";
    }

    // What a host asks to draw and automate a switch or a choice as steps:
    // the items' texts as the product named them, even when the host asked
    // before they were named.
    TEST (SteppedParameters, TellTheHostTheirStepsAndTexts)
    {
        CvParameterBoolean tempoSync ("Tempo Sync", 1.0f, "active", "TempoSync");
        EXPECT_TRUE (tempoSync.isDiscrete());
        EXPECT_TRUE (tempoSync.isBoolean());
        EXPECT_EQ (tempoSync.getNumSteps(), 2);
        EXPECT_EQ (tempoSync.getAllValueStrings(), juce::StringArray ({ "Inactive", "Active" }));

        CvParameterComboBox box ("Filter Mode", 0.0f, 3, "FilterMode");
        // This early call has a purpose: a list of texts kept from here would still hold the
        // placeholders when the texts are compared below.
        EXPECT_EQ (box.getAllValueStrings().size(), 3);
        named (box, { "Low-Pass", "High-Pass", "Band-Pass" });
        EXPECT_TRUE (box.isDiscrete());
        EXPECT_FALSE (box.isBoolean());
        EXPECT_EQ (box.getNumSteps(), 3);
        EXPECT_EQ (box.getAllValueStrings(), juce::StringArray ({ "Low-Pass", "High-Pass", "Band-Pass" }));

        // The counterexample: a continuous parameter must not be offered to the host as steps.
        CvParameterPercent feedback ("Feedback", 0.0f, "Feedback");
        EXPECT_FALSE (feedback.isDiscrete());
        EXPECT_FALSE (feedback.isBoolean());
    }

    // States, presets and hosts can hand in anything; the selection must stay
    // one of the items.
    TEST (CvParameterComboBox, ValuesFromOutsideStayInsideTheList)
    {
        CvParameterComboBox box ("Filter Mode", 0.0f, 3, "FilterMode");
        named (box, { "Low-Pass", "High-Pass", "Band-Pass" });

        // The values are limited to 0 to 1 before an item is chosen: 1.7 and 25 end on the last
        // item, -0.5 on the first.
        const std::tuple<float, float, const char*> rows[] = {
            { 1.7f, 2.0f, "Band-Pass" },
            { -0.5f, 0.0f, "Low-Pass" },
            { 25.0f, 2.0f, "Band-Pass" },
        };

        for (const auto& [given, index, name] : rows)
        {
            // Going back to the middle item first means that each row has to move the selection; a
            // call that was ignored would leave index 1 and fail.
            box.setValue (0.5f);
            box.setValue (given);
            EXPECT_EQ (box.getScaledValue(), index) << "normalised " << given;
            EXPECT_EQ (box.getCurrentText (3), name) << "normalised " << given;
            EXPECT_GE (box.getValue(), 0.0f) << "normalised " << given;
            EXPECT_LE (box.getValue(), 1.0f) << "normalised " << given;
        }

        // An index past the end is limited as well: 7 becomes 2, and 2 / 2 gives the normalised 1.
        box.setScaledValue (7.0f, true);
        EXPECT_EQ (box.getCurrentText (3), "Band-Pass");
        EXPECT_EQ (box.getValue(), 1.0f);
        EXPECT_EQ (textOf (box, 3.0f), "Band-Pass");
    }

    TEST (CvParameterComboBox, ItemTextsGiveTheirNormalisedValue)
    {
        // Four items lie 1/3 apart, so Goopy at index 1 gives 1/3. A text that matches no item
        // gives 0, the same as the first item, so a caller cannot tell the two apart by the
        // result.
        CvParameterComboBox box ("Env. Style", 0.0f, 4, "EnvStyle");
        named (box, { "Classic", "Goopy", "Quick", "Extreme" });

        // clang-format off
        const std::pair<const char*, float> rows[] = {
            { "Classic", 0.0f },
            { "Goopy", 1.0f / 3.0f },
            { "Extreme", 1.0f },
            { "extreme", 0.0f },    // names are compared exactly
            { "Nothing", 0.0f },
            { "", 0.0f },
        };
        // clang-format on

        for (const auto& [text, expected] : rows)
            EXPECT_FLOAT_EQ (box.getValueForItemText (text), expected) << "item \"" << text << "\"";

        // The valid indices are 0 to 3, so 4 and -1 are the nearest ones outside on either side.
        box.setItemName (4, "Beyond");
        box.setItemName (-1, "Before");
        EXPECT_EQ (box.getNumItems(), 4) << "naming outside the list changes nothing";
    }

    // ---------------------------------------------------------------- percent and mix

    TEST (CvParameterPercent, TextsAndFields)
    {
        CvParameterPercent feedback ("Feedback", 0.0f, "Feedback");

        // One decimal is shown except at the top: 99.95 reads as 100% without a decimal, while
        // 99.9 keeps it.
        EXPECT_EQ (textOf (feedback, 0.9995f), "100%");
        EXPECT_EQ (textOf (feedback, 0.999f), "99.9%");
        EXPECT_EQ (textOf (feedback, 0.5f), "50.0%");
        EXPECT_EQ (textOf (feedback, 0.0f), "0.0%");
        EXPECT_EQ (feedback.unit, "%");
        EXPECT_EQ (feedback.getName (4), "Feedback");
    }

    TEST (CvParameterDryWet, IsThePercentMixNamedForTheHost)
    {
        CvParameterDryWet mix (1.0f);

        EXPECT_EQ (mix.paramID, "Dry/Wet");
        EXPECT_EQ (mix.getName (1024), "Dry/Wet");
        // The ID and the long name contain a slash; the short name and the XML name leave it out.
        EXPECT_EQ (mix.getName (4), "DryWet");
        EXPECT_EQ (mix.xmlName, "DryWet");
        EXPECT_EQ (mix.unit, "% Wet");
        EXPECT_EQ (mix.randomMin, 0.4f);
        EXPECT_EQ (mix.randomMax, 1.0f);
        EXPECT_EQ (mix.getScaledValue(), 1.0f);
        EXPECT_EQ (textOf (mix, 0.5f), "50.0%");
        EXPECT_EQ (textOf (mix, 1.0f), "100%");
    }

    // ---------------------------------------------------------------- gain and filter

    TEST (CvParameterExtremeGain, ReadsInDecibelsAtSixPerDoubling)
    {
        // Above the middle the 0.25 in the first row is (2 x 0.75 - 1) squared. At x = 1 the same
        // formula gives g = 8, three doublings, so 3 x 6 = 18.0 dB; 20 x log10 (8) would read
        // 18.1. At x = 0.25 one halving gives -6.0 dB.
        CvParameterExtremeGain gain ("Out Gain", "OutGain", 0.5f);

        // clang-format off
        const std::pair<float, const char*> rows[] = {
            { 0.75f, "8.8 dB" },    // g = 7 x 0.25 + 1 = 2.75
            { 0.5f, "0 dB" },
            { 0.0f, "-inf dB" },
            { 1.0f, "18.0 dB" },
            { 0.25f, "-6.0 dB" },
            { 0.0000001f, "-inf dB" },
        };
        // clang-format on

        for (const auto& [x, expected] : rows)
            EXPECT_EQ (textOf (gain, x), expected) << "x = " << x;

        // The scaled value is the gain factor and not decibels, so the middle gives 1, matching
        // its text of 0 dB.
        EXPECT_EQ (gain.getScaledValue(), 1.0f);
        EXPECT_EQ (gain.getName (4), "OutGain");
        EXPECT_EQ (gain.randomMin, 0.25f);
        EXPECT_EQ (gain.randomMax, 0.8f);
    }

    TEST (CvParameterFilterBipolar, TextsOnBothSides)
    {
        // The factor 0.125 in the rows is 0.5 cubed, the distance from the outer end on the
        // low-pass side and from the middle on the high-pass side. A narrow zone around the middle
        // also reads OFF.
        CvParameterFilterBipolar filter ("Filter", "Filter", 0.5f);

        // clang-format off
        const std::pair<float, const char*> rows[] = {
            { 0.5f, "OFF" },
            { 0.5005f, "OFF" },
            { 0.4995f, "OFF" },
            { 0.25f, "2.52k\nLP" },     // 19980 x 0.125 + 20 = 2517.5 Hz
            { 0.0f, "20\nLP" },
            { 0.75f, "267\nHP" },       // 1980 x 0.125 + 20 = 267.5 Hz
            { 1.0f, "2.00k\nHP" },
        };
        // clang-format on

        for (const auto& [x, expected] : rows)
            EXPECT_EQ (textOf (filter, x), expected) << "x = " << x;

        // The exact middle scales like the start of the high-pass range, hence 20 Hz and not the
        // 20000 Hz at which the low-pass side ends.
        EXPECT_EQ (filter.getScaledValue(), 20.0f);
        EXPECT_EQ (filter.randomMin, 0.1f);
        EXPECT_EQ (filter.randomMax, 0.9f);

        CvParameterFilterBipolar literal ("Filter", "xml", 0.5f);
        EXPECT_EQ (literal.xmlName, "xml") << "the XML name is used as passed";
    }

    TEST (CvParameterFilterBipolar, TypedFrequencyKeepsTheSideItIsOn)
    {
        CvParameterFilterBipolar filter ("Filter", "Filter", 0.5f);

        // The high-pass curve is solved backwards: (1000 - 20) / 1980 = 0.495, its cube root is
        // 0.791, and half of that above the middle gives about 0.896.
        const float fromOff = filter.getValueForText ("1000");
        EXPECT_GT (fromOff, 0.5f) << "from off a frequency selects the high-pass";
        EXPECT_NEAR (filter.toScaledValue (fromOff), 1000.0f, 0.5f);
        EXPECT_EQ (filter.getValueForText ("5000"), 0.5f) << "above the high-pass range";

        // The stored value decides which side a typed frequency belongs to, so the same 5000 that
        // was refused from off now fits the low-pass range and gives about 0.315.
        filter.setValue (0.25f);
        const float lowPass = filter.getValueForText ("5000");
        EXPECT_LT (lowPass, 0.5f);
        EXPECT_NEAR (filter.toScaledValue (lowPass), 5000.0f, 0.5f);
        // Frequencies outside 20 to 20000 Hz return the stored value, so a mistyped number leaves
        // the knob where it was.
        EXPECT_EQ (filter.getValueForText ("30000"), 0.25f);
        EXPECT_EQ (filter.getValueForText ("10"), 0.25f);
        EXPECT_EQ (filter.getValueForText ("-100"), 0.25f);
    }

    // ---------------------------------------------------------------- modulator knobs

    TEST (CvParameterModulationAmp, BipolarPercent)
    {
        // The scaled value is 2x - 1, so 0.75 gives 0.5 and the middle gives 0. Unlike the plain
        // percent, a full -100.0% keeps its decimal.
        CvParameterModulationAmp amount (0.75f);

        EXPECT_EQ (amount.paramID, "AMP");
        EXPECT_EQ (amount.xmlName, "AMP");
        EXPECT_EQ (amount.getName (1), "AMP");
        EXPECT_EQ (amount.getScaledValue(), 0.5f);
        EXPECT_EQ (textOf (amount, 0.75f), "50.0%");
        EXPECT_EQ (textOf (amount, 0.0f), "-100.0%");
        EXPECT_EQ (textOf (amount, 0.5f), "0.0%");
    }

    TEST (CvParameterModulationPhase, PercentOfACycle)
    {
        CvParameterModulationPhase phase (0.0f);

        EXPECT_EQ (phase.xmlName, "PHASE");
        EXPECT_EQ (phase.getName (1), "PHASE");
        EXPECT_EQ (textOf (phase, 0.5f), "50.0 %");
        EXPECT_EQ (textOf (phase, 0.25f), "25.0 %");
        // The scaled value already runs from 0 to 100, not 0 to 1, so code that needs a fraction
        // of a cycle has to divide it.
        phase.setValue (0.25f);
        EXPECT_EQ (phase.getScaledValue(), 25.0f);
    }

    TEST (CvParameterModulationStepSequencerLength, CountsOneToSixteen)
    {
        CvParameterModulationStepSequencerLength length ("LENGTH", 1.0f);

        EXPECT_EQ (length.xmlName, "LENGTH");
        EXPECT_EQ (length.getName (1), "LENGTH");
        EXPECT_EQ (length.getScaledValue(), 16.0f);

        // The count is 1 + 15x, rounded: 0.5 gives 8.5 and reads 9, 0.03 gives 1.45 and reads 1.
        const std::pair<float, const char*> rows[] = { { 1.0f, "16" }, { 0.0f, "1" }, { 0.5f, "9" }, { 0.03f, "1" } };

        for (const auto& [x, expected] : rows)
            EXPECT_EQ (textOf (length, x), expected) << "x = " << x;
    }
}
