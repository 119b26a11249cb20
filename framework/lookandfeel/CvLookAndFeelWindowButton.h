#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class CvColourScheme;

// The close button of windows drawn by CvLookAndFeel: a ring in the accent
// colour around the button's shape, on the background colour.
class CvLookAndFeelWindowButton : public juce::Button
{
public:
    CvLookAndFeelWindowButton (const juce::String& name, CvColourScheme* scheme, const juce::Path& shape);

    void paintButton (juce::Graphics& g, bool isMouseOver, bool isButtonDown) override;

    juce::Path normalShape;
    juce::Path toggledShape;
    CvColourScheme* colourScheme;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CvLookAndFeelWindowButton)
};
