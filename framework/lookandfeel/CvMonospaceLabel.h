#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A look-and-feel (not a component) that letters labels in the fixed-width
// face at the label's own height.
class CvMonospaceLabel : public juce::LookAndFeel_V3
{
public:
    CvMonospaceLabel();

    juce::Font getLabelFont (juce::Label& label) override;

    juce::Font font;
    float labelFontMultiplier = 1.0f;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CvMonospaceLabel)
};
