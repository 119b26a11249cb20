/*
 * Draws flat knobs, bars and increment buttons for sliders by turning its public colour fields
 * into a style and passing that to CvControlDrawing. The fields are read at each paint, so a
 * change shows at the next repaint, while the colours given to setColour are looked up by JUCE.
 * For slider styles that are not bars the control goes both ways: drawLinearSlider passes this
 * object on, and CvControlDrawing calls back into drawLinearSliderBackground for the frame.
 */
#include "framework/lookandfeel/CvFlatSliderLookFeel.h"

#include "framework/lookandfeel/CvColourScheme.h"
#include "framework/lookandfeel/CvControlDrawing.h"
#include "framework/lookandfeel/CvFonts.h"

CvFlatSliderLookFeel::CvFlatSliderLookFeel (juce::Colour knob)
    : knobColour (knob),
      labelFont (CvFonts::getFuturaTypeface()),
      buttonFont (CvFonts::getNewMediaTypeface())
{
    setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);
}

// Replaces the knob colour given to the constructor.
void CvFlatSliderLookFeel::applyColourScheme (const CvColourScheme& scheme)
{
    outlineColour = scheme.getForegroundColour();
    knobColour = scheme.getForegroundColour();
    disabledColour = scheme.getSecondaryColour();

    setColour (juce::Label::textColourId, scheme.getTextColour());
    setColour (juce::Slider::textBoxTextColourId, scheme.getTextColour());
}

void CvFlatSliderLookFeel::setFont (const juce::Font& typeface, float factor)
{
    labelFont = typeface;
    labelFontFactor = factor;
}

juce::Font CvFlatSliderLookFeel::getLabelFont (juce::Label& label)
{
    // Keeps the label's height and swaps the face: 15 at factor 0.8 gives 12.
    return labelFont.withHeight (label.getFont().getHeight() * labelFontFactor);
}

void CvFlatSliderLookFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float position,
                                             float startAngle, float endAngle, juce::Slider& slider)
{
    // The resting alpha is JUCE's rounding of 0.7.
    const CvControlDrawing::KnobStyle style { knobColour, disabledColour,
                                              juce::Colours::black.withAlpha (0.7f).getAlpha(),
                                              juce::MathConstants<float>::twoPi };
    // The returned geometry is not needed, as nothing is laid over the knob.
    CvControlDrawing::drawKnob (g, x, y, width, height, position, startAngle, endAngle, slider, style, bipolar);
}

CvControlDrawing::BarStyle CvFlatSliderLookFeel::barStyle() const
{
    return { knobColour, outlineColour, disabledColour, true };
}

void CvFlatSliderLookFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float position,
                                             float minPosition, float maxPosition, juce::Slider::SliderStyle style,
                                             juce::Slider& slider)
{
    // Bars start from the left or the bottom here whatever the bipolar field says, as false is
    // passed.
    CvControlDrawing::drawLinearSlider (*this, g, x, y, width, height, position, minPosition, maxPosition, style,
                                        slider, barStyle(), false);
}

void CvFlatSliderLookFeel::drawLinearSliderBackground (juce::Graphics& g, int, int, int width, int height, float, float,
                                                       float, juce::Slider::SliderStyle, juce::Slider& slider)
{
    // The frame goes round the whole component, not the slider area JUCE passes in.
    CvControlDrawing::drawFrame (g, { 0.0f, 0.0f, (float) width, (float) height }, slider, barStyle());
}

juce::Button* CvFlatSliderLookFeel::createSliderButton (juce::Slider&, bool isIncrement)
{
    // The slider that asks for the button takes ownership of it.
    return new juce::TextButton (isIncrement ? "+" : "-", {});
}

void CvFlatSliderLookFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                                 bool isMouseOver, bool isButtonDown)
{
    auto colour = button.isEnabled() ? knobColour : disabledColour;

    // Pressed is tested first, since a pressed button is normally under the mouse as well.
    if (isButtonDown)
        colour = colour.contrasting (0.2f);
    else if (isMouseOver)
        colour = colour.contrasting (0.1f);

    const juce::Rectangle<float> area (0.5f, 0.5f, (float) button.getWidth() - 1.0f, (float) button.getHeight() - 1.0f);
    g.setColour (juce::Colour (0x00ffffff));
    g.fillRect (area);
    g.setColour (colour);
    g.drawRect (area, 1.0f);
}

juce::Font CvFlatSliderLookFeel::getTextButtonFont (juce::TextButton&, int)
{
    return buttonFont.withHeight (12.0f);
}

void CvFlatSliderLookFeel::drawButtonText (juce::Graphics&, juce::TextButton&, bool, bool)
{
    // The increment buttons carry no text.
}
