#pragma once

#include <juce_graphics/juce_graphics.h>

// The 100 x 100 icons of the modulator types: one path stroked 4.5 px wide.
struct ModulatorIcon
{
    static constexpr int size = 100;
    static constexpr float thickness = 4.5f;

    static juce::Image stroke (const juce::Path& path, juce::Colour colour);
};
