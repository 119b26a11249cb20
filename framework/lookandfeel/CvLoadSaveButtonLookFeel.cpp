/*
 * Paints buttons as a filled and outlined rectangle, with a caption when drawsText is set. The
 * colours come from its own fields, not from JUCE's colour ids or the colour passed in, so
 * toggling or hovering changes nothing in what it draws. Toggle buttons get no drawing at all.
 */
#include "framework/lookandfeel/CvLoadSaveButtonLookFeel.h"

#include "framework/lookandfeel/CvFonts.h"

CvLoadSaveButtonLookFeel::CvLoadSaveButtonLookFeel (juce::Colour outline)
    : outlineColour (outline),
      textFont (CvFonts::getNewMediaTypeface())
{
    for (auto id : { juce::TextButton::buttonColourId, juce::TextButton::buttonOnColourId,
                     juce::TextButton::textColourOffId, juce::TextButton::textColourOnId })
        setColour (id, juce::Colour (0x00000000));
}

void CvLoadSaveButtonLookFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&, bool,
                                                     bool)
{
    const auto w = (float) button.getWidth();
    const auto h = (float) button.getHeight();

    // The box below is one pixel smaller than the button, so at 1 pixel or less nothing is left to
    // draw.
    if (! (w - 1.0f > 0.0f && h - 1.0f > 0.0f))
        return;

    juce::Path box;
    box.addRectangle (0.5f, 0.5f, w - 1.0f, h - 1.0f);
    g.setColour (fillColour);
    g.fillPath (box);
    g.setColour (outlineColour);
    g.strokePath (box, juce::PathStrokeType (1.0f));
}

void CvLoadSaveButtonLookFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    if (! drawsText)
        return;

    // Inset as JUCE insets the text of its own text buttons.
    const auto font = textFont.withHeight ((float) button.getHeight() * 0.6f);
    const auto yIndent = juce::jmin (4, button.proportionOfHeight (0.3f));
    const auto cornerSize = juce::jmin (button.getHeight(), button.getWidth()) / 2;
    const auto fontHeight = juce::roundToInt (font.getHeight() * 0.6f);
    // A side joined to another button gets a smaller inset. At 60 by 30 the corner is 15 and the
    // font height 11, so a free side gives min (11, 2 + 7) = 9 and a joined one 2 + 3 = 5.
    const auto leftIndent = juce::jmin (fontHeight, 2 + cornerSize / (button.isConnectedOnLeft() ? 4 : 2));
    const auto rightIndent = juce::jmin (fontHeight, 2 + cornerSize / (button.isConnectedOnRight() ? 4 : 2));
    const auto textWidth = button.getWidth() - leftIndent - rightIndent;

    if (textWidth <= 0)
        return;

    g.setFont (font);
    g.setColour (textColour);
    g.drawFittedText (button.getButtonText(), leftIndent, yIndent, textWidth, button.getHeight() - yIndent * 2,
                      juce::Justification::centred, 2);
}

void CvLoadSaveButtonLookFeel::drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool, bool)
{
}
