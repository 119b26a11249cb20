#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class CvColourScheme;

// The modulation header's buttons: an outlined box, either a tick square
// beside the text or, in box style, the whole button as the tick area with the
// text centred over it.
class CvFlatToggleLookFeel : public juce::LookAndFeel_V3
{
public:
    CvFlatToggleLookFeel (juce::Colour onColour, juce::Colour disabledColour);

    void applyColourScheme (const CvColourScheme& scheme);
    void setFont (const juce::Font& typeface, int size);

    void drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool isMouseOver, bool isButtonDown) override;
    void drawTickBox (juce::Graphics& g, juce::Component& component, float x, float y, float w, float h, bool ticked,
                      bool isEnabled, bool isMouseOver, bool isButtonDown) override;

    juce::Colour onColour;
    juce::Colour disabledColour;
    juce::Colour outlineColour { 0xff000000 };
    juce::Colour offColour { 0x00ffffff };
    juce::Colour textColour { 0xff000000 };
    juce::Font font;
    int fontSize = 10;
    bool boxStyle = false;
};
