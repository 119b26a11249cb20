/*
 * Pins the palette a colour scheme starts with and what a reset does to it. One table of name,
 * index and ARGB value serves both tests: the first compares a new scheme with it, the second
 * overwrites the whole palette, resets it and compares again. Failures carry the row's name, since
 * a bare ARGB mismatch would not tell which entry is wrong.
 */
#include "framework/lookandfeel/CvColourScheme.h"

#include <gtest/gtest.h>

namespace
{
    struct ColourRow
    {
        const char* name;
        int index;
        juce::uint32 argb;
    };

    const ColourRow defaultColours[] {
        { "reserved 0", CvColourScheme::reserved0, 0xffdd0b0b },
        { "secondary", CvColourScheme::secondary, 0xff808080 },
        { "accent", CvColourScheme::accent, 0xffdd0b0b },
        { "background", CvColourScheme::background, 0xffffffff },
        { "text", CvColourScheme::text, 0xff000000 },
        { "reserved 5", CvColourScheme::reserved5, 0x00000000 },
        { "editing background", CvColourScheme::editingBackground, 0x4cffffff },
        { "foreground", CvColourScheme::foreground, 0xff000000 },
    };

    TEST (CvColourScheme, StartsWithTheDefaultPalette)
    {
        CvColourScheme scheme;

        for (const auto& row : defaultColours)
            EXPECT_EQ (scheme.colours[row.index].getARGB(), row.argb) << row.name;

        // The loop pins the values; these lines pin which entry each getter reads, so they compare
        // with the array and not with constants.
        EXPECT_EQ (scheme.getSecondaryColour(), scheme.colours[CvColourScheme::secondary]);
        EXPECT_EQ (scheme.getAccentColour(), scheme.colours[CvColourScheme::accent]);
        EXPECT_EQ (scheme.getBackgroundColour(), scheme.colours[CvColourScheme::background]);
        EXPECT_EQ (scheme.getTextColour(), scheme.colours[CvColourScheme::text]);
        EXPECT_EQ (scheme.getEditingBackgroundColour(), scheme.colours[CvColourScheme::editingBackground]);
        EXPECT_EQ (scheme.getForegroundColour(), scheme.colours[CvColourScheme::foreground]);
    }

    // A new editor resets the palette before its skin is applied again; the
    // fifth entry is the one a reset leaves alone.
    TEST (CvColourScheme, ResetRewritesEverythingButTheFifthEntry)
    {
        CvColourScheme scheme;

        // The marker differs from all the defaults in the table, so an entry the reset skips
        // cannot pass for a rewritten one.
        for (auto& colour : scheme.colours)
            colour = juce::Colour (0xff123456);

        scheme.resetToDefaults();

        for (const auto& row : defaultColours)
        {
            // The skipped entry must still hold the marker, not its starting value of 0x00000000.
            const auto expected = row.index == CvColourScheme::reserved5 ? 0xff123456u : row.argb;
            EXPECT_EQ (scheme.colours[row.index].getARGB(), expected) << row.name;
        }
    }
}
