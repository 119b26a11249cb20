#pragma once

#include <juce_graphics/juce_graphics.h>

// The one palette of a plug-in instance, shared by its editor, look-and-feels
// and panels. Skins rewrite background, accent, text, foreground and secondary.
class CvColourScheme
{
public:
    enum Index
    {
        reserved0 = 0,
        secondary,
        accent,
        background,
        text,
        reserved5,
        editingBackground,
        foreground,
        numColours
    };

    CvColourScheme();

    // Writes every default except the fifth, reserved entry.
    void resetToDefaults();

    juce::Colour getSecondaryColour() const { return colours[secondary]; }
    juce::Colour getAccentColour() const { return colours[accent]; }
    juce::Colour getBackgroundColour() const { return colours[background]; }
    juce::Colour getTextColour() const { return colours[text]; }
    juce::Colour getEditingBackgroundColour() const { return colours[editingBackground]; }
    juce::Colour getForegroundColour() const { return colours[foreground]; }

    // A colour at an opacity, its alpha byte worked out as the look has
    // always done it: alpha x 255.996, truncated (0.7 gives 179).
    static juce::Colour withAlpha (juce::Colour colour, float alpha)
    {
        return colour.withAlpha ((juce::uint8) (juce::jlimit (0.0f, 1.0f, alpha) * 255.996f));
    }

    juce::Colour colours[numColours] {};
};
