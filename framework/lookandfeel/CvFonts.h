#pragma once

#include <juce_graphics/juce_graphics.h>

// The processor's three shared fonts.
class CvFonts
{
public:
    juce::Font metallophile;
    juce::Font inconsolata;
    juce::Font futura;
};
