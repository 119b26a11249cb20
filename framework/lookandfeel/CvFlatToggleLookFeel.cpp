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
    // The embedded stand-ins for the products' typefaces run wider than the
    // faces the button sizes were drawn for: a caption such as "MODULATION"
    // is narrowed that far before it is cut short with an ellipsis.
    constexpr float minimumHorizontalScale = 0.5f;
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

    g.setColour (enabled ? textColour : textColour.withMultipliedAlpha (0.5f));
    g.setFont (font.withPointHeight ((float) fontSize));

    if (boxStyle)
        g.drawFittedText (button.getButtonText(), 0, 0, width, height, juce::Justification::centred, 10,
                          minimumHorizontalScale);
    else
        g.drawFittedText (button.getButtonText(), height + 5, 0, width - height - 7, height,
                          juce::Justification::centredLeft, 10, minimumHorizontalScale);
}

void CvFlatToggleLookFeel::drawTickBox (juce::Graphics& g, juce::Component&, float x, float y, float w, float h,
                                        bool ticked, bool isEnabled, bool, bool)
{
    g.setColour (! isEnabled ? disabledColour : (ticked ? onColour : offColour));
    g.fillRect (x + 1.0f, y + 1.0f, w - 2.0f, h - 2.0f);
}
