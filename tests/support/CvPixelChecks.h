#pragma once

#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

// Colours read back from snapshots of painted components.
namespace CvPixelChecks
{
    // How close a pixel is to a colour, channel by channel (anti-aliasing and
    // blending leave a little either way).
    inline ::testing::AssertionResult near (juce::Colour actual, juce::Colour expected, int tolerance = 8)
    {
        const auto d = std::max ({ std::abs ((int) actual.getRed() - (int) expected.getRed()),
                                   std::abs ((int) actual.getGreen() - (int) expected.getGreen()),
                                   std::abs ((int) actual.getBlue() - (int) expected.getBlue()) });

        if (d <= tolerance)
            return ::testing::AssertionSuccess();

        return ::testing::AssertionFailure()
               << actual.toDisplayString (true) << " is not " << expected.toDisplayString (true);
    }

    // How many pixels of two pictures of the same size differ by more than
    // what drawing a region again may change (the edge of a curve); -1 when
    // they cannot be compared.
    inline int pixelsApart (const juce::Image& a, const juce::Image& b, int tolerance = 8)
    {
        if (! a.isValid() || ! b.isValid() || a.getBounds() != b.getBounds())
            return -1;

        int apart = 0;

        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                apart += near (a.getPixelAt (x, y), b.getPixelAt (x, y), tolerance) ? 0 : 1;

        return apart;
    }
}
