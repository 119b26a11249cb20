/*
 * Checks how a parameter turns a value into display text. getText maps the normalised value to the
 * real one, and the unit string then selects the wording: times, decibels, filter frequencies,
 * note names, words, percentages or a generic number followed by the unit. Most tests use a
 * pass-through mapping, so the number in a row is the real value itself. The static time and
 * frequency formatters are also called directly.
 */
#include "framework/processor/CvMappingCurves.h"
#include "framework/processor/CvParameter.h"

#include <gtest/gtest.h>

namespace
{
    struct TextRow
    {
        float value;
        const char* expected;
    };

    // The default length is generous, so it shortens nothing unless a test passes a small one. The
    // std::string result compares with a literal by content.
    std::string textOf (const CvParameter& parameter, float normalised, int maximumLength = 1024)
    {
        return parameter.getText (normalised, maximumLength).toStdString();
    }

    // With a pass-through mapping the value asked for is the real value, so
    // these rows read as "real value -> text".
    CvParameter plainParameter (const juce::String& unit)
    {
        // Returned without a named local, so C++17 builds it directly in the caller's variable.
        // JUCE parameters cannot be copied or moved, and a named local would not compile.
        return CvParameter ("P", 0.0f, CvMappingCurves::passThrough, CvMappingCurves::passThrough, unit, "xml");
    }

    TEST (CvParameterText, TimesSwitchUnitsAndDecimalsWithTheMagnitude)
    {
        // The real value is in seconds although the unit says ms. Below one second it is shown
        // times 1000, with decimals going from two to none as it grows. The unit is chosen before
        // rounding, so 0.9996 reads 1000 ms and not 1.000 s. The sign plays no part in the choice:
        // -0.25 is treated like 0.25.
        const auto parameter = plainParameter ("ms");
        // clang-format off
        const TextRow rows[] = {
            { 0.000001f, "0 ms" },
            { 0.0f, "0 ms" },
            { 0.0005f, "0.50 ms" },
            { 0.0045f, "4.50 ms" },
            { 0.05f, "50.0 ms" },
            { 0.25f, "250 ms" },
            { 0.9996f, "1000 ms" },
            { 2.5f, "2.500 s" },
            { 12.0f, "12.00 s" },
            { 150.0f, "150.0 s" },
            { -0.25f, "-250 ms" },
        };
        // clang-format on

        for (const auto& row : rows)
            EXPECT_EQ (textOf (parameter, row.value), row.expected) << row.value << " s";
    }

    TEST (CvParameterText, PendrelTimesKeepThreeDecimalsFromOneSecond)
    {
        // By default seconds lose decimals as they grow, two at 10 and one at 150. Passing true
        // keeps three, while 0.005 is still shown in milliseconds with two.
        EXPECT_EQ (CvParameter::formatTime (10.0f).toStdString(), "10.00 s");
        EXPECT_EQ (CvParameter::formatTime (10.0f, true).toStdString(), "10.000 s");
        EXPECT_EQ (CvParameter::formatTime (150.0f, true).toStdString(), "150.000 s");
        EXPECT_EQ (CvParameter::formatTime (0.005f, true).toStdString(), "5.00 ms");
    }

    TEST (CvParameterText, DecibelsDownToMinusInfinity)
    {
        // The default floor of -120 has a small tolerance, so -119.99995 still reads as minus
        // infinity. The format is chosen before rounding: 99.96 is below 100 and keeps its
        // decimal, giving 100.0, while 120.7 is cut to 120.
        const auto parameter = plainParameter ("dB");
        // clang-format off
        const TextRow rows[] = {
            { -120.0f, "-inf dB" },
            { -119.99995f, "-inf dB" },
            { -150.0f, "-inf dB" },
            { -119.5f, "-119 dB" },     // from 100 dB on: the integer, truncated
            { -99.5f, "-99.5 dB" },
            { 0.000001f, "0 dB" },
            { -0.25f, "-0.3 dB" },
            { 6.02f, "6.0 dB" },
            { 99.96f, "100.0 dB" },
            { 120.7f, "120 dB" },
            { -100.5f, "-100 dB" },
        };
        // clang-format on

        for (const auto& row : rows)
            EXPECT_EQ (textOf (parameter, row.value), row.expected) << row.value << " dB";

        auto raised = plainParameter ("dB");
        // The floor belongs to the single parameter. The threshold itself already reads as minus
        // infinity, and -59.5 just above it is a normal number.
        raised.minusInfinityThreshold = -60.0f;
        EXPECT_EQ (textOf (raised, -60.0f), "-inf dB");
        EXPECT_EQ (textOf (raised, -59.5f), "-59.5 dB");
    }

    TEST (CvParameterText, FrequenciesWithAndWithoutTheUnit)
    {
        // clang-format off
        const std::tuple<float, const char*, const char*> rows[] = {
            { 440.0f, "440Hz", "440" },
            { 999.9f, "999Hz", "999" },
            { 1000.0f, "1.00kHz", "1.00k" },
            { 2500.0f, "2.50kHz", "2.50k" },
            { 2517.5f, "2.52kHz", "2.52k" },
            { 12500.0f, "12.5kHz", "12.5k" },
            { 20020.0f, "20.0kHz", "20.0k" },
        };
        // clang-format on

        for (const auto& [hz, full, brief] : rows)
        {
            // Below 1000 the hertz are truncated, so 999.9 gives 999. Kilohertz are rounded
            // instead, so 2517.5 gives 2.52, and larger values such as 12500 have one decimal.
            EXPECT_EQ (CvParameter::formatFrequency (hz).toStdString(), full) << hz << " Hz";
            EXPECT_EQ (CvParameter::formatFrequencyShort (hz).toStdString(), brief) << hz << " Hz, short";
        }
    }

