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
}
