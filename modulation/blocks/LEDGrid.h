#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace blocks
{
    // The LED matrix of a block: what its program painted in the last frame,
    // one opaque colour per LED (row by row from the top left).
    class LEDGrid
    {
    public:
        LEDGrid (int numColumns, int numRows);

        int getNumColumns() const noexcept { return columns; }
        int getNumRows() const noexcept { return rows; }

        // Black outside the grid.
        juce::Colour getPixel (int x, int y) const;
        void setPixel (int x, int y, juce::Colour colour);
        void clear (juce::Colour colour = juce::Colours::black);

    private:
        int columns, rows;
        std::vector<juce::Colour> pixels;
    };
} // namespace blocks
