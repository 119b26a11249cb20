/*
 * Stores one colour per LED in a single row-major vector, black at first. Coordinates are checked
 * before indexing: with 15 columns, x 15, y 0 would give index 15, which belongs to x 0 of row 1.
 */
#include "modulation/blocks/LEDGrid.h"

namespace blocks
{
    LEDGrid::LEDGrid (int numColumns, int numRows)
        : columns (numColumns),
          rows (numRows),
          pixels ((size_t) (numColumns * numRows), juce::Colours::black)
    {
    }

    juce::Colour LEDGrid::getPixel (int x, int y) const
    {
        if (! juce::isPositiveAndBelow (x, columns) || ! juce::isPositiveAndBelow (y, rows))
            return juce::Colours::black;

        return pixels[(size_t) (y * columns + x)];
    }

    void LEDGrid::setPixel (int x, int y, juce::Colour colour)
    {
        if (juce::isPositiveAndBelow (x, columns) && juce::isPositiveAndBelow (y, rows))
            pixels[(size_t) (y * columns + x)] = colour;
    }

    void LEDGrid::clear (juce::Colour colour)
    {
        std::fill (pixels.begin(), pixels.end(), colour);
    }
} // namespace blocks
