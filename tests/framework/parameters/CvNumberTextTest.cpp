#include "framework/processor/CvNumberText.h"

#include <gtest/gtest.h>

#include <locale>

namespace
{
    struct FixedRow
    {
        double value;
        int decimals;
        const char* expected;
    };

    // Hosts and the editor must read the same digits as before, whatever the
    // JUCE version: halves round away from zero after scaling.
    TEST (CvNumberText, FixedRoundsHalvesAwayFromZero)
    {
        const FixedRow rows[] = {
            { 0.25, 1, "0.3" },
            { -0.25, 1, "-0.3" },
            { 0.125, 2, "0.13" }, // a binary half: half-to-even would give 0.12
            { -0.125, 2, "-0.13" },
            { 0.35, 1, "0.4" }, // scaled first, so the 0.35 the user sees wins
            { 2.5, 3, "2.500" },
            { 5.0, 2, "5.00" },
            { 0.0, 1, "0.0" },
            { 99.95, 1, "100.0" },
            { 1234.5678, 2, "1234.57" },
            { 0.0004, 3, "0.000" },
            { -0.01, 1, "-0.0" }, // keeps its sign like the texts always did
            { 123456.0, 6, "123456.000000" },
        };

        for (const auto& row : rows)
            EXPECT_EQ (CvNumberText::fixed (row.value, row.decimals).toStdString(), row.expected)
                << row.value << " with " << row.decimals << " decimals";
    }

    TEST (CvNumberText, ZeroDecimalsIsThePlainText)
    {
        // clang-format off
        const std::pair<double, const char*> rows[] = {
            { 250.0, "250" },
            { 16.0, "16" },
            { 0.5, "0.5" },
            { 123.4567, "123.457" },
            { -3.0, "-3" },
        };
        // clang-format on

        for (const auto& [value, expected] : rows)
        {
            EXPECT_EQ (CvNumberText::plain (value).toStdString(), expected) << value;
            EXPECT_EQ (CvNumberText::fixed (value, 0).toStdString(), expected) << value << " via fixed";
        }
    }

    TEST (CvNumberText, StateNumbersHaveTwentySignificantDigits)
    {
        EXPECT_EQ (CvNumberText::stateNumber (0.1f).toStdString(), "0.10000000149011611938");
        EXPECT_EQ (CvNumberText::stateNumber (0.5).toStdString(), "0.5");
        EXPECT_EQ (CvNumberText::stateNumber (1000.0).toStdString(), "1000");
        EXPECT_EQ (CvNumberText::stateNumber (0.0).toStdString(), "0");
        EXPECT_EQ (CvNumberText::stateNumber (-80.0f).toStdString(), "-80");
    }

    struct CommaDecimalPoint : std::numpunct<char>
    {
        char do_decimal_point() const override { return ','; }
        std::string do_grouping() const override { return "\3"; }
    };

    // A host that switches the process locale must not change saved states or texts.
    TEST (CvNumberText, IgnoresTheGlobalLocale)
    {
        const auto previous = std::locale::global (std::locale (std::locale::classic(), new CommaDecimalPoint));

        const auto state = CvNumberText::stateNumber (1234.5);
        const auto plain = CvNumberText::plain (1234.5);
        const auto fixed = CvNumberText::fixed (1234.5, 7);

        std::locale::global (previous);

        EXPECT_EQ (state.toStdString(), "1234.5");
        EXPECT_EQ (plain.toStdString(), "1234.5");
        EXPECT_EQ (fixed.toStdString(), "1234.5000000");
    }
}
