/*
 * Draws a path's outline onto a fresh, fully transparent image, so that only the stroke itself
 * carries colour.
 */
#include "modulation/ModulatorIcon.h"

juce::Image ModulatorIcon::stroke (const juce::Path& path, juce::Colour colour)
{
    juce::Image image (juce::Image::ARGB, size, size, true);
    juce::Graphics g (image);
    g.setColour (colour);
    g.strokePath (path, juce::PathStrokeType (thickness, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    return image;
}
