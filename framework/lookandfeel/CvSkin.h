#pragma once

#include <juce_graphics/juce_graphics.h>

// A product's two skins and its lettering: the five colours each skin writes
// into the colour scheme (foreground always takes the text colour), the
// embedded typeface every text of the editor is set in, and the size factor
// of each of the look-and-feel's font slots and of the modulation panel.
struct CvSkin
{
    struct Palette
    {
        juce::uint32 background;
        juce::uint32 accent;
        juce::uint32 text;
        juce::uint32 secondary;
    };

    Palette dark;
    Palette light;
    // One of CvFonts' getters; each call builds the typeface anew.
    juce::Font (*typeface)();
    float labelMultiplier;
    float comboBoxMultiplier;
    float textButtonMultiplier;
    float popupMenuMultiplier;
    float modulationPanelMultiplier;
    // Toggles drawn as one box with the caption over the tick area.
    bool boxedToggles;
};
