/*
 * Declares a look-and-feel whose colours, label font and bipolar switch are public fields read
 * while painting. Its overrides are called by JUCE for the sliders it is set on, and knobs, bars
 * and frames go through CvControlDrawing with a style made from those fields. A look-and-feel is
 * not owned by the components that use it, so it must outlive them or be taken off them first.
 */
#pragma once

#include "framework/lookandfeel/CvControlDrawing.h"

#include <juce_gui_basics/juce_gui_basics.h>

class CvColourScheme;

// The modulator knobs: filled arcs in one colour, thin outlines, a ring with a
// pointer for small knobs. The bipolar form draws its arc from the top, for
// knobs whose middle is silence.
class CvFlatSliderLookFeel : public juce::LookAndFeel_V3
{
public:
    explicit CvFlatSliderLookFeel (juce::Colour knobColour);

    void applyColourScheme (const CvColourScheme& scheme);
    // The factor multiplies the height of each label's own font.
    void setFont (const juce::Font& typeface, float factor);

    juce::Font getLabelFont (juce::Label& label) override;
    void drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float position, float startAngle,
                           float endAngle, juce::Slider& slider) override;
    void drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float position, float minPosition,
                           float maxPosition, juce::Slider::SliderStyle style, juce::Slider& slider) override;
    void drawLinearSliderBackground (juce::Graphics& g, int x, int y, int width, int height, float position,
                                     float minPosition, float maxPosition, juce::Slider::SliderStyle style,
                                     juce::Slider& slider) override;
    juce::Button* createSliderButton (juce::Slider& slider, bool isIncrement) override;
    void drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                               bool isMouseOver, bool isButtonDown) override;
    juce::Font getTextButtonFont (juce::TextButton& button, int buttonHeight) override;
    void drawButtonText (juce::Graphics& g, juce::TextButton& button, bool isMouseOver, bool isButtonDown) override;

    juce::Colour knobColour;
    juce::Colour outlineColour { 0xff000000 };
    // Transparent until applyColourScheme sets it, so a disabled bar shows no fill or frame before
    // that.
    juce::Colour disabledColour { 0x00000000 };
    // Read for rotary sliders only.
    bool bipolar = false;
    juce::Font labelFont;
    float labelFontFactor = 1.0f;

private:
    CvControlDrawing::BarStyle barStyle() const;

    juce::Font buttonFont;
};
