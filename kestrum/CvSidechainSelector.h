#pragma once

#include "framework/controls/CvThreadSafeRepainter.h"

class CvColourScheme;

// The pieces of Kestrum's input selector box.
struct CvSidechainSelector
{
    // A channel's block level as a dot, from 3 px across at silence to 12 px
    // at full scale, in the accent colour. Message thread.
    class Meter : public CvThreadSafeRepainter
    {
    public:
        static constexpr float smallestDiameter = 3.0f;
        static constexpr float diameterRange = 9.0f;
        // The change of diameter, in pixels, that asks for a repaint.
        static constexpr float smallestVisibleStep = 0.05f;

        Meter();

        // 0..1; repaints when the dot changes visibly.
        void setLevel (float newLevel);
        float getLevel() const noexcept { return level; }
        void setColourScheme (CvColourScheme* scheme);
        float getDiameter() const noexcept { return smallestDiameter + diameterRange * level; }

        void paint (juce::Graphics& g) override;

    private:
        float level = 0.0f;
        float paintedDiameter = smallestDiameter;
        CvColourScheme* colourScheme = nullptr;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Meter)
    };
};
