#include "framework/lookandfeel/CvFlatSliderLookFeel.h"

#include "framework/lookandfeel/CvColourScheme.h"
#include "framework/lookandfeel/CvFonts.h"

CvFlatSliderLookFeel::CvFlatSliderLookFeel (juce::Colour knob)
    : knobColour (knob),
      labelFont (CvFonts::getFuturaTypeface()),
      buttonFont (CvFonts::getNewMediaTypeface())
{
    setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);
}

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
    return labelFont.withHeight (label.getFont().getHeight() * labelFontFactor);
}

void CvFlatSliderLookFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float position,
                                             float startAngle, float endAngle, juce::Slider& slider)
{
    const auto centreX = (float) x + 0.5f * (float) width;
    const auto centreY = (float) y + 0.5f * (float) height;
    const auto radius = juce::jmin (height / 2, width / 2) - 2;
    const auto r = (float) radius;
    const auto angle = startAngle + position * (endAngle - startAngle);
    const auto enabled = slider.isEnabled();
    const auto hovered = slider.isMouseOverOrDragging();

    if (radius > smallKnobRadius)
    {
        const auto colour = enabled ? knobColour : disabledColour;
        g.setColour (colour);

        const auto arcStart = bipolar ? juce::MathConstants<float>::twoPi : startAngle;
        juce::Path filled;
        filled.addPieSegment (centreX - r, centreY - r, 2.0f * r, 2.0f * r, arcStart, angle, 0.7f);
        g.fillPath (filled);

        juce::Path outline;
        outline.addEllipse (centreX - r, centreY - r, 2.0f * r, 2.0f * r);
        outline.addPieSegment (centreX - r, centreY - r, 2.0f * r, 2.0f * r, startAngle, endAngle, 0.7f);
        outline.closeSubPath();

        const auto thickness = ! enabled ? 0.3f : (hovered ? 2.0f : 0.7f);
        g.strokePath (outline, juce::PathStrokeType (thickness));
    }
    else
    {
        g.setColour (enabled ? knobColour.withAlpha (hovered ? 1.0f : 0.7f) : knobColour);

        const auto diameter = 2.0f * r;
        juce::Path knob;
        knob.addEllipse (-0.4f * diameter, -0.4f * diameter, 0.8f * diameter, 0.8f * diameter);
        juce::PathStrokeType (diameter * 0.1f).createStrokedPath (knob, knob);
        knob.addLineSegment (juce::Line<float> (0.0f, 0.0f, 0.0f, -r), diameter * 0.2f);
        g.fillPath (knob, juce::AffineTransform::rotation (angle).translated (centreX, centreY));
    }

    if (bipolar)
        g.drawLine (centreX, (float) (y - height / 10), centreX, (float) (y + height / 10), 1.0f);
}

void CvFlatSliderLookFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float position,
                                             float minPosition, float maxPosition, juce::Slider::SliderStyle style,
                                             juce::Slider& slider)
{
    g.fillAll (slider.findColour (juce::Slider::backgroundColourId));

    if (style != juce::Slider::LinearBar && style != juce::Slider::LinearBarVertical)
    {
        juce::LookAndFeel_V2::drawLinearSliderThumb (g, x, y, width, height, position, minPosition, maxPosition, style,
                                                     slider);
        drawLinearSliderBackground (g, x, y, width, height, position, minPosition, maxPosition, style, slider);
        return;
    }

    const auto enabled = slider.isEnabled();
    const auto bar =
        style == juce::Slider::LinearBar
            ? juce::Rectangle<float> ((float) x, (float) y, position - (float) x, (float) height)
            : juce::Rectangle<float> ((float) x, position, (float) width, (float) height + 1.0f - position);

    g.setColour (enabled ? knobColour : disabledColour);
    g.fillRect (bar);

    const juce::Rectangle<float> frame ((float) x - 1.0f, (float) y - 1.0f, (float) width + 2.0f,
                                        (float) height + 2.0f);
    g.setColour (enabled ? outlineColour : disabledColour);
    g.drawRect (frame, 2.0f);

    if (enabled && slider.isMouseOverOrDragging())
    {
        g.setColour (outlineColour);
        g.drawRect (frame, 3.3f);
    }
}

void CvFlatSliderLookFeel::drawLinearSliderBackground (juce::Graphics& g, int, int, int width, int height, float, float,
                                                       float, juce::Slider::SliderStyle, juce::Slider& slider)
{
    const auto enabled = slider.isEnabled();
    const juce::Rectangle<float> frame (0.0f, 0.0f, (float) width, (float) height);

    g.setColour (enabled ? outlineColour : disabledColour);
    g.drawRect (frame, 2.0f);

    if (enabled && slider.isMouseOverOrDragging())
    {
        g.setColour (outlineColour);
        g.drawRect (frame, 3.3f);
    }
}

juce::Button* CvFlatSliderLookFeel::createSliderButton (juce::Slider&, bool isIncrement)
{
    return new juce::TextButton (isIncrement ? "+" : "-", {});
}

void CvFlatSliderLookFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                                 bool isMouseOver, bool isButtonDown)
{
    auto colour = button.isEnabled() ? knobColour : disabledColour;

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
