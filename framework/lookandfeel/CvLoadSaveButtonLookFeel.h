#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The look of the preset bar's buttons and the logo's about button: a plain
// outlined rectangle, the text only when asked for. The buttons' own JUCE
// colours are made transparent, so the owner paints the icons.
class CvLoadSaveButtonLookFeel : public juce::LookAndFeel_V3
{
public:
    explicit CvLoadSaveButtonLookFeel (juce::Colour outline);

    void drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                               bool isMouseOver, bool isButtonDown) override;
    void drawButtonText (juce::Graphics& g, juce::TextButton& button, bool isMouseOver, bool isButtonDown) override;
    void drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool isMouseOver, bool isButtonDown) override;

    bool drawsText = false;
    juce::Colour outlineColour;
    juce::Colour fillColour { 0x00000000 };
    juce::Colour textColour { 0xff000000 };

private:
    juce::Font textFont;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CvLoadSaveButtonLookFeel)
};
