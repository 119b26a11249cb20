#pragma once

#include "framework/lookandfeel/CvColourScheme.h"
#include "kestrum/KestrumEngineReadings.h"
#include "tests/framework/editor/SnapshotSupport.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

// What the display tests share: the dark skin's scheme, readings set as the
// audio thread would publish them, and pixels read from snapshots.
namespace KestrumDisplayTestSupport
{
    inline CvColourScheme darkScheme()
    {
        CvColourScheme scheme;
        scheme.colours[CvColourScheme::background] = juce::Colour (0xff191919);
        scheme.colours[CvColourScheme::accent] = juce::Colour (0xff00bfff);
        scheme.colours[CvColourScheme::text] = juce::Colour (0xfffefefe);
        scheme.colours[CvColourScheme::foreground] = juce::Colour (0xfffefefe);
        scheme.colours[CvColourScheme::secondary] = juce::Colour (0xff858585);
        return scheme;
    }

    inline CvColourScheme lightScheme()
    {
        CvColourScheme scheme;
        scheme.colours[CvColourScheme::background] = juce::Colour (0xffffffff);
        scheme.colours[CvColourScheme::accent] = juce::Colour (0xff00bfff);
        scheme.colours[CvColourScheme::text] = juce::Colour (0xff000000);
        scheme.colours[CvColourScheme::foreground] = juce::Colour (0xff000000);
        scheme.colours[CvColourScheme::secondary] = juce::Colour (0xff808080);
        return scheme;
    }

    // A level in dB as a linear gain at 6 dB per doubling.
    inline double gainFor (double db)
    {
        return std::exp2 (db / 6.0);
    }

    // Kept under CORVANE_SNAPSHOT_DIR as "kestrum-<name>.png" when that is set.
    inline juce::Image snapshot (juce::Component& component, const juce::String& name)
    {
        return SnapshotSupport::snapshot (component, "kestrum-" + name);
    }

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

    // The colour an opaque background shows through a translucent colour.
    inline juce::Colour over (juce::Colour background, juce::Colour colour, float alpha)
    {
        return background.interpolatedWith (colour, alpha);
    }
} // namespace KestrumDisplayTestSupport