    // Linear from 0 to 20000, so 0.022 stands for 440 Hz.
    double toHz (double x)
    {
        return 20000.0 * x;
    }
    double fromHz (double hz)
    {
        return hz / 20000.0;
    }

    TEST (CvParameterText, FilterUnitsReadOffAtTheirOpenEnd)
    {
        // A high-pass is open at the bottom and a low-pass at the top, and each reads OFF slightly
        // before its end: 0.0009 is 18 Hz and 0.9995 is 19990 Hz. At its other end the low-pass
        // shows the number, 0Hz.
        CvParameter highPass ("HP", 0.0f, toHz, fromHz, "HzHP", "xml");
        CvParameter lowPass ("LP", 0.0f, toHz, fromHz, "HzLP", "xml");

        EXPECT_EQ (textOf (highPass, 0.0f), "OFF");
        EXPECT_EQ (textOf (highPass, 0.0009f), "OFF");
        EXPECT_EQ (textOf (highPass, 0.022f), "440Hz");
        EXPECT_EQ (textOf (lowPass, 1.0f), "OFF");
        EXPECT_EQ (textOf (lowPass, 0.9995f), "OFF");
        EXPECT_EQ (textOf (lowPass, 0.5f), "10.0kHz");
        EXPECT_EQ (textOf (lowPass, 0.0f), "0Hz");
    }

    TEST (CvParameterText, NoteNames)
    {
        // The fraction is dropped first, so 60.9 is note 60. The octave is the note divided by 12,
        // less 2: 60 gives 3. Integer division cuts towards zero, so -13 gives -1 and then octave
        // -3.
        const auto parameter = plainParameter ("MIDI");
        const TextRow rows[] = {
            { 60.0f, "C3" },   { 61.0f, "C#3" }, { 69.0f, "A3" }, { 70.0f, "Bb3" }, { 0.0f, "C-2" },
            { 11.0f, "B-2" },  { 127.0f, "G8" }, { 60.9f, "C3" }, { -1.0f, "C-2" }, // the remainder -1 falls to C and -1 / 12 is 0
            { -13.0f, "C-3" },
        };

        for (const auto& row : rows)
            EXPECT_EQ (textOf (parameter, row.value), row.expected) << "note " << row.value;
    }

    // On/off units treat values very near 0 as off, and even -1 counts as on. Bypass has words for
    // 0, 1 and 2; 3 has none and falls back to the generic number with its unit.
    TEST (CvParameterText, WordUnits)
    {
        // clang-format off
        const std::tuple<const char*, float, const char*> rows[] = {
            { "active", 0.0f, "Disabled" },
            { "active", 0.000009f, "Disabled" },
            { "active", 1.0f, "Enabled" },
            { "active", -1.0f, "Enabled" },
            { "sidechain", 0.0f, "Internal" },
            { "sidechain", 1.0f, "External" },
            { "Bypass", 0.0f, "Active" },
            { "Bypass", 1.0f, "Bypass" },
            { "Bypass", 2.0f, "MIDI Only" },
            { "Bypass", 3.0f, "3.000 Bypass" },
            { "Active", 1.0f, "1.000 Active" },   // unit words are compared with their case
        };
        // clang-format on

        for (const auto& [unit, value, expected] : rows)
            EXPECT_EQ (textOf (plainParameter (unit), value), expected) << unit << " at " << value;
    }

    TEST (CvParameterText, PercentUnits)
    {
        CvParameter percent ("P", 0.0f, CvMappingCurves::percentOf100ToReal, CvMappingCurves::percentOf100ToNormalised,
                             "%", "xml");
        // The bipolar value runs from -1 to 1 and is multiplied by 100 for the text, with only the
        // percent sign shown: 0.75 maps to 0.5 and reads 50.0 %.
        CvParameter bipolar ("B", 0.0f, CvMappingCurves::bipolarToReal, CvMappingCurves::bipolarToNormalised,
                             "% Bipolar", "xml");

        EXPECT_EQ (textOf (percent, 0.5f), "50.0 %");
        EXPECT_EQ (textOf (percent, 0.0025f), "0.3 %");
        EXPECT_EQ (textOf (bipolar, 0.75f), "50.0 %");
        EXPECT_EQ (textOf (bipolar, 0.0f), "-100.0 %");
    }

    TEST (CvParameterText, GenericTextsShortenWithTheHostsLength)
    {
        // The length limits the decimals, not the whole text: 3 still gives the eight characters
        // of 0.500 Hz. With 0 the plain number is used, and an empty unit leaves the separating
        // space at the end.
        const auto hz = plainParameter ("Hz");
        EXPECT_EQ (textOf (hz, 0.5f, 1024), "0.500 Hz");
        EXPECT_EQ (textOf (hz, 0.5f, 3), "0.500 Hz");
        EXPECT_EQ (textOf (hz, 0.5f, 2), "0.50 Hz");
        EXPECT_EQ (textOf (hz, 0.25f, 1), "0.3 Hz");
        EXPECT_EQ (textOf (hz, 0.5f, 0), "0.5 Hz");
        EXPECT_EQ (textOf (plainParameter (""), 0.5f), "0.500 ");
    }

    TEST (CvParameterText, CurrentTextIsTheTextOfTheStoredValue)
    {
        // This start value is chosen to land on a round time: 0.001 + 0.499 x 0.10010015² is 0.006
        // s.
        CvParameter attack ("Attack", 0.10010015f, CvMappingCurves::attackToReal, CvMappingCurves::attackToNormalised,
                            "ms", "xml");
        EXPECT_EQ (attack.getCurrentText (3).toStdString(), "6.00 ms");

        attack.setValue (1.0f);
        EXPECT_EQ (attack.getCurrentText (3).toStdString(), "500 ms");
    }
}
