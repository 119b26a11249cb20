/*
 * Paints toggle buttons as an outline, a tick area and a caption, in that order. boxStyle decides
 * whether the tick area is the whole button or a square at its left. The colours, font size and
 * style are public fields read at each paint, so a change needs a repaint to show.
 */
#include "framework/lookandfeel/CvFlatToggleLookFeel.h"

#include "framework/lookandfeel/CvColourScheme.h"
#include "framework/lookandfeel/CvFonts.h"

CvFlatToggleLookFeel::CvFlatToggleLookFeel (juce::Colour on, juce::Colour disabled)
    : onColour (on),
      disabledColour (disabled),
      font (CvFonts::getNewMediaTypeface())
{
}

void CvFlatToggleLookFeel::applyColourScheme (const CvColourScheme& scheme)
{
    outlineColour = scheme.getForegroundColour();
    disabledColour = scheme.getSecondaryColour();
    textColour = scheme.getTextColour();
    onColour = scheme.getAccentColour();
}

void CvFlatToggleLookFeel::setFont (const juce::Font& typeface, int size)
{
    font = typeface;
    fontSize = size;
}

namespace
{
    // A boxed caption is fitted inside its outline with a pixel of air on
    // either side: one as wide as the box, such as "MODULATION" in its 80
    // pixels, would otherwise be narrowed onto the outline.
    constexpr int boxedTextInset = 2;
}

void CvFlatToggleLookFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool isMouseOver,
                                             bool isButtonDown)
{
    const auto enabled = button.isEnabled();
    const auto width = button.getWidth();
    const auto height = button.getHeight();

    g.setColour (enabled ? outlineColour : disabledColour);
    g.drawRect (0, 0, width, height, 1);

    if (! boxStyle)
        g.drawRect (0, 0, height, height, 1);

    const auto tickWidth = boxStyle ? width : height;
    drawTickBox (g, button, 0.0f, 0.0f, (float) tickWidth, (float) height, button.getToggleState(), enabled,
                 isMouseOver, isButtonDown);

    // Set again here because drawTickBox leaves its own colour in the graphics context.
    g.setColour (enabled ? textColour : textColour.withMultipliedAlpha (0.5f));
    g.setFont (font.withPointHeight ((float) fontSize));

    // Beside the square the text starts 5 pixels after it and stops 2 short of the right edge: a
    // 100 by 20 button gives 25 to 98.
    if (boxStyle)
        g.drawFittedText (button.getButtonText(), boxedTextInset, 0, width - 2 * boxedTextInset, height,
                          juce::Justification::centred, 10);
    else
        g.drawFittedText (button.getButtonText(), height + 5, 0, width - height - 7, height,
                          juce::Justification::centredLeft, 10);
}

void CvFlatToggleLookFeel::drawTickBox (juce::Graphics& g, juce::Component&, float x, float y, float w, float h,
                                        bool ticked, bool isEnabled, bool, bool)
{
    // Disabled wins over ticked, so a disabled button shows the same fill in both states.
    g.setColour (! isEnabled ? disabledColour : (ticked ? onColour : offColour));
    // One pixel in on each side, to leave the outline visible.
    g.fillRect (x + 1.0f, y + 1.0f, w - 2.0f, h - 2.0f);
}
