#pragma once

#include <juce_graphics/juce_graphics.h>

// The embedded typefaces and the processor's three shared fonts. Each getter
// builds a new typeface from its embedded block; callers keep the font they
// get rather than asking again while painting.
class CvFonts
{
public:
    // Starts the three fonts as default fonts, then gives them their faces.
    CvFonts();

    // A font of JUCE's default height over a typeface read from a block of
    // compressed serialised typeface data. The block is read in place.
    static juce::Font createTypefaceFromData (const void* data, size_t sizeInBytes);

    static juce::Font getNewMediaTypeface();
    static juce::Font getFuturaTypeface();
    static juce::Font getInconsolataTypeface();
    static juce::Font getMetallophileTypeface();
    static juce::Font getEticaTypeface();

    juce::Font metallophile;
    juce::Font inconsolata;
    juce::Font futura;
};
